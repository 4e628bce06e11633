#pragma once
#include <cstdint>
#include <string>
#include <vector>

class Game;

// A script's error message shown over the game in the window. It is drawn on a copy of the
// framebuffer that is only presented, so captures and expectations see what the device shows.
namespace error_box {

// The box spans the screen's width and at most this many rows from the top, so the game stays
// visible and playable below it.
constexpr int MAX_HEIGHT = 99;
constexpr int LINE_PITCH = 8;
constexpr int TEXT_LEFT = 3;   // frame, two blank columns, then text
constexpr int TEXT_TOP = 1;    // the first line's glyph cell; font_5x5 inks its rows 2 to 6
constexpr int SPACE_ADVANCE = 3;
constexpr int MAX_LINES = (MAX_HEIGHT - 3) / LINE_PITCH;

// The message in font_5x5 as lines of at most `max_width` drawn pixels (characters advance by
// their drawn width plus 1, a space by SPACE_ADVANCE), broken at spaces and newlines, a word too
// long for a line broken where it overflows. Characters the font lacks become '?', tabs spaces.
// Beyond `max_lines` the last kept line ends in "...".
std::vector<std::string> wrap(const std::string& message, int max_width, int max_lines);
// Width in pixels of a wrapped line, from the first to the last inked column plus one.
int line_width(const std::string& line);

// Draws the framed box with the wrapped message over `picture` (a one-bit framebuffer of
// width x height) and returns the box's height.
int draw(uint8_t* picture, int width, int height, const std::string& message);

}  // namespace error_box

// Decides what error, if any, the window shows: the last error the running script logged, until
// the game ends or is reloaded. A newer error replaces the shown one.
class ScriptErrorBox {
public:
    // After each frame, with the game that runs now (or null at the menu).
    void observe(const Game* running);
    // The running game ended or was replaced (Escape, a reload): the box goes, and the next game
    // observed counts as new even if it was allocated where the old one lived.
    void game_replaced();

    bool showing() const { return shown; }
    const std::string& message() const { return text; }
    // `out` becomes `framebuffer` with the box drawn over it when one shows.
    void compose(const uint8_t* framebuffer, int width, int height,
                 std::vector<uint8_t>& out) const;

private:
    const Game* game = nullptr;
    uint32_t errors_seen = 0;
    bool shown = false;
    std::string text;
};
