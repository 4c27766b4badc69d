# Cross-compiles the Windows-only sources into a small driver executable with MinGW-w64.
file(MAKE_DIRECTORY "${OUT}")
file(WRITE "${OUT}/driver.cpp" "
#include \"app/Prompt.hpp\"
#include \"app/PageOpener.hpp\"
#include \"app/Platform.hpp\"
int main() { tuneMemoryAllocator(); if (askDisplayMode() == 6) openPage(\"${URL}\"); return 0; }
")
execute_process(
  COMMAND "${CXX}" -std=c++17 -Wall -Wextra -Wpedantic -Werror -static
          "-DVIMBRA_EVENT_URL=\"${URL}\"" -I "${SRC}"
          "${OUT}/driver.cpp" "${SRC}/app/PromptWin32.cpp" "${SRC}/app/PageOpenerWin32.cpp" "${SRC}/app/PlatformWin32.cpp"
          -o "${OUT}/prompt-driver.exe" -luser32 -lshell32
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the Windows sources do not compile with ${CXX}")
endif()
if(NOT EXISTS "${OUT}/prompt-driver.exe")
  message(FATAL_ERROR "no executable was produced")
endif()
