# The committed glyph tables must be exactly what the generator makes from their ASCII-art sources.
# The files are the same in both trees: the ordinary one checks them.
if(NOT KELVO_SANITIZE)
  find_package(Python3 COMPONENTS Interpreter)
  if(Python3_Interpreter_FOUND)
    add_test(NAME fonts_generated
             COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/gen_fonts.py --check)
  endif()
endif()
