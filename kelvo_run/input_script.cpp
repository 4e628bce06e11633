/*
 * Turns the text of an input script into a list of timed events, with file names resolved and
 * frame numbers made absolute. read_input_script fetches the text and passes it to
 * parse_input_script, which feeds one LineParser line by line, since relative frames depend on the
 * lines before. A bad line adds an error and is left out while parsing goes on, so one pass
 * reports the mistakes of many lines. The script may then hold only the good lines, and callers
 * have to look at errors before using it.
 */
#include "kelvo_run/input_script.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "host/device.h"
#include "kelvo_run/run_options.h"

namespace fs = std::filesystem;

namespace {

struct EventName {
    const char* name;
    InputLine::Kind kind;
};

// A name added here also has to go into EVENT_LIST, which the error message prints, and into
// window_event if it stands for a window event.
const EventName EVENT_NAMES[] = {
    {"touch", InputLine::TOUCH}, {"key0", InputLine::KEY0},   {"key1", InputLine::KEY1},
    {"escape", InputLine::ESCAPE}, {"close", InputLine::CLOSE}, {"shot", InputLine::SHOT},
    {"expect", InputLine::EXPECT},
};

const char* const EVENT_LIST = "touch, key0, key1, escape, close, shot, expect";

std::vector<std::string> tokens_of(const std::string& line) {
    // The comment is cut off before splitting, so "5 key0 # go" gives two tokens. A file name in a
    // script can therefore hold neither a # nor a space.
    const std::string text = line.substr(0, line.find('#'));
    std::vector<std::string> tokens;
    std::istringstream in(text);
    for (std::string token; in >> token;) tokens.push_back(token);
    return tokens;
}

// A run of decimal digits, saturated just past `limit` so that a huge number reads as too big.
bool read_digits(const std::string& text, size_t start, int64_t limit, int64_t& value) {
    if (start >= text.size()) return false;
    value = 0;
    for (size_t i = start; i < text.size(); ++i) {
        if (!isdigit(static_cast<unsigned char>(text[i]))) return false;
        // With a limit of 100, "99999" grows through 9 and 99 to 999, stops growing there and is
        // returned as 101. The remaining characters are still checked, so "99999x" is refused as
        // no number.
        if (value <= limit) value = value * 10 + (text[i] - '0');
    }
    if (value > limit) value = limit + 1;
    return true;
}

bool ends_with(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Checks one line at a time and remembers the last accepted frame and its line. It holds
// references to the names and the error list, so these have to outlive it.
class LineParser {
public:
    LineParser(const std::string& file_name, const std::string& base_folder,
               std::vector<std::string>& errors)
        : file_name(file_name), base_folder(base_folder), errors(errors) {}

    // Appends the line's event to `lines` when it is good.
    void parse(const std::string& text, int line_number, std::vector<InputLine>& lines) {
        number = line_number;
        const std::vector<std::string> tokens = tokens_of(text);
        if (tokens.empty()) return;
        InputLine line;
        line.line = number;
        // The frame is settled before the event is looked at, so a line with a good frame and a
        // bad event still moves the base for a following +N.
        if (!parse_frame(tokens[0], line.frame)) return;
        if (tokens.size() < 2) {
            fail("frame " + tokens[0] + " has no event");
            return;
        }
        const std::string& event = tokens[1];
        const EventName* found = nullptr;
        for (const EventName& name : EVENT_NAMES)
            if (event == name.name) found = &name;
        if (!found) {
            fail("unknown event '" + event + "' (events: " + EVENT_LIST + ")");
            return;
        }
        line.kind = found->kind;
        const std::vector<std::string> arguments(tokens.begin() + 2, tokens.end());
        if (!parse_arguments(event, arguments, line)) return;
        lines.push_back(line);
    }

private:
    // Always false, so that a check can end with `return fail(...)`.
    bool fail(const std::string& what) {
        errors.push_back(file_name + ":" + std::to_string(number) + ": " + what);
        return false;
    }

    // Accepts an absolute frame or one relative to the last accepted. "10", "+5" and "12" on
    // successive lines give 10, 15 and an error, because 12 goes back before 15. Equal frames are
    // allowed, so several events can share one.
    bool parse_frame(const std::string& token, int64_t& frame) {
        const int64_t limit = RunOptions::MAX_FRAMES;
        int64_t value = 0;
        if (token[0] == '+') {
            if (!read_digits(token, 1, limit, value)) return bad_frame(token);
            frame = previous_frame + value;
            // Reached by "+0" before a frame has been accepted, when the base is still 0.
            if (frame < 1) return fail(token + " comes to frame 0; the first frame is 1");
        } else if (token[0] == '-' && read_digits(token, 1, limit, value)) {
            return fail("frame " + token + " is below 1; the first frame is 1");
        } else {
            if (!read_digits(token, 0, limit, value)) return bad_frame(token);
            frame = value;
            if (frame < 1) return fail("frame " + token + " is below 1; the first frame is 1");
        }
        // Oversized digits arrive here as limit + 1, so a relative sum stays small enough not to
        // overflow.
        if (frame > limit)
            return fail("frame " + token + " is beyond the last frame a run can reach, " +
                        std::to_string(limit));
        if (frame < previous_frame)
            return fail("frame " + std::to_string(frame) + " goes back before frame " +
                        std::to_string(previous_frame) + " of line " +
                        std::to_string(previous_line));
        // Only accepted frames get this far, so a refused one does not shift the lines after it.
        previous_frame = frame;
        previous_line = number;
        return true;
    }

    bool bad_frame(const std::string& token) {
        return fail("'" + token +
                    "' is not a frame: write N (from 1) or +N (after the line before)");
    }

    bool parse_coordinate(const std::string& event, const char* axis, const std::string& token,
                          int size, int& value) {
        int64_t number_value = 0;
        // The sign is taken off first so that "-5" is reported as off the screen and not as a
        // malformed number. "-0" is refused in the same way.
        const bool negative = token[0] == '-';
        if (!read_digits(token, negative ? 1 : 0, size, number_value))
            return fail(event + " " + axis + " '" + token + "' is not a whole number");
        if (negative || number_value >= size)
            return fail(event + " " + axis + " " + token + " is off the screen (0 to " +
                        std::to_string(size - 1) + ")");
        value = int(number_value);
        return true;
    }

    bool parse_arguments(const std::string& event, const std::vector<std::string>& arguments,
                         InputLine& line) {
        switch (line.kind) {
        case InputLine::TOUCH:
            if (arguments.size() < 2) return fail(event + " needs X and Y");
            if (arguments.size() > 2)
                return fail(event + " takes X and Y only, not also '" + arguments[2] + "'");
            // Y is checked only when X is good, so a touch line reports one error at most.
            return parse_coordinate(event, "X", arguments[0], Device::WIDTH, line.x) &&
                   parse_coordinate(event, "Y", arguments[1], Device::HEIGHT, line.y);
        case InputLine::SHOT:
        case InputLine::EXPECT:
            if (arguments.empty()) return fail(event + " needs a file name ending in .png");
            if (arguments.size() > 1)
                return fail(event + " takes one file name, not also '" + arguments[1] + "'");
            // A length of 4 means the argument is just ".png", with no name before it.
            if (!ends_with(arguments[0], ".png") || arguments[0].size() == 4)
                return fail(event + " needs a file name ending in .png, not '" + arguments[0] +
                            "'");
            // File names are relative to the script's folder: "shot b.png" in "runs/a.txt" gives
            // "runs/b.png". An empty base folder leaves the name relative to the working
            // directory.
            line.path = fs::path(arguments[0]).is_absolute() || base_folder.empty()
                            ? arguments[0]
                            : (fs::path(base_folder) / arguments[0]).string();
            return true;
        default:
            if (!arguments.empty())
                return fail(event + " takes no argument, not '" + arguments[0] + "'");
            return true;
        }
    }

    const std::string& file_name;
    const std::string& base_folder;
    std::vector<std::string>& errors;
    int number = 0;
    int64_t previous_frame = 0;
    int previous_line = 0;
};

}  // namespace

// Space stands for key0 and Enter for key1, the same pairs InputRecorder writes, so a recording
// replays as the keys that were pressed. SHOT and EXPECT are no window input and come out as
// other().
WindowEvent InputLine::window_event() const {
    switch (kind) {
    case TOUCH: return WindowEvent::mouse_pressed(x, y);
    case KEY0: return WindowEvent::key_pressed(WindowEvent::KEY_SPACE);
    case KEY1: return WindowEvent::key_pressed(WindowEvent::KEY_ENTER);
    case ESCAPE: return WindowEvent::key_pressed(WindowEvent::KEY_ESCAPE);
    case CLOSE: return WindowEvent::closed();
    default: return WindowEvent::other();
    }
}

void parse_input_script(const std::string& text, const std::string& file_name,
                        const std::string& base_folder, InputScript& script,
                        std::vector<std::string>& errors) {
    script.file_name = file_name;
    script.lines.clear();
    LineParser parser(file_name, base_folder, errors);
    std::istringstream in(text);
    int number = 0;
    // Blank and comment lines are counted too, so the numbers in errors match what an editor
    // shows.
    for (std::string line; std::getline(in, line);) parser.parse(line, ++number, script.lines);
}

void read_input_script(const std::string& path, InputScript& script,
                       std::vector<std::string>& errors) {
    std::string text;
    if (path == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        // Standard input has no folder, so the base folder is empty.
        parse_input_script(text, "<stdin>", "", script, errors);
        return;
    }
    std::error_code ec;
    // Tested first because opening a directory for reading can succeed on Linux and fail only at
    // the read. For a missing path the test gives false without throwing, and the open below
    // reports it.
    if (fs::is_directory(path, ec)) {
        errors.push_back("kelvo_run: cannot read " + path + ": Is a directory");
        return;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        errors.push_back("kelvo_run: cannot read " + path + ": " + strerror(errno));
        return;
    }
    text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (file.bad()) {
        errors.push_back("kelvo_run: cannot read " + path + ": read error");
        return;
    }
    parse_input_script(text, path, fs::path(path).parent_path().string(), script, errors);
}
