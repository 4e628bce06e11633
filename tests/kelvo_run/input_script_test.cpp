// The timed input file: one table of good and bad lines, each bad one with its exact message.
#include "kelvo_run/input_script.h"

#include <gtest/gtest.h>

#include "lua/lua_test_support.h"

namespace {

// One row of the table. For a bad line only the text and the message are compared; the remaining
// fields are fillers.
struct LineCase {
    const char* text;  // the file; the last line is the one under test
    const char* error;  // "" for a good line
    int64_t frame;      // of the last event, for good lines
    InputLine::Kind kind;
    int x, y;
    const char* path;
};

// The path is the one expected after parsing, with the folder already joined on, not the one
// written in the line.
LineCase good(const char* text, int64_t frame, InputLine::Kind kind, int x = 0, int y = 0,
                const char* path = "") {
    return {text, "", frame, kind, x, y, path};
}
LineCase bad(const char* text, const char* error) {
    return {text, error, 0, InputLine::TOUCH, 0, 0, ""};
}

const LineCase CASES[] = {
    // Good lines.
    good("1 touch 0 0", 1, InputLine::TOUCH),
    good("12 touch 399 299", 12, InputLine::TOUCH, 399, 299),
    good("\t7\tkey0\r", 7, InputLine::KEY0),
    good("3 key1   # comment", 3, InputLine::KEY1),
    good("# only a comment\n\n4 escape", 4, InputLine::ESCAPE),
    good("5 key0\n+0 close", 5, InputLine::CLOSE),
    good("5 key0\n+10 key1", 15, InputLine::KEY1),
    good("+3 key1", 3, InputLine::KEY1),
    good("007 key0", 7, InputLine::KEY0),
    good("2 shot out.png", 2, InputLine::SHOT, 0, 0, "base/out.png"),
    good("2 expect pics/a.png", 2, InputLine::EXPECT, 0, 0, "base/pics/a.png"),
    good("2 expect /abs/a.png", 2, InputLine::EXPECT, 0, 0, "/abs/a.png"),
    good("100000000 key0", 100000000, InputLine::KEY0),
    // Bad frames.
    bad("touch 1 2", "in.txt:1: 'touch' is not a frame: write N (from 1) or +N (after the line before)"),
    bad("1.5 key0", "in.txt:1: '1.5' is not a frame: write N (from 1) or +N (after the line before)"),
    bad("+ key0", "in.txt:1: '+' is not a frame: write N (from 1) or +N (after the line before)"),
    bad("0 key0", "in.txt:1: frame 0 is below 1; the first frame is 1"),
    bad("-3 key0", "in.txt:1: frame -3 is below 1; the first frame is 1"),
    bad("+0 key0", "in.txt:1: +0 comes to frame 0; the first frame is 1"),
    bad("100000001 key0", "in.txt:1: frame 100000001 is beyond the last frame a run can reach, 100000000"),
    bad("99999999999999999999999 key0", "in.txt:1: frame 99999999999999999999999 is beyond the last frame a run can reach, 100000000"),
    bad("5 key0\n# gap\n3 key1", "in.txt:3: frame 3 goes back before frame 5 of line 1"),
    bad("5 key0\n7", "in.txt:2: frame 7 has no event"),
    // Bad events and arguments.
    bad("1 jump", "in.txt:1: unknown event 'jump' (events: touch, key0, key1, escape, close, shot, expect)"),
    bad("1 KEY0", "in.txt:1: unknown event 'KEY0' (events: touch, key0, key1, escape, close, shot, expect)"),
    bad("1 touch 5", "in.txt:1: touch needs X and Y"),
    bad("1 touch", "in.txt:1: touch needs X and Y"),
    bad("1 touch 1 2 3", "in.txt:1: touch takes X and Y only, not also '3'"),
    bad("1 touch a 2", "in.txt:1: touch X 'a' is not a whole number"),
    bad("1 touch 2 0x10", "in.txt:1: touch Y '0x10' is not a whole number"),
    bad("1 touch 400 0", "in.txt:1: touch X 400 is off the screen (0 to 399)"),
    bad("1 touch 0 300", "in.txt:1: touch Y 300 is off the screen (0 to 299)"),
    bad("1 touch -1 0", "in.txt:1: touch X -1 is off the screen (0 to 399)"),
    bad("1 touch 0 99999999999", "in.txt:1: touch Y 99999999999 is off the screen (0 to 299)"),
    bad("1 key0 now", "in.txt:1: key0 takes no argument, not 'now'"),
    bad("1 close 1", "in.txt:1: close takes no argument, not '1'"),
    bad("1 shot", "in.txt:1: shot needs a file name ending in .png"),
    bad("1 expect a.gif", "in.txt:1: expect needs a file name ending in .png, not 'a.gif'"),
    bad("1 expect .png", "in.txt:1: expect needs a file name ending in .png, not '.png'"),
    bad("1 shot a.png b.png", "in.txt:1: shot takes one file name, not also 'b.png'"),
};

TEST(InputScript, GoodAndBadLines) {
    for (const LineCase& c : CASES) {
        SCOPED_TRACE(c.text);
        InputScript script;
        std::vector<std::string> errors;
        // The second argument only labels the messages, and the third is the folder that relative
        // picture paths are joined to. No file is read here.
        parse_input_script(c.text, "in.txt", "base", script, errors);
        // An empty message marks a good line. A bad row ends here, before its filler fields could
        // be compared.
        if (*c.error) {
            // Exactly one error also shows that the lines leading up to the bad one were accepted.
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0], c.error);
            continue;
        }
        ASSERT_TRUE(errors.empty()) << errors[0];
        ASSERT_FALSE(script.lines.empty());
        // Earlier lines of a text only set the scene, such as the frame that a +N counts from, so
        // the last parsed line is the one compared.
        const InputLine& line = script.lines.back();
        EXPECT_EQ(line.frame, c.frame);
        EXPECT_EQ(line.kind, c.kind);
        EXPECT_EQ(line.x, c.x);
        EXPECT_EQ(line.y, c.y);
        EXPECT_EQ(line.path, c.path);
    }
}

