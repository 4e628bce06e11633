/*
 * Turns the argument list into a RunOptions and answers by itself the calls that need no run: the
 * help page, the version line and bad usage. CLI11 splits the arguments and calls the two small
 * validators on numbers and file names, so their wording reaches the user through the one catch
 * block. Rules that tie several options together are checked by hand after the parse, once help
 * and version have been served. The result is an exit status, or -1 when the run is to go ahead.
 */
#include "kelvo_run/command_line.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <ostream>
#include <system_error>

extern "C" {
#include "lua.h"
}

// Printed as it stands, so the line breaks and indentation are what the user sees. A closing
// parenthesis directly followed by a double quote would end the literal early. The limits are
// written out by hand: a change to a range checked in parse_command_line, such as 4294967295 for
// --seed, must be made here too.
const char* const HELP_TEXT = R"(NAME
    kelvo_run - run a kelvo game from a file of timed input, headless or in a window

SYNOPSIS
    kelvo_run [OPTIONS] [GAME]

DESCRIPTION
    Runs the emulator's device frame by frame, exactly as kelvo_emulator does, but with no
    window: the input comes from a file, the screen can be written as PNG pictures and an
    animated GIF, and frames can be checked against expected pictures. No display or X
    server is needed, so a game's behaviour can be tested in CI.

    GAME is a script file (a path ending in .lua) or a built-in game's menu name
    (Tic-Tac-Toe, Tycora, Demo Game; case does not matter). The menu then holds that one
    entry and the run begins with it started, as if chosen in the menu; Escape returns to a
    one-row menu. Without GAME the run starts at the menu, with the script games found from
    the current folder as the emulator finds them, and the built-in games.

