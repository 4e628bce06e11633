# The debug adapter, kelvo_run --dap, driven from outside by the protocol's own test client
# (@vscode/debugadapter-testsupport, installed from tests/kelvo_run/dap's lock file with npm ci):
# one entry per group of sessions in dap_test.js, and the window under Xvfb. They repeat through
# a child process what the plain tree proves, so the sanitized tree leaves them out.
if(NOT KELVO_SANITIZE AND TARGET kelvo_run)
  find_program(KELVO_DAP_NODE node)
  find_program(KELVO_DAP_NPM npm)
  set(dap_sources ${CMAKE_CURRENT_LIST_DIR}/kelvo_run/dap)
  if(NOT KELVO_DAP_NODE OR NOT KELVO_DAP_NPM)
    add_test(NAME kelvo_run_dap COMMAND sh -c
      "echo 'debug adapter tests skipped: node or npm missing (scripts/install_deps.sh installs them)'; exit 77")
    set_tests_properties(kelvo_run_dap PROPERTIES SKIP_RETURN_CODE 77)
  else()
    set(dap_node ${CMAKE_BINARY_DIR}/kelvo_run_dap/node)
    add_test(NAME kelvo_run_dap_setup
      COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/web/npm_ci.sh ${dap_node} ${dap_sources})
    set_tests_properties(kelvo_run_dap_setup PROPERTIES FIXTURES_SETUP kelvo_run_dap_node TIMEOUT 300)
    set(dap_env "NODE_PATH=${dap_node}/node_modules;KELVO_RUN=$<TARGET_FILE:kelvo_run>")
    foreach(group launch breakpoints exceptions inspect evaluate steps reverse data frames bad_input)
      add_test(NAME kelvo_run_dap_${group} COMMAND ${KELVO_DAP_NODE} ${dap_sources}/dap_test.js ${group})
      set_tests_properties(kelvo_run_dap_${group} PROPERTIES
        FIXTURES_REQUIRED kelvo_run_dap_node
        TIMEOUT 60
        ENVIRONMENT "${dap_env};KELVO_ARTIFACTS=${CMAKE_BINARY_DIR}/kelvo_run_dap_artifacts/${group}")
    endforeach()
    if(TARGET kelvo_emulator)
      add_test(NAME kelvo_run_dap_window COMMAND ${KELVO_DAP_NODE} ${dap_sources}/window_test.js)
      set_tests_properties(kelvo_run_dap_window PROPERTIES
        FIXTURES_REQUIRED kelvo_run_dap_node
        SKIP_RETURN_CODE 77
        TIMEOUT 60
        ENVIRONMENT "${dap_env};KELVO_SEND_CLOSE=$<TARGET_FILE:send_close>;KELVO_ARTIFACTS=${CMAKE_BINARY_DIR}/kelvo_run_dap_artifacts/window")
    endif()
  endif()
endif()
