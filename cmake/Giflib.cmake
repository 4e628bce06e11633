# giflib built from Debian's giflib source package (Debian's patches applied) as a static
# library, for a build whose toolchain has no giflib of its own (Emscripten). The source is
# fetched at configure time into the build tree; nothing of it is kept in the repository.
set(GIFLIB_SOURCE_DIR "${CMAKE_BINARY_DIR}/_deps/giflib" CACHE PATH "Unpacked giflib source package")

if(NOT EXISTS "${GIFLIB_SOURCE_DIR}/egif_lib.c")
  message(STATUS "Fetching Debian's giflib source package into ${GIFLIB_SOURCE_DIR}")
  execute_process(
    COMMAND sh "${CMAKE_SOURCE_DIR}/scripts/fetch_debian_source.sh" giflib "${GIFLIB_SOURCE_DIR}" egif_lib.c
    RESULT_VARIABLE fetch_result)
  if(NOT fetch_result EQUAL 0 OR NOT EXISTS "${GIFLIB_SOURCE_DIR}/egif_lib.c")
    message(FATAL_ERROR "Could not fetch the giflib source package (see scripts/fetch_debian_source.sh)")
  endif()
endif()

# The library's own sources, as its Makefile lists them (the utilities stay out).
set(giflib_sources dgif_lib.c egif_lib.c gifalloc.c gif_err.c gif_font.c gif_hash.c
    openbsd-reallocarray.c quantize.c)
list(TRANSFORM giflib_sources PREPEND "${GIFLIB_SOURCE_DIR}/")
add_library(giflib STATIC ${giflib_sources})
target_include_directories(giflib SYSTEM PUBLIC "${GIFLIB_SOURCE_DIR}")
# Third-party code, built as its Makefile builds it.
target_compile_options(giflib PRIVATE -w)
add_library(GIF::GIF ALIAS giflib)
