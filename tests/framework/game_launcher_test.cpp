/*
 * Drives the launcher's menu through single input events and checks four things: the returned
 * flag, the captured standard output, the getters and the lit pixels. Games started on the way
 * write to a journal, which shows when they were built, initialised and deleted. The fixture tests
 * keep one device and step through a state, while the paging tests replay a string of actions on a
 * fresh device for each check, so one touch cannot disturb the next. Expected screens are drawn on
 * a second device and compared pixel by pixel. Standard output can be captured by one caller at a
 * time, so the helpers that capture it must not run inside an open capture.
 */
#include "framework/game_launcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/recording_game.h"
#include "host/device.h"
#include "support/pixel_set.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Buttons leave x and y at 0; the touch tests pass the whole int16_t range, including points off
// the screen.
InputEvent event_of(InputType type, int16_t x = 0, int16_t y = 0) {
    InputEvent event;
    event.type = type;
    event.x = x;
    event.y = y;
    event.valid = true;
    return event;
}

// A device whose launcher lists recording games "A", "B", "C" (or `names`).
struct LauncherTest : testing::Test {
    void add(const char* name, RecordingOptions options = {}) {
        // Registration prints a line. It is swallowed here so that the log returned by a later
        // update holds nothing but that update's output.
        CaptureStdout();
        register_recording_game(device.launcher, name, &journal, options);
        GetCapturedStdout();
    }
    void add_abc() {
        for (const char* name : {"A", "B", "C"}) add(name);
    }
    // Runs one update and returns (result, log).
    std::pair<bool, std::string> update(const InputEvent& event) {
        CaptureStdout();
        const bool result = device.launcher.update(event);
        // The flag is stored before the capture ends, so the pair belongs to exactly one event.
        return {result, GetCapturedStdout()};
    }

    // Members are destroyed in reverse order, so the journal must stay declared before the device:
    // a running game notes "deleted" in it when it goes.
    Journal journal;  // outlives the device, whose launcher may still delete a game
    Device device;
};

}  // namespace

TEST_F(LauncherTest, RegistrationLogsNameAndDescription) {
    CaptureStdout();
    // The entry is not started in this test, so a null factory will do. Using the same name twice
    // shows that duplicates are kept as two entries, and the empty description leaves the
    // separator and a trailing space in the log.
    device.launcher.register_game("Space Race", "Fly fast", nullptr);
    device.launcher.register_game("Space Race", "", nullptr);
    EXPECT_EQ(GetCapturedStdout(), "Registered game: Space Race - Fly fast\n"
                                   "Registered game: Space Race - \n");
    ASSERT_EQ(device.launcher.entries().size(), 2u);
}

TEST_F(LauncherTest, TouchBandsPickTheRowWhateverTheX) {
    add_abc();
    struct Case {
        int16_t x, y;
        const char* started;  // null: no row
    };
    // Rows are 40 pixels high from y 55: A covers 55 to 94, B 95 to 134 and C 135 to 174. For
    // example y 134 gives (134 - 55) / 40 = 1, which is B. At y 54 the offset is -1, which integer
    // division would round to row 0, so that case needs its own rejection. With three entries x
    // plays no part, even at -500 or 5000.
    const Case cases[] = {
        {100, 54, nullptr}, {100, 55, "A"},  {-500, 94, "A"},   {5000, 95, "B"},
        {0, 134, "B"},      {399, 135, "C"}, {200, 174, "C"},   {200, 175, nullptr},
        {0, -1, nullptr},   {0, 0, nullptr}, {0, 32767, nullptr}, {-32768, -32768, nullptr},
    };
    for (const Case& c : cases) {
        journal.clear();
        const auto [started, log] = update(event_of(TOUCH_DOWN, c.x, c.y));
        // The touch line is expected for each point, hit or miss; the selection line follows only
        // on a hit.
        std::string want_log = "Touch at (" + std::to_string(c.x) + "," + std::to_string(c.y) +
                               ") in launcher\n";
        if (c.started) want_log += std::string("Selected game: ") + c.started + "\n";
        EXPECT_EQ(log, want_log) << "y = " << c.y;
        EXPECT_EQ(started, c.started != nullptr) << "y = " << c.y;
        EXPECT_EQ(device.launcher.is_game_selected(), c.started != nullptr) << "y = " << c.y;
        if (c.started) {
            // Built and initialised once; the touch itself is not passed on.
            ASSERT_EQ(journal.size(), 1u) << "y = " << c.y;
            // Only the name and "#" are compared, because the build number grows with each start:
            // A is started by two cases here, as A#1 and then A#2.
            EXPECT_EQ(journal[0].substr(0, 2), std::string(c.started) + "#");
            EXPECT_EQ(journal[0].substr(journal[0].size() - 5), " init");
            // Back to the menu for the next case; otherwise the next touch would meet a running
            // game. The "deleted" note this leaves in the journal is dropped by the clear at the
            // top of the loop.
            CaptureStdout();
            device.launcher.reset();
            GetCapturedStdout();
        }
        // Holds for misses as well as hits: a rejected touch leaves the highlight on row 0, and
        // the reset puts it back there after a start.
        EXPECT_EQ(device.launcher.get_selected_index(), 0);
    }
}

