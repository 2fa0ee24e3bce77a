#pragma once

// The card's parts found as a Qt test finds widgets: by the object names the card gives them.
// A part that is not there fails the test that asks for it.

#include "render/lienzo.h"
#include "shell/widget_uso.h"

#include <QString>
#include <stdexcept>

namespace tessaro {

template <class T> T* parte(const WidgetUso& w, const QString& nombre) {
    if (T* p = w.findChild<T*>(nombre, Qt::FindDirectChildrenOnly))
        return p;
    throw std::runtime_error("the card has no part named " + nombre.toStdString());
}

// "cerrar", "refrescar", "token" or "pin".
inline Etiqueta* control(const WidgetUso& w, const char* nombre) {
    return parte<Etiqueta>(w, QString::fromLatin1(nombre));
}

inline Fila* fila(const WidgetUso& w, int i) {
    return parte<Fila>(w, nombre_fila(static_cast<std::size_t>(i)));
}

inline Lienzo* lienzo(const WidgetUso& w) {
    return parte<Lienzo>(w, QStringLiteral("lienzo"));
}

} // namespace tessaro