TEST(InputScript, EveryBadLineIsReportedAndRelativeFramesFollowTheGoodOnes) {
    InputScript script;
    std::vector<std::string> errors;
    parse_input_script("2 key0\n+1 fly\n+1 touch 1\n+1 key1\n", "in.txt", "", script, errors);
    const std::vector<std::string> wanted = {
        "in.txt:2: unknown event 'fly' (events: touch, key0, key1, escape, close, shot, expect)",
        "in.txt:3: touch needs X and Y",
    };
    EXPECT_EQ(errors, wanted);
    ASSERT_EQ(script.lines.size(), 2u);
    EXPECT_EQ(script.lines[1].frame, 5) << "a bad line's frame still counts for +N";
    EXPECT_EQ(script.lines[1].line, 4);
}

TEST(InputScript, UnreadableFiles) {
    TempDir dir;
    InputScript script;
    std::vector<std::string> errors;
    read_input_script(dir.file("missing.txt"), script, errors);
    // The same list serves both calls: errors are added to it, not replaced, and stay in call
    // order.
    read_input_script(dir.path(), script, errors);
    const std::vector<std::string> wanted = {
        "kelvo_run: cannot read " + dir.file("missing.txt") + ": No such file or directory",
        "kelvo_run: cannot read " + dir.path() + ": Is a directory",
    };
    EXPECT_EQ(errors, wanted);
}

TEST(InputScript, CapturePathsAreTakenFromTheInputFilesFolder) {
    TempDir dir;
    // The input file sits in a subfolder, so a path resolved against the working folder or the top
    // of the temporary one would not match.
    const std::string path = dir.write("sub/in.txt", "1 shot a.png\n");
    InputScript script;
    std::vector<std::string> errors;
    read_input_script(path, script, errors);
    ASSERT_TRUE(errors.empty());
    // The script remembers the path it was read from, as it was given.
    EXPECT_EQ(script.file_name, path);
    ASSERT_EQ(script.lines.size(), 1u);
    EXPECT_EQ(script.lines[0].path, dir.file("sub/a.png"));
}

}  // namespace
