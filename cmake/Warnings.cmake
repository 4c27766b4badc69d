# The project's warnings, which every library and program of ours links; included again by the parts that are
# also built on their own (src/synth/ in tools/ and the wasm check), so they keep the same ones.
if(NOT TARGET vimbra_warnings)
  add_library(vimbra_warnings INTERFACE)
  target_compile_options(vimbra_warnings INTERFACE -Wall -Wextra -Wpedantic)
endif()
