/*
 * Plays both ends of a debugging session: a thread acts as the editor, sending framed JSON
 * requests through one pipe and reading the answers from another, while the test's own thread
 * serves the session until it ends. The client tells responses, which a request waits for, from
 * events, which it sets aside until a test asks for them by name. What the thread learns is kept
 * in locals of the test and examined after the thread is joined. Expected stops are line numbers
 * of the small Lua scripts, so moving a script's lines changes the results.
 */
#include "debugger/dap_session.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

#include "kelvo_run/dap/dap_channel.h"
#include "kelvo_run/dap/message_reader.h"
#include "lua/lua_test_support.h"

using json = nlohmann::json;

namespace {

// A client on the far side of two pipes, run on a thread of its own while the session serves
// on the test's thread.
class PipeClient {
public:
    PipeClient() {
        if (pipe(to_adapter) != 0 || pipe(from_adapter) != 0) ADD_FAILURE() << "no pipes";
    }
    ~PipeClient() {
        // Ends that were not opened, or that hang_up has closed, hold -1. Closing a number twice
        // could hit an unrelated file that has been given it since.
        for (int fd : {to_adapter[0], to_adapter[1], from_adapter[0], from_adapter[1]})
            if (fd >= 0) close(fd);
    }
    int adapter_in() const { return to_adapter[0]; }
    int adapter_out() const { return from_adapter[1]; }
    // Closes the write end of the request pipe, so the adapter reads what is still buffered and
    // then end of file. The answer pipe stays open.
    void hang_up() {
        close(to_adapter[1]);
        to_adapter[1] = -1;
    }

    // Reads until the response whose request_seq is this request's seq. Responses to other
    // requests are dropped on the way, while events stay available to wait_event. A null result
    // means that the write failed or the input ended.
    json request(const std::string& command, json arguments = json::object()) {
        const int64_t id = next_seq++;
        const std::string body =
            json{{"seq", id}, {"type", "request"}, {"command", command}, {"arguments", arguments}}.dump();
        if (!send_raw(body)) return {};
        for (;;) {
            json message = next_message();
            if (message.is_null()) return {};
            if (message["type"] == "response" && message["request_seq"] == id) return message;
        }
    }
    // A message body as given; the next message from the adapter.
    bool send_raw(const std::string& body) {
        // The length counts the bytes of the body alone, so {"type":1} is announced as 10. The
        // body is not checked, which lets a test send malformed requests.
        const std::string bytes = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        return write(to_adapter[1], bytes.data(), bytes.size()) == ssize_t(bytes.size());
    }
    // Takes whichever response comes next without comparing request_seq, because a hand-written
    // body may have no seq, or one that cannot be matched.
    json next_response() {
        for (;;) {
            json message = next_message();
            if (message.is_null() || message["type"] == "response") return message;
        }
    }
    json wait_event(const std::string& name) {
        // An event may have come in while a request was waiting for its response. The oldest of
        // that name is handed out first and removed, so two stops are seen by two waits in the
        // order they came.
        for (size_t i = 0; i < events.size(); ++i)
            if (events[i]["event"] == name) {
                json event = events[i];
                events.erase(events.begin() + long(i));
                return event;
            }
        for (;;) {
            json message = next_message();
            if (message.is_null()) return {};
            if (message["type"] == "event" && message["event"] == name) {
                // next_message has just put this event at the back of the list. Left there, it
                // would also answer the next wait for that name.
                events.pop_back();
                return message;
            }
        }
    }
    std::vector<json> outputs;

private:
    json next_message() {
        std::string body, problem;
        // The reader is asked before the pipe: one read can bring several messages, and with the
        // next one already buffered a read could block for bytes that do not come. A long or split
        // message takes several rounds.
        while (reader.next(body, problem) != MessageReader::Result::MESSAGE) {
            char buffer[4096];
            const ssize_t got = read(from_adapter[0], buffer, sizeof buffer);
            if (got <= 0) return {};
            reader.feed(buffer, size_t(got));
        }
        json message = json::parse(body);
        if (message["type"] == "event") {
            events.push_back(message);
            if (message["event"] == "output") outputs.push_back(message);
        }
        return message;
    }

    int to_adapter[2] = {-1, -1};
    int from_adapter[2] = {-1, -1};
    int64_t next_seq = 1;
    MessageReader reader;
    std::vector<json> events;
};

const char* const RANDOM_WALK = R"(local count = 0
function init() game.set_frame_updates(true) end
function update(event)
  count = count + math.random(100)
  if not said then print("hello") said = true end
  return false
end
)";

}  // namespace

