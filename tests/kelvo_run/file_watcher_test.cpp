/*
 * Checks what FileWatcher reports when a file is saved, replaced, removed or held open by a
 * writer. Each scenario is a list of timed steps: an action changes a real file in a temporary
 * folder, then poll() is called with a made-up time, so waits of seconds cost no real time. The
 * table runs once with inotify and once with polling only, and a step can expect a different
 * answer in each mode. Further tests cover a bare file name and waits set from text.
 */
#include "kelvo_run/file_watcher.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "lua/lua_test_support.h"

namespace {

using Change = FileWatcher::Change;
using Mode = FileWatcher::Mode;
using std::chrono::milliseconds;

const char* name_of(Change change) {
    switch (change) {
    case Change::NONE: return "NONE";
    case Change::CHANGED: return "CHANGED";
    case Change::GONE: return "GONE";
    }
    // Reached only by a value outside the enumerators; with no default case, compilers can warn
    // when a new one is left out.
    return "?";
}

// The watched file and the ways an editor writes it. Each version has a new length, so that
// even a file system with coarse times shows the change to the polling fallback.
struct Files {
    TempDir dir;
    // Must stay below dir: members are initialized in the order of declaration, and this one
    // writes through dir.
    std::string path = dir.write("game.lua", "v1\n");
    int held = -1;  // a descriptor a slow writer keeps open

    ~Files() {
        if (held >= 0) close(held);
    }
    void write_in_place(const std::string& text) { dir.write("game.lua", text); }
    void remove_file() { std::remove(path.c_str()); }
    void rename_over(const std::string& text) {
        // The temporary lies in the same folder, so the rename stays within one file system and
        // swaps the file in one step, with no moment when the name is missing.
        const std::string temporary = dir.write(".game.lua.swp", text);
        std::rename(temporary.c_str(), path.c_str());
    }
    void begin_slow_write(const std::string& text) {
        held = ::open(path.c_str(), O_WRONLY | O_TRUNC);
        // A failed ASSERT leaves only this function, not the whole test, and it needs a function
        // that returns void.
        ASSERT_GE(held, 0);
        ASSERT_EQ(::write(held, text.data(), text.size()), ssize_t(text.size()));
    }
    void end_slow_write(const std::string& text) {
        // The descriptor keeps its offset, so this text follows the first part: "function dr" and
        // "aw() end" make one whole line.
        ASSERT_EQ(::write(held, text.data(), text.size()), ssize_t(text.size()));
        close(held);
        // Keeps the destructor from closing the same number again.
        held = -1;
    }
};

// Times count from the start of the scenario and rise from step to step. The two expected changes
// differ where only inotify knows that a writer still has the file open, or where polling notices
// something later.
struct Step {
    int at_ms;
    std::function<void(Files&)> action;  // done before the poll at that time; may be empty
    Change with_inotify;
    Change polling_only;
};

Step at(int ms, Change both, std::function<void(Files&)> action = {}) {
    // For steps where both modes agree; the others are written out in braces.
    return {ms, std::move(action), both, both};
}

struct Scenario {
    const char* name;
    std::vector<Step> steps;
};

}  // namespace

