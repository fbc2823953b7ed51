# The telnet, rlogin and tn3270 protocols, handed to a viewer program.
target_sources(qorvdl_access PRIVATE ${CMAKE_CURRENT_LIST_DIR}/telnet.cpp)
list(APPEND ACCESS_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/telnet_test.cpp)