// Going back replays the run: the same values at the same frames, no output repeated, and
// the run goes on from there as the first time. math.random makes every value depend on the
// replay's seed.
TEST(DapSession, GoingBackComesToEqualValuesAndFrames) {
    TempDir dir;
    const std::string path = dir.write("walk.lua", RANDOM_WALK);
    PipeClient client;
    std::vector<std::string> failures;
    std::thread far_side([&] {
        const auto check = [&](bool ok, const std::string& what) {
            if (!ok) failures.push_back(what);
        };
        // Takes a snapshot of a stop that can be compared as a whole with another. The event is
        // awaited first, since the value and the stack asked for next are those of the stopped
        // script.
        const auto stop = [&] {
            const json stopped = client.wait_event("stopped");
            const json value = client.request("evaluate", {{"expression", "count"}, {"frameId", 1}});
            const json frames = client.request("stackTrace", {{"threadId", 1}});
            return json{{"description", stopped["body"]["description"]},
                        {"reason", stopped["body"]["reason"]},
                        {"count", value["body"]["result"]},
                        {"line", frames["body"]["stackFrames"][0]["line"]}};
        };
        client.request("initialize", {{"adapterID", "kelvo"}});
        check(client.request("launch", {{"program", path}, {"frames", 5}})["success"] == true, "launch");
        // In nlohmann::json braces a pair starting with a string becomes an object member and
        // other lists become arrays, so this is an array of one object, {"line":4}. It is sent
        // before configurationDone so that the first update is caught.
        client.request("setBreakpoints", {{"source", {{"path", path}}}, {"breakpoints", {{{"line", 4}}}}});
        client.request("configurationDone");
        const json first = stop();
        client.request("continue", {{"threadId", 1}});
        const json second = stop();
        client.request("next", {{"threadId", 1}});
        const json stepped = stop();
        check(stepped["line"] == 5 && stepped["count"] != second["count"], "next: " + stepped.dump());
        // Back one line: where the step began (the stop at frame 2), as it was; a step lands
        // there, so it says so.
        client.request("stepBack", {{"threadId", 1}});
        const json stepped_back = stop();
        json want = second;
        want["reason"] = "step";
        check(stepped_back == want, "step back: " + stepped_back.dump() + " vs " + want.dump());
        // Goes from the second stop to the breakpoint hit before it. count is 0 there whatever the
        // seed, so the random numbers are tested by the comparisons with the second stop, not by
        // this one.
        client.request("reverseContinue", {{"threadId", 1}});
        const json back = stop();
        check(back == first, "reverse continue: " + back.dump() + " vs " + first.dump());
        client.request("continue", {{"threadId", 1}});
        const json forward = stop();
        check(forward == second, "forward again: " + forward.dump() + " vs " + second.dump());
        // The first of these two goes from frame 2 to the stop in frame 1; the second finds no
        // earlier hit and ends at the start. The stop between them has to be taken, or the next
        // wait would return it instead.
        client.request("reverseContinue", {{"threadId", 1}});
        client.wait_event("stopped");
        client.request("reverseContinue", {{"threadId", 1}});
        const json start = client.wait_event("stopped");
        check(start["body"]["reason"] == "entry" && start["body"]["description"] == "frame 0",
              "the run's start: " + start.dump());
        client.request("setBreakpoints", {{"source", {{"path", path}}}, {"breakpoints", json::array()}});
        client.request("continue", {{"threadId", 1}});
        const json exited = client.wait_event("exited");
        check(exited["body"]["exitCode"] == 0, "exit: " + exited.dump());
        client.wait_event("terminated");
        client.request("disconnect");
        int hellos = 0;
        for (const json& output : client.outputs) hellos += output["body"]["output"] == "hello\n";
        // Printed by each forward run past line 5 (the first, after going back to frame 1's
        // stop, after going back to the start), never by the replays.
        check(hellos == 3, "hello printed " + std::to_string(hellos) + " times");
        client.hang_up();
    });
    {
        DapChannel channel(client.adapter_in(), client.adapter_out());
        DapSession session(channel, nullptr);
        EXPECT_EQ(session.serve(), 0);
    }
    // The thread uses locals of this test by reference and has to end before they do. Destroying a
    // thread that is still joinable would end the whole program.
    far_side.join();
    for (const std::string& failure : failures) ADD_FAILURE() << failure;
}

