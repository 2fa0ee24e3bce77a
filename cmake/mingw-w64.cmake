# Cross build for 64-bit Windows with mingw-w64; the results run here under wine. Qt's own
# toolchain file chains to this one (QT_CHAINLOAD_TOOLCHAIN_FILE).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The -posix variant: the default threading model has no std::thread.
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# The Windows libraries that scripts/windows_deps.sh made (libcurl).
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TESSARO_WINDOWS_DEPS)
list(APPEND CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${TESSARO_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C++ runtime inside each program, so that a copy runs anywhere; Qt's DLLs bring theirs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

find_program(WINE wine REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${WINE})

# Host packages are out of the cross compiler's sight; the two header-and-source ones it
# needs are named here. GoogleTest is built from its sources.
set(TESSARO_GTEST_FUENTES /usr/src/googletest CACHE PATH "GoogleTest sources")
# nlohmann/json is header-only: its headers alone, without the rest of the host's.
set(TESSARO_JSON_INCLUDE ${CMAKE_BINARY_DIR}/solo-json CACHE PATH "nlohmann/json headers")
file(MAKE_DIRECTORY ${TESSARO_JSON_INCLUDE})
file(CREATE_LINK /usr/include/nlohmann ${TESSARO_JSON_INCLUDE}/nlohmann RESULT ignorado SYMBOLIC)
