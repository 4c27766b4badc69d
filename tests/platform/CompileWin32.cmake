# Cross-compiles the Windows platform files, the asset embedding and the icon resource with MinGW-w64 into
# the Windows test program (WineDriver.cpp), a GUI-subsystem executable entered through WinMain; reads its
# subsystem and resources back out of the executable.
file(MAKE_DIRECTORY "${OUT}")

# The embedding as the real build generates it for Windows.
include("${SRC}/../cmake/Embed.cmake")
set(VIMBRA_RODATA ".rdata")
vimbra_write_embedding("${OUT}/Embedded.cpp" "${ASSETS}/font.ttf" "${ASSETS}/jingle.flac" "${ASSETS}/soundtrack.flac"
  "${ASSETS}/icon.png")

# The resource script as the real build configures it.
set(VIMBRA_ICON_ICO "${ICO}")
configure_file("${SRC}/intro/Icon.rc.in" "${OUT}/Icon.rc" @ONLY)
execute_process(COMMAND "${WINDRES}" "${OUT}/Icon.rc" -O coff -o "${OUT}/icon.res.o" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the icon resource script does not compile with ${WINDRES}")
endif()

set(exe "${OUT}/vimbra-win32-driver.exe")
file(REMOVE "${exe}")
execute_process(
  COMMAND "${CXX}" -std=c++17 -Wall -Wextra -Wpedantic -Werror -static -mwindows
          "-DVIMBRA_EVENT_URL=\"${URL}\"" -I "${SRC}"
          "${DRIVER}" "${SRC}/platform/EntryWin32.cpp"
          "${SRC}/platform/PromptWin32.cpp" "${SRC}/platform/PageOpenerWin32.cpp" "${SRC}/platform/MemoryWin32.cpp"
          "${SRC}/platform/Report.cpp" "${SRC}/platform/ReportWin32.cpp" "${SRC}/media/Assets.cpp" "${OUT}/Embedded.cpp"
          "${OUT}/icon.res.o" -o "${exe}" -luser32 -lshell32
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the Windows sources do not compile with ${CXX}")
endif()
if(NOT EXISTS "${exe}")
  message(FATAL_ERROR "no executable was produced")
endif()

# Entered through WinMain, so Windows opens no console beside it.
execute_process(COMMAND "${OBJDUMP}" -p "${exe}" OUTPUT_VARIABLE headers RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cannot read the headers of the driver executable")
endif()
if(NOT headers MATCHES "Subsystem[ \t]+00000002[ \t]+\\(Windows GUI\\)")
  string(REGEX MATCH "Subsystem[^\n]*" subsystem "${headers}")
  message(FATAL_ERROR "expected a Windows GUI subsystem executable, found: ${subsystem}")
endif()

# One icon group of six images, as Explorer looks for it.
execute_process(COMMAND "${WINDRES}" -J coff -i "${exe}" -O rc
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
message(STATUS "built ${exe}: Windows GUI subsystem")