TEST_F(LauncherTest, ButtonZeroMovesTheHighlightAndWraps) {
    add_abc();
    // With three entries the index runs 0, 1, 2 and back to 0. The fourth press shows that
    // stepping goes on normally after the wrap.
    const char* const want[] = {"Menu selection: 1 (B)\n", "Menu selection: 2 (C)\n",
                                "Menu selection: 0 (A)\n", "Menu selection: 1 (B)\n"};
    for (const char* line : want) {
        const auto [moved, log] = update(event_of(BUTTON_0));
        EXPECT_TRUE(moved);
        EXPECT_EQ(log, line);
    }
    EXPECT_EQ(device.launcher.get_selected_index(), 1);
    EXPECT_FALSE(device.launcher.is_game_selected());
    // Moving the highlight builds no game; that waits for BUTTON_1 or a touch.
    EXPECT_TRUE(journal.empty());
}

TEST_F(LauncherTest, ButtonOneStartsTheHighlightedRow) {
    add_abc();
    // Two presses take the highlight from A to C.
    update(event_of(BUTTON_0));
    update(event_of(BUTTON_0));
    const auto [started, log] = update(event_of(BUTTON_1));
    EXPECT_TRUE(started);
    EXPECT_EQ(log, "Selected game: C\n");
    // One entry and no "update BUTTON_1": the press that starts the game is consumed by the
    // launcher and not forwarded to the new game.
    EXPECT_EQ(journal, Journal{"C#1 init"});
    ASSERT_TRUE(device.launcher.is_game_selected());
    EXPECT_EQ(device.launcher.get_selected_game()->get_type(), 0);
}

TEST_F(LauncherTest, ResetDeletesTheGameAndHighlightsTheFirstRow) {
    add_abc();
    update(event_of(BUTTON_0));
    update(event_of(BUTTON_1));
    CaptureStdout();
    device.launcher.reset();
    EXPECT_EQ(GetCapturedStdout(), "Launcher reset - returning to menu\n");
    // The game is deleted during the reset itself, once, and not later with the device. The
    // parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(journal, (Journal{"B#1 init", "B#1 deleted"}));
    EXPECT_FALSE(device.launcher.is_game_selected());
    EXPECT_EQ(device.launcher.get_selected_game(), nullptr);
    EXPECT_EQ(device.launcher.get_selected_index(), 0);

    // Also without a running game.
    update(event_of(BUTTON_0));
    // The highlight was moved to row 1 just before, so finding 0 afterwards is the work of this
    // reset.
    CaptureStdout();
    device.launcher.reset();
    EXPECT_EQ(GetCapturedStdout(), "Launcher reset - returning to menu\n");
    EXPECT_EQ(device.launcher.get_selected_index(), 0);
}

