/*
 * Checks the error box in three layers: how a message is wrapped into lines, how the box is drawn
 * over a 1-bit picture, and how ScriptErrorBox follows a game's errors. The drawing test builds
 * the expected pixels itself, from single characters and a frame, and compares the whole screen.
 * The ScriptErrorBox tests run small Lua scripts whose update fails on demand; the box learns of
 * an error only when observe() is called with the game, so each failing update is followed by
 * observe() before the box is examined.
 */
#include "kelvo_run/error_box.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "lua/lua_test_support.h"
#include "support/pixel_set.h"

namespace {

using Lines = std::vector<std::string>;

constexpr int WIDTH = 400;
constexpr int HEIGHT = 300;
// The margin is taken off on both sides: a left edge of 3 leaves 400 - 6 = 394 pixels, the width
// most wrap cases use.
constexpr int TEXT_WIDTH = WIDTH - 2 * error_box::TEXT_LEFT;

// The pixels of `text` as font_5x5 draws it character by character at (x, y), spaces
// advancing by the box's space width.
PixelSet glyph_pixels(int x, int y, const std::string& text) {
    TestScreen screen;
    for (const char c : text) {
        if (c == ' ') {
            // Like the glyphs below, a space is followed by one pixel of gap. In "A B" drawn at x
            // = 3, A moves x to 9 and the space moves it to 13.
            x += error_box::SPACE_ADVANCE + 1;
            continue;
        }
        x += screen.renderer.draw_char_vcol(x, y, c) + 1;
    }
    return lit_pixels(screen.renderer);
}

PixelSet frame_pixels(int height) {
    PixelSet frame;
    for (int x = 0; x < WIDTH; ++x) frame.insert({x, 0}), frame.insert({x, height - 1});
    for (int y = 0; y < height; ++y) frame.insert({0, y}), frame.insert({WIDTH - 1, y});
    return frame;
}

PixelSet lit_in(const std::vector<uint8_t>& picture) {
    TestScreen screen;
    // The renderer works on this copy, so the caller's picture is only read.
    screen.bytes = picture;
    return lit_pixels(LowLevelRenderer(screen.bytes.data(), WIDTH, HEIGHT));
}

}  // namespace

TEST(ErrorBoxWrap, LinesBreakAtSpacesAndNewlinesAndFitTheWidth) {
    // "A" is 5 pixels wide and advances 6; a space advances 4, a dot 2; so "AAAA AAAA" is
    // 24 + 4 + 23 = 51 pixels wide.
    struct Case {
        const char* name;
        std::string message;
        int max_width;
        int max_lines;
        Lines lines;
    };
    const std::vector<Case> cases = {
        {"fits", "update: x.lua:3: boom", 394, 12, {"update: x.lua:3: boom"}},
        {"exactly fits", "AAAA AAAA", 51, 12, {"AAAA AAAA"}},
        {"one pixel short", "AAAA AAAA", 50, 12, {"AAAA", "AAAA"}},
        {"runs of spaces collapse", "AA    AA   ", 394, 12, {"AA AA"}},
        {"a long word breaks where it overflows", "AAAAAAAAAA", 29, 12, {"AAAAA", "AAAAA"}},
        {"a long word after a short one", "AA AAAAAAAAAA", 29, 12, {"AA", "AAAAA", "AAAAA"}},
        {"newlines break, blank lines stay", "one\n\ntwo\n", 394, 12, {"one", "", "two"}},
        {"tabs are spaces, carriage returns vanish", "a\tb\r\nc", 394, 12, {"a b", "c"}},
        {"characters the font lacks", "caf\xc3\xa9 \x01\x7f!", 394, 12, {"caf? ?" "?!"}},
        {"too many lines end in dots", "a\nb\nc\nd", 394, 2, {"a", "b..."}},
        {"the dots fit the width", "AAAAA\nB", 29, 1, {"AAAA..."}},
        {"empty", "", 394, 12, {""}},
    };
    for (const Case& c : cases) {
        const Lines lines = error_box::wrap(c.message, c.max_width, c.max_lines);
        EXPECT_EQ(lines, c.lines) << c.name;
        for (const std::string& line : lines)
            EXPECT_LE(error_box::line_width(line), c.max_width) << c.name << ": " << line;
    }
}

