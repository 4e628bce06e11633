/*
 * Drives a real device through single frames and checks what the launcher and the running game
 * make of the window events. Events go into the frame loop; the recording games write each call
 * they get into a shared journal, the launcher's messages are captured from stdout, and the menu
 * is compared pixel by pixel with a freshly drawn one. Journal entries carry the game's name and
 * an instance number counted per name, so "A#2" is the second A created. Tests clear the journal
 * before the frame they examine, since it otherwise keeps growing.
 */
#include "host/frame_loop.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "framework/recording_game.h"
#include "host/device.h"
#include "support/pixel_set.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

using Events = std::vector<WindowEvent>;

WindowEvent click(int32_t x, int32_t y) { return WindowEvent::mouse_pressed(x, y); }
const WindowEvent SPACE = WindowEvent::key_pressed(WindowEvent::KEY_SPACE);
const WindowEvent ENTER = WindowEvent::key_pressed(WindowEvent::KEY_ENTER);
const WindowEvent ESCAPE = WindowEvent::key_pressed(WindowEvent::KEY_ESCAPE);
const WindowEvent OTHER_KEY = WindowEvent::key_pressed(WindowEvent::KEY_OTHER);
const WindowEvent CLOSE = WindowEvent::closed();
const WindowEvent OTHER = WindowEvent::other();

// Row i of the menu is hit at y = 75 + 40 * i.
constexpr int ROW_A = 75;
constexpr int ROW_TICKER = 75 + 40 * 2;

// The real device and frame loop with three recording games: "A", "B" and "Ticker" (which wants
// frame ticks and exits on BUTTON_1).
struct FrameLoopTest : testing::Test {
    // The capture keeps anything printed during registration out of the test output. The order of
    // registration fixes the rows: A is 0, B is 1 and Ticker is 2.
    FrameLoopTest() {
        CaptureStdout();
        register_recording_game(device.launcher, "A", &journal, {false, BUTTON_1, false});
        register_recording_game(device.launcher, "B", &journal);
        register_recording_game(device.launcher, "Ticker", &journal, {true, BUTTON_1, false});
        GetCapturedStdout();
    }
    // Runs one frame and returns what it logged.
    std::string frame(const Events& events) {
        // GoogleTest allows one stdout capture at a time, so a test must not call this while it is
        // capturing itself.
        CaptureStdout();
        loop.run_frame(events);
        return GetCapturedStdout();
    }
    // Starts a game with a click on its row and forgets what that did.
    void start(int row_y) {
        // Needs the menu to be showing: with a game running, the click would go to that game and
        // the check below would still pass. A failed ASSERT leaves only this helper, not the
        // calling test.
        frame({click(20, row_y)});
        ASSERT_TRUE(device.launcher.is_game_selected());
        journal.clear();
    }
    // The menu as the launcher draws it now, on a screen of its own.
    PixelSet menu_pixels() {
        // The reference launcher gets the same entries in the same order but has had no input, so
        // its highlight is on the first row. A comparison with it therefore also fails if the
        // tested menu highlights another row.
        Device reference;
        CaptureStdout();
        for (const GameEntry& entry : device.launcher.entries())
            reference.launcher.register_game(entry.name, entry.description, entry.factory);
        GetCapturedStdout();
        reference.launcher.draw();
        return lit_pixels(reference.renderer);
    }

    Journal journal;  // outlives the device, whose launcher may still delete a game
    Device device;
    // Declared after the device because its initialiser uses the device's parts.
    FrameLoop loop{device.launcher, device.input, device.renderer};
};

}  // namespace

TEST_F(FrameLoopTest, OnlyTheLastEventOfAFrameIsDelivered) {
    struct Case {
        const char* name;
        Events events;
        const char* delivered;  // null: nothing
    };
    // All cases run in one game, one frame each, so the order matters: "keys alone" follows a
    // frame that ended with a click at (5,6), and its (0,0) shows that a position does not survive
    // into the next frame.
    const std::vector<Case> cases = {
        {"click then Space keeps the click's position", {click(33, 44), SPACE}, "update BUTTON_0 33,44"},
        {"Space then click", {SPACE, click(33, 44)}, "update TOUCH_DOWN 33,44"},
        {"click then Enter", {click(7, 8), ENTER}, "update BUTTON_1 7,8"},
        {"several clicks", {click(1, 2), click(3, 4), click(5, 6)}, "update TOUCH_DOWN 5,6"},
        {"keys alone carry (0,0)", {ENTER, SPACE}, "update BUTTON_0 0,0"},
        {"ignored events after a click", {click(9, 9), OTHER, OTHER_KEY}, "update TOUCH_DOWN 9,9"},
        {"ignored events only", {OTHER, OTHER_KEY}, nullptr},
        {"no events", {}, nullptr},
    };
    start(ROW_A + 40);  // "B": never exits
    for (const Case& c : cases) {
        journal.clear();
        frame(c.events);
        Journal want;
        if (c.delivered) want.push_back(std::string("B#1 ") + c.delivered);
        // B wants no ticks, so a frame without a deliverable event still draws but makes no
        // update.
        want.push_back("B#1 draw");
        EXPECT_EQ(journal, want) << c.name;
    }
}

