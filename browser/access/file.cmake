# Local files, the suffix table, the file writer and the payment exchange.
# The plain-text stream builds on the document engine: the document library
# compiles it.
target_sources(qorvdl_access PRIVATE ${CMAKE_CURRENT_LIST_DIR}/file.cpp)
list(APPEND ACCESS_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/tests/file_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/plaintext_test.cpp)
target_sources(qorvdl_access PRIVATE ${CMAKE_CURRENT_LIST_DIR}/payment.cpp)
list(APPEND ACCESS_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/payment_test.cpp)