OPTIONS
    --frames N    Frames to run, 1 to 100000000. Default: one frame past the input file's
                  last line, and at least 1. A close event ends the run sooner.
    --input FILE  The timed input (below); - reads standard input.
    --png FILE    Write the last frame as a PNG picture.
    --gif FILE    Write the whole run as a looping animated GIF on the emulator's clock
                  of 60 frames a second (delays of 2, 2, 1 hundredths in turn; a frame due
                  for a single hundredth gives way to the next, since browsers stretch
                  such short delays). Each stored frame holds only what changed.
    --scale K     Draw PNG and GIF captures K times larger, 1 to 8. Default: 1.
    --seed S      Seed every random source a game can see: math.random in scripts (seeded
                  before the script's top level runs) and the board game's dice, 0 to
                  4294967295. Default: 1, so every run can be replayed.
    --list        Print the menu rows the emulator would show from the current folder, one
                  "NAME - DESCRIPTION" a line, and exit.
    --quiet       No log lines from the games on standard output (errors still go to
                  standard error).
    --stats       After the run, print the mean and worst time of update and draw, the frame
                  of the worst call, and the peak memory of the script state.
    --window      Show the run in the emulator's window and play it by hand (below).
    --watch       With --window and a script GAME: reload the script whenever it is saved.
    --record FILE With --window: write what was played as an input file that replays it.
    --dap         Serve a debugger (below) on standard input and output.
    -h, --help    Print this page and exit.
    --version     Print the version and exit.

INPUT FILE
    One event a line:  FRAME EVENT [ARGUMENTS]
    FRAME is the frame number (the first frame is 1) or +N, N frames after the line before
    (+0 is the same frame). Frames never go back. Several events on one frame are delivered
    as several window events in one emulator frame: the last key or touch wins, Escape acts
    at once. # starts a comment; blank lines are ignored.

        touch X Y        a mouse press at screen pixel (X, Y), 0 to 399 and 0 to 299
        key0             Space (KEY0)
        key1             Enter (KEY1)
        escape           Escape: ends the running game
        close            the window's close request: the run ends after this frame
        shot FILE.png    after this frame is drawn, write it as a PNG
        expect FILE.png  after this frame is drawn, it must equal FILE.png

    Relative FILE paths are taken from the input file's folder; they hold no spaces. An
    expected picture may be of any PNG colour type; a pixel is lit when its grey level is at
    least half. It is the screen's size or 2 to 8 times that (a shot taken with --scale).
    After a shot line, an expect of the same file checks against that shot, so that two
    frames of one run can be compared.
    A frame that differs is reported as
        FILE:LINE: frame F differs from FILE.png in N pixels (first at X,Y)
    and FILE.diff.png is written beside the expected picture: the frame, with pixels lit
    only in the frame in red and pixels lit only in the expected picture in blue. The run
    goes on, so every expectation is checked. A line that does not parse is reported as
    FILE:LINE: what is wrong, and nothing runs.

WINDOW MODE
    With --window the run shows in the emulator's window, titled "kelvo Emulator - NAME"
    (the script's file name or the built-in's name), with the emulator's keys: Space is KEY0,
    Enter KEY1, Escape returns to the menu, a mouse press is a touch. --scale K opens it K
    times larger (and still scales the captures). An --input file plays first, at its frames;
    the hand takes over after its last line. The run lasts until the window is closed (an
    interrupt, Ctrl-C, closes it too), or --frames. --png, --gif, shot and expect capture the
    device's screen as headless runs do.

    When the running script logs an error (it does not load, or a callback fails), the
    message shows in a box over the top of the game, which stays playable below it, until the
    next reload or Escape; a newer error replaces it. The box is never part of a capture.

    --watch reloads a script GAME when a new version is saved (in place, deleted and written
    back, or renamed over it): the game starts afresh from the new file, "Reloaded FILE" is
    printed, and the menu and the window stay. If the file stays away, the last version keeps
    running. Only the errors of the version running when the window closes decide the exit
    status; the summary names the earlier versions' errors.

    --record FILE writes every touch and key the game was given, on its frame, and "close" on
    the frame the window closed; it is rewritten at least once a second while the game is
    played. Replaying it headless with the same seed ends on the same frame:
        kelvo_run --seed S --input FILE GAME --png last.png

    So a script can be edited with its game in a window beside the editor, and what was
    played kept for a bug report:
        build/kelvo_run --window --watch --record played.txt my_game.lua

DEBUGGING
    kelvo_run --dap speaks the Debug Adapter Protocol on standard input and output, for
    VS Code (editors/vscode), Neovim's nvim-dap and every other client of the protocol. The
    client's launch request names the run; its arguments are those of the command line:
        program       GAME: a .lua path or a built-in game's name (required)
        input         an input file, as --input
        frames        as --frames
        seed          as --seed
        scale         as --scale
        window        true: the emulator's window, as --window (default false: headless)
        watch         with window: reload the script when it is saved, as --watch; the
                      breakpoints stay
        stopOnEntry   true: stop before the script's top level runs
        cwd           the folder the run starts in (relative paths are read from it)
    A bad argument or a missing program fails the launch with the message kelvo_run would
    print. Breakpoints (with conditions, hit counts and log messages), stops on script errors
    (the exception filter "error"), stepping, pausing (also in an endless loop), the frames'
    variables and tables, evaluation and setting of variables are offered; the script's
    one-second budget stands still while it is stopped. Reverse continue and step back replay
    the run from its start with the same seed and input, silently, to the stop or line
    before. The games' log and the scripts' print lines come as output events of category
    stdout, the script errors and diagnostics as stderr; exited carries the exit status a run
    of kelvo_run would return. Stopped events give the frame number in their description.

OUTPUT
    Games log to standard output. Diagnostics, the scripts' errors among them, go to
    standard error; its last line sums the run up: frames run, script errors, expectations
    passed and failed, the seed, and the speed in frames per second. Every output file
    appears whole or not at all; a headless run that is interrupted (Ctrl-C) keeps the shots
    it took and writes no --png or --gif.

EXIT STATUS
    0  the run had no script error and no failed expectation
    1  a script error was logged (a script that does not load counts) or an expectation
       failed
    2  bad usage, an unreadable or bad input file or picture, a game that does not exist,
       or an output that cannot be written

EXAMPLE
    From the project's folder, play Snake for two seconds, keep its last picture and a GIF:

        cat > snake.txt <<'END'
        30   key1             # turn right after half a second
        +60  key0             # and left again a second later
        +30  shot snake.png
        END
        build/kelvo_run games/lua_examples/snake.lua --input snake.txt --gif snake.gif

    Then turn the shot into an expectation and run again: the exit status is 0 while the
    game still draws that frame, and 1 with a message and snake.diff.png once it does not.

        sed -i 's/shot snake.png/expect snake.png/' snake.txt
        build/kelvo_run games/lua_examples/snake.lua --input snake.txt; echo $?
)";

// The leading std::string makes each + a string join. LUA_RELEASE comes from the lua.h compiled
// against, while the words about 32-bit numbers are fixed text that does not follow a change in
// the Lua configuration.
std::string version_line() {
    return std::string("kelvo_run ") + KELVO_VERSION + " (" + LUA_RELEASE + ", 32-bit numbers)";
}

