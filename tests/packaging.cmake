# The icon must be exactly what scripts/gen_icon.py draws from packaging/icon.txt.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  add_test(NAME packaging_icon_generated
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/gen_icon.py --check)
  # The --help to manual page converter on a page of every layout it reads (the roff checked
  # by eye once).
  add_test(NAME packaging_help_to_man
           COMMAND sh -c "\"$1\" \"$2\" prog 'prog 1.2.3' 2026-01-02 <\"$3/help.txt\" | diff \"$3/prog.1\" -"
                   sh ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/help_to_man.py
                   ${CMAKE_CURRENT_LIST_DIR}/packaging/help_to_man)
endif()

# Installing and the Debian package, end to end (tests/packaging/): one install into a
# DESTDIR and one package, made by set-up entries and shared by the checks after them. They
# only repeat what the unit tests prove through an install, so the sanitized tree leaves them.
if(NOT KELVO_SANITIZE AND TARGET kelvo_emulator)
  set(packaging_env
    "KELVO_BUILD=${CMAKE_BINARY_DIR}" "KELVO_SOURCE=${CMAKE_SOURCE_DIR}"
    "KELVO_RUN=$<TARGET_FILE:kelvo_run>" "KELVO_VERSION=${PROJECT_VERSION}"
    "KELVO_WORK=${CMAKE_BINARY_DIR}/packaging_test"
    "KELVO_FRAME_DUMP=$<TARGET_FILE:frame_dump>" "KELVO_SEND_CLOSE=$<TARGET_FILE:send_close>"
    "KELVO_ARTIFACTS=${CMAKE_BINARY_DIR}/packaging_test/artifacts")
  # name, script, fixtures set up, fixtures required, timeout (seconds)
  set(packaging_cases
    "install|test_install.sh|packaging_installed||60"
    "install_refused|test_install_refused.sh|||60"
    "desktop_entry|test_desktop_entry.sh||packaging_installed|60"
    "package|test_package.sh|packaging_deb||120"
    "package_lintian|test_package_lintian.sh||packaging_deb|120"
    "package_extracted|test_package_extracted.sh||packaging_deb|60"
    "package_manpages|test_package_manpages.sh||packaging_deb|60"
    "package_metadata|test_package_metadata.sh||packaging_deb|60")
  foreach(case ${packaging_cases})
    string(REPLACE "|" ";" fields "${case}")
    list(GET fields 0 name)
    list(GET fields 1 script)
    list(GET fields 2 sets_up)
    list(GET fields 3 requires)
    list(GET fields 4 timeout)
    add_test(NAME packaging_${name} COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/packaging/${script})
    set_tests_properties(packaging_${name} PROPERTIES
      SKIP_RETURN_CODE 77 TIMEOUT ${timeout} ENVIRONMENT "${packaging_env}")
    if(sets_up)
      set_tests_properties(packaging_${name} PROPERTIES FIXTURES_SETUP ${sets_up})
    endif()
    if(requires)
      set_tests_properties(packaging_${name} PROPERTIES FIXTURES_REQUIRED ${requires})
    endif()
  endforeach()
  # All three write the build folder's install_manifest.txt (cpack too), which the removal
  # check reads.
  set_tests_properties(packaging_install packaging_install_refused packaging_package PROPERTIES
    RESOURCE_LOCK kelvo_install_manifest)
endif()
