// Whole runs: expectations, exit statuses, seeds, statistics and bad input.
#include "kelvo_run/run.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>

#include "games/tycora/tycora_game.h"
#include "kelvo_run/png_io.h"
#include "kelvo_run/run_test_support.h"

namespace {

// Draws a box that follows the last touch.
const char* const BOX_SCRIPT = R"(
local x, y = 10, 20
function update(e) if e.type == INPUT.TOUCH_DOWN then x, y = e.x, e.y end return true end
function draw() renderer.rect(x, y, 30, 20, true, true) end
)";

// The folder lives as long as the object, so files written by one run, such as a shot, are there
// for the next. The options are passed by value to run_game, so a change made to them in a test
// holds for later runs, while the input path set inside run_game does not stick.
struct ScriptRun {
    TempDir dir;
    RunOptions options;
    explicit ScriptRun(const std::string& source) { options.game = dir.write("game.lua", source); }
    RunOutcome run(const std::string& input) { return run_game(options, dir, input); }
};

// The frame rate depends on the machine, so it is matched as any number. The counts go into the
// regular expression unescaped: text with parentheses or dots would be read as syntax. Seed 1 is
// what a run reports when the test leaves the seed unset.
std::string summary_pattern(const std::string& counts, uint32_t seed = 1) {
    return "kelvo_run: " + counts + ", seed " + std::to_string(seed) + ", [0-9]+ frames/s";
}

TEST(KelvoRun, ExpectationPassesThenFailsByOnePixelWithCountPositionAndDiff) {
    // The touch in frame 2 moves the box to (100, 50), and the shot in frame 3 records it there.
    // The last input line is for frame 3, so 4 frames run.
    ScriptRun game(BOX_SCRIPT);
    RunOutcome shot = game.run("2 touch 100 50\n3 shot box.png\n");
    ASSERT_EQ(shot.status, 0) << shot.err;
    EXPECT_TRUE(std::regex_match(shot.summary(), std::regex(summary_pattern(
                    "4 frames, 0 script errors, 0 expectations passed, 0 failed"))))
        << shot.summary();
    Picture picture;
    std::string error;
    ASSERT_TRUE(read_png(game.dir.file("box.png"), picture, error)) << error;
    // Frames are numbered from 1 but stored from index 0, so frames[2] is frame 3, the one the
    // shot was taken of.
    EXPECT_TRUE(picture == capture_framebuffer(shot.frames[2].data(), 400, 300, 1));

    RunOutcome pass = game.run("2 touch 100 50\n3 expect box.png\n");
    EXPECT_EQ(pass.status, 0) << pass.err;
    EXPECT_TRUE(std::regex_match(pass.summary(), std::regex(summary_pattern(
                    "4 frames, 0 script errors, 1 expectation passed, 0 failed"))))
        << pass.summary();

    // One pixel off: the box's corner is dark in the expected picture.
    picture.lit[size_t(50) * 400 + 100] = 0;
    ASSERT_TRUE(write_png(game.dir.file("box.png"), picture, error));
    // A failed expectation does not stop the run: both are checked, in frames 3 and 4, and the run
    // goes on to frame 5. The failures turn the status to 1.
    RunOutcome fail = game.run("2 touch 100 50\n3 expect box.png\n4 expect box.png\n");
    EXPECT_EQ(fail.status, 1);
    const std::vector<std::string> lines = fail.err_lines();
    ASSERT_EQ(lines.size(), 3u) << fail.err;
    const std::string input = game.dir.file("input.txt");
    const std::string expected = game.dir.file("box.png");
    EXPECT_EQ(lines[0], input + ":2: frame 3 differs from " + expected + " in 1 pixel (first at 100,50)");
    EXPECT_EQ(lines[1], input + ":3: frame 4 differs from " + expected + " in 1 pixel (first at 100,50)");
    EXPECT_TRUE(std::regex_match(lines[2], std::regex(summary_pattern(
                    "5 frames, 0 script errors, 0 expectations passed, 2 failed"))))
        << lines[2];
    // The diff is the frame in black and white, with the one pixel in the frame's colour.
    const Picture frame = capture_framebuffer(fail.frames[2].data(), 400, 300, 1);
    std::vector<uint8_t> wanted_diff;
    // Each pixel becomes three equal bytes, 400 * 300 * 3 = 360000 in all, the layout that
    // read_rgb returns.
    for (uint8_t lit : frame.lit) wanted_diff.insert(wanted_diff.end(), 3, lit ? 255 : 0);
    // Pixel (100, 50) has index 50 * 400 + 100 = 20100, so its colour starts at byte 60300. The
    // pixel is lit in the frame and dark in the expected picture, hence the colour for lit
    // differences.
    memcpy(&wanted_diff[(size_t(50) * 400 + 100) * 3], DIFF_LIT_RGB, 3);
    // Both failures belong to the same expected picture, and frames 3 and 4 show the same box, so
    // it makes no difference here which of them the diff shows.
    EXPECT_TRUE(read_rgb(game.dir.file("box.diff.png")) == wanted_diff);
}

