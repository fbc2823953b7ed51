# Test programs run by CTest under Wine.
#
# Every test program runs in a Wine prefix of the build tree: "null" (Wine's
# null graphics driver, windows without a display) or "x11" (a real X11 driver
# on an Xvfb the harness starts). A prefix is a copy of one booted template and
# is served by one persistent wineserver for the whole run: both are CTest
# fixtures, as are the loopback servers a test program names.

set(QOR_TOOLS "${CMAKE_SOURCE_DIR}/tools")
set(QOR_WINE_DIR "${CMAKE_BINARY_DIR}/wine")
set(QOR_SERVER_DIR "${CMAKE_BINARY_DIR}/test-servers")
set(QOR_TEST_DIR "${CMAKE_BINARY_DIR}/tests")
set(QOR_WINE_TOOL "${QOR_TOOLS}/wine/qorwine.sh")

set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
if(NOT TARGET gtest)
  if(EXISTS /usr/src/googletest/CMakeLists.txt)
    add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
  else()
    message(FATAL_ERROR "GoogleTest sources not found in /usr/src/googletest: run ./qor setup")
  endif()
endif()

# The Xvfb display and the prefixes, each started once per CTest run: "null"
# and "x11" with the suite's test printer (PostScript to files), "bare" (no
# display, no printer) for what a machine without a printer shows.
add_test(NAME fixture.xvfb.start COMMAND ${QOR_TOOLS}/xvfb.sh start "${QOR_WINE_DIR}/xvfb")
add_test(NAME fixture.xvfb.stop COMMAND ${QOR_TOOLS}/xvfb.sh stop "${QOR_WINE_DIR}/xvfb")
set_tests_properties(fixture.xvfb.start PROPERTIES FIXTURES_SETUP xvfb)
set_tests_properties(fixture.xvfb.stop PROPERTIES FIXTURES_CLEANUP xvfb)

foreach(kind null x11 bare)
  add_test(NAME fixture.wine.${kind}.start COMMAND ${QOR_WINE_TOOL} start ${kind} "${QOR_WINE_DIR}"
           "${CMAKE_BINARY_DIR}/tools/qorhold.exe" "${CMAKE_BINARY_DIR}/tools/qorprinter.exe")
  add_test(NAME fixture.wine.${kind}.stop COMMAND ${QOR_WINE_TOOL} stop ${kind} "${QOR_WINE_DIR}")
  set_tests_properties(fixture.wine.${kind}.start PROPERTIES FIXTURES_SETUP wine_${kind} TIMEOUT 180)
  set_tests_properties(fixture.wine.${kind}.stop PROPERTIES FIXTURES_CLEANUP wine_${kind})
endforeach()
set_tests_properties(fixture.wine.x11.start PROPERTIES FIXTURES_REQUIRED xvfb)
set_tests_properties(fixture.wine.x11.stop PROPERTIES FIXTURES_REQUIRED xvfb)

# qor_add_server_fixture(<name> [OPTIONS serverctl options...] COMMAND command args...)
# A loopback server for the tests that name it: started with a configuration
# in the build tree (OPTIONS such as --template SRC:DEST or --user), ended by
# its process id.
function(qor_add_server_fixture name)
  cmake_parse_arguments(S "" "" "OPTIONS;COMMAND" ${ARGN})
  set(ctl ${Python3_EXECUTABLE} "${QOR_TOOLS}/servers/serverctl.py")
  add_test(NAME fixture.server.${name}.start
    COMMAND ${ctl} start ${name} --dir "${QOR_SERVER_DIR}" ${S_OPTIONS} -- ${S_COMMAND})
  add_test(NAME fixture.server.${name}.stop
    COMMAND ${ctl} stop ${name} --dir "${QOR_SERVER_DIR}")
  set_tests_properties(fixture.server.${name}.start PROPERTIES FIXTURES_SETUP server_${name} TIMEOUT 60)
  set_tests_properties(fixture.server.${name}.stop PROPERTIES FIXTURES_CLEANUP server_${name})
endfunction()

# qor_add_test_program(<name> SOURCES ... [LIBS ...] [DISPLAY | NOPRINTER] [SETTINGS] [PRINTS]
#                      [SERVERS a b ...] [DEPENDS targets...] [TIMEOUT s])
# One GoogleTest program per folder; it is built into tests/<name>/ and run
# there, so modules it builds beside itself are found as the programs' own.
# NOPRINTER runs it without a display in a prefix that has no printer.
# PRINTS: it prints on the prefix's printer; such programs take turns.
# SETTINGS: it writes the prefix's shared QORWIN.INI. Such programs take turns:
# Wine rewrites a whole profile on each write and trusts its cached copy while
# the file's time is unchanged (it moves in coarse steps), so two processes
# writing at once lose each other's keys.
function(qor_add_test_program name)
  cmake_parse_arguments(T "DISPLAY;NOPRINTER;SETTINGS;PRINTS" "TIMEOUT" "SOURCES;LIBS;SERVERS;DEPENDS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE qortest ${T_LIBS})
  set(dir "${QOR_TEST_DIR}/${name}")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${dir}" SUFFIX ".exe")
  if(T_DEPENDS)
    add_dependencies(${name} ${T_DEPENDS})
  endif()
  set(kind null)
  set(fixtures wine_null)
  if(T_DISPLAY)
    set(kind x11)
    set(fixtures wine_x11 xvfb)
  elseif(T_NOPRINTER)
    set(kind bare)
    set(fixtures wine_bare)
  endif()
  foreach(server ${T_SERVERS})
    list(APPEND fixtures server_${server})
  endforeach()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_test(NAME ${name} COMMAND ${QOR_WINE_TOOL} run ${kind} "${QOR_WINE_DIR}" $<TARGET_FILE:${name}>
           WORKING_DIRECTORY "${dir}")
  set_tests_properties(${name} PROPERTIES
    FIXTURES_REQUIRED "${fixtures}"
    TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QOR_TEST_SERVERS=${QOR_SERVER_DIR};QOR_SCREENSHOT_DIR=${CMAKE_BINARY_DIR}/screenshots;QOR_SOURCE_DIR=${CMAKE_SOURCE_DIR};QOR_DIST_DIR=${QOR_DIST_DIR}")
  set(locks)
  if(T_DISPLAY)
    # One display, one mouse and one keyboard focus: tests that click and type take turns.
    list(APPEND locks x11_display)
  elseif(T_SETTINGS)
    list(APPEND locks qorwin_ini_${kind})
  endif()
  if(T_PRINTS)
    # Wine names a job's spool file by a count of each process's own: two
    # programs printing in one prefix at once overwrite each other's pages.
    list(APPEND locks printer_${kind})
  endif()
  if(locks)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${locks}")
  endif()
endfunction()

# qor_add_benchmark(<name> SOURCES ... [LIBS ...]): a program that prints
# "name: value unit" lines; run by ./qor bench, not by CTest.
function(qor_add_benchmark name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(bench_${name} ${B_SOURCES})
  target_link_libraries(bench_${name} PRIVATE ${B_LIBS})
  set_target_properties(bench_${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench" OUTPUT_NAME ${name} SUFFIX ".exe")
endfunction()
