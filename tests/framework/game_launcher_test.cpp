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
        return {result, GetCapturedStdout()};
    }

    Journal journal;  // outlives the device, whose launcher may still delete a game
    Device device;
};

}  // namespace

TEST_F(LauncherTest, RegistrationLogsNameAndDescription) {
    CaptureStdout();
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
    const Case cases[] = {
        {100, 54, nullptr}, {100, 55, "A"},  {-500, 94, "A"},   {5000, 95, "B"},
        {0, 134, "B"},      {399, 135, "C"}, {200, 174, "C"},   {200, 175, nullptr},
        {0, -1, nullptr},   {0, 0, nullptr}, {0, 32767, nullptr}, {-32768, -32768, nullptr},
    };
    for (const Case& c : cases) {
        journal.clear();
        const auto [started, log] = update(event_of(TOUCH_DOWN, c.x, c.y));
        std::string want_log = "Touch at (" + std::to_string(c.x) + "," + std::to_string(c.y) +
                               ") in launcher\n";
        if (c.started) want_log += std::string("Selected game: ") + c.started + "\n";
        EXPECT_EQ(log, want_log) << "y = " << c.y;
        EXPECT_EQ(started, c.started != nullptr) << "y = " << c.y;
        EXPECT_EQ(device.launcher.is_game_selected(), c.started != nullptr) << "y = " << c.y;
        if (c.started) {
            // Built and initialised once; the touch itself is not passed on.
            ASSERT_EQ(journal.size(), 1u) << "y = " << c.y;
            EXPECT_EQ(journal[0].substr(0, 2), std::string(c.started) + "#");
            EXPECT_EQ(journal[0].substr(journal[0].size() - 5), " init");
            CaptureStdout();
            device.launcher.reset();
            GetCapturedStdout();
        }
        EXPECT_EQ(device.launcher.get_selected_index(), 0);
    }
}

TEST_F(LauncherTest, ButtonZeroMovesTheHighlightAndWraps) {
    add_abc();
    const char* const want[] = {"Menu selection: 1 (B)\n", "Menu selection: 2 (C)\n",
                                "Menu selection: 0 (A)\n", "Menu selection: 1 (B)\n"};
    for (const char* line : want) {
        const auto [moved, log] = update(event_of(BUTTON_0));
        EXPECT_TRUE(moved);
        EXPECT_EQ(log, line);
    }
    EXPECT_EQ(device.launcher.get_selected_index(), 1);
    EXPECT_FALSE(device.launcher.is_game_selected());
    EXPECT_TRUE(journal.empty());
}

TEST_F(LauncherTest, ButtonOneStartsTheHighlightedRow) {
    add_abc();
    update(event_of(BUTTON_0));
    update(event_of(BUTTON_0));
    const auto [started, log] = update(event_of(BUTTON_1));
    EXPECT_TRUE(started);
    EXPECT_EQ(log, "Selected game: C\n");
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
    EXPECT_EQ(journal, (Journal{"B#1 init", "B#1 deleted"}));
    EXPECT_FALSE(device.launcher.is_game_selected());
    EXPECT_EQ(device.launcher.get_selected_game(), nullptr);
    EXPECT_EQ(device.launcher.get_selected_index(), 0);

    // Also without a running game.
    update(event_of(BUTTON_0));
    CaptureStdout();
    device.launcher.reset();
    EXPECT_EQ(GetCapturedStdout(), "Launcher reset - returning to menu\n");
    EXPECT_EQ(device.launcher.get_selected_index(), 0);
}

TEST_F(LauncherTest, EmptyListIgnoresButtons) {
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
    add("Broken", {false, NONE, true});
    add("B");
    for (const InputEvent& event : {event_of(TOUCH_DOWN, 50, 60), event_of(BUTTON_1)}) {
        const auto [started, log] = update(event);
        EXPECT_FALSE(started);
        const std::string touch = event.type == TOUCH_DOWN ? "Touch at (50,60) in launcher\n" : "";
        EXPECT_EQ(log, touch + "Selected game: Broken\n");
        EXPECT_FALSE(device.launcher.is_game_selected());
    }
    EXPECT_TRUE(journal.empty());
}

TEST_F(LauncherTest, OtherEventTypesAreIgnored) {
    add_abc();
    for (InputType type : {NONE, TOUCH_MOVE, TOUCH_UP, GESTURE, FRAME_TICK}) {
        const auto [changed, log] = update(event_of(type, 20, 75));
        EXPECT_FALSE(changed) << input_type_name(type);
        EXPECT_EQ(log, "") << input_type_name(type);
    }
    EXPECT_FALSE(device.launcher.is_game_selected());
    EXPECT_TRUE(journal.empty());
}

// The menu, drawn with the widget calls at the positions the menu is laid out at.
PixelSet expected_menu(const std::vector<const char*>& names, int selected) {
    Device screen;
    LowLevelRenderer& r = screen.renderer;
    LowLevelWindow* frame = screen.gui.draw_new_window(10, 10, 380, 280, "Game Launcher");
    r.set_font(&font_5x5_obj);
    r.draw_string_scaled(30, 40, "Select a Game:", 2, 1);
    for (int i = 0; i < int(names.size()); ++i) {
        screen.gui.draw_button(frame, 20, 60 + 40 * i, names[size_t(i)], i == selected, true);
        r.set_font(&font_5x5_obj);
        r.set_text_color(true);
        r.draw_string_scaled(50, 96 + 40 * i, "recording game", 1, 1);
    }
    r.set_font(&font_5x5_obj);
    r.draw_string_scaled(30, 300 - 35, "Touch game to play", 2, 1);
    delete frame;
    return lit_pixels(r);
}

TEST_F(LauncherTest, MenuLayout) {
    struct Case {
        std::vector<const char*> names;
        int presses;  // BUTTON_0 presses before drawing
    };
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
    for (int i = 0; i < 7; ++i) update(event_of(BUTTON_0));
    device.launcher.draw();  // row 7 lies below the screen; drawing it must be harmless
    const auto [started, log] = update(event_of(BUTTON_1));
    EXPECT_TRUE(started);
    EXPECT_EQ(log, "Selected game: R7\n");
}
