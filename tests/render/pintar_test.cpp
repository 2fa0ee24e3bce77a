/*
 * Lays out texts at fixed points and checks the resulting geometry without painting them. The
 * layout tests build a Texto, and the one-argument disponer runs the renderer's own layout against
 * an image made from an empty scene, then copies the block's box, the line boxes and each line's
 * text into a Dispuesto. Expectations are stated against the measured line height or against wide
 * limits, so they don't depend on exact glyph widths. The last test checks the font conversion
 * alone and needs no layout.
 */
#include "render/pintar.h"

#include <QFontMetricsF>
#include <gtest/gtest.h>

namespace tessaro {
namespace {

const Fuente UI{"Segoe UI", 9, false};

struct Dispuesto {
    QRectF caja;
    std::vector<QRectF> lineas; // each line's box: its natural width, the font's line height
    std::vector<QString> textos;
    double alto_linea;
};

// The layout and the line height are measured against the same image, so both use one resolution.
// Metrics taken for another device could differ and break the exact height comparisons below.
Dispuesto disponer(const Texto& t) {
    QImage dispositivo = a_imagen(Escena{});
    QTextLayout layout;
    Dispuesto d{disponer(t, layout, &dispositivo),
                {},
                {},
                QFontMetricsF(a_qfont(t.fuente), &dispositivo).height()};
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine l = layout.lineAt(i);
        // The top comes from the block's top and the line's index, so index 2 with a 15 px line
        // height sits 30 px down. Just x and the natural width are read from the layout.
        d.lineas.emplace_back(l.position().x(), d.caja.top() + i * d.alto_linea,
                              l.naturalTextWidth(), d.alto_linea);
        d.textos.push_back(layout.text().mid(l.textStart(), l.textLength()));
    }
    return d;
}

TEST(Texto, AnchorPlacesTheMiddleOfAnEdgeOrTheCentreOnThePoint) {
    for (Ancla a : {Ancla::izquierda, Ancla::derecha, Ancla::centro}) {
        const Dispuesto d = disponer(Texto{{30, 21}, a, "TESSARO", BLANCO, {"Segoe UI", 12, true}});
        const double x = a == Ancla::izquierda ? d.caja.left()
                         : a == Ancla::derecha ? d.caja.right()
                                               : d.caja.center().x();
        EXPECT_DOUBLE_EQ(x, 30) << static_cast<int>(a);
        EXPECT_DOUBLE_EQ(d.caja.center().y(), 21) << static_cast<int>(a);
        EXPECT_DOUBLE_EQ(d.caja.height(), d.alto_linea) << "one line, the font's line height";
        EXPECT_GT(d.caja.width(), 40);
        ASSERT_EQ(d.lineas.size(), 1u);
    }
}

TEST(Texto, WithoutWrapWidthALongTextStaysOnOneLine) {
    // The space after the 30th character offers a place to break, and a width beyond 320 shows
    // that it was not used.
    const Dispuesto d = disponer(Texto{{16, 199},
                                       Ancla::izquierda,
                                       std::string(30, 'x') + " " + std::string(60, 'y'),
                                       AMBAR,
                                       {"Segoe UI", 8, false}});
    EXPECT_EQ(d.lineas.size(), 1u);
    EXPECT_GT(d.caja.width(), 320);
}

TEST(Texto, LineBreaksInTheTextStartNewLines) {
    // Both kinds of line ending must give two lines; a CR LF pair counted as two breaks would give
    // three.
    for (const char* texto : {"Sin conexion\ncon el servicio", "Sin conexion\r\ncon el servicio"}) {
        const Dispuesto d = disponer(Texto{{16, 199}, Ancla::izquierda, texto, AMBAR, UI});
        ASSERT_EQ(d.lineas.size(), 2u) << texto;
        EXPECT_EQ(d.textos[1], "con el servicio");
        EXPECT_DOUBLE_EQ(d.caja.center().y(), 199);
        EXPECT_DOUBLE_EQ(d.caja.left(), 16);
    }
}

TEST(Texto, WrappedLinesBreakAtSpacesAndAreEachCentred) {
    const std::string largo = "No se pudo leer el archivo de credenciales porque la ruta no existe "
                              "en este equipo y el token no esta disponible todavia";
    const Dispuesto d = disponer(Texto{{180, 95}, Ancla::centro, largo, GRIS, UI, 320.0});
    ASSERT_GE(d.lineas.size(), 2u);
    EXPECT_DOUBLE_EQ(d.caja.center().y(), 95);
    // Lines are stacked without gaps, so the block is a whole number of line heights tall.
    EXPECT_DOUBLE_EQ(d.caja.height(), d.alto_linea * d.lineas.size());
    QString junto;
    for (std::size_t i = 0; i < d.lineas.size(); ++i) {
        EXPECT_LE(d.lineas[i].width(), 320) << i;
        EXPECT_NEAR(d.lineas[i].center().x(), 180, 1.0 / 32)
            << "line " << i << " centred"; // lines sit on 1/64 px
        // A wrapped line keeps the space it was broken at. The last line is left out because the
        // sentence does not end in one.
        if (i + 1 < d.lineas.size()) {
            EXPECT_TRUE(d.textos[i].endsWith(' ')) << d.textos[i].toStdString();
        }
        junto += d.textos[i];
    }
    // Joining the lines gives back the whole message, so no character is lost or repeated at a
    // break.
    EXPECT_EQ(junto.toStdString(), largo);
}

// Line breaking rules would also allow a break after a hyphen or a slash; the message breaks
// at spaces only, so such a word moves whole to the next line.
TEST(Texto, AHyphenOrASlashIsNoBreakPoint) {
    QImage dispositivo = a_imagen(Escena{});
    const QFontMetricsF fm(a_qfont(UI), &dispositivo);
    for (const QString& palabra :
         {QStringLiteral("red-local-sin-respuesta"), QStringLiteral("api/oauth/usage/ahora")}) {
        QString texto;
        // Filler is added while one more "ab " and the word's first four characters, "red-" or
        // "api/", still fit. When the loop ends that first piece would fit on line one, so a break
        // after the hyphen or slash would really be possible.
        while (fm.horizontalAdvance(texto + QStringLiteral("ab ") + palabra.left(4)) < 320)
            texto += QStringLiteral("ab ");
        texto += palabra + QStringLiteral(" fin");
        const Dispuesto d =
            disponer(Texto{{180, 95}, Ancla::centro, texto.toStdString(), GRIS, UI, 320.0});
        ASSERT_EQ(d.lineas.size(), 2u) << texto.toStdString();
        EXPECT_TRUE(d.textos[1].startsWith(palabra)) << d.textos[1].toStdString();
    }
}

TEST(Texto, AWordWiderThanTheWrapWidthIsBrokenInsideIt) {
    const std::string palabra(120, 'W');
    const Dispuesto d =
        disponer(Texto{{180, 95}, Ancla::centro, "Error: " + palabra, GRIS, UI, 320.0});
    ASSERT_GE(d.lineas.size(), 3u);
    for (const QRectF& l : d.lineas) {
        EXPECT_LE(l.width(), 320);
        // A 320 px wrap centred on x = 180 runs from 180 - 160 = 20 to 180 + 160 = 340.
        EXPECT_GE(l.left(), 20) << "inside the card";
        EXPECT_LE(l.right(), 340) << "inside the card";
    }
}

TEST(Texto, AShortWrappedTextIsOneCentredLine) {
    const Dispuesto d = disponer(Texto{{180, 95}, Ancla::centro, "Conectando...", GRIS, UI, 320.0});
    ASSERT_EQ(d.lineas.size(), 1u);
    EXPECT_DOUBLE_EQ(d.caja.center().x(), 180);
    EXPECT_DOUBLE_EQ(d.caja.center().y(), 95);
}

TEST(Fuente, FamilyPointsAndWeight) {
    const QFont f = a_qfont({"Consolas", 12, true});
    EXPECT_EQ(f.family(), "Consolas");
    EXPECT_EQ(f.pointSize(), 12);
    EXPECT_TRUE(f.bold());
    EXPECT_FALSE(a_qfont({"Segoe UI", 8, false}).bold());
}

} // namespace
} // namespace tessaro
