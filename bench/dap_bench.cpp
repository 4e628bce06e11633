// The debug adapter's cost: the same busy script run headless with no debugger, through the
// adapter with no breakpoint, and through it with one breakpoint on a line never reached (the
// goal: both within 2x of the first); and how long a reverse continue after 3600 frames (a
// minute of play) of a shipped game takes to answer (the goal: within a second).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "debugger/dap_session.h"
#include "kelvo_run/dap/dap_channel.h"
#include "kelvo_run/dap/message_reader.h"
#include "kelvo_run/run.h"
#include "kelvo_run/stdout_silencer.h"

using json = nlohmann::json;

namespace {

constexpr int64_t BUSY_FRAMES = 300;
const std::string BUSY = std::string(KELVO_SOURCE_DIR) + "/bench/dap_busy.lua";
constexpr int NEVER_REACHED_LINE = 11;

// The client's side of two pipes.
class Client {
public:
    Client() {
        if (pipe(to_adapter) != 0 || pipe(from_adapter) != 0) abort();
    }
    ~Client() {
        for (int fd : {to_adapter[0], to_adapter[1], from_adapter[0], from_adapter[1]})
            if (fd >= 0) close(fd);
    }
    int adapter_in() const { return to_adapter[0]; }
    int adapter_out() const { return from_adapter[1]; }
    void hang_up() {
        close(to_adapter[1]);
        to_adapter[1] = -1;
    }
    void send(const std::string& command, json arguments = json::object()) {
        const std::string body = json{{"seq", seq++}, {"type", "request"}, {"command", command},
                                      {"arguments", arguments}}.dump();
        const std::string bytes = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        if (write(to_adapter[1], bytes.data(), bytes.size()) < 0) abort();
    }
    // Reads until the event `name`.
    json wait_event(const std::string& name) {
        for (;;) {
            std::string body, problem;
            while (reader.next(body, problem) != MessageReader::Result::MESSAGE) {
                char buffer[65536];
                const ssize_t got = read(from_adapter[0], buffer, sizeof buffer);
                if (got <= 0) return {};
                reader.feed(buffer, size_t(got));
            }
            json message = json::parse(body);
            if (message["type"] == "event" && message["event"] == name) return message;
        }
    }

private:
    int to_adapter[2] = {-1, -1};
    int from_adapter[2] = {-1, -1};
    int64_t seq = 1;
    MessageReader reader;
};

// One session on this thread, `client_side` on another.
template <class F>
void serve(Client& client, F client_side) {
    std::thread far_side([&] {
        client_side();
        client.hang_up();
    });
    {
        DapChannel channel(client.adapter_in(), client.adapter_out());
        DapSession session(channel, nullptr);
        session.serve();
    }
    far_side.join();
}

void BM_BusyScriptHeadless(benchmark::State& state) {
    for (auto _ : state) {
        RunOptions options;
        options.game = BUSY;
        options.frames = BUSY_FRAMES;
        std::ostringstream out, err;
        StdoutSilencer silence;
        Run run(options, out, err);
        if (run.begin() != 0) {
            state.SkipWithError(err.str().c_str());
            return;
        }
        while (run.run_frame()) {}
    }
}
BENCHMARK(BM_BusyScriptHeadless)->Unit(benchmark::kMillisecond)->UseRealTime();

void busy_through_adapter(benchmark::State& state, bool breakpoint) {
    for (auto _ : state) {
        Client client;
        serve(client, [&] {
            client.send("initialize");
            client.send("launch", {{"program", BUSY}, {"frames", BUSY_FRAMES}});
            client.wait_event("initialized");
            json lines = json::array();
            if (breakpoint) lines.push_back({{"line", NEVER_REACHED_LINE}});
            client.send("setBreakpoints", {{"source", {{"path", BUSY}}}, {"breakpoints", lines}});
            client.send("configurationDone");
            client.wait_event("terminated");
            client.send("disconnect");
        });
    }
}

void BM_BusyScriptThroughAdapter(benchmark::State& state) {
    busy_through_adapter(state, false);
}
BENCHMARK(BM_BusyScriptThroughAdapter)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BusyScriptWithBreakpointNeverReached(benchmark::State& state) {
    busy_through_adapter(state, true);
}
BENCHMARK(BM_BusyScriptWithBreakpointNeverReached)->Unit(benchmark::kMillisecond)->UseRealTime();

// Snake played (keys every few dozen frames) and stopped after 3600 hits of a line its update
// runs (from_frame: a little before frame 3600, since keys call update too), stepped, then
// sent back to that stop, which replays the whole run: the time until the stopped event.
void BM_ReverseContinueAfter3600Frames(benchmark::State& state) {
    const std::string game = std::string(KELVO_SOURCE_DIR) + "/games/lua_examples/snake.lua";
    const std::string input = "/tmp/kelvo_dap_bench_input.txt";
    {
        std::ofstream file(input);
        for (int frame = 20; frame < 3700; frame += 37) file << frame << (frame % 3 ? " key0\n" : " key1\n");
    }
    double seconds = 0;
    int64_t frame = 0;
    for (auto _ : state) {
        Client client;
        serve(client, [&] {
            client.send("initialize");
            client.send("launch", {{"program", game}, {"input", input}, {"frames", 4000}});
            client.wait_event("initialized");
            client.send("setBreakpoints", {{"source", {{"path", game}}}, {"breakpoints", {{{"line", 107}}}}});
            client.send("configurationDone");
            client.wait_event("stopped");
            client.send("setBreakpoints", {{"source", {{"path", game}}},
                                           {"breakpoints", {{{"line", 107}, {"hitCondition", "3599"}}}}});
            client.send("continue", {{"threadId", 1}});
            const json far = client.wait_event("stopped");
            const std::string where = far["body"]["description"];
            frame = std::stoll(where.substr(where.find(' ') + 1));
            client.send("next", {{"threadId", 1}});
            client.wait_event("stopped");
            const auto start = std::chrono::steady_clock::now();
            client.send("reverseContinue", {{"threadId", 1}});
            client.wait_event("stopped");
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            client.send("disconnect");
        });
    }
    state.counters["reverse_s"] = seconds / double(state.iterations());
    state.counters["from_frame"] = double(frame);
    remove(input.c_str());
}
BENCHMARK(BM_ReverseContinueAfter3600Frames)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
