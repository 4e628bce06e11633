# Browser tests: the web page built with Emscripten (tests/web/setup.sh), served locally and
# driven in Debian's headless Chromium through puppeteer-core, compared with kelvo_run's frames.
# scripts/install_deps.sh installs what they need; without it they are reported as skipped.
find_program(KELVO_EMCMAKE emcmake)
find_program(KELVO_CHROMIUM chromium)
find_program(KELVO_NODE node)
find_program(KELVO_NPM npm)
find_program(KELVO_PYTHON3 python3)

set(web_missing "")
foreach(tool KELVO_EMCMAKE KELVO_CHROMIUM KELVO_NODE KELVO_NPM KELVO_PYTHON3)
  if(NOT ${tool})
    string(REPLACE "KELVO_" "" name ${tool})
    string(TOLOWER ${name} name)
    string(APPEND web_missing " ${name}")
  endif()
endforeach()
if(NOT TARGET kelvo_run)
  string(APPEND web_missing " kelvo_run")
endif()

if(NOT KELVO_SANITIZE)
  add_test(NAME web_build_usage COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/web/build_usage.sh)
endif()

if(KELVO_SANITIZE)
  # The page is not built with the sanitizers; the ordinary build runs these tests.
elseif(web_missing)
  add_test(NAME web_page COMMAND sh -c
    "echo 'web page tests skipped, missing:${web_missing} (scripts/install_deps.sh installs them)'; exit 77")
  set_tests_properties(web_page PROPERTIES SKIP_RETURN_CODE 77)
else()
  set(web_work ${CMAKE_BINARY_DIR}/web_test)
  add_test(NAME web_setup COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/web/setup.sh ${web_work})
  # The page build runs two compilers at once, and each browser test a browser, its page's
  # worker and kelvo_run: ctest counts two cores for each, so a small machine runs few at once.
  set_tests_properties(web_setup PROPERTIES FIXTURES_SETUP web_pages TIMEOUT 1800 PROCESSORS 2)
  file(GLOB web_cases CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/web/test_*.js)
  foreach(case ${web_cases})
    get_filename_component(case_name ${case} NAME_WE)
    string(REGEX REPLACE "^test_" "web_" test_name ${case_name})
    add_test(NAME ${test_name} COMMAND ${KELVO_NODE} ${case})
    set_tests_properties(${test_name} PROPERTIES
      FIXTURES_REQUIRED web_pages
      TIMEOUT 300
      PROCESSORS 2
      SKIP_RETURN_CODE 77
      ENVIRONMENT "NODE_PATH=${web_work}/node/node_modules;KELVO_WEB_PAGES=${web_work}/pages;KELVO_RUN=$<TARGET_FILE:kelvo_run>;KELVO_ARTIFACTS=${CMAKE_BINARY_DIR}/web_artifacts/${test_name}")
  endforeach()
endif()
