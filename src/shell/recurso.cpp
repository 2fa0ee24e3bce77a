#include "shell/recurso.h"

#include "platform/plataforma.h"

#include <QIcon>
#include <QImageReader>
#include <QWidget>
#include <filesystem>

namespace tessaro {

std::string _ruta_recurso(const std::string& nombre) {
    return plataforma::carpeta_programa() +
           static_cast<char>(std::filesystem::path::preferred_separator) + nombre;
}

void poner_icono(QWidget& ventana, const std::string& ruta) {
    const QString archivo = QString::fromStdString(ruta);
    // A reader that cannot read it covers a missing file, a folder and a file that is no image.
    if (QImageReader(archivo).canRead())
        ventana.setWindowIcon(QIcon(archivo));
}

} // namespace tessaro
