/*
 * Cuts written characters into lines and hands each to a callback without its newline. Two routes
 * feed it: a capture of the C library's `stdout`, which under Emscripten receives whole lines
 * through an exported function, and a C++ stream buffer. Text without a newline yet waits in
 * `partial`; where that buffer exists, destruction delivers the rest as a last line.
 */
#include "debugger/output_capture.h"

#include <iostream>

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#endif

namespace {

// Writes of "ab\nc" and then "d\n" give the lines "ab" and "cd": the "c" waits in `partial`
// between the calls.
void split_lines(std::string& partial, const char* data, size_t size,
                 const std::function<void(const std::string&)>& on_line) {
    for (size_t i = 0; i < size; ++i) {
        if (data[i] != '\n') {
            partial += data[i];
            continue;
        }
        on_line(partial);
        partial.clear();
    }
}

#if defined(__EMSCRIPTEN__)
StdoutCapture* active_capture = nullptr;
#endif

}  // namespace

#if defined(__EMSCRIPTEN__)

// Emscripten's `stdout` cannot be replaced: every line written to it reaches Module.print, which
// the page's worker points here (device_worker_glue.js).
extern "C" EMSCRIPTEN_KEEPALIVE void kelvo_print_line(const char* line) {
    if (!StdoutCapture::deliver(line)) EM_ASM({ console.log(UTF8ToString($0)); }, line);
}

bool StdoutCapture::deliver(const char* line) {
    if (!active_capture) return false;
    active_capture->on_line(line);
    return true;
}

StdoutCapture::StdoutCapture(std::function<void(const std::string& line)> on_line)
    : on_line(std::move(on_line)) {
    fflush(stdout);
    active_capture = this;
}

StdoutCapture::~StdoutCapture() {
    fflush(stdout);
    // Clears only its own registration, so an older capture that dies late does not switch off a
    // newer one.
    if (active_capture == this) active_capture = nullptr;
}

#else

StdoutCapture::StdoutCapture(std::function<void(const std::string& line)> on_line)
    : on_line(std::move(on_line)) {
    std::cout.flush();
    fflush(stdout);
    cookie_io_functions_t io = {nullptr, write_piece, nullptr, nullptr};
    capture = fopencookie(this, "w", io);
    if (!capture) return;
    setvbuf(capture, nullptr, _IOLBF, BUFSIZ);
    saved = stdout;
    stdout = capture;
}

StdoutCapture::~StdoutCapture() {
    if (!capture) return;
    // Flushing runs write_piece, so it must come while the cookie stream is still open.
    fflush(capture);
    stdout = saved;
    fclose(capture);
    if (!partial.empty()) on_line(partial);
}

ssize_t StdoutCapture::write_piece(void* cookie, const char* data, size_t size) {
    StdoutCapture* self = static_cast<StdoutCapture*>(cookie);
    split_lines(self->partial, data, size, self->on_line);
    return ssize_t(size);
}

#endif

LineBuffer::~LineBuffer() {
    if (!partial.empty()) on_line(partial);
}

LineBuffer::int_type LineBuffer::overflow(int_type c) {
    if (c != traits_type::eof()) {
        const char one = char(c);
        split_lines(partial, &one, 1, on_line);
    }
    return traits_type::not_eof(c);
}

std::streamsize LineBuffer::xsputn(const char* data, std::streamsize size) {
    split_lines(partial, data, size_t(size), on_line);
    return size;
}
