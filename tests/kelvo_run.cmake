# The kelvo_run program itself, run from the shell on the shipped games.
file(GLOB kelvo_run_cases CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/kelvo_run/test_*.sh)
foreach(case ${kelvo_run_cases})
  get_filename_component(case_name ${case} NAME_WE)
  string(REGEX REPLACE "^test_" "kelvo_run_" test_name ${case_name})
  add_test(NAME ${test_name} COMMAND sh ${case})
  set_tests_properties(${test_name} PROPERTIES
    TIMEOUT 60
    ENVIRONMENT "KELVO_RUN=$<TARGET_FILE:kelvo_run>;KELVO_SOURCE=${CMAKE_SOURCE_DIR}")
endforeach()