TEST(KelvoRun, ExpectedPicturesAtAScaleAreComparedAtThatScale) {
    ScriptRun game(BOX_SCRIPT);
    // The shot is written at 1200x900. The second run has scale 1 and must still accept it, so the
    // scale of a comparison comes from the size of the expected picture and not from the options.
    game.options.scale = 3;
    ASSERT_EQ(game.run("1 shot big.png\n").status, 0);
    game.options.scale = 1;
    const RunOutcome pass = game.run("1 expect big.png\n");
    EXPECT_EQ(pass.status, 0) << pass.err;

    Picture big;
    std::string error;
    ASSERT_TRUE(read_png(game.dir.file("big.png"), big, error));
    // At scale 3 the screen pixel (10, 20) covers x 30 to 32 and y 60 to 62. The point (31, 61) is
    // therefore lit already, and setting it changes nothing.
    big.lit[size_t(61) * 1200 + 31] = 1;  // inside screen pixel (10, 20)... just left of the box
    // The point (29, 61) belongs to screen pixel (9, 20), which is dark, so this is the one real
    // difference. It is counted and located in pixels of the enlarged picture, not of the screen.
    big.lit[size_t(61) * 1200 + 29] = 1;
    ASSERT_TRUE(write_png(game.dir.file("big.png"), big, error));
    const RunOutcome fail = game.run("1 expect big.png\n");
    EXPECT_EQ(fail.status, 1);
    EXPECT_EQ(fail.err_lines()[0], game.dir.file("input.txt") + ":1: frame 1 differs from " +
                                       game.dir.file("big.png") + " in 1 pixel (first at 29,61)");
}

// An expectation after a shot of the same file compares with that shot, not with what the file
// held before the run (here: nothing, then a picture of another frame).
TEST(KelvoRun, AnExpectationAfterAShotOfTheSameFileComparesWithTheShot) {
    ScriptRun game(BOX_SCRIPT);
    game.options.scale = 2;
    const std::string input =
        "2 expect first.png\n3 shot still.png\n5 expect still.png\n6 touch 100 50\n"
        "7 expect still.png\n8 shot still.png\n9 expect still.png\n";
    std::string error;
    // This picture is not shot during the run, so its expectation uses the file as it was
    // beforehand. It holds no box, and frame 2 must differ from it.
    ASSERT_TRUE(write_png(game.dir.file("first.png"), Picture(400, 300), error));
    RunOutcome run = game.run(input);
    // Status 1 and not 2: still.png does not exist when the run begins, yet that is no input
    // error, because a shot earlier in the input will supply it.
    EXPECT_EQ(run.status, 1);
    const std::vector<std::string> lines = run.err_lines();
    ASSERT_EQ(lines.size(), 3u) << run.err;
    EXPECT_EQ(lines[0].rfind(game.dir.file("input.txt") + ":1: frame 2 differs from ", 0), 0u)
        << lines[0];
    // The box has 30 * 20 = 600 pixels, or 2400 at scale 2. The touch in frame 6 moved it to a
    // place that does not overlap the old one, so both boxes differ: 2 * 2400 = 4800. The first
    // difference is the old corner (10, 20), doubled to (20, 40).
    EXPECT_EQ(lines[1], game.dir.file("input.txt") + ":5: frame 7 differs from " +
                            game.dir.file("still.png") + " in 4800 pixels (first at 20,40)");
    // Frames 5 and 9 match the shots of frames 3 and 8; frames 2 and 7 fail.
    EXPECT_NE(lines[2].find(" 2 expectations passed, 2 failed, "), std::string::npos) << lines[2];
    // The file holds the last shot.
    Picture picture;
    ASSERT_TRUE(read_png(game.dir.file("still.png"), picture, error)) << error;
    EXPECT_TRUE(picture == capture_framebuffer(run.frames[7].data(), 400, 300, 2));
}

