# Mail sending over SMTP and the "mailto" protocol.
target_sources(qorvdl_access PRIVATE ${CMAKE_CURRENT_LIST_DIR}/smtp.cpp)
list(APPEND ACCESS_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/smtp_test.cpp)
# Its strings are in file.rc: they share a string block with those texts.

# The recording aiosmtpd (smtp_aiosmtpd) is the tools' fixture; smtpcases.py
# plays the faults aiosmtpd does not make.
qor_add_server_fixture(smtp_cases OPTIONS --host 127.0.0.26 --port 25 COMMAND
  /usr/bin/python3 ${QOR_TOOLS}/servers/smtpcases.py --host {host} --port {port} --dir {dir})
list(APPEND ACCESS_TEST_SERVERS smtp_aiosmtpd smtp_cases)
