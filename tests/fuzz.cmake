# The fuzz targets' corpora replayed, so that an input that once crashed stays mended: each
# target of fuzz/ built with a plain main (fuzz/replay_main.cpp) that feeds it every file of
# fuzz/corpus/TARGET/ once, no fuzzing; in both trees. The share-link decoder's corpus is
# replayed by Node.js in the plain tree.
include(${CMAKE_SOURCE_DIR}/fuzz/targets.cmake)
foreach(target ${KELVO_FUZZ_TARGETS})
  add_executable(fuzz_replay_${target} ${KELVO_FUZZ_DIR}/${target}.cpp ${KELVO_FUZZ_DIR}/replay_main.cpp)
  target_compile_options(fuzz_replay_${target} PRIVATE -Wall -Wextra)
  target_link_libraries(fuzz_replay_${target} PRIVATE kelvo_fuzz_support)
  add_test(NAME fuzz_replay_${target}
           COMMAND fuzz_replay_${target} ${KELVO_FUZZ_DIR}/corpus/${target})
  set_tests_properties(fuzz_replay_${target} PROPERTIES TIMEOUT 300)
endforeach()

find_program(KELVO_FUZZ_NODE node)
if(NOT KELVO_SANITIZE AND KELVO_FUZZ_NODE)
  add_test(NAME fuzz_replay_share
           COMMAND ${KELVO_FUZZ_NODE} ${KELVO_FUZZ_DIR}/share/replay.mjs ${KELVO_FUZZ_DIR}/corpus/share)
  set_tests_properties(fuzz_replay_share PROPERTIES TIMEOUT 120)
endif()

# scripts/fuzz.sh itself, every target fuzzed for 10 s in a copy of the corpora (it builds the
# fuzz tree first, minutes on a fresh checkout): not in the default set, run it with
#   ctest --test-dir build -C fuzzing -R fuzz_sh
if(NOT KELVO_SANITIZE)
  add_test(NAME fuzz_sh COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/fuzz/fuzz_sh_test.sh CONFIGURATIONS fuzzing)
  set_tests_properties(fuzz_sh PROPERTIES TIMEOUT 3600 ENVIRONMENT "KELVO_SOURCE=${CMAKE_SOURCE_DIR}")
endif()
