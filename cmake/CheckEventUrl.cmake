# The event address ends up on screen and in the browser launch: refuse anything odd at configure time.

# Where the address stands on the invitation screen (src/scenes/Invitation.cpp, src/texts/Texts.hpp): after
# "   More information at " on a body line that starts at x 50, in size 18 of a font that advances half its size,
# in a view 800 units wide. The render tests check these numbers against the drawn line.
set(VIMBRA_EVENT_LINE_LEFT 50)
set(VIMBRA_EVENT_LINE_ADVANCE 9)
set(VIMBRA_EVENT_LINE_PREFIX 23)
set(VIMBRA_EVENT_LINE_RIGHT 800)
math(EXPR VIMBRA_EVENT_URL_MAX_LENGTH
  "(${VIMBRA_EVENT_LINE_RIGHT} - ${VIMBRA_EVENT_LINE_LEFT}) / ${VIMBRA_EVENT_LINE_ADVANCE} - ${VIMBRA_EVENT_LINE_PREFIX}")

function(vimbra_check_event_url url)
  if(NOT url MATCHES "^https?://[^/]")
    message(FATAL_ERROR "VIMBRA_EVENT_URL must be an http:// or https:// address, got '${url}'")
  endif()
  string(LENGTH "${url}" len)
  math(EXPR last "${len} - 1")
  foreach(i RANGE ${last})
    string(SUBSTRING "${url}" ${i} 1 c)
    string(HEX "${c}" hex)
    if(c STREQUAL " " OR c STREQUAL "\"" OR c STREQUAL "'" OR c STREQUAL "\\" OR hex STRLESS "21" OR hex STRGREATER "7e")
      message(FATAL_ERROR "VIMBRA_EVENT_URL must not contain spaces, quotes, backslashes, control or non-ASCII characters: '${url}'")
    endif()
  endforeach()
  # A longer address would run past the right edge of the invitation screen and be cut there.
  if(len GREATER VIMBRA_EVENT_URL_MAX_LENGTH)
    message(FATAL_ERROR "VIMBRA_EVENT_URL must be at most ${VIMBRA_EVENT_URL_MAX_LENGTH} characters long to fit on "
      "its line of the invitation screen, got ${len}: '${url}'")
  endif()
endfunction()
