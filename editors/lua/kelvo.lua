---@meta kelvo

-- What a kelvo script game sees beyond standard Lua 5.4, for the Lua language server: the
-- tables renderer, game and INPUT, the callbacks a script defines, and what the sandbox takes
-- away. Integers are 32-bit and floats single precision on the device (math.maxinteger is
-- 2147483647; numbers print with "%.7g").
--
-- Call the API with a dot (renderer.pixel(x, y, true)), never a colon. An argument typed
-- `integer` must be an integer or a string holding one ("3"); 1.5 is an error. A colour or
-- flag typed `boolean|any` is read for truth: nil and false are false (black), anything else
-- true (white). An optional argument is absent only when the call passes fewer arguments; an
-- explicit nil is read like any other value.
--
-- A state runs the file as plain Lua to compare it with what the game host installs, so every
-- name here is a real assignment and every sandbox removal a real `= nil`.

-- renderer and game are classes, not plain tables: the language server only calls a field
-- undefined (renderer.pixl) on a value whose type is a class or an enum.

---Draws into the 400 x 300 one-bit screen. Drawing off the screen is clipped, never an error.
---@class kelvo.Renderer
renderer = {}

---Clears the whole screen to black. Arguments, if any, are ignored.
function renderer.clear() end

---Sets one pixel.
---@param x integer
---@param y integer
---@param color boolean|any true (white) or false (black), read for truth
function renderer.pixel(x, y, color) end

---Draws a rectangle outline one pixel wide, or fills it; its far corner is (x + width - 1, y + height - 1).
---@param x integer
---@param y integer
---@param width integer
---@param height integer
---@param color boolean|any read for truth
---@param filled? boolean|any fills when true; absent or nil draws the outline
function renderer.rect(x, y, width, height, color, filled) end

---Draws a circle around (cx, cy), or a disc when filled.
---@param cx integer
---@param cy integer
---@param radius integer
---@param color boolean|any read for truth
---@param filled? boolean|any fills when true; absent or nil draws the outline
function renderer.circle(cx, cy, radius, color, filled) end

---Draws a line from (x0, y0) to (x1, y1), `thickness` pixels wide (1 when left out; an explicit nil is an error).
---@param x0 integer
---@param y0 integer
---@param x1 integer
---@param y1 integer
---@param color boolean|any read for truth
---@param thickness integer
---@overload fun(x0: integer, y0: integer, x1: integer, y1: integer, color: boolean|any)
function renderer.line(x0, y0, x1, y1, color, thickness) end

---Draws text in the 5x5 font with its top-left corner at (x, y); the text colour stays set afterwards.
---@param x integer
---@param y integer
---@param text string|number a number is drawn as its text; the text ends at its first zero byte
---@param color boolean|any read for truth
function renderer.text(x, y, text, color) end

---Draws a triangle's outline through three corners, or fills it.
---@param x0 integer
---@param y0 integer
---@param x1 integer
---@param y1 integer
---@param x2 integer
---@param y2 integer
---@param color boolean|any read for truth
---@param filled? boolean|any fills when true; absent or nil draws the outline
function renderer.triangle(x0, y0, x1, y1, x2, y2, color, filled) end

---The running game: the screen size, ending the game, frame ticks, the script's own values.
---@class kelvo.Game
game = {}

---The screen's width in pixels (400).
---@return integer
function game.width() end

---The screen's height in pixels (300).
---@return integer
function game.height() end

---Ends the game, back to the menu, right after the current `update` returns (from `init`, `draw` or the top level: after the next `update`).
function game.exit() end

---While on, `update` receives one `INPUT.FRAME_TICK` event every frame (60 a second); off when `on` is left out.
---@param on? boolean|any read for truth
function game.set_frame_updates(on) end

-- Typed plain `table`: any field of it may be read without a warning.
---A table for the script's own values; it lasts as long as this run of the game.
---@type table
game.vars = {}

---The event types `update` receives in `event.type`. The device sends TOUCH_DOWN, BUTTON_0 (KEY0), BUTTON_1 (KEY1) and FRAME_TICK.
---@enum kelvo.InputType
INPUT = {
    NONE = 0,
    TOUCH_DOWN = 1,
    TOUCH_MOVE = 2,
    TOUCH_UP = 3,
    BUTTON_0 = 4,
    BUTTON_1 = 5,
    GESTURE = 6,
    FRAME_TICK = 7,
}

---The table `update` receives, a new one for every event.
---@class kelvo.Event
---@field type kelvo.InputType one of the INPUT values
---@field x integer the touch's x in screen pixels (for a key press, 0 unless a touch came in the same frame)
---@field y integer the touch's y in screen pixels
---@field button_id integer always 0 on the device
---@field valid boolean true for every event delivered

-- The callbacks: the script's own globals, each optional, looked up at every call.

---The script defines it: called once, after the top level has run, when the game starts.
function init() end

---The script defines it: called for every input event and, while frame updates are on, every frame tick.
---@param event kelvo.Event
---@return any changed read for truth; the device takes no action on it
function update(event) end

---The script defines it: called every frame on a cleared screen, to draw the whole screen.
function draw() end

-- The sandbox. Present unchanged beyond what is said here:
-- * load(chunk [, chunkname [, mode [, env]]]) loads source text only, whatever `mode` says.
-- * require(name) finds `name` (dots for folders) only as a .lua file in the game's own folder,
--   at most 64 KiB, and in package.preload; package.path and package.cpath are empty.
-- * warn(...) is accepted and shown nowhere.
-- * Every callback, the top level and every finalizer stops with an error after one second,
--   or when the script's memory grows beyond 64 MiB.

---Absent on the device: a script game cannot read or write files.
---@deprecated
io = nil

---Absent on the device: no clock, no environment, no processes; use `math.random` for chance.
---@deprecated
os = nil

---Absent on the device: use `require` for a module in the game's folder.
---@deprecated
dofile = nil

---Absent on the device: use `require` for a module in the game's folder.
---@deprecated
loadfile = nil

---Absent on the device: no native modules.
---@deprecated
package.loadlib = nil

---Absent on the device.
---@deprecated
package.searchpath = nil

---Absent on the device: the time budget owns the hook.
---@deprecated
debug.sethook = nil

---Absent on the device: it would wait on standard input.
---@deprecated
debug.debug = nil
