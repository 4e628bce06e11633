// The debug adapter: its message framing, and a whole session taking the input's requests in
// whatever order they come. The first byte's low bit picks how the rest is read:
//  0: the raw byte stream of a client, framing and all;
//  1: message bodies separated by zero bytes, each framed as a client would frame it, with
//     "$PROGRAM" standing for a tiny game's path (written by the harness), so that a launch
//     runs a script that stops, prints and fails.
// The session reads from a pipe holding the whole stream and writes to /dev/null; it ends
// when the stream does.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz/fuzz_game.h"
#include "kelvo_run/dap/dap_channel.h"
#include "kelvo_run/dap/dap_session.h"
#include "kelvo_run/dap/message_reader.h"

namespace {

// Under the pipe's buffer, so that the whole stream is written before the session starts.
constexpr size_t MAX_STREAM_BYTES = 60000;

const char* const TINY_GAME = R"LUA(-- NAME: Tiny
local count, kept = 0, {a = 1, b = {c = "x", d = {1, 2, 3}}}
function init() game.set_frame_updates(true) end
local function step(n)
  count = count + n
  return count
end
function update(event)
  step(1)
  local co = coroutine.wrap(function(x) coroutine.yield(x + 1) end)
  kept.last = co(count)
  if count == 3 then print("three") end
  if count == 5 then error("five") end
  return false
end
function draw() renderer.text(1, 1, tostring(count), true) end
)LUA";

const std::string& tiny_game_path() {
    static const std::string path = write_fuzz_file(
        "tiny.lua", reinterpret_cast<const uint8_t*>(TINY_GAME), strlen(TINY_GAME));
    return path;
}

std::string framed_messages(const uint8_t* data, size_t size) {
    std::string stream;
    size_t start = 0;
    while (start <= size) {
        const void* zero = memchr(data + start, 0, size - start);
        const size_t end = zero ? size_t(static_cast<const uint8_t*>(zero) - data) : size;
        std::string body(reinterpret_cast<const char*>(data + start), end - start);
        for (size_t at; (at = body.find("$PROGRAM")) != std::string::npos;)
            body.replace(at, 8, tiny_game_path());
        stream += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        start = end + 1;
    }
    return stream;
}

// The debug adapter's known faults (being mended): a "type" that is not text, a "seq" that is
// not a 64-bit integer, and integer arguments far outside 32 bits (stackTrace's levels). With
// KELVO_FUZZ_SKIP_KNOWN set, an input holding one is passed over, so that a campaign spends
// its time past them.
bool outside_32_bits(const nlohmann::json& value) {
    if (value.is_number_unsigned()) return value.get<uint64_t>() > uint64_t(INT32_MAX);
    if (value.is_number_integer())
        return value.get<int64_t>() > INT32_MAX || value.get<int64_t>() < INT32_MIN;
    if (value.is_structured())
        for (const nlohmann::json& item : value)
            if (outside_32_bits(item)) return true;
    return false;
}

bool has_known_fault(const std::string& stream) {
    MessageReader reader;
    reader.feed(stream.data(), stream.size());
    std::string body, problem;
    for (MessageReader::Result result; (result = reader.next(body, problem)) != MessageReader::Result::NEED_MORE;) {
        if (result != MessageReader::Result::MESSAGE) continue;
        const nlohmann::json message = nlohmann::json::parse(body, nullptr, false);
        if (!message.is_object()) continue;
        if (message.contains("type") && !message["type"].is_string()) return true;
        if (message.contains("seq") &&
            (!message["seq"].is_number_integer() ||
             (message["seq"].is_number_unsigned() && message["seq"].get<uint64_t>() > uint64_t(INT64_MAX))))
            return true;
        if (message.contains("arguments") && outside_32_bits(message["arguments"])) return true;
    }
    return false;
}

// The framing alone, fed in pieces of a size the first byte sets.
void read_messages(const std::string& stream, size_t piece) {
    MessageReader reader;
    std::string body, problem;
    for (size_t at = 0; at < stream.size(); at += piece) {
        reader.feed(stream.data() + at, std::min(piece, stream.size() - at));
        while (reader.next(body, problem) != MessageReader::Result::NEED_MORE) {}
    }
    (void)reader.has_partial();
}

void serve(const std::string& stream) {
    int to_session[2];
    if (pipe(to_session) != 0) abort();
    const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (write(to_session[1], stream.data(), stream.size()) != ssize_t(stream.size())) abort();
    close(to_session[1]);
    // A launch's "cwd" changes the process's folder; the next input starts where this one did.
    std::error_code ignored;
    const std::filesystem::path folder = std::filesystem::current_path(ignored);
    {
        DapChannel channel(to_session[0], nowhere);
        DapSession session(channel, nullptr);
        session.serve();
    }
    std::filesystem::current_path(folder, ignored);
    close(to_session[0]);
    close(nowhere);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    prepare_fuzz_process();
    signal(SIGPIPE, SIG_IGN);
    const bool bodies = data[0] & 1;
    const size_t piece = size_t(data[0] >> 1) + 1;
    const size_t rest = std::min(size - 1, MAX_STREAM_BYTES);
    const std::string stream = bodies ? framed_messages(data + 1, rest)
                                      : std::string(reinterpret_cast<const char*>(data + 1), rest);
    if (stream.size() > MAX_STREAM_BYTES) return 0;
    read_messages(stream, piece);
    static const bool skip_known = getenv("KELVO_FUZZ_SKIP_KNOWN") != nullptr;
    if (skip_known && has_known_fault(stream)) return 0;
    serve(stream);
    return 0;
}
