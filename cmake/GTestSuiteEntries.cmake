# Run by ctest as it starts (the directory's TEST_INCLUDE_FILES): one ctest entry for each test
# suite of the test program, or for each test of the suites named in SPLIT_SUITES, whose tests
# are long enough alone. Set by the including file: TEST_PROGRAM, WORKING_DIR, SPLIT_SUITES.
if(NOT EXISTS "${TEST_PROGRAM}")
  add_test(kelvo_tests_NOT_BUILT "${TEST_PROGRAM}")
  return()
endif()
execute_process(COMMAND "${TEST_PROGRAM}" --gtest_list_tests
                WORKING_DIRECTORY "${WORKING_DIR}"
                OUTPUT_VARIABLE listing ERROR_VARIABLE listing_errors
                RESULT_VARIABLE listing_result TIMEOUT 60)
if(NOT listing_result EQUAL 0)
  message(FATAL_ERROR "${TEST_PROGRAM} --gtest_list_tests failed (${listing_result}):\n"
                      "${listing}${listing_errors}")
endif()

# The listing: "Suite.  # TypeParam = ..." lines, each followed by "  Test  # GetParam() = ..."
# lines. Semicolons are CMake's list separator, so none may reach a list.
string(REPLACE ";" "," listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suite "")
set(split -1)
foreach(line IN LISTS lines)
  string(REGEX REPLACE "  #.*" "" line "${line}")
  if(line MATCHES "^([^ ]+)\\.$")
    set(suite "${CMAKE_MATCH_1}")
    # (list(FIND): ctest reads this with no policies set, so without if(IN_LIST).)
    list(FIND SPLIT_SUITES "${suite}" split)
    if(split EQUAL -1)
      add_test("${suite}" "${TEST_PROGRAM}" "--gtest_filter=${suite}.*")
      set_tests_properties("${suite}" PROPERTIES WORKING_DIRECTORY "${WORKING_DIR}")
    endif()
  elseif(line MATCHES "^  ([^ ]+)$" AND NOT split EQUAL -1)
    set(name "${suite}.${CMAKE_MATCH_1}")
    add_test("${name}" "${TEST_PROGRAM}" "--gtest_filter=${name}")
    set_tests_properties("${name}" PROPERTIES WORKING_DIRECTORY "${WORKING_DIR}")
  endif()
endforeach()
