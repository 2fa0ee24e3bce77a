/*
 * Hands the arguments to `tessaro::arrancar` and exits with its result.
 */
#include "shell/arranque.h"

int main(int argc, char** argv) {
    return tessaro::arrancar(argc, argv);
}