TEST(KelvoRun, ExpectedPictureOfTheWrongSizeFailsNamingBothSizes) {
    ScriptRun game(BOX_SCRIPT);
    std::string error;
    ASSERT_TRUE(write_png(game.dir.file("small.png"), Picture(200, 100), error));
    const RunOutcome run = game.run("1 expect small.png\n");
    // A readable picture of an unusable size counts as a failed expectation, status 1. A file that
    // cannot be read as a PNG ends with status 2 before the first frame.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err_lines()[0], game.dir.file("input.txt") + ":1: frame 1: " +
                                      game.dir.file("small.png") +
                                      " is 200x100 pixels, but the frame is 400x300 (or 2 to 8 "
                                      "times that in each direction)");
}

TEST(KelvoRun, ExitStatuses) {
    struct Case {
        const char* name;
        const char* script;
        const char* input;
        int status;
        uint64_t errors;
    };
    // The error count shows how often a script fails: draw is called in each of the 4 frames that
    // "3 key0" leads to, so its error counts 4 times, whereas a script that does not load counts
    // once. An empty script is an error too.
    const Case cases[] = {
        {"a good script", BOX_SCRIPT, "2 touch 5 5\n", 0, 0},
        {"an error at the top level", "local x = nil + 1\n", "", 1, 1},
        {"a syntax error", "function draw(\n", "", 1, 1},
        {"an empty script", "", "", 1, 1},
        {"an error in update", "function update(e) error('bad touch') end\n", "2 touch 1 1\n", 1, 1},
        {"an error in every draw", "function draw() error('no') end\n", "3 key0\n", 1, 4},
        // The time budget stops it, after about a second.
        {"an endless loop", "function update(e) while true do end end\n", "1 key0\n", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptRun game(c.script);
        const RunOutcome run = game.run(c.input);
        EXPECT_EQ(run.status, c.status) << run.err;
        // The text stops before a plural "s", so it fits both "1 script error" and "4 script
        // errors". The leading comma keeps a count of 4 from matching inside 14.
        EXPECT_NE(run.summary().find(", " + std::to_string(c.errors) + " script error"),
                  std::string::npos)
            << run.summary();
    }
}

TEST(KelvoRun, BadInputStopsTheRunBeforeAnythingRunsWithStatusTwo) {
    TempDir dir;
    dir.write("not_png.png", "plain text");
    dir.write("bad.txt", "1 key0\n2 jump\n3 touch 1\n");
    dir.write("game.lua", "function draw() renderer.rect(0, 0, 5, 5, true) end\n");
    struct Case {
        const char* name;
        std::string game;
        std::string input;
        std::string png;
        std::string gif;
        std::vector<std::string> errors;
    };
    const std::string script = dir.file("game.lua");
    // This is the name under which the overload of run_game that takes input text stores it. The
    // messages expected further down are built from it.
    const std::string input = dir.file("input.txt");
    // Opened for a blocking read, a FIFO would wait for a writer forever.
    const std::string fifo = dir.file("pipe.lua");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Problems are collected rather than ending at the first: the case with two bad lines and the
    // one with two unwritable outputs each expect two messages, in order.
    const std::vector<Case> cases = {
        {"missing input", script, dir.file("none.txt"), "", "",
         {"kelvo_run: cannot read " + dir.file("none.txt") + ": No such file or directory"}},
        {"bad lines", script, dir.file("bad.txt"), "", "",
         {dir.file("bad.txt") + ":2: unknown event 'jump' (events: touch, key0, key1, escape, close, shot, expect)",
          dir.file("bad.txt") + ":3: touch needs X and Y"}},
        {"missing game", dir.file("none.lua"), "", "", "",
         {"kelvo_run: cannot read " + dir.file("none.lua") + ": No such file or directory"}},
        {"FIFO as game", fifo, "", "", "",
         {"kelvo_run: cannot read " + fifo + ": not a regular file"}},
        {"unknown game", "Chess", "", "", "",
         {"kelvo_run: no game called 'Chess'; give a script ending in .lua or one of: "
          "'Tic-Tac-Toe' 'Tycora' 'Demo Game'"}},
        {"folder as PNG", script, "", dir.path(), "",
         {"kelvo_run: cannot write " + dir.path() + ": Is a directory"}},
        {"folder as GIF", script, "", "", dir.path() + "/",
         {"kelvo_run: cannot write " + dir.path() + "/: Is a directory"}},
        {"unwritable folder", script, "", dir.file("no/where.png"), dir.file("no/where.gif"),
         {"kelvo_run: cannot write " + dir.file("no/where.png") + ": No such file or directory",
          "kelvo_run: cannot write " + dir.file("no/where.gif") + ": No such file or directory"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunOptions options;
        options.game = c.game;
        options.input_path = c.input;
        options.png_path = c.png;
        options.gif_path = c.gif;
        // The overload without input text is needed here, since the other one would replace the
        // input path under test with a file it has just written.
        const RunOutcome run = run_game(options);
        EXPECT_EQ(run.status, 2);
        // The whole list is compared, so this also shows that a run refused at the start prints no
        // summary line.
        EXPECT_EQ(run.err_lines(), c.errors);
        EXPECT_TRUE(run.frames.empty());
    }

    // Pictures named in the input file: every problem is reported, and no output is started.
    RunOptions options;
    options.game = script;
    options.png_path = dir.file("out.png");
    options.gif_path = dir.file("out.gif");
    const RunOutcome run = run_game(options, dir,
                                    "1 expect not_png.png\n1 expect missing.png\n"
                                    "1 expect sub\n1 shot no/shot.png\n");
    EXPECT_EQ(run.status, 2);
    const std::vector<std::string> wanted = {
        input + ":3: expect needs a file name ending in .png, not 'sub'",
    };
    EXPECT_EQ(run.err_lines(), wanted) << "only the bad line: its pictures are not looked at";
    const RunOutcome pictures = run_game(options, dir,
                                         "1 expect not_png.png\n1 expect missing.png\n"
                                         "1 shot no/shot.png\n");
    const std::vector<std::string> wanted_pictures = {
        input + ":1: cannot read " + dir.file("not_png.png") + ": not a PNG file",
        input + ":2: cannot read " + dir.file("missing.png") + ": No such file or directory",
        input + ":3: cannot write " + dir.file("no/shot.png") + ": No such file or directory",
    };
    EXPECT_EQ(pictures.status, 2);
    EXPECT_EQ(pictures.err_lines(), wanted_pictures);
    // Both outputs could have been written, yet neither may appear when something else stops the
    // run.
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.png")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.gif")));
    // No file with a temporary name may stay behind in the folder either.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos)
            << entry.path();
}