TEST_F(LauncherTest, EmptyListIgnoresButtons) {
    // With no entries there is no row to step to or start, so both buttons return false and print
    // nothing. The touch further down, which would hit row 0 in a filled menu, is still logged but
    // also changes nothing.
    for (InputType type : {BUTTON_0, BUTTON_1}) {
        const auto [changed, log] = update(event_of(type));
        EXPECT_FALSE(changed);
        EXPECT_EQ(log, "");
    }
    EXPECT_EQ(device.launcher.get_selected_index(), 0);
    const auto [started, log] = update(event_of(TOUCH_DOWN, 10, 75));
    EXPECT_FALSE(started);
    EXPECT_EQ(log, "Touch at (10,75) in launcher\n");
}

TEST_F(LauncherTest, FactoryReturningNoGameLeavesTheMenu) {
    // The third option makes the factory return null instead of a game. "B" is listed as well, so
    // a wrong fallback to another entry would show in the log or the journal.
    add("Broken", {false, NONE, true});
    add("B");
    // Both ways of starting row 0 are tried: y 60 lies in its band, and BUTTON_1 acts on the
    // highlight, which is still at 0. The second event also depends on the first one having left
    // the menu usable.
    for (const InputEvent& event : {event_of(TOUCH_DOWN, 50, 60), event_of(BUTTON_1)}) {
        const auto [started, log] = update(event);
        EXPECT_FALSE(started);
        const std::string touch = event.type == TOUCH_DOWN ? "Touch at (50,60) in launcher\n" : "";
        // The selection is logged although no game comes back, so this line alone does not prove
        // that a game is running.
        EXPECT_EQ(log, touch + "Selected game: Broken\n");
        EXPECT_FALSE(device.launcher.is_game_selected());
    }
    EXPECT_TRUE(journal.empty());
}

TEST_F(LauncherTest, OtherEventTypesAreIgnored) {
    add_abc();
    for (InputType type : {NONE, TOUCH_MOVE, TOUCH_UP, GESTURE, FRAME_TICK}) {
        // The point (20, 75) lies in row A's band and would start it as a TOUCH_DOWN, so the event
        // type alone is what gets these events ignored.
        const auto [changed, log] = update(event_of(type, 20, 75));
        EXPECT_FALSE(changed) << input_type_name(type);
        EXPECT_EQ(log, "") << input_type_name(type);
    }
    EXPECT_FALSE(device.launcher.is_game_selected());
    EXPECT_TRUE(journal.empty());
}

// The menu, drawn with the widget calls at the positions the menu is laid out at.
PixelSet expected_menu(const std::vector<const char*>& names, int selected) {
    // A separate device, so the expected picture shares no screen or drawing state with the
    // launcher under test.
    Device screen;
    LowLevelRenderer& r = screen.renderer;
    LowLevelWindow* frame = screen.gui.draw_new_window(10, 10, 380, 280, "Game Launcher");
    r.set_font(&font_5x5_obj);
    r.draw_string_scaled(30, 40, "Select a Game:", 2, 1);
    for (int i = 0; i < int(names.size()); ++i) {
        // Rows are 40 pixels apart, so the descriptions below come at y 96, 136, 176 and so on.
        // The highlight goes to the row equal to `selected`; with an empty list the loop does not
        // run and the value is unused.
        screen.gui.draw_button(frame, 20, 60 + 40 * i, names[size_t(i)], i == selected, true);
        // Font and text colour are set again after each button, so the description does not depend
        // on what the button call left set.
        r.set_font(&font_5x5_obj);
        r.set_text_color(true);
        r.draw_string_scaled(50, 96 + 40 * i, "recording game", 1, 1);
    }
    r.set_font(&font_5x5_obj);
    r.draw_string_scaled(30, 300 - 35, "Touch game to play", 2, 1);
    // The caller owns the window object. Its pixels are already in the renderer, so it can be
    // freed before they are read.
    delete frame;
    return lit_pixels(r);
}

