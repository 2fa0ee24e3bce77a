# Installs the desktop icons, one PNG for each size of the window icon ICONO, made in the
# folder ICONOS. Run as the card is installed: the build itself needs no icotool.
find_program(ICOTOOL icotool NO_CACHE)
if(NOT ICOTOOL)
    message(FATAL_ERROR "The desktop icons are taken from the window icon by icotool, which "
                        "is missing: install the package icoutils.")
endif()
foreach(lado 16 32 48 64)
    set(png ${ICONOS}/${lado}/tessaro.png)
    file(MAKE_DIRECTORY ${ICONOS}/${lado})
    execute_process(COMMAND ${ICOTOOL} -x -w ${lado} -o ${png} ${ICONO} COMMAND_ERROR_IS_FATAL ANY)
    file(INSTALL ${png} DESTINATION ${CMAKE_INSTALL_PREFIX}/share/icons/hicolor/${lado}x${lado}/apps
         TYPE FILE)
endforeach()
