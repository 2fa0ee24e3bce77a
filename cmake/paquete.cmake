# Installing and packaging the card: `make package` (a Debian package) on Linux, a zip and an
# installer on Windows. The version is the project's own.
set(CPACK_PACKAGE_NAME tessaro)
set(CPACK_PACKAGE_VENDOR Tessaro)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop card with a Claude subscription's usage limits")
# Lines of the long description stay short for package managers that print it as it is.
set(CPACK_PACKAGE_DESCRIPTION [[
A small borderless card that stays above the other windows and shows the
five-hour and seven-day usage limits of a Claude subscription, with the time
left until each resets. It reads the token that the Claude Code command-line
client keeps and asks the service for fresh figures once a minute.]])
set(CPACK_PACKAGE_CONTACT "Tessaro <dev@tessaro.invalid>")

if(WIN32)
    include(${CMAKE_CURRENT_LIST_DIR}/paquete_windows.cmake)
else()
    include(${CMAKE_CURRENT_LIST_DIR}/paquete_deb.cmake)
endif()
include(CPack)
