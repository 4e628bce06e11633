# Editor support: luacheck with the kelvo std over the shipped games and a fixture of faults,
# and the VS Code extension packed into a .vsix. The drift between the editor files and the
# script host is a unit test (tests/editors/editor_definitions_test.cpp). These touch no code
# of ours, so the sanitized tree leaves them out.
if(NOT KELVO_SANITIZE)
  find_program(KELVO_LUACHECK luacheck)
  set(luacheck_std ${CMAKE_SOURCE_DIR}/editors/luacheck/kelvo.luacheckrc)
  if(KELVO_LUACHECK)
    add_test(NAME editors_luacheck_examples COMMAND ${KELVO_LUACHECK} --config ${luacheck_std}
             --codes --no-color ${CMAKE_SOURCE_DIR}/games/lua_examples)
    add_test(NAME editors_luacheck_faults COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/editors/luacheck_faults.sh
             ${KELVO_LUACHECK} ${luacheck_std}
             ${CMAKE_CURRENT_LIST_DIR}/editors/fixtures/luacheck_faults.lua)
    set_tests_properties(editors_luacheck_examples editors_luacheck_faults PROPERTIES TIMEOUT 30)
  else()
    add_test(NAME editors_luacheck COMMAND sh -c
      "echo 'luacheck tests skipped, missing: luacheck (package lua-check; scripts/install_deps.sh installs it)'; exit 77")
    set_tests_properties(editors_luacheck PROPERTIES SKIP_RETURN_CODE 77)
  endif()
endif()

if(NOT KELVO_SANITIZE)
  # The .vsix lands in build/editors/vscode/, where the README says to take it from.
  add_test(NAME editors_vscode_vsix COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/editors/vscode_vsix.sh
           ${CMAKE_BINARY_DIR}/editors/vscode)
  # The first run installs vsce with npm ci (about ten seconds); later ones take one.
  set_tests_properties(editors_vscode_vsix PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
endif()