// Each scenario in both modes; a step's change is what poll() reports at that time.
TEST(FileWatcher, EditorsSavesEndInOneChange) {
    const Change NONE = Change::NONE, CHANGED = Change::CHANGED, GONE = Change::GONE;
    // The times follow from three waits. A change is reported after 100 ms of quiet: writes at 0
    // and 80 give CHANGED at 180. A missing file is GONE after 1000 ms, so one removed at 0 and
    // back at 500 is only CHANGED, at 600. With inotify, a file still held open is taken after
    // 2000 ms. An emptied file is not reported while it stays empty. Polling can notice the second
    // rename, made at 300, as late as the 400 poll, and its 100 ms then end before the 600 poll.
    const std::vector<Scenario> scenarios = {
        {"nothing happens", {at(0, NONE), at(150, NONE), at(1500, NONE)}},
        {"a file beside it is written",
         {at(0, NONE, [](Files& f) { f.dir.write("other.lua", "x"); }), at(150, NONE), at(400, NONE)}},
        {"rewritten in place",
         {at(0, NONE, [](Files& f) { f.write_in_place("version 2\n"); }), at(50, NONE),
          at(100, CHANGED), at(150, NONE), at(1500, NONE)}},
        {"written twice, the second write restarts the wait",
         {at(0, NONE, [](Files& f) { f.write_in_place("v2\n--\n"); }),
          at(80, NONE, [](Files& f) { f.write_in_place("version 3\n"); }), at(150, NONE),
          at(180, CHANGED)}},
        {"truncated first, written later",
         {at(0, NONE, [](Files& f) { f.write_in_place(""); }), at(300, NONE),
          at(400, NONE, [](Files& f) { f.write_in_place("version 2\n"); }), at(450, NONE),
          at(500, CHANGED)}},
        {"deleted and written back",
         {at(0, NONE, [](Files& f) { f.remove_file(); }), at(300, NONE),
          at(500, NONE, [](Files& f) { f.write_in_place("version 2\n"); }), at(600, CHANGED),
          at(2000, NONE)}},
        {"a temporary renamed over it",
         {at(0, NONE, [](Files& f) { f.rename_over("version 2\n"); }), at(99, NONE),
          at(100, CHANGED)}},
        // Polling sees a change up to POLL_INTERVAL late.
        {"renamed over twice",
         {at(0, NONE, [](Files& f) { f.rename_over("version 2\n"); }), at(150, CHANGED),
          at(300, NONE, [](Files& f) { f.rename_over("version 3 !\n"); }),
          {400, {}, CHANGED, NONE}, {600, {}, NONE, CHANGED}}},
        // Only inotify sees that the writer still holds the file: polling takes the half too.
        {"written slowly by a writer that keeps it open",
         {at(0, NONE, [](Files& f) { f.begin_slow_write("function dr"); }),
          {150, {}, NONE, CHANGED},
          at(300, NONE, [](Files& f) { f.end_slow_write("aw() end\n"); }), at(350, NONE),
          {400, {}, CHANGED, NONE}, {600, {}, NONE, CHANGED}}},
        {"a writer that never closes is taken after a longer wait",
         {at(0, NONE, [](Files& f) { f.begin_slow_write("x = 1\n"); }), {150, {}, NONE, CHANGED},
          {1900, {}, NONE, NONE}, {2000, {}, CHANGED, NONE}}},
        {"gone for good, reported once",
         {at(0, NONE, [](Files& f) { f.remove_file(); }), at(999, NONE), at(1000, GONE),
          at(1100, NONE), at(5000, NONE)}},
        {"gone, then back",
         {at(0, NONE, [](Files& f) { f.remove_file(); }), at(1000, GONE),
          at(3000, NONE, [](Files& f) { f.write_in_place("version 2\n"); }), at(3100, CHANGED),
          at(3200, NONE, [](Files& f) { f.remove_file(); }), {4200, {}, GONE, NONE},
          {5200, {}, NONE, GONE}}},
        {"replaced by a folder",
         {at(0, NONE,
             [](Files& f) {
                 f.remove_file();
                 // The old file has to go first, since a folder cannot be created over it. A
                 // folder under the watched name counts as a missing file.
                 std::filesystem::create_directory(f.path);
             }),
          at(1000, GONE)}},
    };
    for (const Mode mode : {Mode::INOTIFY_AND_POLL, Mode::POLL_ONLY}) {
        for (const Scenario& scenario : scenarios) {
            Files files;
            // The watcher is created after the first version is written, so that version is its
            // starting point and the poll at 0 reports nothing by itself.
            FileWatcher watcher(files.path, mode);
            // If inotify could not be set up, the steps would be compared with the wrong column,
            // so the test stops here.
            ASSERT_EQ(watcher.uses_inotify(), mode == Mode::INOTIFY_AND_POLL);
            const FileWatcher::Clock::time_point start = FileWatcher::Clock::now();
            for (const Step& step : scenario.steps) {
                // The action comes before the poll of the same step, so that poll can already
                // notice it and start the wait at this time.
                if (step.action) step.action(files);
                const Change wanted =
                    mode == Mode::INOTIFY_AND_POLL ? step.with_inotify : step.polling_only;
                const Change got = watcher.poll(start + milliseconds(step.at_ms));
                // One side is a std::string so that the texts are compared; two const char
                // pointers would be compared by address.
                EXPECT_EQ(name_of(got), std::string(name_of(wanted)))
                    << scenario.name << (mode == Mode::POLL_ONLY ? " (polling only)" : "")
                    << ", at " << step.at_ms << " ms";
            }
        }
    }
}

