# Debian packages with CPack: `cpack` in a build folder (or `make package` at the top) writes
# vimbra-invitation_<version>_<arch>.deb and, when the video tool is built, vimbra-capture_... into
# dist/. Each package holds only its own install component; dependencies come from dpkg-shlibdeps.
if(NOT UNIX OR APPLE OR EMSCRIPTEN)
  return()
endif()

set(VIMBRA_MAINTAINER "vimbra-invitation developers <vimbra@invalid.example>")
set(VIMBRA_DEB_REVISION 1)

# The changelog shipped in each package must name the version being packaged. Lintian warns
# (initial-upload-closes-no-bugs) that its first entry closes no bug: these packages are not uploaded
# to Debian, so there is no "intent to package" bug to close.
file(STRINGS "${PROJECT_SOURCE_DIR}/packaging/changelog.Debian" changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^vimbra-invitation \\(${PROJECT_VERSION}-${VIMBRA_DEB_REVISION}\\) ")
  message(FATAL_ERROR "packaging/changelog.Debian must start with version ${PROJECT_VERSION}-${VIMBRA_DEB_REVISION}")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vimbra-invitation)
set(CPACK_PACKAGE_VENDOR "vimbra-invitation developers")
set(CPACK_PACKAGE_CONTACT "${VIMBRA_MAINTAINER}")
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_SOURCE_DIR}/dist")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Install into the staging tree through DESTDIR, so the prefix the desktop entry records is /usr.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL invitation)
if(TARGET vimbra-capture)
  list(APPEND CPACK_COMPONENTS_ALL capture)
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${VIMBRA_DEB_REVISION})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VIMBRA_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SOURCE vimbra-invitation)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VIMBRA_EVENT_URL}")

set(CPACK_DEBIAN_INVITATION_PACKAGE_NAME vimbra-invitation)
set(CPACK_DEBIAN_INVITATION_PACKAGE_SECTION games)
# F opens the event page through xdg-open; the show itself runs without it.
set(CPACK_DEBIAN_INVITATION_PACKAGE_RECOMMENDS xdg-utils)
set(CPACK_DEBIAN_INVITATION_DESCRIPTION "demoscene invitation intro to the online party Vimbra 2021
An invitation intro in the spirit of the demoscene. It asks whether to play in
full screen or in a window, plays a SID chiptune jingle and soundtrack of its
own, and shows about 37 seconds of typographic scenes clocked by the music: a
typed question, refusal words, a rainbow title, a sine scroller, raster bars
and greetings. It then stays on an invitation screen with the party's
programme and a live countdown to the opening.
.
Everything, from the font to the music, is inside the one executable.")

# Reproducible packages: cpack dates every archive and member by SOURCE_DATE_EPOCH. Without one from the
# caller, the last commit's time, read when cpack runs rather than when CMake last configured.
find_package(Git QUIET)
if(GIT_EXECUTABLE)
  set(VIMBRA_CPACK_DATE "${PROJECT_BINARY_DIR}/CPackSourceDate.cmake")
  file(CONFIGURE OUTPUT "${VIMBRA_CPACK_DATE}" @ONLY CONTENT [[
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND "@GIT_EXECUTABLE@" -C "@PROJECT_SOURCE_DIR@" log -1 --format=%ct
                  OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE status)
  if(status EQUAL 0 AND commit_time)
    set(ENV{SOURCE_DATE_EPOCH} "${commit_time}")
  endif()
endif()
]])
  set(CPACK_PROJECT_CONFIG_FILE "${VIMBRA_CPACK_DATE}")
endif()

set(CPACK_DEBIAN_CAPTURE_PACKAGE_NAME vimbra-capture)
set(CPACK_DEBIAN_CAPTURE_PACKAGE_SECTION video)
set(CPACK_DEBIAN_CAPTURE_DESCRIPTION "record the Vimbra 2021 invitation intro to a video file
Renders the vimbra-invitation intro frame by frame, with its music, and
encodes it into an MP4 (H.264 and AAC) or Matroska (H.264 and FLAC) file at
720p, 1080p, 4K or 800x600, at 60 frames per second or a divisor of it. The
countdown can be shown as at any chosen moment, and a still picture of each
scene can be written too. No audio device is needed.")

include(CPack)
