// The card, with its usage endpoint and CA file taken from the command line.
// Usage: tessaro_prueba URL CA_FILE [RENOVACIONES]
// With RENOVACIONES, the outcome of each token renewal is added to that file as a line, 1 or 0.

#include "shell/arranque.h"

#include <fstream>
#include <memory>

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4)
        return 2;
    tessaro::OpcionesConsulta opciones;
    opciones.url = argv[1];
    opciones.ca_file = argv[2];
    tessaro::Servicios servicios;
    servicios.consultar = [opciones, conexion = std::make_shared<tessaro::Conexion>()] {
        return tessaro::consultar_uso(*conexion, opciones);
    };
    if (argc == 4)
        servicios.renovar = [archivo = std::string(argv[3])] {
            const bool ok = tessaro::renovar_token_cmd();
            std::ofstream(archivo, std::ios::app) << ok << '\n';
            return ok;
        };
    return tessaro::arrancar(argc, argv, std::move(servicios));
}