TEST(KelvoRun, FramesDefaultToOnePastTheLastLineAndCloseEndsTheRun) {
    struct Case {
        const char* input;
        std::optional<int64_t> frames;
        size_t frames_run;
    };
    // Without a frame count the run lasts one frame past the last line: no lines give 1 frame, a
    // line for frame 7 gives 8. A given count wins in both directions, cutting the run to 3 or
    // stretching it to 50. A close in frame 2 still lets that frame run, and the line for frame 9
    // is never played.
    const Case cases[] = {
        {"", std::nullopt, 1},
        {"7 key0\n", std::nullopt, 8},
        {"7 key0\n", 3, 3},
        {"2 close\n9 key0\n", std::nullopt, 2},
        {"1 key0\n", 50, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        ScriptRun game(BOX_SCRIPT);
        game.options.frames = c.frames;
        const RunOutcome run = game.run(c.input);
        // The status is 0 even where the run ends before "7 key0": an input event that is not
        // reached is no failure, unlike a shot or an expectation.
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.frames.size(), c.frames_run);
    }
}

TEST(KelvoRun, CapturesNeverReachedAreReported) {
    ScriptRun game(BOX_SCRIPT);
    game.options.frames = 2;
    std::string error;
    // The expected picture has to exist and be readable, or the run would be refused with status 2
    // and never get to the unreached frame.
    ASSERT_TRUE(write_png(game.dir.file("any.png"), Picture(400, 300), error));
    const RunOutcome run = game.run("3 shot later.png\n4 expect any.png\n");
    EXPECT_EQ(run.status, 1);
    const std::string input = game.dir.file("input.txt");
    const std::vector<std::string> lines = run.err_lines();
    // Two reports and the summary.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], input + ":1: frame 3 was not reached (the run ended after 2 frames); no shot taken");
    EXPECT_EQ(lines[1], input + ":2: frame 4 was not reached (the run ended after 2 frames); expectation failed");
    EXPECT_FALSE(std::filesystem::exists(game.dir.file("later.png")));
}

