# stage_page.cmake - the page's files, and only those, in one folder to serve or publish:
#   cmake -DSOURCE_DIR=... -DBUILD_DIR=... -DSTAGE_DIR=... -P stage_page.cmake
# Run by the build (web.cmake) after festo.js and festo.wasm are linked. The service worker
# (web/sw.js) gets the version of the files it keeps: a hash of them all, so that a change to
# any of them is a new worker, which the browser installs in place of the old one.
set(webFiles index.html page.js manifest.webmanifest icon.png)
set(programFiles festo.js festo.wasm)
file(REMOVE_RECURSE ${STAGE_DIR})
file(MAKE_DIRECTORY ${STAGE_DIR})
set(contents "")
foreach(file ${webFiles})
  file(COPY ${SOURCE_DIR}/web/${file} DESTINATION ${STAGE_DIR})
endforeach()
foreach(file ${programFiles})
  file(COPY ${BUILD_DIR}/${file} DESTINATION ${STAGE_DIR})
endforeach()
foreach(file ${webFiles} ${programFiles})
  file(SHA256 ${STAGE_DIR}/${file} hash)
  string(APPEND contents "${file} ${hash}\n")
endforeach()
string(SHA256 version "${contents}")
string(SUBSTRING ${version} 0 16 FESTO_PAGE_VERSION)
configure_file(${SOURCE_DIR}/web/sw.js ${STAGE_DIR}/sw.js @ONLY)