// Random messages of words, long words and odd bytes: every line fits, nothing but spaces and
// newlines is lost, and no line could have taken the next line's first word.
TEST(ErrorBoxWrap, RandomMessagesFillLinesGreedily) {
    std::mt19937 random(11);
    const std::string alphabet = "abcXYZ019.,:;!|()[]_\"'-";
    for (int round = 0; round < 500; ++round) {
        std::string message;
        const int words = int(random() % 40);
        for (int i = 0; i < words; ++i) {
            const int length = int(random() % 90) + 1;
            for (int j = 0; j < length; ++j) message += alphabet[random() % alphabet.size()];
            message += random() % 10 == 0 ? '\n' : ' ';
        }
        const int max_width = 30 + int(random() % 370);
        // The line limit must stay out of reach, as cut text and added dots would break the
        // comparison of characters. With glyphs up to 5 wide, 39 words of 90 characters at 5 a
        // line need 702 lines.
        const Lines lines = error_box::wrap(message, max_width, 1000);
        std::string kept, joined;
        for (const char c : message) if (c != ' ' && c != '\n') kept += c;
        for (size_t i = 0; i < lines.size(); ++i) {
            ASSERT_LE(error_box::line_width(lines[i]), max_width) << lines[i];
            for (const char c : lines[i]) if (c != ' ') joined += c;
            if (i + 1 < lines.size() && !lines[i].empty() && !lines[i + 1].empty()) {
                // Without a space in the line, find() gives npos and substr() takes the whole line
                // as the word.
                const std::string next_word = lines[i + 1].substr(0, lines[i + 1].find(' '));
                // Either a newline was there, or the word did not fit.
                const bool fits = error_box::line_width(lines[i] + " " + next_word) <= max_width;
                // The pieces of a broken long word pass through the width check: the next piece's
                // first character did not fit even without the extra space.
                const bool newline_between =
                    message.find(lines[i] + "\n" + next_word) != std::string::npos;
                EXPECT_TRUE(!fits || newline_between) << "'" << lines[i] << "' + '" << next_word << "'";
            }
        }
        // Comparing the joined text also catches characters that are repeated or out of order.
        ASSERT_EQ(joined, kept);
    }
}

TEST(ErrorBoxDraw, FramedBoxWithTheTextOverTheGame) {
    struct Case {
        std::string message;
        Lines lines;  // as wrapped
    };
    const std::string long_message(900, 'W');
    const std::vector<Case> cases = {
        {"A B", {"A B"}},
        {"draw: x.lua:1: oops\nstack", {"draw: x.lua:1: oops", "stack"}},
        {long_message, error_box::wrap(long_message, TEXT_WIDTH, error_box::MAX_LINES)},
    };
    for (const Case& c : cases) {
        // A game screen that is lit everywhere: the box replaces it, the rest stays.
        std::vector<uint8_t> picture(WIDTH * HEIGHT / 8, 0xFF);
        const int height = error_box::draw(picture.data(), WIDTH, HEIGHT, c.message);
        // With text rows 8 pixels apart, two lines give a height of 19 and twelve give 99, just
        // within the limit below.
        ASSERT_EQ(height, int(c.lines.size()) * error_box::LINE_PITCH + 3);
        ASSERT_LE(height, 100) << "the box covers at most the top third";
        // The set holds lit pixels only, so a pixel inside the box that is neither frame nor text
        // must have been cleared from the all-lit picture.
        PixelSet wanted = frame_pixels(height);
        for (size_t i = 0; i < c.lines.size(); ++i) {
            const PixelSet text = glyph_pixels(3, 1 + 8 * int(i), c.lines[i]);
            wanted.insert(text.begin(), text.end());
        }
        for (int y = height; y < HEIGHT; ++y)
            for (int x = 0; x < WIDTH; ++x) wanted.insert({x, y});
        EXPECT_PIXELS(lit_in(picture), wanted);
    }
    // The longest message fills the twelve lines and ends in dots.
    const Lines longest = error_box::wrap(long_message, TEXT_WIDTH, error_box::MAX_LINES);
    EXPECT_EQ(longest.size(), 12u);
    EXPECT_EQ(longest.back().substr(longest.back().size() - 3), "...");
}

