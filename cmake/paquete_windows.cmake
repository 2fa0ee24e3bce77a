# The Windows zip and installer: the card, its icon, the DLLs it loads, Qt's plugins and the
# compiler's runtime, all under bin/. From the vcpkg build (MSVC), or from the mingw cross build
# (make package-windows).
install(FILES ${PROJECT_SOURCE_DIR}/resources/icono.ico DESTINATION bin)

if(CMAKE_CROSSCOMPILING)
    install(TARGETS tessaro RUNTIME DESTINATION bin)
    include(${CMAKE_CURRENT_LIST_DIR}/dlls_windows.cmake)
    # At the end, once the tests' folder has found Qt for itself: Qt's entry-point target,
    # found here first, would clash with the one it finds there.
    cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL tessaro_instalar_dlls bin)
    set(CPACK_STRIP_FILES ON)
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
set(CPACK_NSIS_PACKAGE_NAME Tessaro)
set(CPACK_NSIS_DISPLAY_NAME Tessaro)
set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/resources/icono.ico)
set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/resources/icono.ico)
set(CPACK_NSIS_INSTALLED_ICON_NAME bin\\\\tessaro.exe)
set(CPACK_NSIS_COMPRESSOR "/SOLID lzma")
# The installer's script is the project's own (paquete/nsis/NSIS.template.in): for one user,
# 64-bit, the start-at-sign-in box, and an uninstaller that ends the card first.
list(APPEND CMAKE_MODULE_PATH ${PROJECT_SOURCE_DIR}/paquete/nsis)
