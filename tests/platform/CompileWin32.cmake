# Cross-compiles the Windows-only sources into a small driver executable with MinGW-w64, with the
# executable's icon resource linked in; reads the resources back out of the executable.
file(MAKE_DIRECTORY "${OUT}")
file(WRITE "${OUT}/driver.cpp" "
#include \"platform/Prompt.hpp\"
#include \"platform/PageOpener.hpp\"
#include \"platform/Memory.hpp\"
int main() { tuneMemoryAllocator(); if (askDisplayMode() == 6) openPage(\"${URL}\"); return 0; }
")
# The resource script as the real build configures it.
set(VIMBRA_ICON_ICO "${ICO}")
configure_file("${SRC}/intro/Icon.rc.in" "${OUT}/Icon.rc" @ONLY)
execute_process(COMMAND "${WINDRES}" "${OUT}/Icon.rc" -O coff -o "${OUT}/icon.res.o" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the icon resource script does not compile with ${WINDRES}")
endif()

execute_process(
  COMMAND "${CXX}" -std=c++17 -Wall -Wextra -Wpedantic -Werror -static
          "-DVIMBRA_EVENT_URL=\"${URL}\"" -I "${SRC}"
          "${OUT}/driver.cpp" "${SRC}/platform/PromptWin32.cpp" "${SRC}/platform/PageOpenerWin32.cpp" "${SRC}/platform/MemoryWin32.cpp"
          "${SRC}/platform/Report.cpp" "${SRC}/platform/ReportWin32.cpp"
          "${OUT}/icon.res.o" -o "${OUT}/prompt-driver.exe" -luser32 -lshell32
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the Windows sources do not compile with ${CXX}")
endif()
if(NOT EXISTS "${OUT}/prompt-driver.exe")
  message(FATAL_ERROR "no executable was produced")
endif()

# One icon group of six images, as Explorer looks for it.
execute_process(COMMAND "${WINDRES}" -J coff -i "${OUT}/prompt-driver.exe" -O rc
  OUTPUT_VARIABLE resources RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cannot read the resources of the driver executable")
endif()
string(REGEX MATCHALL "RT_GROUP_ICON" groups "${resources}")
string(REGEX MATCHALL "RT_ICON" images "${resources}")
list(LENGTH groups group_count)
list(LENGTH images image_count)
if(NOT group_count EQUAL 1 OR NOT image_count EQUAL 6)
  message(FATAL_ERROR "expected one icon group of 6 images, found ${group_count} groups, ${image_count} images")
endif()