namespace {

// A script whose update fails with the text of the event's x, and whose draw lights a pixel.
const char* FAILING_SCRIPT =
    "function update(e) if e.x > 0 then error('bad ' .. e.x, 0) end end\n"
    "function draw() renderer.pixel(200, 200, true) end\n";

}  // namespace

TEST(ScriptErrorBox, ShowsTheRunningScriptsLatestErrorUntilTheGameGoes) {
    InlineScript script(FAILING_SCRIPT);
    LuaGame* game = script.run.game.get();
    ScriptErrorBox box;
    box.observe(game);
    EXPECT_FALSE(box.showing());

    // The x of the event decides the outcome: 1 makes update fail with "bad 1". Level 0 in the
    // script's error() call keeps Lua from adding a position, so the text can be compared exactly.
    script.run.update(TOUCH_DOWN, 1, 0);
    box.observe(game);
    EXPECT_TRUE(box.showing());
    EXPECT_EQ(box.message(), "update: bad 1");
    script.run.update(TOUCH_DOWN, 2, 0);
    box.observe(game);
    EXPECT_EQ(box.message(), "update: bad 2") << "a newer error replaces the shown one";

    box.game_replaced();
    EXPECT_FALSE(box.showing());
    // The game still holds its old error, and game_replaced() must have made the box forget that
    // it had already seen it.
    box.observe(game);
    EXPECT_TRUE(box.showing()) << "a replaced game's errors show again";
    box.game_replaced();
    // The first script stays alive, so the two games are distinct objects with different
    // addresses.
    InlineScript fresh(FAILING_SCRIPT);
    box.observe(fresh.run.game.get());
    EXPECT_FALSE(box.showing()) << "a fresh game without errors";
    fresh.run.update(TOUCH_DOWN, 2, 0);
    box.observe(fresh.run.game.get());
    EXPECT_EQ(box.message(), "update: bad 2") << "the same text again is a new error";

    box.observe(nullptr);
    EXPECT_FALSE(box.showing()) << "the menu shows no box";

    InlineScript broken("this is not Lua");
    // A script that does not compile has its error ready at the first observe(), with no update
    // needed.
    box.observe(broken.run.game.get());
    EXPECT_TRUE(box.showing());
    // rfind() with position 0 tests for a prefix; the parser's own wording after it is left open.
    EXPECT_EQ(box.message().rfind("load script: ", 0), 0u) << box.message();
}

TEST(ScriptErrorBox, ComposeDrawsOnACopyOnly) {
    InlineScript script(FAILING_SCRIPT);
    script.run.draw();
    const std::vector<uint8_t> game_frame = script.run.screen.bytes;
    ScriptErrorBox box;
    std::vector<uint8_t> shown;
    box.observe(script.run.game.get());
    // With no error to show, compose() still has to fill the empty vector with a plain copy of the
    // frame.
    box.compose(script.run.screen.bytes.data(), WIDTH, HEIGHT, shown);
    EXPECT_EQ(shown, game_frame);

    script.run.update(TOUCH_DOWN, 7, 0);
    box.observe(script.run.game.get());
    // The vector still holds the earlier frame, so compose() has to replace its contents.
    box.compose(script.run.screen.bytes.data(), WIDTH, HEIGHT, shown);
    EXPECT_EQ(script.run.screen.bytes, game_frame) << "the game's framebuffer is untouched";
    std::vector<uint8_t> wanted = game_frame;
    error_box::draw(wanted.data(), WIDTH, HEIGHT, "update: bad 7");
    EXPECT_EQ(shown, wanted);
    // Without this check, a draw() that changed nothing would pass the comparison above.
    EXPECT_NE(shown, game_frame);
}
