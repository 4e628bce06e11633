# kelvo_run: the headless runner. Its units form kelvo_run_core, which the tests and the
# benchmarks link; the program itself is main.cpp over it. Only window mode (run_window_sfml.cpp,
# with the emulator's display) needs SFML; it is linked in where the emulator is built.
find_package(PNG REQUIRED)
find_package(GIF REQUIRED)
find_path(CLI11_INCLUDE_DIR CLI/CLI.hpp REQUIRED)

# Units ending in _sfml.cpp (a window front end) stay out of the headless core.
file(GLOB kelvo_run_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
list(FILTER kelvo_run_sources EXCLUDE REGEX "/kelvo_run/(main|[^/]*_sfml)\\.cpp$")
# The debug adapter (kelvo_run --dap): the debugger's core (debugger/: session, breakpoints,
# stops, values, replays) and the desktop's channel to its client (dap/: standard input and
# output, read by a thread), in the core too.
file(GLOB kelvo_run_dap_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/dap/*.cpp
     ${CMAKE_SOURCE_DIR}/debugger/*.cpp)
list(APPEND kelvo_run_sources ${kelvo_run_dap_sources})
find_package(nlohmann_json 3 REQUIRED)
find_package(Threads REQUIRED)
add_library(kelvo_run_core STATIC ${kelvo_run_sources})
target_compile_options(kelvo_run_core PRIVATE -Wall -Wextra)
target_include_directories(kelvo_run_core PUBLIC ${CLI11_INCLUDE_DIR})
# --version prints the one project version (project() in the top CMakeLists).
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/command_line.cpp APPEND PROPERTY
             COMPILE_DEFINITIONS KELVO_VERSION="${PROJECT_VERSION}")
target_link_libraries(kelvo_run_core PUBLIC kelvo_core PNG::PNG GIF::GIF nlohmann_json::nlohmann_json
                      Threads::Threads)

add_executable(kelvo_run ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_compile_options(kelvo_run PRIVATE -Wall -Wextra)
target_link_libraries(kelvo_run PRIVATE kelvo_run_core)
