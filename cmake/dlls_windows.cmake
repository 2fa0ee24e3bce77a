# The cross-built programs find beside them what they load at run time: Qt's DLLs and the
# plugins they use, and the C++ runtime that Qt's DLLs were built with (the programs
# themselves carry their own). windeployqt does not run in a cross build.
function(tessaro_dlls_windows)
    # Qt's imported targets belong to the folder that finds them.
    find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
    set(dlls $<TARGET_FILE:Qt6::Core> $<TARGET_FILE:Qt6::Gui> $<TARGET_FILE:Qt6::Widgets>
             $<TARGET_FILE:Qt6::Test>)
    foreach(nombre libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${nombre}
                        OUTPUT_VARIABLE ruta OUTPUT_STRIP_TRAILING_WHITESPACE)
        list(APPEND dlls ${ruta})
    endforeach()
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
