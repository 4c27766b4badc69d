# Installs the programs as desktop software: the executable, its desktop entry, the theme's icons, the
# AppStream data, the manual page and the licences. One install component per Debian package:
# invitation (the intro) and capture (the video tool), so the intro never pulls in FFmpeg.
if(NOT UNIX OR APPLE OR EMSCRIPTEN)
  return()
endif()

include(GNUInstallDirs)
find_program(VIMBRA_GZIP gzip REQUIRED)

set(VIMBRA_PACKAGING_DIR "${PROJECT_SOURCE_DIR}/packaging")
set(VIMBRA_PACKAGING_OUT "${PROJECT_BINARY_DIR}/packaging")
set(VIMBRA_THEME_SIZES 16 22 24 32 48 64 128 256 512)
# Games go to <prefix>/games, as Debian's policy asks of a package in its games section.
set(VIMBRA_INSTALL_GAMESDIR games CACHE STRING "Folder under the prefix for the intro's executable")

# gzip -9n: the compressed file keeps neither the name nor the date, so builds are reproducible.
function(vimbra_gzip source name)
  set(out "${VIMBRA_PACKAGING_OUT}/${name}")
  add_custom_command(OUTPUT "${out}.gz"
    COMMAND "${CMAKE_COMMAND}" -E copy "${source}" "${out}"
    COMMAND "${VIMBRA_GZIP}" -9nf "${out}"
    DEPENDS "${source}"
    VERBATIM)
  set_property(DIRECTORY APPEND PROPERTY VIMBRA_GZIPPED "${out}.gz")
endfunction()

# The licences (ours and the font's, in Debian's machine-readable form) and the changelog go with
# each package's documentation.
function(vimbra_install_docs package component)
  install(FILES "${VIMBRA_PACKAGING_DIR}/copyright" "${VIMBRA_PACKAGING_OUT}/changelog.Debian.gz"
          DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/doc/${package}" COMPONENT ${component})
endfunction()

vimbra_gzip("${VIMBRA_PACKAGING_DIR}/changelog.Debian" changelog.Debian)

# The intro.
vimbra_gzip("${VIMBRA_PACKAGING_DIR}/vimbra-invitation.6" vimbra-invitation.6)
configure_file("${VIMBRA_PACKAGING_DIR}/example.vimbra2021.Invitation.metainfo.xml.in"
               "${VIMBRA_PACKAGING_OUT}/example.vimbra2021.Invitation.metainfo.xml" @ONLY)
install(TARGETS vimbra-invitation RUNTIME DESTINATION "${VIMBRA_INSTALL_GAMESDIR}" COMPONENT invitation)
# The entry names the executable by its full path (<prefix>/games is not on every PATH), known only
# once the prefix is: written at install time. file(INSTALL) honours DESTDIR and the install manifest.
set(entry_in "${VIMBRA_PACKAGING_DIR}/vimbra-invitation.desktop.in")
set(entry_out "${VIMBRA_PACKAGING_OUT}/vimbra-invitation.desktop")
install(CODE "
  set(VIMBRA_EXECUTABLE \"\${CMAKE_INSTALL_PREFIX}/${VIMBRA_INSTALL_GAMESDIR}/vimbra-invitation\")
  configure_file(\"${entry_in}\" \"${entry_out}\" @ONLY)
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATAROOTDIR}/applications\" TYPE FILE
       FILES \"${entry_out}\")" COMPONENT invitation)
install(FILES "${VIMBRA_PACKAGING_OUT}/example.vimbra2021.Invitation.metainfo.xml"
        DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/metainfo" COMPONENT invitation)
foreach(size IN LISTS VIMBRA_THEME_SIZES)
  # Each size painted by tools/icon; the largest is the window icon itself.
  set(picture "${VIMBRA_ASSET_DIR}/hicolor/${size}.png")
  if(size EQUAL 512)
    set(picture "${VIMBRA_ASSET_DIR}/icon.png")
  endif()
  install(FILES "${picture}" RENAME vimbra-invitation.png
          DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${size}x${size}/apps" COMPONENT invitation)
endforeach()
install(FILES "${VIMBRA_PACKAGING_OUT}/vimbra-invitation.6.gz"
        DESTINATION "${CMAKE_INSTALL_MANDIR}/man6" COMPONENT invitation)
vimbra_install_docs(vimbra-invitation invitation)

# The video tool, once it is part of the build.
if(TARGET vimbra-capture)
  vimbra_gzip("${VIMBRA_PACKAGING_DIR}/vimbra-capture.1" vimbra-capture.1)
  install(TARGETS vimbra-capture RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT capture)
  install(FILES "${VIMBRA_PACKAGING_OUT}/vimbra-capture.1.gz"
          DESTINATION "${CMAKE_INSTALL_MANDIR}/man1" COMPONENT capture)
  vimbra_install_docs(vimbra-capture capture)
endif()

get_property(gzipped DIRECTORY PROPERTY VIMBRA_GZIPPED)
add_custom_target(vimbra_packaging_files ALL DEPENDS ${gzipped})