// The path may name a file in the working folder, with no folder part.
TEST(FileWatcher, APathWithoutFolder) {
    Files files;
    WorkingDirectory here(files.dir.path());
    FileWatcher watcher("game.lua");
    EXPECT_TRUE(watcher.uses_inotify());
    const FileWatcher::Clock::time_point start = FileWatcher::Clock::now();
    EXPECT_EQ(watcher.poll(start), Change::NONE);
    // The rename puts a new file under the name, and an inotify watch on the old file alone would
    // not follow it.
    files.rename_over("version 2\n");
    EXPECT_EQ(watcher.poll(start + milliseconds(10)), Change::NONE);
    EXPECT_EQ(watcher.poll(start + milliseconds(200)), Change::CHANGED);
}

// A test lengthens the two long waits so that its own pauses never run into them.
TEST(FileWatcher, LongWaitsSetForTests) {
    const FileWatcher::Waits waits = FileWatcher::waits_from_text("60000", "30000");
    EXPECT_EQ(waits.settle_while_open, milliseconds(60000));
    EXPECT_EQ(waits.gone_after, milliseconds(30000));
    // The cast gives the list one element type: a bare nullptr beside string literals would not
    // let the loop deduce it. Each bad text must leave both defaults in place.
    for (const char* bad : {static_cast<const char*>(nullptr), "", "0", "-1", "2s"}) {
        const FileWatcher::Waits defaults = FileWatcher::waits_from_text(bad, bad);
        EXPECT_EQ(defaults.settle_while_open, FileWatcher::SETTLE_WHILE_OPEN) << (bad ? bad : "unset");
        EXPECT_EQ(defaults.gone_after, FileWatcher::GONE_AFTER) << (bad ? bad : "unset");
    }

    Files files;
    FileWatcher watcher(files.path, Mode::INOTIFY_AND_POLL, waits);
    const FileWatcher::Clock::time_point start = FileWatcher::Clock::now();
    EXPECT_EQ(watcher.poll(start), Change::NONE);
    files.begin_slow_write("function dr");
    EXPECT_EQ(watcher.poll(start + milliseconds(59000)), Change::NONE) << "a half written file";
    files.end_slow_write("aw() end\n");
    EXPECT_EQ(watcher.poll(start + milliseconds(59100)), Change::NONE);
    // The longer waits leave the normal one alone: once the writer has closed the file, 100 ms are
    // enough.
    EXPECT_EQ(watcher.poll(start + milliseconds(59200)), Change::CHANGED);
    files.remove_file();
    // This poll is the first to see the file missing, so the 30000 ms run from 60000 and end
    // exactly at 90000.
    EXPECT_EQ(watcher.poll(start + milliseconds(60000)), Change::NONE);
    EXPECT_EQ(watcher.poll(start + milliseconds(89000)), Change::NONE) << "gone too soon";
    EXPECT_EQ(watcher.poll(start + milliseconds(90000)), Change::GONE);
}
