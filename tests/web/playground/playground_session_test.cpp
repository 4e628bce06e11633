// The playground's device against kelvo_run: the same frames and the same GIF for the same
// script, seed and input; each run a fresh state; a recording's first frame and its limit.
#include "web/playground/playground_session.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "kelvo_run/run_test_support.h"

namespace {

constexpr double FRAME_MS = FramePacer::FRAME_MS;

// Random boxes each frame, moved by touches and keys, and a count of frames: any difference
// in seeding, input timing or state shows.
const char* const SCRIPT = R"(-- NAME: Boxes & Keys
local frames, x, y, presses = 0, 10, 20, 0
function update(e)
  if e.type == INPUT.TOUCH_DOWN then x, y = e.x, e.y end
  if e.type == INPUT.BUTTON_0 or e.type == INPUT.BUTTON_1 then presses = presses + 1 end
  return true
end
function draw()
  frames = frames + 1
  renderer.rect(x, y, 30, 20, true, true)
  renderer.rect(math.random(0, 380), math.random(0, 280), 12, 12, true, presses % 2 == 0)
  renderer.text(5, 280, "F" .. frames .. " P" .. presses, true)
end
)";

// The input both runs get: kelvo_run's input lines, and the same events by frame.
const char* const INPUT = "3 touch 100 50\n5 key0\n6 key1\n";
struct Event {
    int frame;
    WindowEvent event;
};
const Event EVENTS[] = {
    {3, WindowEvent::mouse_pressed(100, 50)},
    {5, WindowEvent::key_pressed(WindowEvent::KEY_SPACE)},
    {6, WindowEvent::key_pressed(WindowEvent::KEY_ENTER)},
};
constexpr int FRAMES = 9;
constexpr uint32_t SEED = 5;

struct SeededGames {
    explicit SeededGames(uint32_t seed) { fix_game_seeds(seed); }
    ~SeededGames() { clear_game_seeds(); }
};

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The session's frames 1..FRAMES: the first from Run, each later one from a refresh a frame
// apart, with EVENTS pushed before the frame they belong to. `after_first` runs after frame 1.
std::vector<Framebuffer> session_frames(PlaygroundSession& session, const std::string& script,
                                        const std::function<void()>& after_first = {}) {
    std::vector<Framebuffer> frames;
    double now = 1000;
    session.run(script, now);
    frames.push_back(copy_of(session.framebuffer()));
    if (after_first) after_first();
    for (int frame = 2; frame <= FRAMES; ++frame) {
        for (const Event& event : EVENTS)
            if (event.frame == frame) session.push_event(event.event);
        now += FRAME_MS;
        EXPECT_EQ(session.refresh(now), 1) << "frame " << frame;
        frames.push_back(copy_of(session.framebuffer()));
    }
    return frames;
}

RunOutcome kelvo_run_of(const TempDir& dir, const std::string& script, const std::string& gif) {
    RunOptions options;
    options.game = script;
    options.seed = SEED;
    options.frames = FRAMES;
    options.gif_path = gif;
    return run_game(options, dir, INPUT);
}

TEST(PlaygroundSession, FramesAndGifAreKelvoRunsForTheSameScriptSeedAndInput) {
    TempDir dir;
    const std::string script = dir.write("game.lua", SCRIPT);
    const RunOutcome expected = kelvo_run_of(dir, script, dir.file("kelvo_run.gif"));
    ASSERT_EQ(expected.status, 0) << expected.err;
    ASSERT_EQ(expected.frames.size(), size_t(FRAMES));

    // Recorded from just after the first frame: that frame, shown at the press, comes first.
    SeededGames seeded(SEED);
    PlaygroundSession session;
    std::string error;
    const std::vector<Framebuffer> frames = session_frames(session, script, [&] {
        ASSERT_TRUE(session.start_recording(dir.file("page.gif"), error)) << error;
    });
    EXPECT_EQ(session.recorded_frames(), FRAMES);
    ASSERT_TRUE(session.stop_recording(error)) << error;
    for (int n = 0; n < FRAMES; ++n)
        EXPECT_EQ(lit_of(frames[n]), lit_of(expected.frames[n])) << "frame " << n + 1;
    EXPECT_EQ(contents(dir.file("page.gif")), contents(dir.file("kelvo_run.gif")));
    EXPECT_EQ(session.game_name(), "Boxes & Keys");
}

TEST(PlaygroundSession, EachRunStartsAFreshStateAndPacesFromItsRefresh) {
    TempDir dir;
    const std::string script = dir.write("game.lua", SCRIPT);
    SeededGames seeded(SEED);
    PlaygroundSession session;
    EXPECT_FALSE(session.running());
    EXPECT_EQ(session.refresh(0), 0);
    EXPECT_EQ(session.game_name(), "");
    const std::vector<Framebuffer> first = session_frames(session, script);
    const std::vector<Framebuffer> again = session_frames(session, script);
    for (int n = 0; n < FRAMES; ++n) EXPECT_EQ(lit_of(again[n]), lit_of(first[n])) << n + 1;
    EXPECT_EQ(session.frames_run(), uint64_t(2 * FRAMES));

    // Events pushed before a run belong to the game it replaces.
    session.push_event(EVENTS[0].event);
    session.run(script, -1);
    EXPECT_EQ(lit_of(copy_of(session.framebuffer())), lit_of(first[0]));
    // No refresh yet: the next one runs the second frame at once, then one a frame apart.
    EXPECT_EQ(session.refresh(5), 1);
    EXPECT_EQ(session.refresh(5 + FRAME_MS / 2), 0);
    EXPECT_EQ(session.refresh(5 + FRAME_MS), 1);

    const std::string unnamed = dir.write("other/game.lua", "function draw() end\n");
    session.run(unnamed, -1);
    EXPECT_EQ(session.game_name(), "game");
}

TEST(PlaygroundSession, RecordingStopsTakingFramesAtItsLimit) {
    TempDir dir;
    const std::string script = dir.write("game.lua", SCRIPT);
    PlaygroundSession session(3);
    std::string error;
    // Before any run there is no screen to begin with; with no frame, no file is left.
    ASSERT_TRUE(session.start_recording(dir.file("empty.gif"), error)) << error;
    EXPECT_EQ(session.recorded_frames(), 0);
    EXPECT_FALSE(session.stop_recording(error));
    EXPECT_EQ(error, "");
    EXPECT_FALSE(std::filesystem::exists(dir.file("empty.gif")));

    session.run(script, 0);
    ASSERT_TRUE(session.start_recording(dir.file("full.gif"), error)) << error;
    EXPECT_EQ(session.recorded_frames(), 1);
    EXPECT_FALSE(session.recording_full());
    session.refresh(4 * FRAME_MS);  // four frames due, two taken
    EXPECT_EQ(session.recorded_frames(), 3);
    EXPECT_TRUE(session.recording_full());
    EXPECT_TRUE(session.stop_recording(error)) << error;
    EXPECT_FALSE(session.recording());
    EXPECT_TRUE(std::filesystem::exists(dir.file("full.gif")));

    EXPECT_FALSE(session.start_recording(dir.file("missing/x.gif"), error));
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
    EXPECT_FALSE(session.recording());
}

}  // namespace
