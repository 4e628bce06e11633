# Real-window tests: the built program under Xvfb, driven with xdotool and compared with the
# framebuffer the core draws for the same input (tests/tools/frame_dump.cpp).
if(TARGET kelvo_emulator)
  add_executable(frame_dump ${CMAKE_CURRENT_LIST_DIR}/tools/frame_dump.cpp)
  target_compile_options(frame_dump PRIVATE -Wall -Wextra)
  target_link_libraries(frame_dump PRIVATE kelvo_core)

  add_executable(send_close ${CMAKE_CURRENT_LIST_DIR}/tools/send_close.c)
  target_compile_options(send_close PRIVATE -Wall -Wextra)
  target_link_libraries(send_close PRIVATE X11::X11)

  add_library(refuse_second_x_connection MODULE
    ${CMAKE_CURRENT_LIST_DIR}/tools/refuse_second_x_connection.c)
  target_link_libraries(refuse_second_x_connection PRIVATE X11::X11 ${CMAKE_DL_LIBS})

  file(GLOB real_window_cases CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/real_window/test_*.sh)
  foreach(case ${real_window_cases})
    get_filename_component(case_name ${case} NAME_WE)
    string(REGEX REPLACE "^test_" "real_window_" test_name ${case_name})
    add_test(NAME ${test_name} COMMAND sh ${case} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(${test_name} PROPERTIES
      SKIP_RETURN_CODE 77
      TIMEOUT 300
      ENVIRONMENT "KELVO_EMULATOR=$<TARGET_FILE:kelvo_emulator>;KELVO_RUN=$<TARGET_FILE:kelvo_run>;KELVO_FRAME_DUMP=$<TARGET_FILE:frame_dump>;KELVO_SEND_CLOSE=$<TARGET_FILE:send_close>;KELVO_REFUSE_X=$<TARGET_FILE:refuse_second_x_connection>;KELVO_ARTIFACTS=${CMAKE_BINARY_DIR}/real_window_artifacts/${test_name}")
  endforeach()
endif()
