# Lua's own 5.4.4 test suite on our patched interpreter (tests/lua_suite/run_suite.sh): the
# standalone interpreter built from the build's patched copy with our flags, in 64-bit and with
# LUA_32BITS, and a state made as the script host makes it, with the budget's timer and with
# LUA_BUDGET_POLL. Skipped when the suite is not at ../shared/lua-5.4.4-tests from the project
# folder (or LUA_TESTS_DIR).

# The same flags as lua32 (cmake/Lua32.cmake).
function(kelvo_lua_flags target)
  target_compile_definitions(${target} PRIVATE LUA_COMPAT_5_3 LUA_USE_LINUX)
  set_target_properties(${target} PROPERTIES C_STANDARD 99)
  target_compile_options(${target} PRIVATE -w)
endfunction()

# 64-bit: a copy of the patched source whose luaconf.h leaves LUA_32BITS off.
set(lua_suite_src64 "${CMAKE_BINARY_DIR}/_deps/lua5.4-64bit")
file(GLOB lua_suite_files "${LUA_SOURCE_DIR}/src/*.[ch]")
set(lua_suite_sources64 "")
foreach(file ${lua_suite_files})
  get_filename_component(name ${file} NAME)
  if(name STREQUAL "luaconf.h")
    file(READ "${file}" luaconf_text)
    string(REGEX REPLACE "#define LUA_32BITS[ \t]+1" "#define LUA_32BITS\t0" luaconf_text "${luaconf_text}")
    file(CONFIGURE OUTPUT "${lua_suite_src64}/${name}" CONTENT "${luaconf_text}" @ONLY)
  else()
    configure_file("${file}" "${lua_suite_src64}/${name}" COPYONLY)
    if(name MATCHES "\\.c$" AND NOT name STREQUAL "luac.c")
      list(APPEND lua_suite_sources64 "${lua_suite_src64}/${name}")
    endif()
  endif()
endforeach()

add_executable(lua_suite_lua64 ${lua_suite_sources64})
target_include_directories(lua_suite_lua64 PRIVATE "${lua_generated_dir}")
kelvo_lua_flags(lua_suite_lua64)
target_link_libraries(lua_suite_lua64 PRIVATE m ${CMAKE_DL_LIBS})

# 32-bit: lua.c on the library the script host uses.
add_executable(lua_suite_lua32 "${LUA_SOURCE_DIR}/src/lua.c")
kelvo_lua_flags(lua_suite_lua32)
target_link_libraries(lua_suite_lua32 PRIVATE lua32)

# The host's state: the build's own kind of budget (lua32), and the other kind built from the
# same source (timer or LUA_BUDGET_POLL).
add_library(lua32_other_budget STATIC ${lua_c_sources})
target_include_directories(lua32_other_budget SYSTEM PUBLIC "${LUA_SOURCE_DIR}/src" "${lua_generated_dir}")
kelvo_lua_flags(lua32_other_budget)
target_link_libraries(lua32_other_budget PUBLIC m ${CMAKE_DL_LIBS})
if(KELVO_BUDGET_POLL)
  set(lua_suite_own_budget poll)
  set(lua_suite_other_budget timer)
else()
  set(lua_suite_own_budget timer)
  set(lua_suite_other_budget poll)
  target_compile_definitions(lua32_other_budget PUBLIC LUA_BUDGET_POLL)
endif()

foreach(kind own other)
  set(runner lua_suite_runner_${lua_suite_${kind}_budget})
  add_executable(${runner} ${CMAKE_CURRENT_LIST_DIR}/tools/lua_suite_runner.cpp
                 ${CMAKE_SOURCE_DIR}/lua/script_limits.cpp)
  target_include_directories(${runner} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(${runner} PRIVATE -Wall -Wextra)
endforeach()
target_link_libraries(lua_suite_runner_${lua_suite_own_budget} PRIVATE lua32)
target_link_libraries(lua_suite_runner_${lua_suite_other_budget} PRIVATE lua32_other_budget)

set(lua_suite_script ${CMAKE_CURRENT_LIST_DIR}/lua_suite/run_suite.sh)
add_test(NAME lua_suite_lua64 COMMAND sh ${lua_suite_script} $<TARGET_FILE:lua_suite_lua64>)
add_test(NAME lua_suite_lua32 COMMAND sh ${lua_suite_script} $<TARGET_FILE:lua_suite_lua32>)
add_test(NAME lua_suite_limited_timer COMMAND sh ${lua_suite_script} $<TARGET_FILE:lua_suite_runner_timer>)
add_test(NAME lua_suite_limited_poll COMMAND sh ${lua_suite_script} $<TARGET_FILE:lua_suite_runner_poll>)
set_tests_properties(lua_suite_lua64 lua_suite_lua32 lua_suite_limited_timer lua_suite_limited_poll
  PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 60 ENVIRONMENT "KELVO_SOURCE=${CMAKE_SOURCE_DIR}")
# The poll build's count hook is always set (run_file.lua).
set_property(TEST lua_suite_limited_poll APPEND PROPERTY ENVIRONMENT "KELVO_SUITE_COUNT_HOOK=1")
