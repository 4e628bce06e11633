#pragma once
#include <cstdio>
#include <functional>
#include <streambuf>
#include <string>

// While it lives, what the process prints through `stdout` (the games' log lines, a script's
// print) is handed over line by line, synchronously, instead of being written.
class StdoutCapture {
public:
    explicit StdoutCapture(std::function<void(const std::string& line)> on_line);
    ~StdoutCapture();

    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;

#if defined(__EMSCRIPTEN__)
    // Emscripten's stdout cannot be replaced: its lines are handed here whole (from
    // Module.print). False when no capture lives.
    static bool deliver(const char* line);
#endif

private:
    std::function<void(const std::string& line)> on_line;
#if !defined(__EMSCRIPTEN__)
    static ssize_t write_piece(void* cookie, const char* data, size_t size);

    std::string partial;
    FILE* saved = nullptr;
    FILE* capture = nullptr;
#endif
};

// A stream buffer that hands each line written to it over.
class LineBuffer : public std::streambuf {
public:
    explicit LineBuffer(std::function<void(const std::string& line)> on_line)
        : on_line(std::move(on_line)) {}
    ~LineBuffer() override;

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* data, std::streamsize size) override;

private:
    std::function<void(const std::string& line)> on_line;
    std::string partial;
};
