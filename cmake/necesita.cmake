# A look-up that only the tests or the benchmarks need: when it finds nothing, the configure
# stops with one line that names the Debian packages to install and the option that does
# without them. The leading space keeps CMake from wrapping that line.
function(tessaro_necesita encontrado paquetes opcion)
    if(NOT ${encontrado})
        message(FATAL_ERROR " Missing ${paquetes}: install them (sudo apt install ${paquetes}), "
                            "or configure with -D${opcion}=OFF to build without them.")
    endif()
endfunction()