// Twenty dots are drawn from the generator while the script loads and one more in each update.
// Frame updates keep update being called without input, so random numbers are used both at load
// time and while the game runs.
const char* const RANDOM_SCRIPT = R"(
local dots = {}
for i = 1, 20 do dots[i] = {math.random(0, 399), math.random(0, 299)} end
game.set_frame_updates(true)
function update(e) dots[#dots + 1] = {math.random(0, 399), math.random(0, 299)} end
function draw() for _, d in ipairs(dots) do renderer.rect(d[1], d[2], 3, 3, true, true) end end
)";

TEST(KelvoRun, TheSeedReplaysScriptsExactly) {
    ScriptRun game(RANDOM_SCRIPT);
    game.options.frames = 5;
    game.options.seed = 77;
    const RunOutcome first = game.run("");
    const RunOutcome again = game.run("");
    game.options.seed = 78;
    const RunOutcome other = game.run("");
    ASSERT_EQ(first.frames.size(), 5u);
    // All five frames are compared, which covers the numbers drawn in update as well as those from
    // loading.
    EXPECT_TRUE(first.frames == again.frames);
    EXPECT_NE(first.frames[0], other.frames[0]) << "the top level already draws from the seed";
    EXPECT_NE(first.summary().find(", seed 77, "), std::string::npos) << first.summary();
}

TEST(KelvoRun, TheSeedDecidesTheBoardGamesDice) {
    // Uses a Run directly instead of run_game, because the dice have to be read from the game
    // while the run still exists. The Run is destroyed when the lambda returns, so the check of
    // the seed source below sees the state after a run.
    const auto dice_with = [](uint32_t seed) {
        RunOptions options;
        options.game = "Tycora";
        options.seed = seed;
        options.frames = 10;
        std::ostringstream out, err;
        testing::internal::CaptureStdout();
        ::Run run(options, out, err);
        // Starts as (0, 0), which is no possible roll. If the run does not begin or the selected
        // game is of another type, the pair stays so and the check for at least 1 fails.
        std::pair<int, int> dice;
        if (run.begin() == 0) {
            // Past the first turn screen, then "Roll".
            for (WindowEvent::Key key : {WindowEvent::KEY_ENTER, WindowEvent::KEY_SPACE,
                                         WindowEvent::KEY_ENTER}) {
                // An empty frame follows each key, so the game has handled one key before the next
                // arrives.
                run.run_frame({WindowEvent::key_pressed(key)});
                run.run_frame();
            }
            auto* game = dynamic_cast<TycoraGame*>(run.device().launcher.get_selected_game());
            if (game) dice = {game->last_die1, game->last_die2};
        }
        testing::internal::GetCapturedStdout();
        return dice;
    };
    const std::pair<int, int> one = dice_with(1);
    EXPECT_GE(one.first, 1);
    EXPECT_EQ(dice_with(1), one);
    // There are only 36 ordered pairs, so two seeds can give the same roll by chance. That 1 and 2
    // differ depends on the generator and the order in which the game draws from it; a change to
    // either may call for another seed here.
    EXPECT_NE(dice_with(2), one);
    EXPECT_EQ(TycoraGame::seed_source, &TycoraGame::clock_seed) << "the clock is back after a run";
}

