# The Windows build: one static GUI executable from the libraries that scripts/windows-deps.sh builds from
# Debian's sources (SFML without its audio module, FreeType, SDL2, libFLAC), found through CMAKE_PREFIX_PATH.
if(NOT MINGW)
  message(FATAL_ERROR "The Windows build is made with MinGW-w64 (see scripts/windows-build.sh)")
endif()

set(SFML_STATIC_LIBRARIES TRUE)
find_package(SFML 2.5 REQUIRED COMPONENTS graphics window system)

# Nothing but Windows' own DLLs beside the executable: the C and C++ runtimes and winpthread linked in.
add_link_options(-static)
# No link time in the PE header and no build folder in the binary: the same commit gives the same bytes.
add_link_options(-Wl,--no-insert-timestamp)
add_compile_options("-ffile-prefix-map=${PROJECT_SOURCE_DIR}=." "-ffile-prefix-map=${PROJECT_BINARY_DIR}=.")
enable_language(RC)