// A client that hangs up mid-session (the script stopped) ends the session cleanly.
TEST(DapSession, ClientHangingUpEndsTheRun) {
    TempDir dir;
    const std::string path = dir.write("walk.lua", RANDOM_WALK);
    PipeClient client;
    std::thread far_side([&] {
        client.request("initialize");
        client.request("launch", {{"program", path}, {"stopOnEntry", true}});
        client.request("configurationDone");
        client.wait_event("stopped");
        // No disconnect is sent first, so end of file is the one sign the session gets. The test
        // passes when serve returns; the value it returns is not compared.
        client.hang_up();
    });
    {
        DapChannel channel(client.adapter_in(), client.adapter_out());
        DapSession session(channel, nullptr);
        session.serve();
    }
    far_side.join();
}

// A function breakpoint holds on the first line of the function's body; a name the script
// does not define is not verified.
TEST(DapSession, FunctionBreakpointsStopInTheirFunction) {
    TempDir dir;
    const std::string path = dir.write("walk.lua", RANDOM_WALK);
    PipeClient client;
    json placed, stopped, frames;
    std::thread far_side([&] {
        client.request("initialize");
        client.request("launch", {{"program", path}, {"frames", 3}});
        placed = client.request("setFunctionBreakpoints",
                                {{"breakpoints", {{{"name", "update"}}, {{"name", "nosuch"}}}}});
        client.request("configurationDone");
        stopped = client.wait_event("stopped");
        frames = client.request("stackTrace", {{"threadId", 1}});
        client.request("disconnect");
        client.hang_up();
    });
    {
        DapChannel channel(client.adapter_in(), client.adapter_out());
        DapSession session(channel, nullptr);
        session.serve();
    }
    far_side.join();
    const json list = placed["body"]["breakpoints"];
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]["verified"], true);
    EXPECT_EQ(list[0]["line"], 4);
    EXPECT_EQ(list[1]["verified"], false);
    EXPECT_EQ(stopped["body"]["description"], "frame 1");
    EXPECT_EQ(frames["body"]["stackFrames"][0]["name"], "update");
    EXPECT_EQ(frames["body"]["stackFrames"][0]["line"], 4);
}

