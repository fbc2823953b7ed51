# The Gopher client and the built-in icon table. gopher.rc holds its text and
# the icon bitmaps (compiled in with the engine's script).
target_sources(qorvdl_access PRIVATE ${CMAKE_CURRENT_LIST_DIR}/gopher.cpp ${CMAKE_CURRENT_LIST_DIR}/gophericons.cpp)
list(APPEND ACCESS_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/gopher_test.cpp)

# gophernicus, run per connection as nobody (it refuses root) on a copy of
# the fixture tree; and gophercases.py for CSO lookups, odd menus and echoes
# of the command received.
qor_add_server_fixture(gopher_real COMMAND ${Python3_EXECUTABLE} ${QOR_TOOLS}/servers/gopherinetd.py
  --host {host} --port {port} --user nobody --tree ${QOR_TOOLS}/servers/gopherroot --
  /usr/sbin/gophernicus -h {host} -p {port} -r {root} -nv -ns -nm -nf -nd)
qor_add_server_fixture(gopher_cases COMMAND ${Python3_EXECUTABLE} ${QOR_TOOLS}/servers/gophercases.py
  --host {host} --port {port})
list(APPEND ACCESS_TEST_SERVERS gopher_real gopher_cases)

set_property(GLOBAL APPEND PROPERTY QOR_PAGE_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/gopher_pages_test.cpp)
set_property(GLOBAL APPEND PROPERTY QOR_PAGE_TEST_SERVERS gopher_real gopher_cases)
