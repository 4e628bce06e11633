/*
 * Keeps the whole recording as text in memory and replaces the file with it on each flush. open
 * writes the header and sets the path, without which the other calls do nothing. record_frame and
 * note then append to contents and set dirty, which flush_if_due checks along with the time since
 * the last timed write. Once a close request is recorded, nothing more is appended.
 */
#include "kelvo_run/input_recorder.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/device.h"
#include "kelvo_run/output_file.h"

namespace {

// The whole file, under a temporary name renamed over it.
bool write_whole(const std::string& path, const std::string& bytes, std::string& error) {
    OutputFile out;
    if (!out.open(path, error)) return false;
    // Committed only when all bytes were accepted, so a short write does not reach the rename.
    if (fwrite(bytes.data(), 1, bytes.size(), out.file()) != bytes.size()) {
        error = "cannot write " + path + ": " + strerror(errno);
        return false;
    }
    return out.commit(error);
}

// `text` as one word for a shell: in single quotes unless it needs none.
std::string shell_word(const std::string& text) {
    // The test for a zero character is needed because strchr also finds the terminator of its
    // list. An empty text is not plain, as it would vanish from the command; it becomes ''.
    const bool plain = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return isalnum(static_cast<unsigned char>(c)) || (c && strchr("_./-+,:=@%", c));
    });
    if (plain) return text;
    std::string word = "'";
    // A single quote cannot stand inside single quotes, so it closes them, adds an escaped quote
    // and reopens them: it's becomes 'it'\''s'.
    for (const char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

}  // namespace

std::string recording_header(uint32_t seed, const std::string& game) {
    std::string replay = "kelvo_run --seed " + std::to_string(seed) + " --input FILE";
    // A line break in the name would end the comment, and the rest would be read as an input line.
    const bool one_line = std::none_of(game.begin(), game.end(), [](char c) {
        return static_cast<unsigned char>(c) < 32 || c == 127;
    });
    if (!game.empty()) replay += " " + (one_line ? shell_word(game) : std::string("GAME"));
    return "# Played by hand in kelvo_run's window. Replay: " + replay + "\n";
}

bool InputRecorder::open(const std::string& target, const std::string& header, std::string& error) {
    path = target;
    contents = header;
    if (!write_whole(path, contents, error)) {
        // An empty path is what is_open tests, so a failed open leaves the recorder inactive.
        path.clear();
        return false;
    }
    last_flush = Clock::now();
    return true;
}

void InputRecorder::record_frame(uint64_t frame, const std::vector<WindowEvent>& events) {
    if (!is_open() || closed) return;
    const unsigned long long number = frame;
    char line[64];
    for (const WindowEvent& event : events) {
        // Stays empty for events that are not recorded, such as other keys, and then nothing is
        // appended.
        line[0] = 0;
        const bool on_screen = event.x >= 0 && event.x < Device::WIDTH && event.y >= 0 &&
                               event.y < Device::HEIGHT;
        if (event.kind == WindowEvent::MOUSE_PRESSED && on_screen)
            snprintf(line, sizeof line, "%llu touch %d %d\n", number, int(event.x), int(event.y));
        else if (event.kind == WindowEvent::MOUSE_PRESSED)
            // The input file only holds touches on the screen.
            snprintf(line, sizeof line, "# %llu touch %d %d: off the screen, not replayed\n",
                     number, int(event.x), int(event.y));
        else if (event.kind == WindowEvent::KEY_PRESSED && event.key == WindowEvent::KEY_SPACE)
            snprintf(line, sizeof line, "%llu key0\n", number);
        else if (event.kind == WindowEvent::KEY_PRESSED && event.key == WindowEvent::KEY_ENTER)
            snprintf(line, sizeof line, "%llu key1\n", number);
        else if (event.kind == WindowEvent::KEY_PRESSED && event.key == WindowEvent::KEY_ESCAPE)
            snprintf(line, sizeof line, "%llu escape\n", number);
        else if (event.kind == WindowEvent::CLOSED)
            closed = true;
        if (line[0]) {
            contents += line;
            dirty = true;
        }
    }
    // The close request only ends the loop after the frame, wherever it came among the frame's
    // events, so it is written last and everything else of its frame still counts.
    if (closed) {
        // With Space, close and a touch at 3, 4 in frame 12, the lines are "12 key0", "12 touch 3
        // 4" and "12 close". The check at the top keeps this from being written twice.
        snprintf(line, sizeof line, "%llu close\n", number);
        contents += line;
        dirty = true;
    }
}

void InputRecorder::note(const std::string& comment) {
    if (!is_open() || closed) return;
    contents += comment;
    dirty = true;
}

bool InputRecorder::flush_if_due(Clock::time_point now, std::string& error) {
    if (!dirty || now - last_flush < FLUSH_INTERVAL) return true;
    // Only timed writes move this, so news arriving 0.4 seconds after one waits another 0.6.
    last_flush = now;
    return flush(error);
}

bool InputRecorder::flush(std::string& error) {
    if (!is_open()) return true;
    dirty = false;
    return write_whole(path, contents, error);
}
