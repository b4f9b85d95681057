# Writes the site's index.html from the page's source (cmake -P): the sizes
# of invite.data, invite.wasm and invite.js, invite.data's SHA-256 (the page
# checks what it fetched against them and shows its progress in bytes), and
# the site's address for the preview tags (empty: relative to the page).
#   cmake -DPAGE=index.html -DSITE=site-folder -DSITE_URL=https://host/path/ -P site_page.cmake
foreach(name invite.data invite.wasm invite.js)
  if(NOT EXISTS ${SITE}/${name})
    message(FATAL_ERROR "${SITE}/${name} is missing: the program is built before its page")
  endif()
endforeach()
file(SIZE ${SITE}/invite.data INVITE_DATA_SIZE)
file(SHA256 ${SITE}/invite.data INVITE_DATA_SHA256)
file(SIZE ${SITE}/invite.wasm INVITE_WASM_SIZE)
file(SIZE ${SITE}/invite.js INVITE_SCRIPT_SIZE)
set(INVITE_SITE_URL "${SITE_URL}")
configure_file(${PAGE} ${SITE}/index.html @ONLY)
