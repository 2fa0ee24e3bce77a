# The Windows zip and installer from the vcpkg build: the card, its icon, the DLLs it loads,
# Qt's plugins and the MSVC runtime, all under bin/.
install(FILES ${PROJECT_SOURCE_DIR}/resources/icono.ico DESTINATION bin)

# A cross build has no way to read the DLLs' dependencies; it installs the program alone.
if(CMAKE_CROSSCOMPILING)
    install(TARGETS tessaro RUNTIME DESTINATION bin)
else()
    install(TARGETS tessaro RUNTIME_DEPENDENCY_SET dependencias RUNTIME DESTINATION bin)
    find_package(Qt6 REQUIRED COMPONENTS Core)
    # vcpkg keeps every DLL of the manifest, Qt's and libcurl's among them, in one folder.
    install(RUNTIME_DEPENDENCY_SET dependencias DESTINATION bin
        DIRECTORIES $<TARGET_FILE_DIR:Qt6::Core>
        PRE_EXCLUDE_REGEXES "^api-ms-" "^ext-ms-"
        POST_EXCLUDE_REGEXES "[Ss]ystem32")
    # Qt's own step brings the `windows` platform plugin, the image plugin that reads the .ico,
    # and a qt.conf that points at them.
    qt_generate_deploy_app_script(TARGET tessaro OUTPUT_SCRIPT despliegue
        NO_TRANSLATIONS NO_COMPILER_RUNTIME)
    install(SCRIPT ${despliegue})
    set(CMAKE_INSTALL_SYSTEM_RUNTIME_DESTINATION bin)
    include(InstallRequiredSystemLibraries)
endif()

set(CPACK_GENERATOR ZIP NSIS)
set(CPACK_PACKAGE_INSTALL_DIRECTORY Tessaro)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Tessaro)
set(CPACK_PACKAGE_EXECUTABLES tessaro Tessaro)
set(CPACK_NSIS_PACKAGE_NAME Tessaro)
set(CPACK_NSIS_DISPLAY_NAME Tessaro)
set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/resources/icono.ico)
set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/resources/icono.ico)
set(CPACK_NSIS_INSTALLED_ICON_NAME bin\\\\tessaro.exe)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
# The optional shortcut in the user's Startup folder: a box on the last page, left unticked.
set(CPACK_NSIS_DEFINES "!define CLAVE_REGISTRO ${CPACK_PACKAGE_INSTALL_REGISTRY_KEY}
!include '${PROJECT_SOURCE_DIR}/paquete/inicio.nsh'")
set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS "!insertmacro BorrarAtajoInicio")