TEST_F(FrameLoopTest, EscapeInTheMenuDoesNothing) {
    const std::string log = frame({ESCAPE});
    EXPECT_EQ(log, "");
    EXPECT_FALSE(device.launcher.is_game_selected());
    EXPECT_TRUE(journal.empty());
    EXPECT_PIXELS(lit_pixels(device.renderer), menu_pixels());
}

TEST_F(FrameLoopTest, EscapeEndsTheGameAtOnceAndTheMenuIsDrawn) {
    // Space and Enter need a frame each, as only the last event of a frame is delivered. Moving to
    // row 1 first makes the index 0 expected below a real change.
    frame({SPACE});
    frame({ENTER});  // starts "B", the highlighted row
    ASSERT_EQ(device.launcher.get_selected_index(), 1);
    journal.clear();
    const std::string log = frame({ESCAPE});
    EXPECT_EQ(log, "Launcher reset - returning to menu\n");
    EXPECT_EQ(journal, Journal{"B#1 deleted"});
    EXPECT_EQ(device.launcher.get_selected_index(), 0);
    EXPECT_PIXELS(lit_pixels(device.renderer), menu_pixels());
}

TEST_F(FrameLoopTest, EscapeAndAClickInOneFrameEndTheGameAndTheClickReachesTheMenu) {
    start(ROW_A);
    // Both orders must give the same result: Escape is not displaced by a later click, nor the
    // click by a later Escape.
    for (const Events& events : {Events{click(300, ROW_A), ESCAPE}, Events{ESCAPE, click(300, ROW_A)}}) {
        // start() left the journal empty, so it is empty only on the first pass: there A#1 is
        // deleted and A#2 started, on the second A#2 is deleted and A#3 started.
        const std::string before = journal.empty() ? "A#1" : "A#2";
        const std::string after = journal.empty() ? "A#2" : "A#3";
        journal.clear();
        const std::string log = frame(events);
        EXPECT_EQ(log, "Launcher reset - returning to menu\n"
                       "Touch at (300,75) in launcher\n"
                       "Selected game: A\n");
        EXPECT_EQ(journal, (Journal{before + " deleted", after + " init", after + " draw"}));
    }
}

TEST_F(FrameLoopTest, GameStartedByAClickIsInitialisedTickedAndDrawnButNotGivenTheClick) {
    frame({click(20, ROW_TICKER)});
    EXPECT_EQ(journal, (Journal{"Ticker#1 init", "Ticker#1 update FRAME_TICK 0,0", "Ticker#1 draw"}));
    journal.clear();
    frame({click(20, ROW_A)});  // now a touch inside the running game
    EXPECT_EQ(journal, (Journal{"Ticker#1 update TOUCH_DOWN 20,75",
                                "Ticker#1 update FRAME_TICK 0,0", "Ticker#1 draw"}));

    // The frame with Escape puts the highlight back on the first row, which the Enter below relies
    // on.
    frame({ESCAPE});
    journal.clear();
    frame({ENTER});  // Enter starts the highlighted first row, which wants no ticks
    EXPECT_EQ(journal, (Journal{"A#1 init", "A#1 draw"}));
}

TEST_F(FrameLoopTest, OneTickPerFrameAfterTheInputEvent) {
    start(ROW_TICKER);
    for (const Events& events : {Events{}, Events{SPACE}, Events{click(1, 2), click(3, 4)}, Events{}}) {
        journal.clear();
        frame(events);
        Journal want;
        // The number of events tells the cases apart: one is the Space, two are the clicks, of
        // which the last, at (3,4), is delivered.
        if (!events.empty())
            want.push_back(events.size() == 1 ? "Ticker#1 update BUTTON_0 0,0"
                                              : "Ticker#1 update TOUCH_DOWN 3,4");
        want.push_back("Ticker#1 update FRAME_TICK 0,0");
        want.push_back("Ticker#1 draw");
        EXPECT_EQ(journal, want);
    }
}

