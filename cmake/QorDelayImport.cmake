# Included: qor_delay_imports(TARGET LIB...) links TARGET with delay-import
# libraries of the system libraries LIB (mingw's import libraries), so that
# it loads each when it first calls one of its functions.
# Run as a script:
# cmake -DNM=... -DDLLTOOL=... -DIMPLIB=libx.a -DDLL=x.dll -DOUT=libx_delayed.a -P QorDelayImport.cmake
# A delay-import library with the functions of the import library IMPLIB:
# a program linked with it loads DLL when it first calls one of them.
if(NOT CMAKE_SCRIPT_MODE_FILE)
  set(_QOR_DELAY_IMPORT_SCRIPT "${CMAKE_CURRENT_LIST_FILE}")
  function(qor_delay_imports target)
    find_program(QOR_NM NAMES ${QOR_TRIPLE}-nm REQUIRED)
    find_program(QOR_DLLTOOL NAMES ${QOR_TRIPLE}-dlltool REQUIRED)
    set(delayed "")
    foreach(lib ${ARGN})
      execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=lib${lib}.a OUTPUT_VARIABLE implib
                      OUTPUT_STRIP_TRAILING_WHITESPACE)
      set(out "${CMAKE_CURRENT_BINARY_DIR}/delayed/lib${lib}_delayed.a")
      add_custom_command(OUTPUT "${out}"
        COMMAND ${CMAKE_COMMAND} -DNM=${QOR_NM} -DDLLTOOL=${QOR_DLLTOOL} -DIMPLIB=${implib} -DDLL=${lib}.dll
                -DOUT=${out} -P "${_QOR_DELAY_IMPORT_SCRIPT}"
        DEPENDS "${implib}" "${_QOR_DELAY_IMPORT_SCRIPT}" VERBATIM)
      list(APPEND delayed "${out}")
    endforeach()
    add_custom_target(${target}_delayed_imports DEPENDS ${delayed})
    add_dependencies(${target} ${target}_delayed_imports)
    # Whole archives, before the libraries the target's dependencies link:
    # every reference to these functions finds them here.
    target_link_libraries(${target} PRIVATE -Wl,--whole-archive ${delayed} -Wl,--no-whole-archive)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${delayed})
  endfunction()
  return()
endif()
execute_process(COMMAND "${NM}" "${IMPLIB}" OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "nm failed on ${IMPLIB}")
endif()
string(REGEX MATCHALL "[0-9a-f]+ T [A-Za-z_][A-Za-z0-9_@]*" rows "${symbols}")
set(names "")
foreach(row ${rows})
  string(REGEX REPLACE "^[0-9a-f]+ T " "" name "${row}")
  if(NOT name MATCHES "^__")
    list(APPEND names "${name}")
  endif()
endforeach()
list(REMOVE_DUPLICATES names)
list(LENGTH names count)
if(count EQUAL 0)
  message(FATAL_ERROR "no functions in ${IMPLIB}")
endif()
string(REPLACE ";" "\n" exports "${names}")
get_filename_component(dir "${OUT}" DIRECTORY)
file(MAKE_DIRECTORY "${dir}")
file(WRITE "${OUT}.def" "LIBRARY ${DLL}\nEXPORTS\n${exports}\n")
execute_process(COMMAND "${DLLTOOL}" --input-def "${OUT}.def" --output-delaylib "${OUT}" --dllname "${DLL}"
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "dlltool failed for ${DLL}")
endif()