TEST_F(LauncherTest, MenuLayout) {
    struct Case {
        std::vector<const char*> names;
        int presses;  // BUTTON_0 presses before drawing
    };
    // `presses` stays below the number of names, so it can serve directly as the expected
    // highlight. A case that wraps would need the remainder instead.
    const Case cases[] = {{{}, 0}, {{"A", "B", "C"}, 0}, {{"A", "B", "C"}, 2}};
    for (const Case& c : cases) {
        Device menu;
        CaptureStdout();
        for (const char* name : c.names) register_recording_game(menu.launcher, name, &journal);
        for (int i = 0; i < c.presses; ++i) menu.launcher.update(event_of(BUTTON_0));
        GetCapturedStdout();
        menu.launcher.draw();
        EXPECT_PIXELS(lit_pixels(menu.renderer), expected_menu(c.names, c.presses));
    }
}

TEST_F(LauncherTest, RowsBelowTheScreenCanStillBeHighlightedAndStarted) {
    const char* const names[] = {"R0", "R1", "R2", "R3", "R4", "R5", "R6", "R7"};
    for (const char* name : names) add(name);
    // Seven presses go from R0 to R7. Five rows fit on a page, so the page must scroll to show the
    // highlighted one.
    for (int i = 0; i < 7; ++i) update(event_of(BUTTON_0));
    device.launcher.draw();  // the page has scrolled to row 7; drawing it must be harmless
    const auto [started, log] = update(event_of(BUTTON_1));
    EXPECT_TRUE(started);
    EXPECT_EQ(log, "Selected game: R7\n");
}

namespace {

// Each name is "R" and its index, so touch_outcome can turn a started game's name back into its
// entry number. PagedMenu takes at most these twelve.
const char* const NAMES[] = {"R0", "R1", "R2", "R3", "R4",  "R5",
                             "R6", "R7", "R8", "R9", "R10", "R11"};

// A device whose launcher lists `count` recording games "R0", "R1", ... after `actions`, one
// per character: 'b' a press of BUTTON_0, 'v' and '^' touches on the down and up marks, 'r' a
// reset.
struct PagedMenu {
    PagedMenu(int count, const std::string& actions) {
        CaptureStdout();
        for (int i = 0; i < count; ++i) register_recording_game(device.launcher, NAMES[i], &journal);
        for (char action : actions) {
            if (action == 'b') device.launcher.update(event_of(BUTTON_0));
            // y 235 falls in the fifth row's band (215 to 254) and y 75 in the first row's, both
            // at x 350 or more. Such a touch turns the page only while the matching mark is shown;
            // without it the row's game starts, which the check after the loop reports as a bad
            // action string.
            if (action == 'v') device.launcher.update(event_of(TOUCH_DOWN, 370, 235));
            if (action == '^') device.launcher.update(event_of(TOUCH_DOWN, 370, 75));
            if (action == 'r') device.launcher.reset();
        }
        GetCapturedStdout();
        EXPECT_FALSE(device.launcher.is_game_selected()) << actions;
    }
    // Draws the menu on a cleared screen.
    const LowLevelRenderer& drawn() {
        // Clears first, so pixels of an earlier draw cannot pass for part of this one.
        device.renderer.clear_buffer();
        device.launcher.draw();
        return device.renderer;
    }

