# The HTTP client with its MIME header parser, client authorization,
# proxies and the MD5 digest.
target_sources(qorvdl_access PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/md5.cpp ${CMAKE_CURRENT_LIST_DIR}/mime.cpp ${CMAKE_CURRENT_LIST_DIR}/auth.cpp
  ${CMAKE_CURRENT_LIST_DIR}/http.cpp ${CMAKE_CURRENT_LIST_DIR}/proxy.cpp)
list(APPEND ACCESS_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/tests/md5_test.cpp ${CMAKE_CURRENT_LIST_DIR}/tests/mime_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/auth_test.cpp ${CMAKE_CURRENT_LIST_DIR}/tests/proxy_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/http_test.cpp)

# Files from Python's http.server; challenges, redirects, old replies, POST
# echo and a recording proxy from httpcases.py.
qor_add_server_fixture(http_files COMMAND sh -c
  "mkdir -p {dir}/www && exec /usr/bin/python3 -m http.server --bind {host} {port} --directory {dir}/www")
qor_add_server_fixture(http_cases COMMAND ${Python3_EXECUTABLE} ${QOR_TOOLS}/servers/httpcases.py
  --host {host} --port {port})
qor_add_server_fixture(http_proxy COMMAND ${Python3_EXECUTABLE} ${QOR_TOOLS}/servers/httpcases.py
  --host {host} --port {port} --proxy)
list(APPEND ACCESS_TEST_SERVERS http_files http_cases http_proxy)
