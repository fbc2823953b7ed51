# The FTP client.
target_sources(qorvdl_access PRIVATE ${CMAKE_CURRENT_LIST_DIR}/ftp.cpp)
list(APPEND ACCESS_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/ftp_test.cpp)

# vsftpd as root on 127.0.0.1 over the fixture tree, for anonymous users and
# the system user qorftp (ftpvsftpd.sh makes it). It has no PAM file of its
# own, so the password goes through the "other" service and the user needs
# no login shell.
qor_add_server_fixture(ftp_vsftpd OPTIONS --template "${QOR_TOOLS}/servers/ftp-vsftpd.conf:vsftpd.conf"
  COMMAND sh ${QOR_TOOLS}/servers/ftpvsftpd.sh {dir} ${QOR_TOOLS}/servers)
# pyftpdlib on 127.0.0.2 for refused PASV, odd SYST answers, 421 and
# strangers on the active data port (ftpcases.py).
qor_add_server_fixture(ftp_cases OPTIONS --host 127.0.0.2
  COMMAND /usr/bin/python3 ${QOR_TOOLS}/servers/ftpcases.py --host {host} --port {port} --root {dir}/root)
list(APPEND ACCESS_TEST_SERVERS ftp_vsftpd ftp_cases)

# The directory page against the real HTML stream.
set_property(GLOBAL APPEND PROPERTY QOR_PAGE_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/ftp_pages_test.cpp)
set_property(GLOBAL APPEND PROPERTY QOR_PAGE_TEST_SERVERS ftp_vsftpd)
