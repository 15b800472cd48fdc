# Writes the page's service worker: the list of the site's files and a version
# that is a hash of their contents, so that every build that changes a file
# gives the browser a new worker and an unchanged build none.
#   cmake -DSITE=dir -DTEMPLATE=file.in -DOUTPUT=file "-DFILES=a|b|c" -P SiteWorker.cmake
string(REPLACE "|" ";" FILES "${FILES}")
set(hashes "")
set(quoted "")
foreach(file IN LISTS FILES)
  file(SHA256 ${SITE}/${file} hash)
  string(APPEND hashes "${file} ${hash}\n")
  list(APPEND quoted "'${file}'")
endforeach()
string(SHA256 version "${hashes}")
string(SUBSTRING ${version} 0 16 VELTOR_SITE_VERSION)
list(JOIN quoted ", " VELTOR_SITE_FILES)
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
