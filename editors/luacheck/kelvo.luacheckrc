-- A luacheck standard for kelvo script games: exactly the globals a game's sandbox holds.
--   luacheck --config editors/luacheck/kelvo.luacheckrc game.lua
-- or copy it next to a game as .luacheckrc. Reading or writing anything else is a warning:
-- io, os, dofile and loadfile do not exist on the device, nor do debug.sethook, debug.debug,
-- package.loadlib and package.searchpath; a misspelt field of renderer, game or INPUT is
-- undefined. A script may define only its callbacks as globals; the rest should be locals.
-- math keeps the 5.3 compatibility functions (atan2, pow, ...) because the device's Lua has them.

local function library(names)
    return { fields = names }
end

-- A table the script may fill and replace as it likes.
local OPEN_TABLE = { read_only = false, other_fields = true }

stds.kelvo = {
    globals = { "init", "update", "draw" },
    read_globals = {
        renderer = library({ "clear", "pixel", "rect", "circle", "line", "text", "triangle" }),
        game = library({
            "width", "height", "exit", "set_frame_updates",
            vars = OPEN_TABLE,
        }),
        INPUT = library({
            "NONE", "TOUCH_DOWN", "TOUCH_MOVE", "TOUCH_UP", "BUTTON_0", "BUTTON_1", "GESTURE",
            "FRAME_TICK",
        }),

        "_VERSION", "assert", "collectgarbage", "error", "getmetatable", "ipairs", "load",
        "next", "pairs", "pcall", "print", "rawequal", "rawget", "rawlen", "rawset", "require",
        "select", "setmetatable", "tonumber", "tostring", "type", "warn", "xpcall",
        _G = OPEN_TABLE,
        coroutine = library({
            "close", "create", "isyieldable", "resume", "running", "status", "wrap", "yield",
        }),
        debug = library({
            "gethook", "getinfo", "getlocal", "getmetatable", "getregistry", "getupvalue",
            "getuservalue", "setcstacklimit", "setlocal", "setmetatable", "setupvalue",
            "setuservalue", "traceback", "upvalueid", "upvaluejoin",
        }),
        math = library({
            "abs", "acos", "asin", "atan", "atan2", "ceil", "cos", "cosh", "deg", "exp",
            "floor", "fmod", "frexp", "huge", "ldexp", "log", "log10", "max", "maxinteger",
            "min", "mininteger", "modf", "pi", "pow", "rad", "random", "randomseed", "sin",
            "sinh", "sqrt", "tan", "tanh", "tointeger", "type", "ult",
        }),
        package = library({
            "config", "cpath", "path", "searchers",
            loaded = OPEN_TABLE,
            preload = OPEN_TABLE,
        }),
        string = library({
            "byte", "char", "dump", "find", "format", "gmatch", "gsub", "len", "lower",
            "match", "pack", "packsize", "rep", "reverse", "sub", "unpack", "upper",
        }),
        table = library({ "concat", "insert", "move", "pack", "remove", "sort", "unpack" }),
        utf8 = library({ "char", "charpattern", "codepoint", "codes", "len", "offset" }),
    },
}

std = "kelvo"