    // Declared before the device for the same reason as in LauncherTest: it has to be alive when
    // the launcher deletes a started game.
    Journal journal;
    Device device;
};

// What a touch at (x, y) does to the menu after `actions`: "k" starts entry k, "^k" and "vk"
// turn the page back or forward to entry k (which is highlighted), "-" does nothing. The log
// must say so and nothing else.
std::string touch_outcome(int count, const std::string& actions, int16_t x, int16_t y) {
    // A new menu per touch, since the touch may start a game or turn the page.
    PagedMenu menu(count, actions);
    GameLauncher& launcher = menu.device.launcher;
    const int first = launcher.get_first_visible(), highlight = launcher.get_selected_index();
    CaptureStdout();
    const bool changed = launcher.update(event_of(TOUCH_DOWN, x, y));
    const std::string log = GetCapturedStdout();
    const std::string touch =
        "Touch at (" + std::to_string(x) + "," + std::to_string(y) + ") in launcher\n";
    const std::string where = "touch (" + std::to_string(x) + "," + std::to_string(y) + ")";
    EXPECT_EQ(log.substr(0, touch.size()), touch) << where;
    // The min keeps substr from throwing when the log is shorter than the expected touch line; the
    // check above has then already recorded the failure.
    const std::string rest = log.substr(std::min(touch.size(), log.size()));
    if (launcher.is_game_selected()) {
        // The first journal entry looks like "R10#1 init": cutting at '#' gives "R10", and
        // dropping the first letter gives "10".
        const std::string name = menu.journal.at(0).substr(0, menu.journal[0].find('#'));
        EXPECT_EQ(rest, "Selected game: " + name + "\n") << where;
        EXPECT_TRUE(changed) << where;
        return name.substr(1);
    }
    // Nothing logged after the touch line means the touch was ignored, so page, highlight and
    // returned flag must all agree with that.
    if (rest.empty()) {
        EXPECT_FALSE(changed) << where;
        EXPECT_EQ(launcher.get_first_visible(), first) << where;
        EXPECT_EQ(launcher.get_selected_index(), highlight) << where;
        return "-";
    }
    // The remaining case is a page turn. It moves the highlight to the first entry of the new
    // page, and the direction comes from comparing that entry with the old first one: from 0 to 5
    // gives "v5", from 7 to 2 gives "^2".
    const int now = launcher.get_first_visible();
    EXPECT_EQ(launcher.get_selected_index(), now) << where;
    EXPECT_EQ(rest, "Menu selection: " + std::to_string(now) + " (" + NAMES[now] + ")\n") << where;
    EXPECT_TRUE(changed) << where;
    return (now < first ? "^" : "v") + std::to_string(now);
}

// The two marks' boxes: at the right end of the top and bottom rows' buttons.
constexpr int MARK_X0 = 360, MARK_X1 = 379;
// The down box is the up box shifted by 160 pixels, four rows of 40.
constexpr int UP_Y0 = 72, UP_Y1 = 90, DOWN_Y0 = 232, DOWN_Y1 = 250;

}  // namespace

