# Fails unless the library's defined dynamic symbols are exactly the exports of its C header.
set(expected
  change_startup_state deallocate_object delete_hello_key get_hello_key get_installed_location
  get_localcache_path get_localstorage_path get_startup_state initialize_foundation
  install_cortana_definitions is_windows_hello_supported set_hello_key start_user_authentication)
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY} OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(found)
foreach(line ${lines})
  if(line MATCHES "^[0-9a-fA-F]+ [A-Za-z] ([^@ ]+)")
    list(APPEND found ${CMAKE_MATCH_1})
  endif()
endforeach()
list(SORT found)
list(REMOVE_DUPLICATES found)
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "exported: ${found}\nexpected: ${expected}")
endif()
