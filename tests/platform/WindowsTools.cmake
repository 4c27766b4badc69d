# Finds MinGW-w64 and Wine for the Windows tests, or stops the configure saying what is missing and how to
# get it. Run with -P, it checks the PATH it is given (the configure-time test of this message).
function(vimbra_require_windows_tools)
  set(missing "")
  foreach(tool MINGW_CXX|x86_64-w64-mingw32-g++ MINGW_WINDRES|x86_64-w64-mingw32-windres
               MINGW_OBJDUMP|x86_64-w64-mingw32-objdump WINE_PROGRAM|wine WINESERVER_PROGRAM|wineserver)
    string(REPLACE "|" ";" tool "${tool}")
    list(GET tool 0 variable)
    list(GET tool 1 program)
    find_program(${variable} ${program})
    if(NOT ${variable})
      list(APPEND missing "${program}")
    endif()
    set(${variable} "${${variable}}" PARENT_SCOPE)
  endforeach()
  if(missing)
    list(JOIN missing ", " missing)
    message(FATAL_ERROR "The Windows tests need MinGW-w64 and Wine; not found: ${missing}. "
                        "Install them with 'scripts/setup-packages.sh test' (Debian's mingw-w64, wine and wine64), "
                        "or configure with -DVIMBRA_WINDOWS_TESTS=OFF to build without the Windows tests.")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  vimbra_require_windows_tools()
endif()
