# Installing (cmake --install, GNU install directories) and the Debian package (cpack -G DEB).
# Installed, the emulator finds the shipped games as it does in the source tree: its desktop
# entry starts it in DATADIR/kelvo-emulator, which holds games/lua_examples.
include(GNUInstallDirs)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_program(KELVO_GZIP gzip REQUIRED)

set(KELVO_PACKAGE kelvo-emulator)
set(KELVO_MAINTAINER "kelvo emulator maintainers <maintainers@kelvo-emulator.example.org>")
set(KELVO_HOMEPAGE "https://kelvo-emulator.example.org/")
set(KELVO_METAINFO org.example.kelvo_emulator.metainfo.xml)
set(packaging_dir ${CMAKE_CURRENT_LIST_DIR})
set(packaging_out ${CMAKE_BINARY_DIR}/packaging)

# The changelog's newest entry must be this version; its date is the release date.
file(STRINGS ${packaging_dir}/changelog changelog_lines)
list(GET changelog_lines 0 changelog_head)
if(NOT changelog_head MATCHES "^${KELVO_PACKAGE} \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog: the newest entry is not version ${PROJECT_VERSION}")
endif()
foreach(line ${changelog_lines})
  if(line MATCHES "^ -- .*  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
    set(day ${CMAKE_MATCH_1})
    set(year ${CMAKE_MATCH_3})
    set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
    list(FIND months "${CMAKE_MATCH_2}" month)
    math(EXPR month "${month} + 1")
    string(LENGTH "${day}" day_digits)
    if(day_digits EQUAL 1)
      set(day "0${day}")
    endif()
    if(month LESS 10)
      set(month "0${month}")
    endif()
    set(KELVO_RELEASE_DATE "${year}-${month}-${day}")
    break()
  endif()
endforeach()
if(NOT KELVO_RELEASE_DATE)
  message(FATAL_ERROR "packaging/changelog: no date in the newest entry")
endif()

# Built: kelvo_run's manual page from its --help (one text for both), the gzipped pages and
# documents, the AppStream metadata.
set(run_page ${packaging_out}/kelvo_run.1)
add_custom_command(
  OUTPUT ${run_page} ${run_page}.gz
  COMMAND sh -c "\"$1\" --help | \"$2\" \"$3\" kelvo_run \"$4\" \"$5\" >\"$6.new\" && mv \"$6.new\" \"$6\""
          sh $<TARGET_FILE:kelvo_run> ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/help_to_man.py
          "${KELVO_PACKAGE} ${PROJECT_VERSION}" ${KELVO_RELEASE_DATE} ${run_page}
  COMMAND ${KELVO_GZIP} -9 -n -f -k ${run_page}
  DEPENDS kelvo_run ${CMAKE_SOURCE_DIR}/scripts/help_to_man.py
  COMMENT "Writing kelvo_run.1 from kelvo_run --help"
  VERBATIM)
foreach(document changelog README.md)
  if(document STREQUAL changelog)
    set(from ${packaging_dir}/changelog)
  else()
    set(from ${CMAKE_SOURCE_DIR}/${document})
  endif()
  add_custom_command(
    OUTPUT ${packaging_out}/${document}.gz
    COMMAND sh -c "\"$1\" -9 -n -c \"$2\" >\"$3.new\" && mv \"$3.new\" \"$3\""
            sh ${KELVO_GZIP} ${from} ${packaging_out}/${document}.gz
    DEPENDS ${from}
    VERBATIM)
  list(APPEND packaging_built ${packaging_out}/${document}.gz)
endforeach()
add_custom_target(packaging_files ALL DEPENDS ${run_page}.gz ${packaging_built})
configure_file(${packaging_dir}/${KELVO_METAINFO}.in ${packaging_out}/${KELVO_METAINFO} @ONLY)

# Before anything is copied: every destination folder must take a file, so that a prefix that
# is not writable fails with CMake's message and nothing is left half-installed.
set(kelvo_data_subdir ${CMAKE_INSTALL_DATADIR}/${KELVO_PACKAGE})
set(kelvo_doc_subdir ${CMAKE_INSTALL_DATADIR}/doc/${KELVO_PACKAGE})
set(install_folders ${CMAKE_INSTALL_BINDIR} ${kelvo_data_subdir}/games/lua_examples
    ${CMAKE_INSTALL_MANDIR}/man1 ${CMAKE_INSTALL_DATADIR}/applications
    ${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps
    ${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps
    ${CMAKE_INSTALL_DATADIR}/metainfo ${kelvo_doc_subdir})
install(CODE "
  foreach(folder ${install_folders})
    set(folder \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${folder}\")
    file(MAKE_DIRECTORY \"\${folder}\")
    file(TOUCH \"\${folder}/.kelvo-install-probe\")
    file(REMOVE \"\${folder}/.kelvo-install-probe\")
  endforeach()")

install(TARGETS kelvo_emulator kelvo_run RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/games/lua_examples/
        DESTINATION ${kelvo_data_subdir}/games/lua_examples FILES_MATCHING PATTERN "*.lua")
install(FILES ${run_page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
foreach(size 48 128)
  install(FILES ${packaging_dir}/icons/${size}x${size}/${KELVO_PACKAGE}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${packaging_out}/${KELVO_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${packaging_dir}/copyright ${packaging_out}/changelog.gz ${packaging_out}/README.md.gz
        DESTINATION ${kelvo_doc_subdir})

# The desktop entry and the emulator's manual page name the installed folders, so they are
# written when installing, for the prefix given then (cmake --install --prefix P).
install(CODE "
  set(KELVO_BINDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  set(KELVO_DATADIR \"\${CMAKE_INSTALL_PREFIX}/${kelvo_data_subdir}\")
  set(KELVO_DOCDIR \"\${CMAKE_INSTALL_PREFIX}/${kelvo_doc_subdir}\")
  set(PROJECT_VERSION \"${PROJECT_VERSION}\")
  set(KELVO_RELEASE_DATE \"${KELVO_RELEASE_DATE}\")
  include(\"${packaging_dir}/escape_install_paths.cmake\")
  string(MD5 staging \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  set(staging \"${packaging_out}/for-prefix/\${staging}\")
  configure_file(\"${packaging_dir}/${KELVO_PACKAGE}.desktop.in\" \"\${staging}/${KELVO_PACKAGE}.desktop\" @ONLY)
  configure_file(\"${packaging_dir}/kelvo_emulator.1.in\" \"\${staging}/kelvo_emulator.1\" @ONLY)
  execute_process(COMMAND \"${KELVO_GZIP}\" -9 -n -f \"\${staging}/kelvo_emulator.1\" COMMAND_ERROR_IS_FATAL ANY)
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications\"
       TYPE FILE FILES \"\${staging}/${KELVO_PACKAGE}.desktop\")
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_MANDIR}/man1\"
       TYPE FILE FILES \"\${staging}/kelvo_emulator.1.gz\")")

# The Debian package: cpack -G DEB in the build folder makes kelvo-emulator_VERSION_ARCH.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${KELVO_PACKAGE})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${KELVO_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "emulator of the kelvo handheld game device")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"The kelvo handheld has a 400 x 300 one-bit screen, a touch surface and two
buttons. kelvo_emulator shows its screen in a window, turns the mouse and the
keyboard into touches and button presses, and runs its software: the launcher
menu, the board game Tycora, Tic-Tac-Toe, a demo and Lua 5.4 script games,
among them the shipped Snake, Bricks, Quick Draw and Sketch Pad.

kelvo_run runs the same games with no window, driven by a file of timed input,
writes PNG and GIF captures and checks frames against expected pictures, so
that a script game can be tested in CI.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION otherosfs)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${KELVO_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
