# Local files, the suffix table, the file writer, the plain-text stream and
# the payment exchange.
target_sources(qorvdl_access PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/plaintext.cpp)
list(APPEND ACCESS_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/tests/file_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/plaintext_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file.rc)
target_sources(qorvdl_access PRIVATE ${CMAKE_CURRENT_LIST_DIR}/payment.cpp)
list(APPEND ACCESS_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/payment_test.cpp)
