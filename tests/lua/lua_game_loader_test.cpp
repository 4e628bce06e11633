/*
 * Builds small folder trees on disk, runs the Lua game loader on them and compares its log, the
 * launcher's entries and the recorded script paths with exact expectations. discover() runs a
 * folder scan: it changes into a work folder, captures stdout during registration and copies the
 * results out. parse() reads the NAME and DESC lines of a single file. Recorded script paths are
 * relative to the work folder, so a test that later builds a game from a launcher entry enters
 * that folder again and keeps its own launcher alive.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "framework/game_launcher.h"
#include "host/device.h"
#include "lua/lua_game_loader_emulator.h"
#include "lua_test_support.h"

namespace {

using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

const char* const SCANNING = "LuaGameLoader: Scanning games/lua_examples directory for .lua scripts...";

// A scratch root with a working folder inside, so that "../games/lua_examples" stays inside it.
struct DiscoveryRoot {
    // Members are constructed before this body runs, so work() can already use root although it is
    // declared last.
    DiscoveryRoot() { fs::create_directories(work()); }
    std::string work() const { return root.file("work"); }
    TempDir root;
};

// Holds copies of the entry texts, so the result can be read after the launcher that produced it
// is gone.
struct Discovery {
    Lines log;
    int32_t count = 0;
    std::vector<std::pair<std::string, std::string>> entries;  // (name, description)
};

// Pass `keep` when the test needs the launcher afterwards, for example to call an entry's factory;
// without it the entries go into a local launcher that dies on return.
Discovery discover(const std::string& cwd, GameLauncher* keep = nullptr) {
    WorkingDirectory in(cwd);
    TestScreen screen;
    InputManager input;
    GameLauncher local(400, 300, &screen.renderer, nullptr, &input);
    GameLauncher& launcher = keep ? *keep : local;
    Discovery d;
    // Capture starts after the launcher is built, so the log holds just what registration prints
    // and can be compared line by line.
    testing::internal::CaptureStdout();
    d.count = LuaGameLoader::register_all_games(launcher);
    d.log = split_lines(testing::internal::GetCapturedStdout());
    for (const GameEntry& e : launcher.entries()) d.entries.push_back({e.name, e.description});
    return d;
}

struct Header {
    std::string name;
    std::string description;
    bool read;
};

// Both buffers start full of 'X', so a value the loader left unwritten or without its terminating
// zero would show up as stray X's in the result. The sizes leave room for 63 and 127 characters
// plus the zero.
Header parse(const std::string& path) {
    char name[64];
    char description[128];
    memset(name, 'X', sizeof name);
    memset(description, 'X', sizeof description);
    const bool read = LuaGameLoader::parse_metadata(path.c_str(), name, description);
    return {name, description, read};
}

}  // namespace

// All three candidate folders exist here, each with one script. The parent folder's is tried first
// and ends the search, so the count is 1 and neither Here nor Local is registered.
TEST(LuaDiscovery, FirstExistingFolderWins) {
    DiscoveryRoot r;
    r.root.write("games/lua_examples/up.lua", "-- NAME: Up\n");
    r.root.write("work/games/lua_examples/here.lua", "-- NAME: Here\n");
    r.root.write("work/lua_examples/local.lua", "-- NAME: Local\n");
    const Discovery d = discover(r.work());
    EXPECT_EQ(d.log, (Lines{SCANNING, "LuaGameLoader: Found directory: ../games/lua_examples",
                            "LuaGameLoader: Found up.lua - 'Up'", "Registered game: Up - Lua Script",
                            "LuaGameLoader: Registered 1 Lua games"}));
    EXPECT_EQ(d.count, 1);
    EXPECT_EQ(factory_data_list.back()->script_path, std::string("../games/lua_examples/up.lua"));
}

// A plain file occupies each of the first two candidate paths, so the search has to go on to the
// third. The script has no NAME line and is therefore listed under its stem, "local".
TEST(LuaDiscovery, CandidateThatIsAFileIsSkipped) {
    DiscoveryRoot r;
    r.root.write("games/lua_examples", "not a folder");
    r.root.write("work/games/lua_examples", "not a folder either");
    r.root.write("work/lua_examples/local.lua", "-- DESC: Third\n");
    const Discovery d = discover(r.work());
    EXPECT_EQ(d.log, (Lines{SCANNING, "LuaGameLoader: Found directory: ./lua_examples",
                            "LuaGameLoader: Found local.lua - 'local'",
                            "Registered game: local - Third",
                            "LuaGameLoader: Registered 1 Lua games"}));
}

TEST(LuaDiscovery, NoFolder) {
    DiscoveryRoot r;
    const Discovery d = discover(r.work());
    EXPECT_EQ(d.log, (Lines{SCANNING, "LuaGameLoader: Could not find games/lua_examples directory",
                            "LuaGameLoader: Tried: ../games/lua_examples, games/lua_examples, "
                            "./lua_examples"}));
    EXPECT_EQ(d.count, 0);
    EXPECT_TRUE(d.entries.empty());
}

// Only regular files (or links to them) whose extension is exactly ".lua" are listed; odd
// entries and odd names are skipped or listed without harm.
TEST(LuaDiscovery, ExtensionAndEntryRules) {
    DiscoveryRoot r;
    // The files are empty, so accepted ones are listed under their stem. By the std::filesystem
    // rules ".lua" is a stem without an extension and is skipped, while "..lua" has the stem "."
    // and the extension ".lua" and is listed.
    const std::string dir = "work/games/lua_examples/";
    for (const char* name : {"plain.lua", "UPPER.LUA", "Mixed.Lua", "backup.lua.bak", ".lua",
                             "..lua", "notes.txt", "empty.lua", "\xff\xfe.lua"})
        r.root.write(dir + name, "");
    // A folder is skipped even if its name ends in .lua, and the scan does not descend into it:
    // "inner" is not among the expected names.
    fs::create_directories(r.root.file(dir + "folder.lua"));
    r.root.write(dir + "folder.lua/inner.lua", "");
    // A link to a missing target is passed over without ending the scan, unlike the link loops in
    // SymlinkLoopIsAScanError.
    fs::create_symlink(r.root.file("nowhere.lua"), r.root.file(dir + "broken.lua"));
    r.root.write("target.txt", "-- NAME: Linked\n");
    // The extension is taken from the link's own name and the header from the file behind it, so a
    // .txt target is still listed as "Linked".
    fs::create_symlink(r.root.file("target.txt"), r.root.file(dir + "link.lua"));
    // 251 + 4 = 255 bytes, the longest file name common Linux file systems accept.
    const std::string long_name = std::string(251, 'n') + ".lua";
    r.root.write(dir + long_name, "-- NAME: Long\n");

    const Discovery d = discover(r.work());
    std::set<std::string> names;
    for (const auto& entry : d.entries) {
        names.insert(entry.first);
        // None of the files has a DESC line; the menu then shows "Lua Script", although
        // parse_metadata itself yields an empty description.
        EXPECT_EQ(entry.second, "Lua Script");
    }
    // A set, because directory iteration has no fixed order. The separate check of the count would
    // reveal an entry listed twice, which a set hides.
    const std::set<std::string> want = {"plain", ".", "empty", "\xff\xfe", "Linked", "Long"};
    EXPECT_EQ(names, want);
    EXPECT_EQ(d.count, 6);
    EXPECT_EQ(d.log.back(), "LuaGameLoader: Registered 6 Lua games");
    EXPECT_NE(std::find(d.log.begin(), d.log.end(), "LuaGameLoader: Found \xff\xfe.lua - '\xff\xfe'"),
              d.log.end());
}

// A path longer than 255 characters is cut in the record; the header comes from the full path
// and the game then fails to open the cut path.
TEST(LuaDiscovery, LongPathIsCut) {
    DiscoveryRoot r;
    const std::string long_name = std::string(251, 'p') + ".lua";
    r.root.write("work/games/lua_examples/" + long_name, "-- NAME: Long one\n");
    TestScreen screen;
    InputManager input;
    GameLauncher launcher(400, 300, &screen.renderer, nullptr, &input);
    const Discovery d = discover(r.work(), &launcher);
    ASSERT_EQ(d.count, 1);
    // The folder prefix has 19 characters, so the full path has 19 + 255 = 274. The cut drops the
    // last 19: fifteen p's and ".lua".
    const std::string full = "games/lua_examples/" + long_name;
    const std::string cut = full.substr(0, 255);
    EXPECT_EQ(factory_data_list.back()->script_path, cut);
    EXPECT_EQ(d.entries[0].first, "Long one");

    WorkingDirectory in(r.work());
    testing::internal::CaptureStdout();
    // The factory still runs for a path that cannot be opened; the failure appears as the last
    // line of the log.
    std::unique_ptr<Game> game(launcher.entries()[0].factory(400, 300, &screen.renderer, nullptr, &input));
    const Lines log = split_lines(testing::internal::GetCapturedStdout());
    EXPECT_EQ(log.back(), "LuaGame: Failed to load " + cut + ": Failed to open file: " + cut);
}

// The factory builds a working game for the discovered path.
TEST(LuaDiscovery, FactoryRunsTheScript) {
    DiscoveryRoot r;
    r.root.write("work/games/lua_examples/dot.lua",
                 "-- NAME: Dot\n-- DESC: One pixel\nfunction draw() renderer.pixel(7, 7, true) end\n");
    TestScreen screen;
    InputManager input;
    GameLauncher launcher(400, 300, &screen.renderer, nullptr, &input);
    const Discovery d = discover(r.work(), &launcher);
    ASSERT_EQ(d.entries, (std::vector<std::pair<std::string, std::string>>{{"Dot", "One pixel"}}));
    WorkingDirectory in(r.work());
    testing::internal::CaptureStdout();
    // The renderer is handed to the factory here, so the script draws on this test's screen and
    // not on the one discover() used.
    std::unique_ptr<Game> game(launcher.entries()[0].factory(400, 300, &screen.renderer, nullptr, &input));
    game->draw();
    testing::internal::GetCapturedStdout();
    EXPECT_PIXELS(lit_pixels(screen.renderer), (PixelSet{{7, 7}}));
}

// An entry that cannot be examined ends the scan with the error's text.
TEST(LuaDiscovery, SymlinkLoopIsAScanError) {
    DiscoveryRoot r;
    fs::create_directories(r.root.file("work/games/lua_examples"));
    // Each link names itself, so resolving it fails with an error instead of reporting a missing
    // file. The error ends the scan, and no "Registered" line follows.
    fs::create_symlink("loop.lua", r.root.file("work/games/lua_examples/loop.lua"));
    fs::create_symlink("loop.txt", r.root.file("work/games/lua_examples/loop.txt"));
    const Discovery d = discover(r.work());
    EXPECT_EQ(d.log, (Lines{SCANNING, "LuaGameLoader: Found directory: games/lua_examples",
                            "LuaGameLoader: Error scanning directory: Too many levels of symbolic links"}));
    EXPECT_EQ(d.count, 0);
}

TEST(LuaDiscovery, UnreadableFolderIsAScanError) {
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not apply to root";
    DiscoveryRoot r;
    r.root.write("work/games/lua_examples/a.lua", "");
    chmod(r.root.file("work/games/lua_examples").c_str(), 0);
    const Discovery d = discover(r.work());
    // The permissions come back before any assertion can leave the test; otherwise the folder
    // would stay unreadable and could not be emptied.
    chmod(r.root.file("work/games/lua_examples").c_str(), 0755);
    ASSERT_EQ(d.log.size(), 3u);
    EXPECT_EQ(d.log[2], "LuaGameLoader: Error scanning directory: Permission denied");
    EXPECT_EQ(d.count, 0);
}

TEST(LuaDiscovery, HeaderRules) {
    TempDir dir;
    // 500 dashes and a newline make 501 bytes, and "-- DESC: " brings that to 510, so "a" is byte
    // 511, the last one the loader considers. In the last row the marker itself starts at byte 512
    // and goes unseen.
    const std::string pad(500, '-');
    struct Row {
        const char* label;
        std::string bytes;
        std::string name;  // "" with stem_default means the stem
        std::string description;
    };
    // Each is one character longer than its buffer can hold beside the terminating zero.
    const std::string n64(64, 'n'), d128(128, 'd');
    // Rows without a valid NAME line expect "header", the stem of the file that every row
    // rewrites, whereas an empty NAME value replaces the stem with "". The zero byte row passes
    // its length, 26, because the string would otherwise end at the zero; the loader stops there
    // too, so the DESC line after it is lost.
    const Row rows[] = {
        {"no header",        "print(1)\n",                                  "header", ""},
        {"both, any order",  "-- DESC: Fun\nx=1\n-- NAME: Game\n",          "Game", "Fun"},
        {"spaces skipped",   "-- NAME:   Spaced  \n",                       "Spaced  ", ""},
        {"tab kept",         "-- NAME:\tTabbed\n",                          "\tTabbed", ""},
        {"no space marker",  "--NAME: No\n--  DESC: No\n",                  "header", ""},
        {"indented marker",  "  -- NAME: No\n",                             "header", ""},
        {"lower case",       "-- name: No\n-- Desc: No\n",                  "header", ""},
        {"later wins",       "-- NAME: One\n-- NAME: Two\n",                "Two", ""},
        {"empty values",     "-- NAME:\n-- DESC:   \n",                     "", ""},
        {"carriage returns", "-- NAME: Win\r\n-- DESC: Dos\r\n",            "Win\r", "Dos\r"},
        {"no final newline", "-- NAME: Last",                               "Last", ""},
        {"zero byte",        std::string("-- NAME: ab\0cd\n-- DESC: x\n", 26), "ab", ""},
        {"name cut at 63",   "-- NAME: " + n64 + "\n",                      n64.substr(0, 63), ""},
        {"desc cut at 127",  "-- DESC: " + d128 + "\n",                     "header", d128.substr(0, 127)},
        {"desc ends past 511",
         pad + "\n-- DESC: abcdefghij\n",                                   "header", "a"},
        {"desc starts at byte 512",
         std::string(510, '-') + "\n-- DESC: late\n",                       "header", ""},
    };
    for (const Row& row : rows) {
        const Header h = parse(dir.write("header.lua", row.bytes));
        // True even for rows without a marker: the result tells whether bytes were read, not
        // whether a header was found.
        EXPECT_TRUE(h.read) << row.label;
        EXPECT_EQ(h.name, row.name) << row.label;
        EXPECT_EQ(h.description, row.description) << row.label;
    }
}

TEST(LuaDiscovery, HeaderDefaultsAndFailures) {
    TempDir dir;
    const std::string stem(70, 's');
    // The 63-character limit applies to the fallback name as well as to a NAME value.
    const Header long_stem = parse(dir.write(stem + ".lua", "x = 1\n"));
    EXPECT_EQ(long_stem.name, stem.substr(0, 63));

    const Header empty = parse(dir.write("empty.lua", ""));
    // An empty file counts as not read, yet the name and description are still filled in, so a
    // caller can use them after a false result.
    EXPECT_FALSE(empty.read);
    EXPECT_EQ(empty.name, "empty");
    EXPECT_EQ(empty.description, "");

    const std::string missing = dir.file("missing.lua");
    testing::internal::CaptureStdout();
    const Header gone = parse(missing);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "LuaGameLoader: Warning - could not open " + missing + " for metadata\n");
    EXPECT_FALSE(gone.read);
    EXPECT_EQ(gone.name, "missing");

    // A folder gives the same warning and result as a missing file.
    fs::create_directories(dir.file("folder.lua"));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(parse(dir.file("folder.lua")).read);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "LuaGameLoader: Warning - could not open " + dir.file("folder.lua") + " for metadata\n");
}

// At start-up the script games head the menu, before the built-in games.
TEST(LuaDiscovery, ScriptGamesComeFirstInTheMenu) {
    DiscoveryRoot r;
    r.root.write("work/games/lua_examples/first.lua", "-- NAME: First\n");
    WorkingDirectory in(r.work());
    TestScreen screen;
    InputManager input;
    GameLauncher launcher(400, 300, &screen.renderer, nullptr, &input);
    testing::internal::CaptureStdout();
    // This is the device's start-up registration, not the loader's function of the same name, so
    // built-in games are added too.
    register_all_games(launcher);
    testing::internal::GetCapturedStdout();
    ASSERT_GE(launcher.entries().size(), 2u);
    EXPECT_EQ(std::string(launcher.entries()[0].name), "First");
    // first.lua has no DESC line and so carries the fallback description; finding that text
    // further down would mean a script was listed after the first place.
    for (size_t i = 1; i < launcher.entries().size(); ++i)
        EXPECT_NE(std::string(launcher.entries()[i].description), "Lua Script");
}
