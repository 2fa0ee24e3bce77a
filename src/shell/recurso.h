#pragma once

#include <string>

class QWidget;

namespace tessaro {

// Path of `nombre` in the folder that holds the program's resources (its own folder).
std::string _ruta_recurso(const std::string& nombre);

// Gives `ventana` the icon at `ruta` when there is one; any failure leaves the default icon.
void poner_icono(QWidget& ventana, const std::string& ruta);

} // namespace tessaro
