# The browser build: the show as WebAssembly with our WebGL drawing backend and Web Audio sounds, from the
# libraries that scripts/web-deps.sh builds from Debian's sources (FreeType; libsidplayfp, which src/synth/
# finds through pkg-config), found through CMAKE_PREFIX_PATH. Configured with emcmake (see
# scripts/web-build.sh).
if(NOT EMSCRIPTEN)
  message(FATAL_ERROR "The web build is made with emscripten's emcmake (see scripts/web-build.sh)")
endif()

# emscripten's toolchain looks for packages only inside its own sysroot; our prefix holds the libraries.
list(APPEND CMAKE_FIND_ROOT_PATH ${CMAKE_PREFIX_PATH})
find_package(freetype CONFIG REQUIRED)

# Paths of this machine stay out of the page's code.
add_compile_options("-ffile-prefix-map=${PROJECT_SOURCE_DIR}=." "-ffile-prefix-map=${PROJECT_BINARY_DIR}=build")

# The sanitized page (scripts/web-build.sh with VIMBRA_WEB_SANITIZE=1): the reports name file and line through a
# source map beside the wasm, which emscripten's runtime fetches in the page and in the Worker.
if(VIMBRA_SANITIZE)
  add_compile_options(-g)
  add_link_options(-gsource-map)
endif()
