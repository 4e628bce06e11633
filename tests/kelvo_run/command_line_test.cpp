// The command line: every option read into the options, bad usage refused with status 2.
#include "kelvo_run/command_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace {

// What one call of the parser left behind: its status, the options it filled in, and the text it
// wrote to the two streams.
struct Parsed {
    // -1 means the options were accepted and the program should go on; 0 (help, version) and 2
    // (bad usage) are exit statuses.
    int status;
    RunOptions options;
    std::string out;
    std::string err;
};

// Takes the arguments by value because the program name has to be put in front as argv[0]. The
// tests then list just what a user would type after it.
Parsed parse(std::vector<const char*> args) {
    args.insert(args.begin(), "kelvo_run");
    Parsed parsed;
    std::ostringstream out, err;
    parsed.status = parse_command_line(int(args.size()), args.data(), parsed.options, out, err);
    parsed.out = out.str();
    parsed.err = err.str();
    return parsed;
}

TEST(CommandLine, EveryOptionIsRead) {
    const Parsed p = parse({"--frames", "600", "--input", "in.txt", "--png", "a.png", "--gif",
                            "a.gif", "--scale", "8", "--seed", "4294967295", "--quiet", "--stats",
                            "games/x.lua"});
    // Stops the test here on a refusal, with the parser's message, since the options would mean
    // nothing.
    ASSERT_EQ(p.status, -1) << p.err;
    EXPECT_EQ(p.options.frames, 600);
    EXPECT_EQ(p.options.input_path, "in.txt");
    EXPECT_EQ(p.options.png_path, "a.png");
    EXPECT_EQ(p.options.gif_path, "a.gif");
    EXPECT_EQ(p.options.scale, 8);
    // The largest accepted seed, 2^32 - 1; one more is refused in the bad usage table.
    EXPECT_EQ(p.options.seed, 4294967295u);
    EXPECT_TRUE(p.options.quiet);
    EXPECT_TRUE(p.options.stats);
    EXPECT_FALSE(p.options.list);
    EXPECT_EQ(p.options.game, "games/x.lua");

    // An empty command line is valid: no game is named and the defaults stand.
    const Parsed defaults = parse({});
    ASSERT_EQ(defaults.status, -1);
    // Without --frames the field tests as false, which cannot be confused with a given count, as
    // the smallest accepted one is 1.
    EXPECT_FALSE(defaults.options.frames);
    EXPECT_EQ(defaults.options.scale, 1);
    EXPECT_EQ(defaults.options.seed, 1u);
    EXPECT_EQ(defaults.options.game, "");
    EXPECT_FALSE(defaults.options.window);
    EXPECT_FALSE(defaults.options.watch);
    EXPECT_EQ(defaults.options.record_path, "");
    EXPECT_TRUE(parse({"--list"}).options.list);
    // --watch and --record are refused without --window, and --watch also needs a path ending in
    // .lua, so the four are given together.
    const Parsed window = parse({"--window", "--watch", "--record", "played.txt", "x.lua"});
    ASSERT_EQ(window.status, -1) << window.err;
    EXPECT_TRUE(window.options.window);
    EXPECT_TRUE(window.options.watch);
    EXPECT_EQ(window.options.record_path, "played.txt");
    // The value may also be joined to the option with an equals sign.
    EXPECT_EQ(parse({"--frames=5"}).options.frames, 5);
}