// Whatever a message holds, the adapter answers it (with an error when it makes no sense) and
// goes on: fields of the wrong type, numbers out of any range, no crash and no wrapped number.
TEST(DapSession, MessagesOfAnyContentAreAnswered) {
    TempDir dir;
    const std::string path = dir.write("walk.lua", RANDOM_WALK);
    // Among the numbers are the largest signed and unsigned 64-bit values, the first above a
    // 32-bit int (2147483648), and floating-point numbers far beyond 64 bits. A startFrame and
    // levels of 9223372036854775807 each would overflow if added. The first body is not even a
    // request.
    const char* const bodies[] = {
        R"({"type":1})",
        R"({"seq":1e20,"type":"request","command":"threads"})",
        R"({"seq":-1e300,"type":"request","command":"threads"})",
        R"({"seq":18446744073709551615,"type":"request","command":"threads"})",
        R"({"seq":"x","type":"request","command":5})",
        R"({"type":"request","command":"stackTrace","arguments":{"levels":9223372036854775807,"startFrame":9223372036854775807}})",
        R"({"type":"request","command":"stackTrace","arguments":{"levels":18446744073709551615}})",
        R"({"type":"request","command":"stackTrace","arguments":{"levels":-9223372036854775808,"startFrame":-1}})",
        R"({"type":"request","command":"stackTrace","arguments":{"levels":1e300}})",
        R"({"type":"request","command":"scopes","arguments":{"frameId":9223372036854775807}})",
        R"({"type":"request","command":"variables","arguments":{"variablesReference":1,"start":9223372036854775807,"count":9223372036854775807}})",
        R"({"type":"request","command":"variables","arguments":{"variablesReference":-5,"filter":7}})",
        R"({"type":"request","command":"evaluate","arguments":{"expression":"1","frameId":2147483648}})",
        R"({"type":"request","command":"setVariable","arguments":{"variablesReference":1,"name":"...99999999999999999999","value":"1"}})",
        R"({"type":"request","command":"setBreakpoints","arguments":{"source":{"path":7},"breakpoints":[{"line":1e10},{"line":-5},{"line":3000000000},{"line":2,"hitCondition":"99999999999999999999999"}]}})",
        R"({"type":"request","command":"setFunctionBreakpoints","arguments":{"breakpoints":[{"name":{}},{"name":"update","hitCondition":-1}]}})",
        R"({"type":"request","command":"setExceptionBreakpoints","arguments":{"filters":"error","filterOptions":[{"filterId":1}]}})",
        R"({"type":"request","command":"dataBreakpointInfo","arguments":{"variablesReference":9223372036854775807,"name":"x"}})",
        R"({"type":"request","command":"dataBreakpointInfo","arguments":{"name":["x"],"frameId":-1}})",
        R"({"type":"request","command":"setDataBreakpoints","arguments":{"breakpoints":[{"dataId":{}},null,{"dataId":"x","hitCondition":"1e999"}]}})",
        R"({"type":"request","command":"setDataBreakpoints","arguments":{"breakpoints":{}}})",
    };
    PipeClient client;
    std::vector<std::string> failures;
    std::thread far_side([&] {
        client.request("initialize", {{"adapterID", "kelvo"}});
        client.request("launch", {{"program", path}, {"frames", 3}, {"stopOnEntry", true}});
        client.request("configurationDone");
        client.wait_event("stopped");
        for (const char* body : bodies) {
            // One response is taken for each body, and whether it reports success does not matter
            // here.
            if (!client.send_raw(body) || client.next_response().is_null())
                failures.push_back(std::string("no answer to ") + body);
        }
        // Still serving, at the stop it was at.
        const json threads = client.request("threads");
        if (threads["success"] != true) failures.push_back("threads after: " + threads.dump());
        const json frames = client.request("stackTrace", {{"threadId", 1}});
        if (frames["success"] != true) failures.push_back("stackTrace after: " + frames.dump());
        client.request("disconnect");
        client.hang_up();
    });
    {
        DapChannel channel(client.adapter_in(), client.adapter_out());
        DapSession session(channel, nullptr);
        session.serve();
    }
    far_side.join();
    for (const std::string& failure : failures) ADD_FAILURE() << failure;
}

// A watched table the script drops is collected as if unwatched, and its memory, taken by
// other tables, is not touched again (the sanitized tree sees a write into freed memory).
TEST(DapSession, AWatchedTableTheCollectorTakesIsLeftAlone) {
    TempDir dir;
    const std::string path = dir.write("drop.lua", R"(frames = 0
function init() game.set_frame_updates(true) end
function update(event)
  frames = frames + 1
  if frames == 1 then t = { x = 1 } end
  if frames == 2 then
    t = nil
    collectgarbage()
    kept = {}
    for i = 1, 2000 do kept[i] = { x = i } end
  end
  if frames == 3 then collectgarbage() end
  return false
end
)");
    PipeClient client;
    json set, exited;
    std::thread far_side([&] {
        client.request("initialize");
        client.request("launch", {{"program", path}, {"frames", 4}});
        client.request("setBreakpoints", {{"source", {{"path", path}}}, {"breakpoints", {{{"line", 6}}}}});
        client.request("configurationDone");
        client.wait_event("stopped");
        client.request("stackTrace", {{"threadId", 1}});
        const json info = client.request("dataBreakpointInfo", {{"name", "t.x"}, {"frameId", 1}});
        set = client.request("setDataBreakpoints", {{"breakpoints", {{{"dataId", info["body"]["dataId"]}}}}});
        // With the line breakpoint gone, the watch alone could still stop the run. Nothing writes
        // that table's x again, and t = nil changes the global rather than the field, so the
        // client waits straight for the exit.
        client.request("setBreakpoints", {{"source", {{"path", path}}}, {"breakpoints", json::array()}});
        client.request("continue", {{"threadId", 1}});
        exited = client.wait_event("exited");
        client.request("disconnect");
        client.hang_up();
    });
    {
        DapChannel channel(client.adapter_in(), client.adapter_out());
        DapSession session(channel, nullptr);
        session.serve();
    }
    far_side.join();
    // Without a verified watch the run could reach its exit just as well and would show nothing
    // about the collector.
    EXPECT_EQ(set["body"]["breakpoints"][0]["verified"], true) << set.dump();
    EXPECT_EQ(exited["body"]["exitCode"], 0) << exited.dump();
}
