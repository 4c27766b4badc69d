# Regenerates the font and the icon twice into a scratch folder; each run must equal assets/.
# Usage: cmake -DTOOLS_DIR=... -DASSET_DIR=... -DWORK_DIR=... -DCXX=... -P RegenCheck.cmake

set(files font.ttf font-LICENSE.txt icon.png icon.ico
  hicolor/16.png hicolor/22.png hicolor/24.png hicolor/32.png hicolor/48.png hicolor/64.png hicolor/128.png
  hicolor/256.png)
if(NOT WORK_DIR)
  message(FATAL_ERROR "WORK_DIR names no scratch folder")
endif()
set(out "${WORK_DIR}/out")

function(run_or_fail what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${what} failed")
  endif()
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")
run_or_fail("configuring the generators"
  "${CMAKE_COMMAND}" -S "${CMAKE_CURRENT_LIST_DIR}/regen" -B "${WORK_DIR}/build"
  "-DCMAKE_CXX_COMPILER=${CXX}" "-DVIMBRA_TOOLS_DIR=${TOOLS_DIR}" "-DVIMBRA_ASSET_OUT=${out}")

set(mismatches "")
foreach(run 1 2)
  file(REMOVE_RECURSE "${out}")
  run_or_fail("generating (run ${run})"
    "${CMAKE_COMMAND}" --build "${WORK_DIR}/build" --parallel 2 --target font_asset icon_asset)
  foreach(name IN LISTS files)
    execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${ASSET_DIR}/${name}" "${out}/${name}"
      RESULT_VARIABLE differs)
    if(differs)
      list(APPEND mismatches "${name} (run ${run})")
    endif()
  endforeach()
  # A second later, so a wall-clock time leaking into the files would change them.
  execute_process(COMMAND "${CMAKE_COMMAND}" -E sleep 1.5)
endforeach()

if(mismatches)
  list(JOIN mismatches ", " listed)
  message(FATAL_ERROR "regenerated files differ from assets/: ${listed}")
endif()
message(STATUS "font and icon regenerate byte for byte")