TEST(LauncherPagesTest, MenuStates) {
    struct Case {
        int count;
        const char* actions;
        int first, highlight;
        const char* marks;  // "^" up, "v" down
        // Touches on the bands of rows 0 to 5: at the top edge just left of x 350, and at the
        // bottom edge at x 350 (see touch_outcome).
        const char* left;
        const char* right;
    };
    // A page holds five rows, so the last page starts at count - 5. A down touch moves on by five
    // but stops there: with 12 entries the first row goes 0, 5, 7. An up touch goes back by five
    // and stops at 0: 7, 2, 0. BUTTON_0 scrolls just enough to show the highlight, so entry 5
    // gives first row 1, and wrapping to entry 0 returns to the first page.
    const Case cases[] = {
        {1, "", 0, 0, "", "0 - - - - -", "0 - - - - -"},
        {1, "b", 0, 0, "", "0 - - - - -", "0 - - - - -"},
        {5, "", 0, 0, "", "0 1 2 3 4 -", "0 1 2 3 4 -"},
        {5, "bbbb", 0, 4, "", "0 1 2 3 4 -", "0 1 2 3 4 -"},
        {5, "bbbbb", 0, 0, "", "0 1 2 3 4 -", "0 1 2 3 4 -"},
        {6, "", 0, 0, "v", "0 1 2 3 4 -", "0 1 2 3 v1 -"},
        {6, "bbbb", 0, 4, "v", "0 1 2 3 4 -", "0 1 2 3 v1 -"},
        {6, "bbbbb", 1, 5, "^", "1 2 3 4 5 -", "^0 2 3 4 5 -"},
        {6, "bbbbbb", 0, 0, "v", "0 1 2 3 4 -", "0 1 2 3 v1 -"},
        {6, "v", 1, 1, "^", "1 2 3 4 5 -", "^0 2 3 4 5 -"},
        {6, "v^", 0, 0, "v", "0 1 2 3 4 -", "0 1 2 3 v1 -"},
        {7, "", 0, 0, "v", "0 1 2 3 4 -", "0 1 2 3 v2 -"},
        {7, "bbbbbb", 2, 6, "^", "2 3 4 5 6 -", "^0 3 4 5 6 -"},
        {7, "v", 2, 2, "^", "2 3 4 5 6 -", "^0 3 4 5 6 -"},
        {7, "vb", 2, 3, "^", "2 3 4 5 6 -", "^0 3 4 5 6 -"},
        {7, "vbbbbb", 0, 0, "v", "0 1 2 3 4 -", "0 1 2 3 v2 -"},
        {7, "bbbbbbr", 0, 0, "v", "0 1 2 3 4 -", "0 1 2 3 v2 -"},
        {12, "", 0, 0, "v", "0 1 2 3 4 -", "0 1 2 3 v5 -"},
        {12, "bbbbb", 1, 5, "^v", "1 2 3 4 5 -", "^0 2 3 4 v6 -"},
        {12, "v", 5, 5, "^v", "5 6 7 8 9 -", "^0 6 7 8 v7 -"},
        {12, "vb", 5, 6, "^v", "5 6 7 8 9 -", "^0 6 7 8 v7 -"},
        {12, "vv", 7, 7, "^", "7 8 9 10 11 -", "^2 8 9 10 11 -"},
        {12, "vv^", 2, 2, "^v", "2 3 4 5 6 -", "^0 3 4 5 v7 -"},
        {12, "vv^^", 0, 0, "v", "0 1 2 3 4 -", "0 1 2 3 v5 -"},
        {12, "bbbbbbbbbbb", 7, 11, "^", "7 8 9 10 11 -", "^2 8 9 10 11 -"},
        {12, "bbbbbbbbbbbb", 0, 0, "v", "0 1 2 3 4 -", "0 1 2 3 v5 -"},
        {12, "vvr", 0, 0, "v", "0 1 2 3 4 -", "0 1 2 3 v5 -"},
    };
    for (const Case& c : cases) {
        const std::string state = std::to_string(c.count) + " entries after \"" + c.actions + "\"";
        PagedMenu menu(c.count, c.actions);
        EXPECT_EQ(menu.device.launcher.get_first_visible(), c.first) << state;
        EXPECT_EQ(menu.device.launcher.get_selected_index(), c.highlight) << state;
        const LowLevelRenderer& screen = menu.drawn();
        std::string marks;
        // Any lit pixel in the box counts as a mark. This works because the buttons of these short
        // names do not reach x 360.
        if (!lit_pixels_in(screen, MARK_X0, UP_Y0, MARK_X1, UP_Y1).empty()) marks += "^";
        if (!lit_pixels_in(screen, MARK_X0, DOWN_Y0, MARK_X1, DOWN_Y1).empty()) marks += "v";
        EXPECT_EQ(marks, c.marks) << state;
        std::string left, right;
        for (int row = 0; row < 6; ++row) {
            const std::string gap = row ? " " : "";
            // x 349 is the last column that starts the row even when a mark is shown, and x 350
            // the first that turns the page. The y values take the bands' two edges: row 0 is
            // touched at 55 and 94, row 4 at 215 and 254. The sixth band, 255 to 294, lies below
            // the page and must do nothing.
            left += gap + touch_outcome(c.count, c.actions, 349, int16_t(55 + 40 * row));
            right += gap + touch_outcome(c.count, c.actions, 350, int16_t(94 + 40 * row));
        }
        EXPECT_EQ(left, c.left) << state;
        EXPECT_EQ(right, c.right) << state;
    }
}

// The up mark as drawn in its box: the tip at (369, 77); the down mark is it upside down, with
// its tip at (369, 244).
const char* const UP_MARK[] = {
    ".......#.......",
    "......###......",
    ".....#####.....",
    "....#######....",
    "...#########...",
    "..###########..",
    ".#############.",
    "###############",
};

// Row 0 of the pattern is the tip. The up mark grows downwards from y 77 to 84, the down mark
// upwards from 244 to 237, both over x 362 to 376.
PixelSet page_mark(bool up) {
    PixelSet mark;
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 15; ++column)
            if (UP_MARK[row][column] == '#') mark.insert({362 + column, up ? 77 + row : 244 - row});
    return mark;
}