namespace {

// A whole number from `low` to `high`, with a message that says so.
CLI::Validator whole_number(long long low, long long high) {
    const std::string range = std::to_string(low) + " to " + std::to_string(high);
    // CLI11 takes an empty string from a check as a pass and other text as the reason for refusal.
    // The lambda copies low, high and range because it is called after this function has returned.
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            // Built ahead of the tests since both refusals return it. For --seed 4294967296 it
            // reads: needs a whole number from 0 to 4294967295, not '4294967296'.
            const std::string wanted =
                "needs a whole number from " + range + ", not '" + text + "'";
            // from_chars alone would read a minus sign, so -0 would come out as 0 and be accepted
            // where low is 0.
            for (char c : text)
                if (c < '0' || c > '9') return wanted;
            long long value = 0;
            const char* end = text.data() + text.size();
            const auto read = std::from_chars(text.data(), end, value);
            // An empty text gets through the digit loop and is stopped here. The error code
            // matters for numbers too long for a long long: from_chars then leaves value at 0 with
            // the pointer at the end, and twenty nines would pass as seed 0.
            const bool whole = !text.empty() && read.ec == std::errc() && read.ptr == end;
            return !whole || value < low || value > high ? wanted : std::string();
        },
        range);
}

// An empty path is refused because parse_command_line reads an empty record_path as --record not
// being given, and would ignore the option without a word. Whether the file can be opened is not
// looked at here.
CLI::Validator file_name() {
    return CLI::Validator(
        [](std::string& text) { return text.empty() ? std::string("needs a file name") : ""; },
        "FILE");
}

}  // namespace

// Returns -1 when the run may start, 0 after printing help or the version to `out`, and 2 after
// one line on `err`. CLI11 writes straight into `options`, and an option that is not given leaves
// its field alone, so the defaults are whatever the caller passes in. On a result of 2 some fields
// may already be set: --watch without --window fails with options.watch true.
int parse_command_line(int argc, const char* const* argv, RunOptions& options, std::ostream& out,
                       std::ostream& err) {
    CLI::App app("Runs a kelvo game without a window.", "kelvo_run");
    // Called without a name, this removes CLI11's own help flag. It has to come before -h,--help
    // is added, which would otherwise clash with it.
    app.set_help_flag();
    bool help = false;
    bool version = false;
    int64_t frames = 0;
    app.add_flag("-h,--help", help);
    app.add_flag("--version", version);
    app.add_option("--frames", frames)->check(whole_number(1, RunOptions::MAX_FRAMES));
    app.add_option("--input", options.input_path)->check(file_name());
    app.add_option("--png", options.png_path)->check(file_name());
    app.add_option("--gif", options.gif_path)->check(file_name());
    app.add_option("--scale", options.scale)->check(whole_number(1, RunOptions::MAX_SCALE));
    app.add_option("--seed", options.seed)->check(whole_number(0, UINT32_MAX));
    app.add_flag("--list", options.list);
    app.add_flag("--quiet", options.quiet);
    app.add_flag("--stats", options.stats);
    app.add_flag("--window", options.window);
    app.add_flag("--watch", options.watch);
    app.add_option("--record", options.record_path)->check(file_name());
    app.add_flag("--dap", options.dap);
    // Without a leading dash this is a positional argument; it takes one value, so a second bare
    // word fails the parse. No check is attached: an unknown game name is accepted here.
    app.add_option("GAME", options.game);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // CLI11's own exit codes are not used: whatever the parse error, the status is 2, the one
        // the help page gives for bad usage.
        err << "kelvo_run: " << error.what() << " (see kelvo_run --help)\n";
        return 2;
    }
    // Looked at only after a parse that succeeded, so --help --seed x ends with status 2, but
    // ahead of the rules below, so --help --watch prints the page. With both flags given, help
    // wins over version.
    if (help) {
        out << HELP_TEXT;
        return 0;
    }
    if (version) {
        out << version_line() << "\n";
        return 0;
    }
    // Copied only when --frames was given; otherwise options.frames keeps the caller's value and
    // the local's starting 0 never reaches it.
    if (app.count("--frames")) options.frames = frames;
    // argc counts the program's name, so 2 means that --dap is the only argument; --dap --quiet
    // makes 3 and is refused.
    if (options.dap && argc != 2) {
        err << "kelvo_run: --dap takes no other options; the client's launch request gives them (see kelvo_run --help)\n";
        return 2;
    }
    if ((options.watch || !options.record_path.empty()) && !options.window) {
        err << "kelvo_run: --watch and --record need --window (see kelvo_run --help)\n";
        return 2;
    }
    // The length test has to come first: with fewer than four characters size() - 4 would wrap
    // around and compare would throw. It also turns away a missing GAME and a bare .lua. Tycora is
    // refused because its last four letters are cora, and the comparison minds case, so game.LUA
    // fails too.
    if (options.watch && (options.game.size() <= 4 ||
                          options.game.compare(options.game.size() - 4, 4, ".lua") != 0)) {
        err << "kelvo_run: --watch needs a script GAME, a path ending in .lua (see kelvo_run --help)\n";
        return 2;
    }
    return -1;
}
