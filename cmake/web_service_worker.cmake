# Writes the page's service worker into SITE from TEMPLATE: the page's FILES, and a build name
# made from their contents, so that any change to any of them makes a new worker, which the
# browser installs on the next visit, replacing the cached copy of the old files.
# FILES: names in SITE, separated by commas.
string(REPLACE "," ";" FILES "${FILES}")
set(hashes "")
foreach(file IN LISTS FILES)
    file(SHA256 ${SITE}/${file} hash)
    string(APPEND hashes "${file} ${hash}\n")
endforeach()
string(SHA256 build "${hashes}")
string(SUBSTRING "${build}" 0 16 SYMED_BUILD)
set(SYMED_FILES "")
foreach(file IN LISTS FILES)
    string(APPEND SYMED_FILES "\"./${file}\", ")
endforeach()
string(APPEND SYMED_FILES "\"./\"")
configure_file(${TEMPLATE} ${SITE}/sw.js @ONLY)
