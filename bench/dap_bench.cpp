// The debug adapter's cost: the same busy script run headless with no debugger, through the
// adapter with no breakpoint, with one breakpoint on a line never reached (the goal: within
// 1.2x of the first), and with a data breakpoint on an upvalue or a table field (the goal:
// within 3x); how long going back takes after 3600 frames (a minute of play) of a shipped game:
// a reverse continue to the stop before, and to a breakpoint whose one hit was at frame 1, set
// after the fact, and a log point set there printing its 3600 lines of the past (the goal: each
// within a second); and how long a replay of 3600 frames of each shipped game takes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "debugger/dap_session.h"
#include "debugger/lua_debugger.h"
#include "kelvo_run/dap/dap_channel.h"
#include "kelvo_run/dap/message_reader.h"
#include "kelvo_run/run.h"
#include "kelvo_run/stdout_silencer.h"

using json = nlohmann::json;

namespace {

constexpr int64_t BUSY_FRAMES = 300;
const std::string BUSY = std::string(KELVO_SOURCE_DIR) + "/bench/dap_busy.lua";
constexpr int NEVER_REACHED_LINE = 11;
constexpr int UPDATE_FIRST_LINE = 20;  // local sum = 0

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
    // Sends a request and reads until its response.
    json request(const std::string& command, json arguments = json::object()) {
        const int64_t id = seq;
        send(command, std::move(arguments));
        for (;;) {
            json message = next();
            if (message.is_null()) return {};
            if (message["type"] == "response" && message["request_seq"] == id) return message;
        }
    }
    // Reads until the event `name` (or `other`).
    json wait_event(const std::string& name, const std::string& other = "") {
        for (;;) {
            json message = next();
            if (message.is_null()) return {};
            if (message["type"] == "event" && (message["event"] == name || message["event"] == other))
                return message;
        }
    }
    int64_t outputs = 0;

private:
    json next() {
        {
            std::string body, problem;
            while (reader.next(body, problem) != MessageReader::Result::MESSAGE) {
                char buffer[65536];
                const ssize_t got = read(from_adapter[0], buffer, sizeof buffer);
                if (got <= 0) return {};
                reader.feed(buffer, size_t(got));
            }
            json message = json::parse(body);
            if (message["type"] == "event" && message["event"] == "output") ++outputs;
            return message;
        }
    }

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

// The busy script stopped in its first frame, a data breakpoint set on `expression` (with
// `extra` fields), the line breakpoint cleared: the time from continue to the run's end (its
// other 299 frames), to hold against BM_BusyScriptHeadless.
void busy_with_data_breakpoint(benchmark::State& state, const std::string& expression,
                               const json& extra) {
    for (auto _ : state) {
        Client client;
        double seconds = 0;
        bool verified = false;
        serve(client, [&] {
            client.send("initialize");
            client.send("launch", {{"program", BUSY}, {"frames", BUSY_FRAMES}});
            client.wait_event("initialized");
            client.send("setBreakpoints", {{"source", {{"path", BUSY}}},
                                           {"breakpoints", {{{"line", UPDATE_FIRST_LINE}}}}});
            client.send("configurationDone");
            client.wait_event("stopped");
            client.request("stackTrace", {{"threadId", 1}});
            const json info =
                client.request("dataBreakpointInfo", {{"name", expression}, {"frameId", 1}});
            json breakpoint = extra;
            breakpoint["dataId"] = info["body"]["dataId"];
            const json set = client.request("setDataBreakpoints", {{"breakpoints", {breakpoint}}});
            verified = set["body"]["breakpoints"][0]["verified"] == true;
            client.request("setBreakpoints", {{"source", {{"path", BUSY}}}, {"breakpoints", json::array()}});
            const auto start = std::chrono::steady_clock::now();
            client.send("continue", {{"threadId", 1}});
            client.wait_event("terminated");
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            client.send("disconnect");
        });
        if (!verified) {
            state.SkipWithError(("no data breakpoint on " + expression).c_str());
            return;
        }
        state.SetIterationTime(seconds);
    }
}

// An upvalue no code sets.
void BM_BusyScriptWatchingAnUpvalue(benchmark::State& state) {
    busy_with_data_breakpoint(state, "points", json::object());
}
BENCHMARK(BM_BusyScriptWatchingAnUpvalue)->Unit(benchmark::kMillisecond)->UseManualTime();

// A field of a table whose other field is set 20 times a frame.
void BM_BusyScriptWatchingAField(benchmark::State& state) {
    busy_with_data_breakpoint(state, "points[1].y", json::object());
}
BENCHMARK(BM_BusyScriptWatchingAField)->Unit(benchmark::kMillisecond)->UseManualTime();

// The field itself, changed 20 times a frame: every change is seen and counted, none stops.
void BM_BusyScriptWatchingAChangingField(benchmark::State& state) {
    busy_with_data_breakpoint(state, "points[1].x", {{"hitCondition", "100000000"}});
}
BENCHMARK(BM_BusyScriptWatchingAChangingField)->Unit(benchmark::kMillisecond)->UseManualTime();

const std::string SNAKE = std::string(KELVO_SOURCE_DIR) + "/games/lua_examples/snake.lua";
constexpr int SNAKE_UPDATE_LINE = 107;  // the first line of update, run at every call

// An input for 3600 frames of play: key 0 (key 1 leaves a game that is over), and touches below
// the games' quit boxes.
std::string write_play_input() {
    const std::string input = "/tmp/kelvo_dap_bench_play.txt";
    std::ofstream file(input);
    for (int frame = 20; frame < 3700; frame += 37)
        file << frame << " key0\n" << frame + 5 << " touch " << (frame * 7) % 400 << " "
             << 40 + (frame * 13) % 240 << "\n";
    return input;
}

// `game` played and stopped at the draw of frame 3600 (a function breakpoint at its 3600th
// hit, cleared then); `then` is the client's next step. False when the run ended first.
template <class F>
bool at_frame_3600(const std::string& game, const std::string& input, F then) {
    bool stopped = false;
    Client client;
    serve(client, [&] {
        client.send("initialize");
        client.send("launch", {{"program", game}, {"input", input}, {"frames", 4000}});
        client.wait_event("initialized");
        client.send("setFunctionBreakpoints",
                    {{"breakpoints", {{{"name", "draw"}, {"hitCondition", "3600"}}}}});
        client.send("configurationDone");
        stopped = client.wait_event("stopped", "terminated")["event"] == "stopped";
        if (stopped) {
            client.request("setFunctionBreakpoints", {{"breakpoints", json::array()}});
            then(client);
        }
        client.send("disconnect");
    });
    return stopped;
}

// A breakpoint set at frame 3600 whose only hit (its hit condition: the first) was at frame 1:
// reverse continue searches the whole run, then replays it to frame 1.
void BM_ReverseContinueToFrame1From3600(benchmark::State& state) {
    const std::string input = write_play_input();
    double seconds = 0;
    int64_t frame = -1;
    for (auto _ : state) {
        if (!at_frame_3600(SNAKE, input, [&](Client& client) {
            client.request("setBreakpoints",
                           {{"source", {{"path", SNAKE}}},
                            {"breakpoints", {{{"line", SNAKE_UPDATE_LINE}, {"hitCondition", "1"}}}}});
            const auto start = std::chrono::steady_clock::now();
            client.send("reverseContinue", {{"threadId", 1}});
            const json stop = client.wait_event("stopped");
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const std::string where = stop["body"]["description"];
            frame = std::stoll(where.substr(where.find(' ') + 1));
        }))
            break;
    }
    if (frame != 1) state.SkipWithError("the reverse continue did not come to frame 1");
    state.counters["reverse_s"] = seconds / double(state.iterations());
    remove(input.c_str());
}
BENCHMARK(BM_ReverseContinueToFrame1From3600)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// A log point set at frame 3600 on a line every update runs: the time until setBreakpoints is
// answered, all its past lines printed before.
void BM_LogPointPrintingThePastOf3600Frames(benchmark::State& state) {
    const std::string input = write_play_input();
    double seconds = 0;
    int64_t lines = 0;
    for (auto _ : state) {
        if (!at_frame_3600(SNAKE, input, [&](Client& client) {
            const int64_t before = client.outputs;
            const auto start = std::chrono::steady_clock::now();
            client.request("setBreakpoints",
                           {{"source", {{"path", SNAKE}}},
                            {"breakpoints", {{{"line", SNAKE_UPDATE_LINE}, {"logMessage", "state {v.state}"}}}}});
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            lines = client.outputs - before;
        }))
            break;
    }
    if (lines < 3600) state.SkipWithError("fewer than 3600 lines of the past");
    state.counters["past_s"] = seconds / double(state.iterations());
    state.counters["lines"] = double(lines);
    remove(input.c_str());
}
BENCHMARK(BM_LogPointPrintingThePastOf3600Frames)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// A replay of a shipped game's first 3600 frames: a reverse continue from frame 3600 with no
// breakpoint, which searches the whole run and finds nothing before (the replay to the run's
// start that follows runs nothing).
void BM_ReplayOf3600Frames(benchmark::State& state, const char* name) {
    const std::string game = std::string(KELVO_SOURCE_DIR) + "/games/lua_examples/" + name;
    const std::string input = write_play_input();
    double seconds = 0;
    bool entry = false;
    for (auto _ : state) {
        if (!at_frame_3600(game, input, [&](Client& client) {
            const auto start = std::chrono::steady_clock::now();
            client.send("reverseContinue", {{"threadId", 1}});
            const json stop = client.wait_event("stopped");
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            entry = stop["body"]["reason"] == "entry";
        }))
            break;
    }
    if (!entry) state.SkipWithError("the replay did not come back to the run's start");
    state.counters["replay_s"] = seconds / double(state.iterations());
    state.counters["frames_per_s"] = 3600 / (seconds / double(state.iterations()));
    remove(input.c_str());
}
BENCHMARK_CAPTURE(BM_ReplayOf3600Frames, bricks, "bricks.lua")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_ReplayOf3600Frames, quickdraw, "quickdraw.lua")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_ReplayOf3600Frames, sketch, "sketch.lua")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_ReplayOf3600Frames, snake, "snake.lua")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
