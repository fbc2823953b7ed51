# The HTTP client with its MIME header parser, client authorization,
# proxies and the MD5 digest.
target_sources(qorvdl_access PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/md5.cpp ${CMAKE_CURRENT_LIST_DIR}/mime.cpp ${CMAKE_CURRENT_LIST_DIR}/auth.cpp
  ${CMAKE_CURRENT_LIST_DIR}/http.cpp ${CMAKE_CURRENT_LIST_DIR}/proxy.cpp)
list(APPEND ACCESS_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/tests/md5_test.cpp ${CMAKE_CURRENT_LIST_DIR}/tests/mime_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/auth_test.cpp ${CMAKE_CURRENT_LIST_DIR}/tests/proxy_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/http_test.cpp ${CMAKE_CURRENT_LIST_DIR}/tests/httpstack.cpp)

# Files from Python's http.server; challenges, redirects, old replies, POST
# echo and a recording proxy from httpcases.py.
qor_add_server_fixture(http_files COMMAND sh -c
  "mkdir -p {dir}/www && exec /usr/bin/python3 -m http.server --bind {host} {port} --directory {dir}/www")
qor_add_server_fixture(http_cases COMMAND ${Python3_EXECUTABLE} ${QOR_TOOLS}/servers/httpcases.py
  --host {host} --port {port})
qor_add_server_fixture(http_proxy COMMAND ${Python3_EXECUTABLE} ${QOR_TOOLS}/servers/httpcases.py
  --host {host} --port {port} --proxy)
list(APPEND ACCESS_TEST_SERVERS http_files http_cases http_proxy)

# lighttpd with two name-based sites on one address (httpsites.py writes them).
qor_add_server_fixture(http_sites OPTIONS --template "${QOR_TOOLS}/servers/http-lighttpd.conf:lighttpd.conf"
  COMMAND sh ${QOR_TOOLS}/servers/httplighttpd.sh {dir} ${QOR_TOOLS}/servers)
list(APPEND ACCESS_TEST_SERVERS http_sites)

# tinyproxy with a configuration written into its folder; it drops to
# nobody itself and logs each request line to serverctl's log.
qor_add_server_fixture(http_tinyproxy OPTIONS --template "${QOR_TOOLS}/servers/tinyproxy.conf:tinyproxy.conf"
  COMMAND tinyproxy -d -c {dir}/tinyproxy.conf)
list(APPEND ACCESS_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/tinyproxy_test.cpp)
list(APPEND ACCESS_TEST_SERVERS http_tinyproxy)

# 402 replies whose paid retry is unscrambled and checked by paycases.py.
qor_add_server_fixture(http_pay COMMAND ${Python3_EXECUTABLE} ${QOR_TOOLS}/servers/paycases.py
  --host {host} --port {port})
list(APPEND ACCESS_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/paycases_test.cpp)
list(APPEND ACCESS_TEST_SERVERS http_pay)