TEST(KelvoRun, RestartingReadsTheScriptAgain) {
    ScriptRun game("function draw() renderer.rect(0, 0, 10, 10, true, true) end\n");
    game.options.frames = 2;
    std::ostringstream out, err;
    testing::internal::CaptureStdout();
    ::Run run(game.options, out, err);
    ASSERT_EQ(run.begin(), 0);
    run.run_frame();
    // The device reuses its framebuffer, so the pixels are copied out before the next frame draws
    // over them.
    const PixelSet before = lit_of(copy_of(run.device().framebuffer));
    // The file is replaced under the same name while the run is live; restart_game has to go back
    // to the file and not to the text it loaded earlier.
    game.dir.write("game.lua", "function draw() renderer.rect(20, 0, 10, 10, true, true) end\n");
    run.restart_game();
    run.run_frame();
    const PixelSet after = lit_of(copy_of(run.device().framebuffer));
    testing::internal::GetCapturedStdout();
    // The boxes cover x 0 to 9 and x 20 to 29, so one corner of each is enough to tell which
    // version drew, and that the other left nothing.
    EXPECT_TRUE(before.count({0, 0}) && !before.count({20, 0}));
    EXPECT_TRUE(after.count({20, 0}) && !after.count({0, 0}));
    // A restart must not add the script to the menu a second time.
    EXPECT_EQ(run.device().launcher.entries().size(), 1u);
}

TEST(KelvoRun, StatsNameTheCallbacksWorstFramesAndTheScriptsPeakMemory) {
    // The script does not ask for frame updates, so update is called once, for the key in frame 3,
    // and that call builds the table. The 4 frames give 4 calls of draw.
    ScriptRun game("function update(e) if e.type == INPUT.BUTTON_0 then\n"
                   "  local t = {} for i = 1, 20000 do t[i] = i end end end\n"
                   "function draw() end\n");
    game.options.stats = true;
    const RunOutcome run = game.run("3 key0\n");
    EXPECT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = split_lines(run.out);
    // Statistics go to the output stream and the summary to the error stream, so nothing but the
    // three statistics lines is expected here.
    ASSERT_EQ(lines.size(), 3u) << run.out;
    std::smatch match;
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(
        "update: 1 call, mean [0-9.]+ µs, worst [0-9.]+ µs at frame 3"))) << lines[0];
    // The draws are all equally cheap, so any of the 4 frames may be the slowest.
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(
        "draw: 4 calls, mean [0-9.]+ µs, worst [0-9.]+ µs at frame [1-4]"))) << lines[1];
    // The match keeps iterators into the string it was made from, so it needs lines[2], which
    // outlives it, and not a temporary.
    ASSERT_TRUE(std::regex_match(lines[2], match, std::regex("script memory: peak ([0-9]+) bytes")))
        << lines[2];
    // 80000 bytes, four per element, is a floor that a Lua array of 20000 integers clearly
    // exceeds.
    EXPECT_GT(std::stoul(match[1]), 20000u * 4) << "the table of 20000 numbers was counted";
}

}  // namespace
