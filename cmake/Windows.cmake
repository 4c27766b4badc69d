# The Windows build: one static GUI executable from the libraries that scripts/windows-deps.sh builds from
# Debian's sources (SFML without its audio module, FreeType, SDL2, libFLAC), found through CMAKE_PREFIX_PATH.
# The toolchain file (cmake/mingw-w64-x86_64.cmake) makes it static and reproducible.
if(NOT MINGW)
  message(FATAL_ERROR "The Windows build is made with MinGW-w64 (see scripts/windows-build.sh)")
endif()
enable_language(RC)

set(SFML_STATIC_LIBRARIES TRUE)
find_package(SFML 2.5 REQUIRED COMPONENTS graphics window system)
