#pragma once
// A fake game for launcher and frame-loop tests: it writes every call it receives to a shared
// journal (which outlives the game, since the launcher deletes it), e.g. "A#1 update BUTTON_0 3,4".
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "framework/game.h"
#include "framework/game_launcher.h"

using Journal = std::vector<std::string>;

struct RecordingOptions {
    bool frame_updates = false;
    InputType exit_on = NONE;  // wants_to_exit turns true after an update of this type
    bool return_null = false;  // the factory returns no game
};

inline const char* input_type_name(InputType type) {
    static const char* const names[] = {"NONE",     "TOUCH_DOWN", "TOUCH_MOVE", "TOUCH_UP",
                                        "BUTTON_0", "BUTTON_1",   "GESTURE",    "FRAME_TICK"};
    return type >= NONE && type <= FRAME_TICK ? names[type] : "?";
}

class RecordingGame : public Game {
public:
    RecordingGame(uint16_t width, uint16_t height, LowLevelRenderer* renderer, LowLevelGUI* gui,
                  InputManager* input, std::string tag, Journal* journal, RecordingOptions options)
        : Game(width, height, renderer, gui, input), tag(std::move(tag)), journal(journal),
          options(options) {}
    ~RecordingGame() override { note("deleted"); }

    void init() override { note("init"); }
    bool update(const InputEvent& event) override {
        note(std::string("update ") + input_type_name(event.type) + " " + std::to_string(event.x) +
             "," + std::to_string(event.y));
        if (options.exit_on != NONE && event.type == options.exit_on) exiting = true;
        return true;
    }
    void draw() override { note("draw"); }
    bool wants_to_exit() const override { return exiting; }
    bool wants_frame_updates() const override { return options.frame_updates; }

private:
    void note(const std::string& what) { journal->push_back(tag + " " + what); }

    std::string tag;
    Journal* journal;
    RecordingOptions options;
    bool exiting = false;
};

// Registers a recording game; each game it builds is tagged "<name>#<n>", n counting from 1.
inline void register_recording_game(GameLauncher& launcher, const char* name, Journal* journal,
                                    RecordingOptions options = {}) {
    auto built = std::make_shared<int>(0);
    launcher.register_game(name, "recording game",
                           [=](uint16_t width, uint16_t height, LowLevelRenderer* renderer,
                               LowLevelGUI* gui, InputManager* input) -> Game* {
                               if (options.return_null) return nullptr;
                               const std::string tag = std::string(name) + "#" +
                                                       std::to_string(++*built);
                               return new RecordingGame(width, height, renderer, gui, input, tag,
                                                        journal, options);
                           });
}
