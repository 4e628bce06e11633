// The browser's device reads and writes no PNG files: the playground's runs have no input file,
// so neither shots nor expected pictures, and the page takes its pictures from the framebuffer.
#include "kelvo_run/png_io.h"

namespace {

const char* const ABSENT = "PNG files are not read or written in the browser";

}  // namespace

bool write_png(const std::string&, const Picture&, std::string& error) {
    error = ABSENT;
    return false;
}

bool read_png(const std::string&, Picture&, std::string& error, uint64_t) {
    error = ABSENT;
    return false;
}

bool write_diff_png(const std::string&, const Picture&, const Picture&, std::string& error) {
    error = ABSENT;
    return false;
}
