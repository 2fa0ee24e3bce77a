#pragma once

// A fresh folder under the system's temporary folder, removed with everything in it.

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

namespace tessaro::prueba {

class CarpetaTemporal {
public:
    CarpetaTemporal() {
        std::random_device azar;
        const auto base = std::filesystem::temp_directory_path();
        do
            ruta_ = base / ("tessaro-" + std::to_string(azar()) + std::to_string(azar()));
        while (!std::filesystem::create_directory(ruta_));
    }
    ~CarpetaTemporal() {
        std::error_code ec;
        std::filesystem::remove_all(ruta_, ec);
    }
    CarpetaTemporal(const CarpetaTemporal&) = delete;
    CarpetaTemporal& operator=(const CarpetaTemporal&) = delete;

    const std::filesystem::path& ruta() const { return ruta_; }

    // Writes `bytes` exactly to `nombre` inside the folder, creating the folders on the way.
    std::filesystem::path escribir(const std::filesystem::path& nombre,
                                   std::string_view bytes) const {
        const auto archivo = ruta_ / nombre;
        std::filesystem::create_directories(archivo.parent_path());
        std::ofstream(archivo, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        return archivo;
    }

private:
    std::filesystem::path ruta_;
};

} // namespace tessaro::prueba
