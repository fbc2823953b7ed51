# The news client and its pages.
target_sources(qorvdl_access PRIVATE ${CMAKE_CURRENT_LIST_DIR}/news.cpp ${CMAKE_CURRENT_LIST_DIR}/newspages.cpp)
list(APPEND ACCESS_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/news_test.cpp)

# NNTP is on port 119: each server has a loopback address of its own.
# inn2 (innd for posting, nnrpd for readers) with its configuration and
# spool under the fixture's folder, seeded with threads at start.
qor_add_server_fixture(news_inn OPTIONS --host 127.0.0.1 --port 119 --timeout 50
  COMMAND /usr/bin/python3 ${QOR_TOOLS}/servers/newsinn.py --dir {dir} --host {host} --port {port}
  --templates ${QOR_TOOLS}/servers)
# A scripted server with fixed articles; the second answers XGTITLE and
# XOVER with 500; the third drops every connection after its first command;
# the fourth refuses in its greeting.
qor_add_server_fixture(news_cases OPTIONS --host 127.0.0.2 --port 119
  COMMAND /usr/bin/python3 ${QOR_TOOLS}/servers/newscases.py --host {host} --port {port} --log {dir}/commands)
qor_add_server_fixture(news_plain OPTIONS --host 127.0.0.3 --port 119
  COMMAND /usr/bin/python3 ${QOR_TOOLS}/servers/newscases.py --host {host} --port {port} --log {dir}/commands
  --plain)
qor_add_server_fixture(news_drop OPTIONS --host 127.0.0.4 --port 119
  COMMAND /usr/bin/python3 ${QOR_TOOLS}/servers/newscases.py --host {host} --port {port} --log {dir}/commands
  --drop-after 1)
qor_add_server_fixture(news_refuse OPTIONS --host 127.0.0.5 --port 119
  COMMAND /usr/bin/python3 ${QOR_TOOLS}/servers/newscases.py --host {host} --port {port} --log {dir}/commands
  --greeting "502 no access for you")
list(APPEND ACCESS_TEST_SERVERS news_inn news_cases news_plain news_drop news_refuse)

set_property(GLOBAL APPEND PROPERTY QOR_PAGE_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/news_pages_test.cpp)
# The same articles for the page tests, which may run at the same time.
qor_add_server_fixture(news_pages OPTIONS --host 127.0.0.6 --port 119
  COMMAND /usr/bin/python3 ${QOR_TOOLS}/servers/newscases.py --host {host} --port {port} --log {dir}/commands)
set_property(GLOBAL APPEND PROPERTY QOR_PAGE_TEST_SERVERS news_pages)
