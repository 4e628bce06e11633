# The fuzz targets, one source file each in fuzz/, and the support code they share. Used by the
# fuzz tree (fuzz/CMakeLists.txt) and by the corpus replay of the test trees (tests/fuzz.cmake).
set(KELVO_FUZZ_TARGETS script calls input_file png dap header)
set(KELVO_FUZZ_DIR ${CMAKE_SOURCE_DIR}/fuzz)

if(NOT TARGET kelvo_fuzz_support)
  add_library(kelvo_fuzz_support STATIC ${KELVO_FUZZ_DIR}/fuzz_game.cpp)
  target_compile_options(kelvo_fuzz_support PRIVATE -Wall -Wextra)
  target_link_libraries(kelvo_fuzz_support PUBLIC kelvo_run_core)
endif()
