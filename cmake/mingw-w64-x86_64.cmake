# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (posix threads, for std::thread):
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_PREFIX_PATH=<deps>
# Programs come out static (no DLL beside them) and reproducible (no PE timestamp, no build path).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLE}-windres)
set(CMAKE_AR ${MINGW_TRIPLE}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${MINGW_TRIPLE}-ranlib CACHE FILEPATH "")

# Libraries and packages only from the MinGW tree and the prefixes given (the Windows dependencies):
# never the host's Linux builds of the same libraries. A prefix must be a find root of its own, or the
# root would be prepended to it.
set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLE} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# __FILE__ and debug info name files relative to the source and build folders, so two builds from
# different folders give the same bytes. The build folder's map comes last: it wins where it lies
# inside the source folder.
set(reproducible_flags "-ffile-prefix-map=${CMAKE_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=.")
set(CMAKE_C_FLAGS_INIT "${reproducible_flags}")
set(CMAKE_CXX_FLAGS_INIT "${reproducible_flags}")

# No link time in the PE header. Programs carry the C and C++ runtimes and winpthread inside.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,--no-insert-timestamp -static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-Wl,--no-insert-timestamp")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-Wl,--no-insert-timestamp")
# A release program is stripped: no symbol table, nothing about the machine that built it.
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")
set(CMAKE_EXE_LINKER_FLAGS_MINSIZEREL_INIT "-s")
