cmake_minimum_required(VERSION 3.25)
# Removes what DIR holds beyond the names in KEEP (comma-separated): a page folder must not carry on files that an
# earlier build of other sources made there, since the release zip packs the folder whole.
string(REPLACE "," ";" keep "${KEEP}")
file(GLOB present RELATIVE "${DIR}" "${DIR}/*")
foreach(name IN LISTS present)
  if(NOT name IN_LIST keep)
    file(REMOVE_RECURSE "${DIR}/${name}")
  endif()
endforeach()
