// The debug adapter: its message framing, and a whole session taking the input's requests in
// whatever order they come. The first byte's low bit picks how the rest is read:
//  0: the raw byte stream of a client, framing and all;
//  1: message bodies separated by zero bytes, each framed as a client would frame it, with
//     "$PROGRAM" standing for a tiny game's path (written by the harness), so that a launch
//     runs a script that stops, prints and fails. They are sent as a client sends them, each
//     once the one before was answered, so that the same input meets the session in the same
//     state each time; a body "$STOPPED" sends nothing and waits for the game to stop.
// The session ends when the stream does. KELVO_FUZZ_SHOW_OUTPUT names a file for its answers,
// to follow a finding.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "debugger/dap_session.h"
#include "fuzz/fuzz_game.h"
#include "kelvo_run/dap/dap_channel.h"
#include "kelvo_run/dap/message_reader.h"

namespace {

// Under the pipe's buffer, so that a stream sent all at once never waits on the session.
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

// The client's messages, framed; an empty one stands for "$STOPPED".
std::vector<std::string> framed_messages(const uint8_t* data, size_t size) {
    std::vector<std::string> messages;
    size_t start = 0;
    while (start <= size) {
        const void* zero = memchr(data + start, 0, size - start);
        const size_t end = zero ? size_t(static_cast<const uint8_t*>(zero) - data) : size;
        std::string body(reinterpret_cast<const char*>(data + start), end - start);
        start = end + 1;
        if (body == "$STOPPED") {
            messages.emplace_back();
            continue;
        }
        for (size_t at; (at = body.find("$PROGRAM")) != std::string::npos;)
            body.replace(at, 8, tiny_game_path());
        messages.push_back("Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    }
    return messages;
}

// The client's side of a session in lockstep: reads what the adapter sends, up to the answer
// it waits for. A session that does not answer (silent while it replays or ends a run) is
// waited on for a second at most; answers come at once.
class LockstepClient {
public:
    LockstepClient(int from_session, int shown) : from_session(from_session), shown(shown) {}

    // Waits for the answer to the request just sent; a stop or the end of the run also ends
    // the wait (a silent replay answers nothing until it stops).
    void wait_for_response() {
        const uint64_t stops_before = stops;
        wait([&] { return responses > 0 || stops > stops_before; });
        if (responses > 0) --responses;
    }
    // Waits for a stop not yet waited for, while a run goes on that can stop: not while the
    // game is held at a stop that no request resumed.
    void wait_for_stop() {
        if (!running || (held && stops == stops_used)) return;
        wait([&] { return stops > stops_used; });
        if (stops > stops_used) ++stops_used;
    }
    // Reads whatever else comes, to the end.
    void drain() {
        draining = true;
        while (!ended) wait([] { return false; });
    }

private:
    template <class Done>
    void wait(Done done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (!done() && !ended && (draining || !over)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return;
            pollfd ready = {from_session, POLLIN, 0};
            if (poll(&ready, 1, int(left.count())) <= 0) continue;
            char buffer[65536];
            const ssize_t got = read(from_session, buffer, sizeof buffer);
            if (got <= 0) {
                ended = true;
                return;
            }
            if (shown >= 0 && write(shown, buffer, size_t(got)) < 0) {}
            reader.feed(buffer, size_t(got));
            std::string body, problem;
            while (reader.next(body, problem) == MessageReader::Result::MESSAGE) count(body);
        }
    }
    void count(const std::string& body) {
        const nlohmann::json message = nlohmann::json::parse(body, nullptr, false);
        if (!message.is_object()) return;
        const auto text = [&](const char* key) {
            return message.contains(key) && message[key].is_string() ? message[key].get<std::string>()
                                                                      : std::string();
        };
        if (text("type") == "response") ++responses;
        if (text("event") == "stopped") {
            ++stops;
            held = true;
        }
        static const char* const RESUMING[] = {"continue", "next", "stepIn", "stepOut",
                                               "stepBack", "reverseContinue"};
        if (text("type") == "response" && message.contains("success") && message["success"] == true)
            for (const char* command : RESUMING)
                if (text("command") == command) held = false;
        if (text("type") == "response" && text("command") == "configurationDone" &&
            message.contains("success") && message["success"] == true)
            running = true;
        // The run is over: no stop comes any more.
        if (text("event") == "terminated") over = true;
    }

    int from_session;
    int shown;
    MessageReader reader;
    uint64_t responses = 0;
    uint64_t stops = 0;
    uint64_t stops_used = 0;
    bool running = false;  // configured, the run started
    bool held = false;     // at a stop, not resumed since
    bool over = false;
    bool draining = false;
    bool ended = false;
};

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

void serve(const std::vector<std::string>& messages, bool lockstep) {
    int to_session[2];
    int from_session[2];
    if (pipe(to_session) != 0 || pipe(from_session) != 0) abort();
    static const char* const show = getenv("KELVO_FUZZ_SHOW_OUTPUT");
    const int shown = show ? open(show, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644) : -1;
    std::thread client([&] {
        LockstepClient far_side(from_session[0], shown);
        for (const std::string& message : messages) {
            if (!message.empty() &&
                write(to_session[1], message.data(), message.size()) != ssize_t(message.size()))
                break;
            if (!lockstep) continue;
            if (message.empty())
                far_side.wait_for_stop();
            else
                far_side.wait_for_response();
        }
        close(to_session[1]);
        far_side.drain();
    });
    // A launch's "cwd" changes the process's folder; the next input starts where this one did.
    std::error_code ignored;
    const std::filesystem::path folder = std::filesystem::current_path(ignored);
    {
        DapChannel channel(to_session[0], from_session[1]);
        DapSession session(channel, nullptr);
        session.serve();
    }
    std::filesystem::current_path(folder, ignored);
    close(from_session[1]);
    client.join();
    close(to_session[0]);
    close(from_session[0]);
    if (shown >= 0) close(shown);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    prepare_fuzz_process();
    signal(SIGPIPE, SIG_IGN);
    const bool bodies = data[0] & 1;
    const size_t piece = size_t(data[0] >> 1) + 1;
    const size_t rest = std::min(size - 1, MAX_STREAM_BYTES);
    const std::vector<std::string> messages =
        bodies ? framed_messages(data + 1, rest)
               : std::vector<std::string>{std::string(reinterpret_cast<const char*>(data + 1), rest)};
    std::string stream;
    for (const std::string& message : messages) stream += message;
    if (stream.size() > MAX_STREAM_BYTES) return 0;
    read_messages(stream, piece);
    serve(messages, bodies);
    return 0;
}