TEST_F(FrameLoopTest, GameAskingToExitIsDeletedAndTheMenuDrawnInTheSameFrame) {
    for (int row : {ROW_A, ROW_TICKER}) {
        start(row);
        const std::string log = frame({ENTER});  // both exit after BUTTON_1
        EXPECT_EQ(log, "Launcher reset - returning to menu\n");
        // Exactly two entries: once the game has asked to exit it gets neither a draw nor, for the
        // Ticker, the frame's tick.
        ASSERT_EQ(journal.size(), 2u);
        // Cuts off the name and instance number, so that "A#1 update" and "Ticker#1 update" pass
        // the same check.
        EXPECT_EQ(journal[0].substr(journal[0].find(' ')), " update BUTTON_1 0,0");
        EXPECT_EQ(journal[1].substr(journal[1].find(' ')), " deleted");
        EXPECT_FALSE(device.launcher.is_game_selected());
        EXPECT_PIXELS(lit_pixels(device.renderer), menu_pixels());
    }
}

TEST_F(FrameLoopTest, CloseRequestEndsRunningAfterTheFrameCompletes) {
    start(ROW_A + 40);
    EXPECT_TRUE(loop.is_running());
    // The close request comes first, yet the Space after it is still delivered and the frame
    // drawn.
    frame({CLOSE, SPACE});
    EXPECT_FALSE(loop.is_running());
    EXPECT_EQ(journal, (Journal{"B#1 update BUTTON_0 0,0", "B#1 draw"}));
}

TEST_F(FrameLoopTest, VirtualRegionsTurnClicksIntoButtons) {
    // Each region is given as x, y, width and height, with both edges included: region 0 reaches x
    // = 10 + 50 = 60 and y = 250 + 20 = 270, so (60,270) is a button and (61,270) a touch.
    device.input.set_virtual_button_regions(10, 250, 50, 20, 300, 250, 50, 20);
    // In the menu, a click on region 0 moves the highlight instead of touching.
    EXPECT_EQ(frame({click(10, 270)}), "Menu selection: 1 (B)\n");
    EXPECT_EQ(frame({click(200, 260)}), "Touch at (200,260) in launcher\n");
    frame({click(5, ROW_A + 40)});  // start "B" with a touch outside the regions
    journal.clear();
    const struct {
        WindowEvent event;
        const char* delivered;
    } cases[] = {
        {click(60, 270), "B#1 update BUTTON_0 60,270"},
        {click(300, 250), "B#1 update BUTTON_1 300,250"},
        {click(61, 270), "B#1 update TOUCH_DOWN 61,270"},
    };
    for (const auto& c : cases) {
        journal.clear();
        frame({c.event});
        EXPECT_EQ(journal, (Journal{c.delivered, "B#1 draw"}));
    }
}

TEST_F(FrameLoopTest, FarAwayClicksAreHarmless) {
    // Positions beyond the 16-bit range saturate rather than wrap back onto the screen.
    struct Case {
        int32_t x, y;
        const char* log;
    };
    // Cut to 16 bits, 65536 + 75 and -65536 + 75 would both become 75 and start A. The last case
    // does hit the row, as its y is 75, and has to stay last because later clicks would go to the
    // running game instead of the menu.
    const Case cases[] = {
        {0, 65536 + ROW_A, "Touch at (0,32767) in launcher\n"},
        {-65536, -65536 + ROW_A, "Touch at (-32768,-32768) in launcher\n"},
        {INT_MAX, INT_MIN, "Touch at (32767,-32768) in launcher\n"},
        {-1, -1, "Touch at (-1,-1) in launcher\n"},
        {100000, ROW_A, "Touch at (32767,75) in launcher\nSelected game: A\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(frame({click(c.x, c.y)}), c.log) << c.x << "," << c.y;
        if (device.launcher.is_game_selected()) {
            // The running game gets the same saturated position.
            journal.clear();
            frame({click(c.x, c.y)});
            EXPECT_EQ(journal, (Journal{"A#1 update TOUCH_DOWN 32767,75", "A#1 draw"}));
        }
    }
}
