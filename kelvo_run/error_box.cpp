/*
 * Wraps a script's error message into lines, draws them in a framed box, and decides when that box
 * shows. `ScriptErrorBox::observe` picks up new errors from the running game, and `compose` copies
 * the framebuffer and has `error_box::draw` paint on the copy. Wrapping and drawing both step by
 * `advance`, so a line that was measured to fit also fits when drawn.
 */
#include "kelvo_run/error_box.h"

#include <algorithm>
#include <cstring>

#include "graphics/fonts.h"
#include "graphics/low_level_render.h"
#include "kelvo_run/timed_game.h"
#include "lua/lua_game.h"

namespace error_box {

namespace {

const Font& FONT = font_5x5_obj;

int advance(char c) {
    // The glyph index is the character minus 32, so text must have been through `printable` first.
    // The 1 added is the blank column after a glyph.
    return (c == ' ' ? SPACE_ADVANCE : FONT.drawn_width(c - 32)) + 1;
}

// Only what font_5x5 can draw; a UTF-8 sequence becomes a single '?'.
std::string printable(const std::string& message) {
    std::string out;
    for (const char c : message) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == '\n' || (byte >= 32 && byte < 127)) out += c;
        else if (c == '\t') out += ' ';
        else if (byte < 0x80 || byte >= 0xC0) {
            if (c != '\r') out += '?';
        }
    }
    return out;
}

int width_of(const std::string& text) {
    int width = 0;
    for (const char c : text) width += advance(c);
    return width;
}

// Lines of one paragraph; a word that does not fit a line of its own is broken inside.
void wrap_paragraph(const std::string& paragraph, int max_width, std::vector<std::string>& lines) {
    std::string line;
    int line_end = 0;  // pen position after the line, spacing included
    size_t start = 0;
    while (start < paragraph.size()) {
        if (paragraph[start] == ' ') {
            ++start;
            continue;
        }
        size_t end = paragraph.find(' ', start);
        if (end == std::string::npos) end = paragraph.size();
        const std::string word = paragraph.substr(start, end - start);
        start = end;
        const int word_end = width_of(word);
        // The 1 taken off is the blank column after the last glyph, which may fall outside the
        // width.
        if (!line.empty() && line_end + advance(' ') + word_end - 1 <= max_width) {
            line += ' ';
            line += word;
            line_end += advance(' ') + word_end;
            continue;
        }
        if (!line.empty()) lines.push_back(line);
        line.clear();
        line_end = 0;
        for (const char c : word) {
            // With `line_end` at 30 and a character advancing 6, the ink ends at 35, so it stays
            // on the line for a `max_width` of 35 and breaks for 34. An empty line takes its
            // character regardless, so a very narrow width still makes progress.
            if (!line.empty() && line_end + advance(c) - 1 > max_width) {
                lines.push_back(line);
                line.clear();
                line_end = 0;
            }
            line += c;
            line_end += advance(c);
        }
    }
    // Also reached with an empty paragraph, which keeps a blank line in the middle of a message.
    lines.push_back(line);
}

}  // namespace

int line_width(const std::string& line) {
    int pen = 0, right = 0;
    for (const char c : line) {
        // Only inked glyphs move the right edge, so trailing spaces add no width and an empty line
        // gives 0.
        if (c != ' ' && FONT.drawn_width(c - 32) > 0) right = pen + FONT.drawn_width(c - 32);
        pen += advance(c);
    }
    return right;
}

std::vector<std::string> wrap(const std::string& message, int max_width, int max_lines) {
    std::vector<std::string> lines;
    const std::string text = printable(message);
    size_t start = 0;
    while (true) {
        const size_t end = text.find('\n', start);
        wrap_paragraph(text.substr(start, end == std::string::npos ? end : end - start),
                       max_width, lines);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    // A message ending in a newline leaves no empty last line.
    while (lines.size() > 1 && lines.back().empty()) lines.pop_back();
    // A `max_lines` of 0 or less means no limit. Otherwise the last kept line loses characters
    // until "..." fits behind it.
    if (max_lines > 0 && int(lines.size()) > max_lines) {
        lines.resize(size_t(max_lines));
        std::string& last = lines.back();
        while (!last.empty() && width_of(last + "...") - 1 > max_width) last.pop_back();
        last += "...";
    }
    return lines;
}

int draw(uint8_t* picture, int width, int height, const std::string& message) {
    const std::vector<std::string> lines = wrap(message, width - 2 * TEXT_LEFT, MAX_LINES);
    // Three lines need 3 * 8 + 3 = 27 rows; the full 12 need 99, exactly MAX_HEIGHT.
    const int box_height = std::min(int(lines.size()) * LINE_PITCH + 3, MAX_HEIGHT);
    LowLevelRenderer renderer(picture, width, height);
    // The fill has to come first, as it would wipe out the frame and text.
    renderer.draw_filled_rectangle(0, 0, width, box_height, false, 1);
    renderer.draw_rectangle(0, 0, width, box_height, true, 1);
    renderer.set_font(&FONT);
    renderer.set_text_color(true);
    for (size_t row = 0; row < lines.size(); ++row) {
        int x = TEXT_LEFT;
        const int y = TEXT_TOP + int(row) * LINE_PITCH;
        for (const char c : lines[row]) {
            if (c != ' ') renderer.draw_char_vcol(x, y, c);
            x += advance(c);
        }
    }
    return box_height;
}

}  // namespace error_box

void ScriptErrorBox::observe(const Game* running) {
    if (running != game) {
        game_replaced();
        game = running;
    }
    // --stats wraps every game in a timer.
    const TimedGame* timed = dynamic_cast<const TimedGame*>(running);
    // At the menu `running` is null, both casts give null, and the check below returns.
    const LuaGame* script = dynamic_cast<const LuaGame*>(timed ? timed->wrapped() : running);
    // Compares counts, not texts, so the same message logged again still registers as a new error.
    if (!script || script->get_error_count() == errors_seen) return;
    errors_seen = script->get_error_count();
    text = script->get_error_message();
    shown = true;
}

void ScriptErrorBox::game_replaced() {
    game = nullptr;
    // Back to zero so that the next game's first error differs from the count seen.
    errors_seen = 0;
    shown = false;
    text.clear();
}

void ScriptErrorBox::compose(const uint8_t* framebuffer, int width, int height,
                             std::vector<uint8_t>& out) const {
    // One bit per pixel, rounded up to whole bytes: 10 x 3 pixels are 30 bits and take 4 bytes.
    // `framebuffer` must hold at least that many.
    const size_t bytes = (size_t(width) * height + 7) / 8;
    out.assign(framebuffer, framebuffer + bytes);
    if (shown) error_box::draw(out.data(), width, height, text);
}
