# The Debian package: the program and its icon together in lib/tessaro, where the card looks
# for the icon, and a link to the program on the search path.
set(privada lib/tessaro)
set(hechos ${PROJECT_BINARY_DIR}/paquete)
file(MAKE_DIRECTORY ${hechos})
install(TARGETS tessaro RUNTIME DESTINATION ${privada})
install(FILES ${PROJECT_SOURCE_DIR}/resources/icono.ico DESTINATION ${privada})
# A relative link keeps the package relocatable and is what Debian asks for within /usr.
file(CREATE_LINK ../${privada}/tessaro ${hechos}/tessaro SYMBOLIC)
install(FILES ${hechos}/tessaro DESTINATION bin)
install(FILES ${PROJECT_SOURCE_DIR}/paquete/tessaro.desktop DESTINATION share/applications)
install(FILES ${PROJECT_SOURCE_DIR}/paquete/copyright DESTINATION share/doc/tessaro)
# The changelog and the manual page carry the project's version; Debian wants them gzipped
# with no time stamp.
set(comprimidos)
function(comprimido fuente nombre destino)
    configure_file(${PROJECT_SOURCE_DIR}/paquete/${fuente} ${hechos}/${nombre} @ONLY)
    add_custom_command(OUTPUT ${hechos}/${nombre}.gz
        COMMAND gzip -9nkf ${hechos}/${nombre}
        DEPENDS ${hechos}/${nombre} VERBATIM)
    install(FILES ${hechos}/${nombre}.gz DESTINATION ${destino})
    set(comprimidos ${comprimidos} ${hechos}/${nombre}.gz PARENT_SCOPE)
endfunction()
comprimido(changelog.in changelog share/doc/tessaro)
comprimido(tessaro.1 tessaro.1 share/man/man1)

# The desktop icons are taken from the window icon as the card is installed, one PNG for each
# size that it holds, so the artwork lives in one file and only packaging needs icotool.
install(CODE "set(ICONO [[${PROJECT_SOURCE_DIR}/resources/icono.ico]])
              set(ICONOS [[${hechos}/iconos]])")
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/iconos_deb.cmake)
add_custom_target(paquete ALL DEPENDS ${comprimidos})

set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the binary cannot tell: Qt loads its X11 platform plugin at run time, the card loads
# libcurl at its first query (by name: dpkg-shlibdeps does not see it), at least the version
# that it was built against, and libcurl checks the service's certificate against the system's
# CA bundle.
find_package(CURL REQUIRED)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, libcurl4 (>= ${CURL_VERSION_STRING}), ca-certificates")
# Qt's Wayland plugin only serves a Wayland desktop without XWayland, or a user who asks for
# it: wherever an X server runs the card prefers it.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
