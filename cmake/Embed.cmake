# Writes the embedding source (src/media/Embedded.cpp.in) for the given asset files; an empty path leaves that
# asset out, its blob empty. VIMBRA_RODATA names the section the bytes go in. Usable in script mode too.
function(vimbra_write_embedding out font jingle soundtrack icon)
  set(VIMBRA_EMBEDS "")
  set(VIMBRA_BLOBS "")
  foreach(asset font jingle soundtrack icon)
    if("${${asset}}" STREQUAL "")
      string(APPEND VIMBRA_BLOBS "        {},\n")
    else()
      string(APPEND VIMBRA_EMBEDS "VIMBRA_EMBED(${asset}, \"${${asset}}\");\n")
      string(APPEND VIMBRA_BLOBS
        "        {vimbra_asset_${asset}, static_cast<std::size_t>(vimbra_asset_${asset}_size)},\n")
    endif()
  endforeach()
  configure_file("${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../src/media/Embedded.cpp.in" "${out}" @ONLY)
endfunction()