TEST(CommandLine, BadUsageIsStatusTwoWithOneClearLine) {
    struct Case {
        std::vector<const char*> args;
        // The expected line without the closing hint about --help, which the loop appends.
        const char* error;
    };
    const Case cases[] = {
        {{"--scale", "0"}, "kelvo_run: --scale: needs a whole number from 1 to 8, not '0'"},
        {{"--scale", "9"}, "kelvo_run: --scale: needs a whole number from 1 to 8, not '9'"},
        {{"--scale", "two"}, "kelvo_run: --scale: needs a whole number from 1 to 8, not 'two'"},
        {{"--frames", "-1"}, "kelvo_run: --frames: needs a whole number from 1 to 100000000, not '-1'"},
        {{"--frames", "0"}, "kelvo_run: --frames: needs a whole number from 1 to 100000000, not '0'"},
        // Beyond what a 64-bit number holds.
        {{"--frames", "9999999999999999999"}, "kelvo_run: --frames: needs a whole number from 1 to 100000000, not '9999999999999999999'"},
        {{"--frames", "99999999999999999999999"}, "kelvo_run: --frames: needs a whole number from 1 to 100000000, not '99999999999999999999999'"},
        {{"--seed", "4294967296"}, "kelvo_run: --seed: needs a whole number from 0 to 4294967295, not '4294967296'"},
        {{"--seed", "-1"}, "kelvo_run: --seed: needs a whole number from 0 to 4294967295, not '-1'"},
        {{"--png", ""}, "kelvo_run: --png: needs a file name"},
        {{"--bogus"}, "kelvo_run: The following argument was not expected: --bogus"},
        {{"a.lua", "b.lua"}, "kelvo_run: The following argument was not expected: b.lua"},
        {{"--watch", "a.lua"}, "kelvo_run: --watch and --record need --window"},
        {{"--record", "r.txt"}, "kelvo_run: --watch and --record need --window"},
        {{"--window", "--record", ""}, "kelvo_run: --record: needs a file name"},
        {{"--window", "--watch"}, "kelvo_run: --watch needs a script GAME, a path ending in .lua"},
        {{"--window", "--watch", "Tycora"}, "kelvo_run: --watch needs a script GAME, a path ending in .lua"},
        {{"--dap", "a.lua"}, "kelvo_run: --dap takes no other options; the client's launch request gives them"},
    };
    for (const Case& c : cases) {
        // Names the case in a failure report, as the expectations below are the same for the whole
        // table.
        SCOPED_TRACE(c.error);
        const Parsed p = parse(c.args);
        EXPECT_EQ(p.status, 2);
        // Compares the complete error text, so a second line or a missing newline fails as well.
        // Standard output has to stay empty.
        EXPECT_EQ(p.err, std::string(c.error) + " (see kelvo_run --help)\n");
        EXPECT_EQ(p.out, "");
    }
    // An option at the end of the line with its value missing. The test fixes just the status and
    // the start of the message.
    const Parsed missing = parse({"--frames"});
    EXPECT_EQ(missing.status, 2);
    // rfind with position 0 can match at the start of the string alone, which makes it a prefix
    // test.
    EXPECT_EQ(missing.err.rfind("kelvo_run: --frames", 0), 0u) << missing.err;
}

TEST(CommandLine, HelpIsAManualPageThatNamesEveryOption) {
    const Parsed help = parse({"--help"});
    EXPECT_EQ(help.status, 0);
    // Help goes to standard output with status 0, unlike bad usage, which goes to the error
    // stream.
    EXPECT_EQ(help.out, HELP_TEXT);
    // The comparison above would still hold if HELP_TEXT lacked an option, so the sections,
    // options and input file commands are looked up one by one. A new option needs its entry here.
    for (const char* part : {"NAME\n", "SYNOPSIS\n", "OPTIONS\n", "INPUT FILE\n", "EXIT STATUS\n",
                             "EXAMPLE\n", "--frames N", "--input FILE", "--png FILE", "--gif FILE",
                             "--scale K", "--seed S", "--list", "--quiet", "--stats", "--version",
                             "touch X Y", "key0", "key1", "escape", "close", "shot FILE.png",
                             "expect FILE.png", "WINDOW MODE\n", "--window", "--watch",
                             "--record FILE", "--dap", "DEBUGGING\n", "stopOnEntry", "cwd"})
        EXPECT_NE(help.out.find(part), std::string::npos) << part;
    EXPECT_EQ(parse({"-h"}).out, HELP_TEXT);

    const Parsed version = parse({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, version_line() + "\n");
    // Fixes the program name in front of the version without fixing the version itself.
    EXPECT_EQ(version.out.rfind("kelvo_run ", 0), 0u);
}

}  // namespace
