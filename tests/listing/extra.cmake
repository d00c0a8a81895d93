# Printing through a real print server of the test's own (needs cupsd and lpadmin from
# Debian's cups and cups-client, and python3); skipped when cupsd is not installed.
if(TARGET tarnel)
  add_test(NAME tarnel_spooler
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/spooler_test.sh $<TARGET_FILE:tarnel>)
  set_tests_properties(tarnel_spooler PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
endif()
