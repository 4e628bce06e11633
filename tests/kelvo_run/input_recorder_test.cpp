/*
 * Checks that window events are recorded as text which the input script parser can read back. A
 * recorder is opened on a path with a heading, is given the events of numbered frames in rising
 * order, and brings its text to disk on a flush or when a timed flush is due. The tests judge it
 * by the file itself and by the names in its folder, so leftovers show as well as wrong text. The
 * heading is built by a separate function and tested by parsing its result.
 */
#include "kelvo_run/input_recorder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kelvo_run/input_script.h"
#include "lua/lua_test_support.h"

namespace {

using Events = std::vector<WindowEvent>;
using std::chrono::milliseconds;

// In the recording SPACE becomes key0, ENTER becomes key1 and ESCAPE becomes escape, while
// OTHER_KEY and OTHER leave no line.
const WindowEvent SPACE = WindowEvent::key_pressed(WindowEvent::KEY_SPACE);
const WindowEvent ENTER = WindowEvent::key_pressed(WindowEvent::KEY_ENTER);
const WindowEvent ESCAPE = WindowEvent::key_pressed(WindowEvent::KEY_ESCAPE);
const WindowEvent OTHER_KEY = WindowEvent::key_pressed(WindowEvent::KEY_OTHER);
const WindowEvent CLOSE = WindowEvent::closed();
const WindowEvent OTHER = WindowEvent::other();

// Reads in binary so that line ends are compared as written. A file that cannot be opened comes
// back as an empty string.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Names in the folder, so that a temporary left behind shows.
std::vector<std::string> folder_names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // A directory is listed in no particular order, so the names are sorted before they are
    // compared with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(InputRecorder, WritesTheEventsTheLoopActsOnPerFrame) {
    TempDir dir;
    const std::string path = dir.file("played.txt");
    InputRecorder recorder;
    std::string error;
    ASSERT_TRUE(recorder.open(path, "# header\n", error)) << error;
    EXPECT_EQ(read_file(path), "# header\n") << "the file exists from the start";

    // A frame without events adds no line; the frame number on each later line carries the timing.
    recorder.record_frame(1, {});
    recorder.record_frame(2, {WindowEvent::mouse_pressed(12, 299), OTHER, OTHER_KEY,
                              WindowEvent::mouse_pressed(399, 0)});
    // The parser refuses a touch outside 400 by 300, so such a press is kept only as a comment, in
    // its place among the frame's events. Written as an event it would make the recording
    // unreadable.
    recorder.record_frame(3, {SPACE, ENTER, WindowEvent::mouse_pressed(-5, 32767), ESCAPE});
    // Whatever comes after the close request in its frame still counts; close is written last.
    recorder.record_frame(40, {CLOSE, SPACE});
    // Frame 40 asked to close, so this key press must not appear in the file.
    recorder.record_frame(41, {SPACE});
    ASSERT_TRUE(recorder.flush(error)) << error;
    EXPECT_EQ(read_file(path),
              "# header\n"
              "2 touch 12 299\n"
              "2 touch 399 0\n"
              "3 key0\n"
              "3 key1\n"
              "# 3 touch -5 32767: off the screen, not replayed\n"
              "3 escape\n"
              "40 key0\n"
              "40 close\n");
    EXPECT_EQ(folder_names(dir.path()), (std::vector<std::string>{"played.txt"}));
}

