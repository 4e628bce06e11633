-- Runs one file of Lua's 5.4.4 test suite the way the suite's all.lua runs it, after the same
-- set-up, so that every file's outcome shows on its own. Run from the suite's folder:
--   INTERPRETER run_file.lua FILE
-- Where the interpreter differs from Lua 5.4.4 on purpose, a check is turned into the check of
-- what it does instead (EDITS below); nothing else is changed.

local file = assert(..., "usage: run_file.lua FILE")

-- all.lua's set-up for a user build (_U): no internal test library, no non-portable tests, no
-- slow ones; no debug library until a file requires it.
_U = true
_soft, _port, _nomsg = true, true, true
_G.ARG = arg
debug = nil
T = nil
assert(os.setlocale("C"))

-- How all.lua loads each file: through string.dump and load (some stripped of debug
-- information), or directly; and what some of them must return.
local DUMPED, DIRECT = "dumped", "direct"
local FILES = {
  ["main.lua"] = {DUMPED},
  ["gc.lua"] = {DIRECT},
  ["db.lua"] = {DUMPED},
  ["calls.lua"] = {DUMPED, returns = function(r) return r == deep and deep end},
  ["strings.lua"] = {DIRECT},
  ["literals.lua"] = {DIRECT},
  ["tpack.lua"] = {DUMPED},
  ["attrib.lua"] = {DUMPED, returns = function(r) return r == 27 end},
  ["gengc.lua"] = {DUMPED},
  ["locals.lua"] = {DUMPED, returns = function(r) return r == 5 end},
  ["constructs.lua"] = {DUMPED},
  ["code.lua"] = {DUMPED, strip = true},
  ["cstack.lua"] = {DUMPED},
  ["nextvar.lua"] = {DUMPED},
  ["pm.lua"] = {DUMPED},
  ["utf8.lua"] = {DUMPED},
  ["api.lua"] = {DUMPED},
  ["events.lua"] = {DUMPED, returns = function(r) return r == 12 end},
  ["vararg.lua"] = {DUMPED},
  ["closure.lua"] = {DUMPED},
  ["coroutine.lua"] = {DUMPED},
  ["goto.lua"] = {DUMPED, strip = true},
  ["errors.lua"] = {DUMPED},
  ["math.lua"] = {DUMPED},
  ["sort.lua"] = {DUMPED, strip = true},
  ["bitwise.lua"] = {DUMPED},
  ["verybig.lua"] = {DUMPED, strip = true, returns = function(r) return r == 10 end},
  ["files.lua"] = {DUMPED},
}
local how = assert(FILES[file], "not a file all.lua runs: " .. file)

-- Each edit replaces a check by one on the same lines, so that every line number stays.
local EDITS = {
  -- With KELVO_SUITE_COUNT_HOOK set, the state times its scripts with a count hook that is
  -- always set (LUA_BUDGET_POLL): the first check, that no hook is set, checks that it is.
  ["db.lua"] = os.getenv("KELVO_SUITE_COUNT_HOOK") and {
    {"\nassert(not debug.gethook())\n", "\nassert(debug.gethook())\n"},
  },
  -- A call's line is the line where its arguments open (Lua 5.4.4: where the called
  -- expression starts).
  ["errors.lua"] = {
    {"lineerror([[\na\n(\n23)\n]], 1)", "lineerror([[\na\n(\n23)\n]], 2)"},
    {"\na\n.\nx\n(\n23\n)\n]], 2)", "\na\n.\nx\n(\n23\n)\n]], 5)"},
  },
}

local function load_file()
  local edits = EDITS[file]
  if not edits then return assert(loadfile(file)) end
  local f = assert(io.open(file, "rb"))
  local source = f:read("a")
  f:close()
  for _, edit in ipairs(edits) do
    local old, new = edit[1], edit[2]
    local at = assert(source:find(old, 1, true), file .. " lacks the check " .. string.format("%q", old))
    source = source:sub(1, at - 1) .. new .. source:sub(at + #old)
  end
  return assert(load(source, "@" .. file))
end

-- all.lua traces collections from gc.lua on (a finalizer that comes back every cycle).
if file ~= "main.lua" then require("tracegc").start() end

local chunk = load_file()
if how[1] == DUMPED then chunk = assert(load(string.dump(chunk, how.strip))) end
local result = chunk()
if how.returns then assert(how.returns(result), file .. " returned " .. tostring(result)) end
io.stderr:write("\n", file, " passed\n")
