# Article threading of the news pages.
target_sources(qorvdl_access PRIVATE ${CMAKE_CURRENT_LIST_DIR}/thread.cpp)
list(APPEND ACCESS_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/thread_test.cpp)
