/*
 * Cuts a byte stream that arrives in pieces of arbitrary size into messages, alternating between
 * looking for the end of a header block and waiting for the body it announced. Feeding only
 * appends to one buffer, and reading consumes from its front, so the caller reads until it gets
 * NEED_MORE, as one piece may complete several messages. The body length kept between calls is the
 * state: npos means a header is awaited. Bad bytes leave the buffer before they are reported, so
 * the next read makes progress.
 */
#include "kelvo_run/dap/message_reader.h"

#include <strings.h>

#include <charconv>

namespace {

constexpr char HEADER_END[] = "\r\n\r\n";
constexpr size_t HEADER_END_SIZE = sizeof HEADER_END - 1;

// The value of Content-Length in one header block, or why there is none usable.
bool content_length_of(const std::string& block, size_t& length, std::string& problem) {
    static const char NAME[] = "content-length:";
    size_t start = 0;
    bool found = false;
    while (start < block.size()) {
        size_t end = block.find("\r\n", start);
        // The caller cut the block before its blank line, so the last line has no "\r\n" of its
        // own; start then lands past the end and the loop stops.
        if (end == std::string::npos) end = block.size();
        const std::string line = block.substr(start, end - start);
        start = end + 2;
        if (line.size() < sizeof NAME - 1 || strncasecmp(line.c_str(), NAME, sizeof NAME - 1) != 0)
            continue;
        size_t first = sizeof NAME - 1;
        while (first < line.size() && (line[first] == ' ' || line[first] == '\t')) ++first;
        size_t last = line.size();
        while (last > first && (line[last - 1] == ' ' || line[last - 1] == '\t')) --last;
        size_t value = 0;
        const char* begin = line.data() + first;
        const char* finish = line.data() + last;
        const auto read = std::from_chars(begin, finish, value);
        // The number must fill the whole trimmed value: "12x" stops short of finish, "-5" and "+5"
        // do not parse, and a number too big for size_t gives an error code.
        if (first == last || read.ec != std::errc() || read.ptr != finish) {
            problem = "bad Content-Length header: '" + line + "'";
            return false;
        }
        if (value > MessageReader::MAX_BODY_BYTES) {
            problem = "Content-Length " + std::to_string(value) + " is more than the " +
                      std::to_string(MessageReader::MAX_BODY_BYTES) + " bytes allowed";
            return false;
        }
        length = value;
        found = true;
    }
    if (!found) problem = "a message without a Content-Length header";
    return found;
}

// Where the last "Content-Length:" (in any case) of the block begins, or npos.
size_t find_content_length(const std::string& block) {
    static const char NAME[] = "content-length:";
    size_t found = std::string::npos;
    for (size_t at = 0; at + sizeof NAME - 1 <= block.size(); ++at)
        if (strncasecmp(block.c_str() + at, NAME, sizeof NAME - 1) == 0) found = at;
    return found;
}

}  // namespace

void MessageReader::feed(const char* data, size_t size) {
    pending.append(data, size);
}

MessageReader::Result MessageReader::next(std::string& body, std::string& problem) {
    if (body_length == std::string::npos) {
        const size_t end = pending.find(HEADER_END);
        if (end == std::string::npos) {
            // The extra four bytes leave room for a header of exactly the maximum size whose blank
            // line is still arriving.
            if (pending.size() <= MAX_HEADER_BYTES + HEADER_END_SIZE) return Result::NEED_MORE;
            // No end of the header in sight: what came cannot be a header.
            problem = "a header longer than " + std::to_string(MAX_HEADER_BYTES) + " bytes";
            pending.clear();
            return Result::BAD_HEADER;
        }
        std::string block = pending.substr(0, end);
        // Bytes before a Content-Length header that does not begin the block are what is left
        // of something bad: they are reported, and the header read after them.
        const size_t header = find_content_length(block);
        // With "xyzContent-Length: 5" the header is found at 3 after a 'z', so three bytes go and
        // the next call starts at the header.
        if (header != std::string::npos && header > 0 && block[header - 1] != '\n') {
            pending.erase(0, header);
            problem = "bytes that are not a message before a Content-Length header";
            return Result::BAD_HEADER;
        }
        pending.erase(0, end + HEADER_END_SIZE);
        if (block.size() > MAX_HEADER_BYTES) {
            problem = "a header longer than " + std::to_string(MAX_HEADER_BYTES) + " bytes";
            return Result::BAD_HEADER;
        }
        size_t length = 0;
        if (!content_length_of(block, length, problem)) return Result::BAD_HEADER;
        body_length = length;
    }
    // body_length stays set while the body is short, so the next call skips the header; a length
    // of 0 gives an empty body at once.
    if (pending.size() < body_length) return Result::NEED_MORE;
    body = pending.substr(0, body_length);
    pending.erase(0, body_length);
    body_length = std::string::npos;
    return Result::MESSAGE;
}
