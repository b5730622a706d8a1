# SPDX-License-Identifier: GPL-2.0-or-later
# Writes the service worker from its template: the files of the site it keeps for offline
# play (all but the music, which is kept once it has been played) and a version that
# changes with any of them.
file(GLOB files RELATIVE ${SITE} ${SITE}/*)
list(REMOVE_ITEM files sw.js muziko.ogg)
list(SORT files)
set(hashes "")
set(list "")
foreach(name IN LISTS files)
  file(SHA256 ${SITE}/${name} hash)
  string(APPEND hashes "${hash}")
  string(APPEND list "  \"./${name}\",\n")
endforeach()
string(SHA256 version "${hashes}")
string(SUBSTRING ${version} 0 16 VERSION)
set(FILES "  \"./\",\n${list}")
configure_file(${TEMPLATE} ${SITE}/sw.js @ONLY)
