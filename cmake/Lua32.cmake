# Lua 5.4 built from Debian's lua5.4 source package (Debian's patches applied), as a static
# library configured for 32-bit integers and floats like the device. The source is fetched at
# configure time into the build tree; nothing of it is kept in the repository.
set(LUA_SOURCE_DIR "${CMAKE_BINARY_DIR}/_deps/lua5.4" CACHE PATH "Unpacked lua5.4 source package")

if(NOT EXISTS "${LUA_SOURCE_DIR}/src/lapi.c")
  message(STATUS "Fetching Debian's lua5.4 source package into ${LUA_SOURCE_DIR}")
  execute_process(
    COMMAND sh "${CMAKE_SOURCE_DIR}/scripts/fetch_lua.sh" "${LUA_SOURCE_DIR}"
    RESULT_VARIABLE fetch_result)
  if(NOT fetch_result EQUAL 0 OR NOT EXISTS "${LUA_SOURCE_DIR}/src/lapi.c")
    message(FATAL_ERROR "Could not fetch the lua5.4 source package (see scripts/fetch_lua.sh)")
  endif()
endif()

foreach(patch 0004-cve-2022-28805.patch 0005-cve-2022-33099.patch)
  if(NOT EXISTS "${LUA_SOURCE_DIR}/debian/patches/${patch}")
    message(FATAL_ERROR "lua5.4 source lacks Debian's security patch ${patch}")
  endif()
endforeach()

# Our own patch (lua/patches/) comes after Debian's: it carries the script host's time budget
# into the libraries and the collector. The applied copy is kept beside the source, so a
# re-configure does nothing and a changed patch replaces the old one; a patch that no longer
# applies stops the build here.
set(lua_patch "${CMAKE_SOURCE_DIR}/lua/patches/lua5.4-time-budget.patch")
set(lua_patch_applied "${LUA_SOURCE_DIR}/kelvo-applied.patch")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${lua_patch}")
find_program(LUA_PATCH_PROGRAM patch)
if(NOT LUA_PATCH_PROGRAM)
  message(FATAL_ERROR "The program 'patch' is needed to build Lua (scripts/install_deps.sh)")
endif()
file(READ "${lua_patch}" lua_patch_text)
set(lua_patch_old_text "")
if(EXISTS "${lua_patch_applied}")
  file(READ "${lua_patch_applied}" lua_patch_old_text)
endif()
if(NOT lua_patch_old_text STREQUAL lua_patch_text)
  if(EXISTS "${lua_patch_applied}")
    execute_process(COMMAND "${LUA_PATCH_PROGRAM}" -p1 -R -s -f -i "${lua_patch_applied}"
                    WORKING_DIRECTORY "${LUA_SOURCE_DIR}" RESULT_VARIABLE lua_unpatch_result)
    if(NOT lua_unpatch_result EQUAL 0)
      message(FATAL_ERROR "Could not take the earlier lua/patches patch back out of ${LUA_SOURCE_DIR}; "
                          "remove that folder to fetch the source again")
    endif()
    file(REMOVE "${lua_patch_applied}")
  endif()
  execute_process(COMMAND "${LUA_PATCH_PROGRAM}" -p1 --dry-run -s -f -i "${lua_patch}"
                  WORKING_DIRECTORY "${LUA_SOURCE_DIR}" RESULT_VARIABLE lua_patch_check
                  OUTPUT_VARIABLE lua_patch_output ERROR_VARIABLE lua_patch_output)
  if(NOT lua_patch_check EQUAL 0)
    message(FATAL_ERROR "${lua_patch} no longer applies to ${LUA_SOURCE_DIR}:\n${lua_patch_output}")
  endif()
  execute_process(COMMAND "${LUA_PATCH_PROGRAM}" -p1 -s -f -i "${lua_patch}"
                  WORKING_DIRECTORY "${LUA_SOURCE_DIR}" RESULT_VARIABLE lua_patch_result)
  if(NOT lua_patch_result EQUAL 0)
    message(FATAL_ERROR "Applying ${lua_patch} to ${LUA_SOURCE_DIR} failed")
  endif()
  file(WRITE "${lua_patch_applied}" "${lua_patch_text}")
  message(STATUS "Applied ${lua_patch}")
endif()
if(NOT EXISTS "${LUA_SOURCE_DIR}/src/lbudget.h")
  message(FATAL_ERROR "${LUA_SOURCE_DIR} lacks the time budget of lua/patches")
endif()

# The sources include "luaconf.h" from their own folder, so the switch is set in that copy.
set(luaconf "${LUA_SOURCE_DIR}/src/luaconf.h")
file(READ "${luaconf}" luaconf_text)
string(REGEX REPLACE "#define LUA_32BITS[ \t]+0" "#define LUA_32BITS\t1" luaconf_new "${luaconf_text}")
if(NOT luaconf_new MATCHES "#define LUA_32BITS\t1")
  message(FATAL_ERROR "Could not set LUA_32BITS in ${luaconf}")
endif()
if(NOT luaconf_new STREQUAL luaconf_text)
  file(WRITE "${luaconf}" "${luaconf_new}")
endif()

# Debian's module-path patch expects this generated header; the paths only matter to the
# C-module searchers, which the script host removes.
execute_process(COMMAND ${CMAKE_C_COMPILER} -dumpmachine OUTPUT_VARIABLE lua_multiarch
                OUTPUT_STRIP_TRAILING_WHITESPACE)
set(lua_generated_dir "${CMAKE_BINARY_DIR}/_deps/lua5.4-generated")
file(CONFIGURE OUTPUT "${lua_generated_dir}/lua5.4-deb-multiarch.h"
     CONTENT "#define DEB_HOST_MULTIARCH \"${lua_multiarch}\"\n")

file(GLOB lua_c_sources "${LUA_SOURCE_DIR}/src/*.c")
list(FILTER lua_c_sources EXCLUDE REGEX "/(lua|luac)\\.c$")
add_library(lua32 STATIC ${lua_c_sources})
target_include_directories(lua32 SYSTEM PUBLIC "${LUA_SOURCE_DIR}/src" "${lua_generated_dir}")
target_compile_definitions(lua32 PRIVATE LUA_COMPAT_5_3 LUA_USE_LINUX)
# One seed for every state's string hashes (Lua draws it from the clock and addresses), so that
# `pairs` visits a table's keys in the same order in every run: a run replayed from its start
# (kelvo_run --dap going back) makes the same choices. A function-like macro: a raw option.
target_compile_options(lua32 PRIVATE "-Dluai_makeseed(L)=0x6b656c76u")
# Times scripts with a count hook and clock reads instead of a timer signal (automatic under
# Emscripten); lets the fallback be built and tested natively.
option(KELVO_BUDGET_POLL "Time scripts by polling the clock instead of a timer signal" OFF)
if(KELVO_BUDGET_POLL)
  target_compile_definitions(lua32 PUBLIC LUA_BUDGET_POLL)
endif()
set_target_properties(lua32 PROPERTIES C_STANDARD 99 POSITION_INDEPENDENT_CODE ON)
target_compile_options(lua32 PRIVATE -w)
target_link_libraries(lua32 PUBLIC m ${CMAKE_DL_LIBS})
