#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "host/window_event.h"

// The comment line that heads a recording: how to replay it headless. The game is quoted for
// a shell; one whose name a single line cannot hold (a line break in it) shows as GAME.
std::string recording_header(uint32_t seed, const std::string& game);

// Writes what was played in the window as an input file that a headless run replays: one line
// per mouse press and per Space, Enter and Escape press, on the frame the loop was given it,
// and `close` on the frame the window closed. The file is rewritten whole (a temporary renamed
// over it) at most once a second while there is news, so a crash loses at most the last second
// and the file is never half-written.
class InputRecorder {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration FLUSH_INTERVAL = std::chrono::seconds(1);

    // Writes the file with `header` (comment lines, each ending in a newline) and nothing else
    // yet, so that an unwritable place is known before anything runs. False with `error` set.
    bool open(const std::string& path, const std::string& header, std::string& error);
    // The events frame `frame` (from 1) delivered, in order; keys other than the three are
    // not recorded.
    void record_frame(uint64_t frame, const std::vector<WindowEvent>& events);
    // A comment line (ending in a newline) at this point of the file.
    void note(const std::string& comment);
    // Writes the file if there is news and the last write is a second old.
    bool flush_if_due(Clock::time_point now, std::string& error);
    // Writes the file as it stands.
    bool flush(std::string& error);

    bool is_open() const { return !path.empty(); }
    const std::string& text() const { return contents; }

private:
    std::string path;
    std::string contents;
    bool dirty = false;
    bool closed = false;
    Clock::time_point last_flush;
};
