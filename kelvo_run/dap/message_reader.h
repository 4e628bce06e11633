#pragma once
#include <cstddef>
#include <string>

// Splits the byte stream of a debug adapter client into messages: a header block of
// "Name: value" lines ending in a blank line, with "Content-Length: N" among them, then N bytes
// of body. Other headers are ignored. Whatever is wrong with a header block is reported once,
// the block is dropped and reading goes on after it.
class MessageReader {
public:
    static constexpr size_t MAX_HEADER_BYTES = 4096;
    static constexpr size_t MAX_BODY_BYTES = size_t(16) << 20;

    enum class Result { MESSAGE, BAD_HEADER, NEED_MORE };

    void feed(const char* data, size_t size);
    // The next whole message's body, or why its header is bad, or NEED_MORE.
    Result next(std::string& body, std::string& problem);
    // Bytes of a message not yet whole: at the end of the input, a message cut short.
    bool has_partial() const { return !pending.empty() || body_length != std::string::npos; }

private:
    std::string pending;
    // The body length of a header already read, waiting for its body; npos while none.
    size_t body_length = std::string::npos;
};
