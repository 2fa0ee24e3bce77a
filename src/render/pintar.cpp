#include "render/pintar.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QtMath>
#include <algorithm>
#include <limits>

namespace tessaro {

namespace {

QPointF qpunto(Punto p) {
    return QPointF(p.x, p.y);
}

QPen pluma(Color c, double grosor) {
    return QPen(qcolor(c), grosor, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

Punto medio(Punto a, Punto b) {
    return {(a.x + b.x) / 2, (a.y + b.y) / 2};
}

// Right-trimmed width of s[desde, hasta): spaces and a line break at a line's end take no room.
double ancho_de(const QString& s, int desde, int hasta, const QFontMetricsF& fm) {
    while (hasta > desde && (s[hasta - 1] == u' ' || s[hasta - 1] == QChar::LineSeparator))
        --hasta;
    return fm.horizontalAdvance(s.mid(desde, hasta - desde));
}

// The longest run of whole characters from `desde` that fits, at least one: for a word that
// is wider than the whole line on its own.
int dentro_de_palabra(const QString& s, int desde, double ancho, const QFontMetricsF& fm) {
    QTextBoundaryFinder letras(QTextBoundaryFinder::Grapheme, s);
    letras.setPosition(desde);
    int fin = letras.toNextBoundary();
    for (int sig = letras.toNextBoundary(); sig != -1 && ancho_de(s, desde, sig, fm) <= ancho;
         sig = letras.toNextBoundary())
        fin = sig;
    return fin;
}

// Where the line that starts at `desde` ends: after the last space that lets it fit, or at
// the text's own line break. Hyphens and slashes are no break points.
int fin_de_linea(const QString& s, int desde, double ancho, const QFontMetricsF& fm) {
    int fin = -1;
    for (int i = desde; i < s.size(); ++i) {
        const bool forzado = s[i] == QChar::LineSeparator;
        if (s[i] != u' ' && !forzado && i + 1 < s.size())
            continue;
        if (ancho_de(s, desde, i + 1, fm) > ancho)
            break;
        fin = i + 1;
        if (forzado)
            break;
    }
    return fin > desde ? fin : dentro_de_palabra(s, desde, ancho, fm);
}

// Breaks the text into lines; without a wrap width only the text's own line breaks split it.
void romper(const Texto& t, QTextLayout& layout, const QFontMetricsF& fm) {
    QTextOption opcion;
    opcion.setWrapMode(t.ancho_ajuste ? QTextOption::WrapAnywhere : QTextOption::NoWrap);
    layout.setTextOption(opcion);
    const QString texto = layout.text();
    layout.beginLayout();
    for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
        if (t.ancho_ajuste)
            l.setNumColumns(fin_de_linea(texto, l.textStart(), *t.ancho_ajuste, fm) -
                            l.textStart());
        else
            l.setLineWidth(std::numeric_limits<qreal>::max() / 4);
    }
    layout.endLayout();
}

QPointF esquina(const Texto& t, QSizeF caja) {
    const double y = t.en.y - caja.height() / 2;
    switch (t.ancla) {
    case Ancla::izquierda:
        return {t.en.x, y};
    case Ancla::derecha:
        return {t.en.x - caja.width(), y};
    case Ancla::centro:
        break;
    }
    return {t.en.x - caja.width() / 2, y};
}

void pintar_item(QPainter& p, const Poligono& it) {
    const QPainterPath camino = trazado(it);
    p.fillPath(camino, qcolor(it.relleno));
    // Filling the outline's own shape is exact at any scale, and much faster than a thin pen.
    const QPainterPathStroker trazo(pluma(it.contorno, it.grosor));
    p.fillPath(trazo.createStroke(camino), qcolor(it.contorno));
}

void pintar_item(QPainter& p, const Texto& it) {
    QTextLayout layout;
    disponer(it, layout, p.device());
    p.setPen(qcolor(it.color));
    layout.draw(&p, QPointF(0, 0));
}

void pintar_item(QPainter& p, const Linea& it) {
    p.setPen(pluma(it.color, it.grosor));
    p.drawLine(qpunto(it.desde), qpunto(it.hasta));
}

void pintar_item(QPainter& p, const Ovalo& it) {
    p.setPen(pluma(it.contorno, 1));
    p.setBrush(qcolor(it.relleno));
    p.drawEllipse(QRectF(qpunto(it.p1), qpunto(it.p2)));
}

} // namespace

QColor qcolor(Color c) {
    return QColor(c.r, c.g, c.b);
}

QFont a_qfont(const Fuente& f) {
    QFont font(QString::fromStdString(f.familia));
    font.setPointSize(f.puntos);
    font.setBold(f.negrita);
    return font;
}

QPainterPath trazado(const Poligono& p) {
    QPainterPath camino;
    const auto& P = p.puntos;
    const std::size_t n = P.size();
    if (n == 0)
        return camino;
    camino.moveTo(qpunto(medio(P[n - 1], P[0])));
    for (std::size_t i = 0; i < n; ++i)
        camino.quadTo(qpunto(P[i]), qpunto(medio(P[i], P[(i + 1) % n])));
    camino.closeSubpath();
    return camino;
}

QRectF disponer(const Texto& t, QTextLayout& layout, const QPaintDevice* device) {
    QString texto = QString::fromStdString(t.texto);
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace('\n', QChar::LineSeparator);
    layout.setText(texto);
    layout.setFont(QFont(a_qfont(t.fuente), device));
    const QFontMetricsF fm(layout.font(), device);
    romper(t, layout, fm);
    double ancho = 0;
    for (int i = 0; i < layout.lineCount(); ++i)
        ancho = std::max(ancho, layout.lineAt(i).naturalTextWidth());
    const QSizeF caja(ancho, fm.height() * layout.lineCount());
    const QPointF origen = esquina(t, caja);
    for (int i = 0; i < layout.lineCount(); ++i) {
        QTextLine l = layout.lineAt(i);
        const double sangria = t.ancho_ajuste ? (ancho - l.naturalTextWidth()) / 2 : 0;
        // A glyph from a fallback font may make the line taller; keep this font's baseline.
        const double ajuste = fm.ascent() - l.ascent();
        l.setPosition(origen + QPointF(sangria, fm.height() * i + ajuste));
    }
    return QRectF(origen, caja);
}

void preparar(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // A whole coordinate names a pixel's centre, so 1-pixel lines and edges fall on pixels.
    p.translate(0.5, 0.5);
}

void pintar_item(QPainter& p, const Item& item) {
    std::visit([&p](const auto& it) { pintar_item(p, it); }, item);
}

void pintar(const Escena& escena, QPainter& p) {
    p.save();
    preparar(p);
    for (const Item& item : escena.items())
        pintar_item(p, item);
    p.restore();
}

QImage a_imagen(const Escena& escena, double dpr) {
    QImage img(qCeil(ANCHO * dpr), qCeil(escena.alto * dpr), QImage::Format_ARGB32_Premultiplied);
    const int puntos_por_metro = qRound(96 / 0.0254);
    img.setDotsPerMeterX(puntos_por_metro);
    img.setDotsPerMeterY(puntos_por_metro);
    img.setDevicePixelRatio(dpr);
    img.fill(Qt::transparent);
    QPainter p(&img);
    pintar(escena, p);
    return img;
}

} // namespace tessaro
