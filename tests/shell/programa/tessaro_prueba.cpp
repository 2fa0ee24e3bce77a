// The card, with its usage endpoint and CA file taken from the command line.
// Usage: tessaro_prueba URL CA_FILE

#include "shell/arranque.h"

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    tessaro::OpcionesConsulta opciones;
    opciones.url = argv[1];
    opciones.ca_file = argv[2];
    tessaro::Servicios servicios;
    servicios.consultar = [opciones] { return tessaro::consultar_uso(opciones); };
    return tessaro::arrancar(argc, argv, std::move(servicios));
}
