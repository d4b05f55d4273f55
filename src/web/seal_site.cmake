# Writes the site's service worker: the list of its files with their SHA-256,
# and a build name made from them, so that the same files give the same
# worker and any other file a new one.
# Usage: cmake -DSITE=folder -DTEMPLATE=service-worker.js.in -P seal_site.cmake
file(GLOB_RECURSE paths RELATIVE ${SITE} ${SITE}/*)
list(REMOVE_ITEM paths service-worker.js)
list(SORT paths)
set(entries "")
set(listing "")
foreach(path ${paths})
  file(SHA256 ${SITE}/${path} sum)
  list(APPEND entries "['${path}', '${sum}']")
  string(APPEND listing "${path} ${sum}\n")
endforeach()
string(SHA256 BUILD "${listing}")
string(SUBSTRING ${BUILD} 0 16 BUILD)
list(JOIN entries ",\n  " FILES)
set(FILES "[\n  ${FILES},\n]")
configure_file(${TEMPLATE} ${SITE}/service-worker.js @ONLY)