// At most once a second, and only when something new was recorded.
TEST(InputRecorder, FlushesOnceASecondWhenThereIsNews) {
    TempDir dir;
    const std::string path = dir.file("played.txt");
    InputRecorder recorder;
    std::string error;
    ASSERT_TRUE(recorder.open(path, "", error));
    // Moments are handed to flush_if_due, so the test covers nine seconds without sleeping.
    const InputRecorder::Clock::time_point start = InputRecorder::Clock::now();
    recorder.record_frame(5, {SPACE});
    // True means that nothing failed, not that something was written: here the call succeeds and
    // the file stays empty.
    EXPECT_TRUE(recorder.flush_if_due(start + milliseconds(500), error));
    EXPECT_EQ(read_file(path), "") << "not yet a second";
    EXPECT_TRUE(recorder.flush_if_due(start + milliseconds(1000), error));
    EXPECT_EQ(read_file(path), "5 key0\n");
    recorder.record_frame(70, {ENTER});
    // The second is counted from the last write at 1000, so 900 milliseconds later is too early
    // even though there is a new event.
    EXPECT_TRUE(recorder.flush_if_due(start + milliseconds(1900), error));
    EXPECT_EQ(read_file(path), "5 key0\n");
    // With the file gone, finding both lines after the next flush proves that the whole recording
    // is written again and not just the new part appended.
    std::filesystem::remove(path);
    EXPECT_TRUE(recorder.flush_if_due(start + milliseconds(2000), error));
    EXPECT_EQ(read_file(path), "5 key0\n70 key1\n");
    // Removed again for the opposite proof: any write, even of the same text, would bring the file
    // back.
    std::filesystem::remove(path);
    EXPECT_TRUE(recorder.flush_if_due(start + milliseconds(9000), error));
    EXPECT_FALSE(std::filesystem::exists(path)) << "nothing new, nothing written";
}

TEST(InputRecorder, UnwritablePlacesFailAtOpenWithTheReason) {
    TempDir dir;
    std::filesystem::create_directory(dir.file("folder"));
    const std::string locked = dir.file("locked");
    std::filesystem::create_directory(locked);
    // Mode 0500 lets the owner list and enter the folder but not create files in it.
    chmod(locked.c_str(), 0500);
    const bool root = access(locked.c_str(), W_OK) == 0;  // root writes anywhere
    struct Case {
        std::string path;
        std::string message;
    };
    std::vector<Case> cases = {
        {dir.file("missing/played.txt"), "cannot write " + dir.file("missing/played.txt") + ": No such file or directory"},
        {dir.file("folder"), "cannot write " + dir.file("folder") + ": Is a directory"},
    };
    // Under root the open would succeed, so this case is added only when the folder really refuses
    // writing.
    if (!root)
        cases.push_back({locked + "/played.txt", "cannot write " + locked + "/played.txt: Permission denied"});
    for (const Case& c : cases) {
        InputRecorder recorder;
        std::string error;
        EXPECT_FALSE(recorder.open(c.path, "# x\n", error)) << c.path;
        EXPECT_EQ(error, c.message);
        EXPECT_FALSE(recorder.is_open());
    }
    EXPECT_EQ(folder_names(dir.path()), (std::vector<std::string>{"folder", "locked"}))
        << "no temporary left behind";
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("folder")));
    chmod(locked.c_str(), 0700);
}

// The heading comment tells how to replay, with the game as a shell would take it, and stays one
// comment line whatever the game's name holds.
TEST(InputRecorder, TheHeaderIsOneCommentLineWithAReplayCommand) {
    const std::string start = "# Played by hand in kelvo_run's window. Replay: kelvo_run --seed ";
    struct Row {
        uint32_t seed;
        std::string game;
        std::string replay;
    };
    // An empty name leaves the game out. 4294967295 is the largest 32-bit seed and must print
    // unsigned. A space calls for single quotes, and a quote inside them is closed, escaped and
    // reopened. A line break would end the comment even inside quotes, so that name is replaced by
    // the word GAME.
    const Row rows[] = {
        {1, "", "1 --input FILE"},
        {7, "games/lua_examples/snake.lua", "7 --input FILE games/lua_examples/snake.lua"},
        {4294967295u, "Demo Game", "4294967295 --input FILE 'Demo Game'"},
        {2, "it's.lua", "2 --input FILE 'it'\\''s.lua'"},
        {3, "two\nlines.lua", "3 --input FILE GAME"},
    };
    for (const Row& row : rows) {
        const std::string header = recording_header(row.seed, row.game);
        EXPECT_EQ(header, start + row.replay + "\n");
        InputScript script;
        std::vector<std::string> errors;
        // A heading that spilled onto a second line would give the parser an event or an error, so
        // both lists must stay empty.
        parse_input_script(header, "played.txt", "", script, errors);
        EXPECT_TRUE(errors.empty() && script.lines.empty()) << header;
    }
}
