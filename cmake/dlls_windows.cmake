# The cross-built programs find beside them what they load at run time: Qt's DLLs and the
# plugins they use, and the C++ runtime that Qt's DLLs were built with (the programs
# themselves carry their own). windeployqt does not run in a cross build, and a cross build
# cannot read the DLLs' dependencies, so they are named here.

# Qt's imported targets belong to the folder that finds them, and its entry-point target cannot
# be found twice in one folder: each part is looked for once.
macro(tessaro_buscar_qt)
    if(NOT TARGET Qt6::Test)
        find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
    endif()
endmacro()

# The DLLs that the card loads from its own folder.
function(tessaro_dlls_tarjeta salida)
    tessaro_buscar_qt()
    set(dlls $<TARGET_FILE:Qt6::Core> $<TARGET_FILE:Qt6::Gui> $<TARGET_FILE:Qt6::Widgets>)
    foreach(nombre libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${nombre}
                        OUTPUT_VARIABLE ruta OUTPUT_STRIP_TRAILING_WHITESPACE)
        list(APPEND dlls ${ruta})
    endforeach()
    set(${salida} ${dlls} PARENT_SCOPE)
endfunction()

# The build folders ARGN, where the card and the test programs run under wine: also QtTest
# and the `minimal` platform of the suites that need no real window.
function(tessaro_dlls_windows)
    tessaro_dlls_tarjeta(dlls)
    list(APPEND dlls $<TARGET_FILE:Qt6::Test>)
    set(comandos)
    foreach(carpeta IN LISTS ARGN)
        list(APPEND comandos
             COMMAND ${CMAKE_COMMAND} -E make_directory ${carpeta}/platforms ${carpeta}/imageformats
             COMMAND ${CMAKE_COMMAND} -E copy_if_different ${dlls} ${carpeta}
             COMMAND ${CMAKE_COMMAND} -E copy_if_different
                     $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin>
                     $<TARGET_FILE:Qt6::QMinimalIntegrationPlugin> ${carpeta}/platforms
             COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:Qt6::QICOPlugin>
                     ${carpeta}/imageformats)
    endforeach()
    add_custom_target(dlls_windows ALL ${comandos} VERBATIM)
endfunction()

# The card's DLLs and plugins installed into `destino`, beside the card. Qt finds its plugins
# in the program's folder, so no qt.conf is needed. The mingw runtime comes with its debugging
# sections, which a stripped install leaves out like the card's own.
function(tessaro_instalar_dlls destino)
    tessaro_dlls_tarjeta(dlls)
    install(FILES ${dlls} DESTINATION ${destino})
    install(FILES $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> DESTINATION ${destino}/platforms)
    install(FILES $<TARGET_FILE:Qt6::QICOPlugin> DESTINATION ${destino}/imageformats)
    install(CODE "
        if(CMAKE_INSTALL_DO_STRIP)
            file(GLOB_RECURSE dlls \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destino}/*.dll\")
            foreach(dll IN LISTS dlls)
                execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded \"\${dll}\"
                                COMMAND_ERROR_IS_FATAL ANY)
            endforeach()
        endif()")
endfunction()
