#pragma once
// Helpers for script tests: fixture paths, throw-away folders and files, running a script
// through a real LuaGame on a test screen while capturing what it logs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "host/input_manager.h"
#include "lua/lua_game.h"
#include "support/pixel_set.h"

inline std::string fixture(const std::string& name) {
    return std::string(KELVO_SOURCE_DIR) + "/tests/lua/fixtures/" + name;
}

inline std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kelvo_lua_XXXXXX").string();
        if (mkdtemp(&pattern[0])) path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }
    std::string file(const std::string& relative) const { return path_ + "/" + relative; }
    std::string write(const std::string& relative, const std::string& bytes) const {
        const std::string full = file(relative);
        std::filesystem::create_directories(std::filesystem::path(full).parent_path());
        std::ofstream(full, std::ios::binary) << bytes;
        return full;
    }

    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

private:
    std::string path_;
};

// Changes the working directory for one test and restores it.
class WorkingDirectory {
public:
    explicit WorkingDirectory(const std::string& path) : saved_(std::filesystem::current_path()) {
        std::filesystem::current_path(path);
    }
    ~WorkingDirectory() {
        std::error_code ec;
        std::filesystem::current_path(saved_, ec);
    }

private:
    std::filesystem::path saved_;
};

// One script game on a 400 x 300 test screen; `log` holds what the constructor printed.
struct ScriptGame {
    explicit ScriptGame(const std::string& path) {
        testing::internal::CaptureStdout();
        game = std::make_unique<LuaGame>(path.c_str(), 400, 300, &screen.renderer, nullptr, &input);
        log = testing::internal::GetCapturedStdout();
    }
    // Runs `step` with stdout captured and returns the lines it printed.
    template <class F>
    std::vector<std::string> logged(F step) {
        testing::internal::CaptureStdout();
        step();
        return split_lines(testing::internal::GetCapturedStdout());
    }
    std::vector<std::string> init() { return logged([&] { game->init(); }); }
    std::vector<std::string> draw() {
        return logged([&] {
            screen.renderer.clear_buffer();
            game->draw();
        });
    }
    std::vector<std::string> update(InputType type, int x = 0, int y = 0, bool* result = nullptr) {
        InputEvent event;
        event.type = type;
        event.x = int16_t(x);
        event.y = int16_t(y);
        event.valid = true;
        return logged([&] {
            const bool changed = game->update(event);
            if (result) *result = changed;
        });
    }

    TestScreen screen;
    InputManager input;
    std::unique_ptr<LuaGame> game;
    std::string log;
};

// A script written to a temporary file and loaded.
struct InlineScript {
    explicit InlineScript(const std::string& source, const std::string& name = "script.lua")
        : path(dir.write(name, source)), run(path) {}
    TempDir dir;
    std::string path;
    ScriptGame run;
};
