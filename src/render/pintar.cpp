#include "render/pintar.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QtMath>
#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <tuple>

namespace tessaro {

namespace {

// 96 dots per inch, the card's 100 %.
const int PUNTOS_POR_METRO = qRound(96 / 0.0254);

QPointF qpunto(Punto p) {
    return QPointF(p.x, p.y);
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

// The pen's own shape, to be filled: exact at any scale, and much faster than stroking.
QPainterPath borde(const QPainterPath& camino, double grosor) {
    QPainterPathStroker trazo;
    trazo.setWidth(grosor);
    trazo.setCapStyle(Qt::RoundCap);
    trazo.setJoinStyle(Qt::RoundJoin);
    return trazo.createStroke(camino);
}

// The path as straight segments fine enough for the device's pixels: curves are flattened
// once, not at every paint.
QPainterPath plano(const QPainterPath& camino, double dpr) {
    const QTransform a_dispositivo = QTransform::fromScale(dpr, dpr);
    const QTransform de_vuelta = QTransform::fromScale(1 / dpr, 1 / dpr);
    QPainterPath r;
    r.setFillRule(camino.fillRule());
    for (const QPolygonF& tramo : camino.toSubpathPolygons(a_dispositivo))
        r.addPolygon(de_vuelta.map(tramo));
    return r;
}

// The paths' pixels on the painted grid: half a pixel over, and one of antialiasing around.
QRect caja_de(const QPainterPath& a, const QPainterPath& b) {
    return a.controlPointRect()
        .united(b.controlPointRect())
        .translated(0.5, 0.5)
        .adjusted(-1, -1, 1, 1)
        .toAlignedRect();
}

void preparar_item(Preparado& r, const Poligono& it, const QPaintDevice*) {
    r.relleno = trazado(it);
    r.color_relleno = qcolor(it.relleno);
    r.borde = borde(r.relleno, it.grosor);
    r.color_borde = qcolor(it.contorno);
    r.grosor = it.grosor;
}

void preparar_item(Preparado& r, const Linea& it, const QPaintDevice*) {
    QPainterPath camino(qpunto(it.desde));
    camino.lineTo(qpunto(it.hasta));
    r.borde = borde(camino, it.grosor);
    r.color_borde = qcolor(it.color);
    r.grosor = it.grosor;
}

void preparar_item(Preparado& r, const Ovalo& it, const QPaintDevice*) {
    r.relleno.addEllipse(QRectF(qpunto(it.p1), qpunto(it.p2)));
    r.color_relleno = qcolor(it.relleno);
    r.grosor = 1;
    r.borde = borde(r.relleno, r.grosor);
    r.color_borde = qcolor(it.contorno);
}

// Glyphs may reach past the line box: bearings, and glyphs taken from a fallback font.
void preparar_item(Preparado& r, const Texto& it, const QPaintDevice* device) {
    r.texto = std::make_unique<QTextLayout>();
    // Shaped once: drawing a layout without its cache shapes the text again.
    r.texto->setCacheEnabled(true);
    r.color_texto = qcolor(it.color);
    const QRectF caja = disponer(it, *r.texto, device);
    const double margen = std::max(2.0, QFontMetricsF(r.texto->font()).height() / 4);
    r.caja = caja.translated(0.5, 0.5).adjusted(-margen, -margen, margen, margen).toAlignedRect();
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

double ancho_texto(const Texto& t) {
    static const std::array<QImage, 2> escalas = [] {
        std::array<QImage, 2> r;
        for (int i = 0; i < 2; ++i) {
            r[i] = QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
            r[i].setDotsPerMeterX(PUNTOS_POR_METRO);
            r[i].setDotsPerMeterY(PUNTOS_POR_METRO);
            r[i].setDevicePixelRatio(i + 1);
        }
        return r;
    }();
    // A redraw every second asks again for the same few texts: laid out once each.
    static std::map<std::tuple<std::string, int, bool, std::string>, double> medidos;
    const auto clave = std::tuple(t.fuente.familia, t.fuente.puntos, t.fuente.negrita, t.texto);
    if (const auto it = medidos.find(clave); it != medidos.end())
        return it->second;
    double ancho = 0;
    for (const QImage& escala : escalas) {
        QTextLayout layout;
        ancho = std::max(ancho, disponer(t, layout, &escala).width());
    }
    // Countdowns change every minute: the old ones are dropped before they pile up.
    if (medidos.size() >= 256)
        medidos.clear();
    medidos.emplace(clave, ancho);
    return ancho;
}

Preparado preparar(const Item& item, const QPaintDevice* device) {
    Preparado r;
    std::visit([&](const auto& it) { preparar_item(r, it, device); }, item);
    if (r.texto)
        return r;
    r.relleno = plano(r.relleno, device->devicePixelRatio());
    r.borde = plano(r.borde, device->devicePixelRatio());
    r.caja = caja_de(r.relleno, r.borde);
    return r;
}

void ajustar(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // A whole coordinate names a pixel's centre, so 1-pixel lines and edges fall on pixels.
    p.translate(0.5, 0.5);
}

void pintar(QPainter& p, const Preparado& item) {
    if (!item.relleno.isEmpty())
        p.fillPath(item.relleno, item.color_relleno);
    if (!item.borde.isEmpty())
        p.fillPath(item.borde, item.color_borde);
    if (item.texto) {
        p.setPen(item.color_texto);
        item.texto->draw(&p, QPointF(0, 0));
    }
}

void pintar(const Escena& escena, QPainter& p) {
    p.save();
    ajustar(p);
    for (const Item& item : escena.items())
        pintar(p, preparar(item, p.device()));
    p.restore();
}

QImage a_imagen(const Escena& escena, double dpr) {
    QImage img(qCeil(ANCHO * dpr), qCeil(escena.alto * dpr), QImage::Format_ARGB32_Premultiplied);
    img.setDotsPerMeterX(PUNTOS_POR_METRO);
    img.setDotsPerMeterY(PUNTOS_POR_METRO);
    img.setDevicePixelRatio(dpr);
    img.fill(Qt::transparent);
    QPainter p(&img);
    pintar(escena, p);
    return img;
}

} // namespace tessaro