TEST(LauncherPagesTest, FiveRowsAtTheirPlacesAndNothingBelowTheFifthDescription) {
    struct Case {
        int count;
        const char* actions;
    };
    // Five entries: the whole list at its usual places. Twelve: the page's five entries in the
    // same places, the highlight on its row, and the marks.
    const Case cases[] = {
        {5, ""}, {5, "bbbb"}, {12, ""}, {12, "bbbbb"}, {12, "v"}, {12, "vbbb"}, {12, "vv"},
        {12, "bbbbbbbbbbb"}, {12, "vv^"},
    };
    for (const Case& c : cases) {
        PagedMenu menu(c.count, c.actions);
        const GameLauncher& launcher = menu.device.launcher;
        const int first = launcher.get_first_visible();
        // The min ends the slice at the last registered entry, so a page is never read past the
        // menu's own count.
        const std::vector<const char*> shown(NAMES + first, NAMES + std::min(first + 5, c.count));
        // The highlight is an index into the whole list and is turned into a row of the page:
        // after "vbbb" the first entry is 5 and the highlight 8, which is row 3.
        PixelSet want = expected_menu(shown, launcher.get_selected_index() - first);
        if (first > 0) want.merge(page_mark(true));
        // With 12 entries and the page at 7, 7 + 5 is not below 12, so no down mark is expected on
        // the last page.
        if (first + 5 < c.count) want.merge(page_mark(false));
        SCOPED_TRACE(std::to_string(c.count) + " entries after \"" + c.actions + "\"");
        EXPECT_PIXELS(lit_pixels(menu.drawn()), want);
    }

    // Below the fifth row's description (its last pixel row is y 263) a twelve-entry menu shows
    // only what an empty menu shows there, whatever the page and the highlight.
    PagedMenu empty(0, "");
    // This strip is not blank, as it holds the "Touch game to play" line drawn at y 265. That is
    // why an empty menu is the reference and not an empty set.
    const PixelSet below = lit_pixels_in(empty.drawn(), 0, 264, 399, 299);
    std::string actions;
    for (const char* more : {"", "b", "bbbb", "b", "b", "bbbbbb", "b", "r", "v", "v", "^", "b"}) {
        // The steps add up and the whole string is replayed on a new menu each time. By the
        // "bbbbbb" step there are 13 presses, which wrap past entry 11 to entry 1; "r" then
        // returns to the top before the page touches.
        actions += more;
        PagedMenu menu(12, actions);
        SCOPED_TRACE("12 entries after \"" + actions + "\"");
        EXPECT_PIXELS(lit_pixels_in(menu.drawn(), 0, 264, 399, 299), below);
    }
}

TEST(LauncherPagesTest, MarksShowOverTheButtonOfALongName) {
    // This name's button reaches past x 379, so the marks lie on it, highlighted or not.
    const char* const LONG = "A name long enough to run under the marks";
    // Seven entries give two pages. Without an action the down mark sits on the fifth row while
    // the highlight is on the first. After the touch the page starts at entry 2, which is
    // highlighted and carries the up mark.
    for (const char* actions : {"", "v"}) {
        Device device;
        Journal journal;
        CaptureStdout();
        for (int i = 0; i < 7; ++i) register_recording_game(device.launcher, LONG, &journal);
        if (*actions) device.launcher.update(event_of(TOUCH_DOWN, 370, 235));
        GetCapturedStdout();
        device.launcher.draw();
        const bool up = *actions;
        SCOPED_TRACE(up ? "up mark on the highlighted row" : "down mark on a plain row");
        // Confirms the premise: the button has lit pixels to the right of the mark's box, so the
        // mark really is drawn over it.
        EXPECT_FALSE(lit_pixels_in(device.renderer, 380, up ? 80 : 240, 388, up ? 80 : 240).empty());
        // The whole box must equal the bare mark, so none of the button's own pixels may show
        // around it.
        EXPECT_PIXELS(lit_pixels_in(device.renderer, MARK_X0, up ? UP_Y0 : DOWN_Y0, MARK_X1,
                                    up ? UP_Y1 : DOWN_Y1),
                      page_mark(up));
    }
}
