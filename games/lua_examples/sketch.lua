-- NAME: Sketch Pad
-- DESC: Draw with pen, lines, boxes, circles, triangles and spray
--
-- Touch the canvas to draw with the selected tool; touch the toolbar to pick a tool, the ink
-- (white, or black to erase), the pen size, to clear the page or to leave (X).
-- Space (KEY0) picks the next tool, Enter (KEY1) ends the current stroke.

local W, H = game.width(), game.height()
local BAR = 30                                    -- toolbar height
local TOOLS = {
  { name = "pen",      points = 0 },              -- 0: a stroke of any length
  { name = "line",     points = 2 },
  { name = "box",      points = 2 },
  { name = "circle",   points = 2 },
  { name = "triangle", points = 3 },
  { name = "spray",    points = 1 },
}
local SIZES = {1, 3, 5}
local BUTTON = 36                                 -- toolbar button width
local MAX_SHAPES = 600

local v = game.vars
v.tool, v.ink, v.size = 1, true, 1
v.shapes = {}                                     -- everything drawn, redrawn every frame
v.pending = {}                                    -- points of the shape being made

local function say(x, y, s, color)
  renderer.text(x, y, (tostring(s):gsub(" ", "   ")), color)
end

local function add_shape(shape)
  if #v.shapes >= MAX_SHAPES then table.remove(v.shapes, 1) end
  v.shapes[#v.shapes + 1] = shape
end

local function finish_pending()
  local tool = TOOLS[v.tool].name
  local p = v.pending
  local shape = { tool = tool, ink = v.ink, size = SIZES[v.size] }
  if tool == "line" then
    shape.x0, shape.y0, shape.x1, shape.y1 = p[1].x, p[1].y, p[2].x, p[2].y
  elseif tool == "box" then
    shape.x, shape.y = math.min(p[1].x, p[2].x), math.min(p[1].y, p[2].y)
    shape.w, shape.h = math.abs(p[1].x - p[2].x) + 1, math.abs(p[1].y - p[2].y) + 1
    shape.filled = v.size == 3                    -- the widest size fills
  elseif tool == "circle" then
    local dx, dy = p[2].x - p[1].x, p[2].y - p[1].y
    shape.cx, shape.cy, shape.r = p[1].x, p[1].y, math.floor(math.sqrt(dx * dx + dy * dy) + 0.5)
    shape.filled = v.size == 3
  elseif tool == "triangle" then
    shape.pts = { p[1].x, p[1].y, p[2].x, p[2].y, p[3].x, p[3].y }
    shape.filled = v.size == 3
  end
  add_shape(shape)
  v.pending = {}
end

local function spray(x, y)
  local dots = {}
  local radius = 6 + 4 * v.size
  for _ = 1, 40 do
    local a, r = math.random() * 2 * math.pi, math.random() * radius
    dots[#dots + 1] = { x = x + math.floor(r * math.cos(a)), y = y + math.floor(r * math.sin(a)) }
  end
  add_shape({ tool = "spray", ink = v.ink, dots = dots })
end

local function canvas_touch(x, y)
  local tool = TOOLS[v.tool]
  if tool.name == "spray" then spray(x, y) return end
  if tool.name == "pen" then
    local last = v.pending[#v.pending]
    if last then
      add_shape({ tool = "line", ink = v.ink, size = SIZES[v.size], x0 = last.x, y0 = last.y, x1 = x, y1 = y })
    else
      add_shape({ tool = "dot", ink = v.ink, size = SIZES[v.size], x = x, y = y })
    end
    v.pending[#v.pending + 1] = { x = x, y = y }
    return
  end
  v.pending[#v.pending + 1] = { x = x, y = y }
  if #v.pending == tool.points then finish_pending() end
end

local function toolbar_touch(x)
  local slot = x // BUTTON + 1
  v.pending = {}
  if slot <= #TOOLS then
    v.tool = slot
  elseif slot == #TOOLS + 1 then
    v.ink = not v.ink
  elseif slot == #TOOLS + 2 then
    v.size = v.size % #SIZES + 1
  elseif slot == #TOOLS + 3 or slot == #TOOLS + 4 then
    v.shapes = {}
  elseif x >= W - BUTTON then
    game.exit()
  end
end

function init()
  -- Pure event-driven: no frame ticks needed.
  game.set_frame_updates(false)
end

function update(e)
  if e.type == INPUT.TOUCH_DOWN then
    if e.y < BAR then toolbar_touch(e.x) else canvas_touch(e.x, e.y) end
  elseif e.type == INPUT.BUTTON_0 then
    v.pending = {}
    v.tool = v.tool % #TOOLS + 1
  elseif e.type == INPUT.BUTTON_1 then
    v.pending = {}
  else
    return false
  end
  return true
end

local function draw_shape(s)
  local c = s.ink
  if s.tool == "line" then
    renderer.line(s.x0, s.y0, s.x1, s.y1, c, s.size)
  elseif s.tool == "dot" then
    renderer.circle(s.x, s.y, s.size // 2, c, true)
  elseif s.tool == "box" then
    renderer.rect(s.x, s.y, s.w, s.h, c, s.filled)
  elseif s.tool == "circle" then
    renderer.circle(s.cx, s.cy, s.r, c, s.filled)
  elseif s.tool == "triangle" then
    local p = s.pts
    renderer.triangle(p[1], p[2], p[3], p[4], p[5], p[6], c, s.filled)
  elseif s.tool == "spray" then
    for _, d in ipairs(s.dots) do renderer.pixel(d.x, d.y, c) end
  end
end

-- Small pictures of the tools, drawn inside a button at (x, 0).
local function draw_icon(i, x, color)
  local cx, cy = x + BUTTON // 2, BAR // 2
  local name = TOOLS[i].name
  if name == "pen" then
    renderer.line(cx - 8, cy + 6, cx - 2, cy - 4, color)
    renderer.line(cx - 2, cy - 4, cx + 3, cy + 3, color)
    renderer.line(cx + 3, cy + 3, cx + 8, cy - 6, color)
  elseif name == "line" then
    renderer.line(cx - 9, cy + 7, cx + 9, cy - 7, color, 3)
  elseif name == "box" then
    renderer.rect(cx - 9, cy - 7, 18, 14, color)
  elseif name == "circle" then
    renderer.circle(cx, cy, 8, color)
  elseif name == "triangle" then
    renderer.triangle(cx, cy - 8, cx + 9, cy + 7, cx - 9, cy + 7, color)
  elseif name == "spray" then
    for k = 0, 11 do
      renderer.pixel(cx + (k * 7) % 15 - 7, cy + (k * 11) % 13 - 6, color)
    end
  end
end

local function draw_toolbar()
  renderer.rect(0, 0, W, BAR, false, true)
  for i = 1, #TOOLS do
    local x = (i - 1) * BUTTON
    local selected = i == v.tool
    renderer.rect(x + 1, 1, BUTTON - 2, BAR - 2, true, selected)
    draw_icon(i, x, not selected)
  end
  local x = #TOOLS * BUTTON
  renderer.rect(x + 1, 1, BUTTON - 2, BAR - 2, true)               -- ink
  renderer.rect(x + 8, 7, BUTTON - 16, BAR - 14, true, v.ink)
  renderer.rect(x + 8, 7, BUTTON - 16, BAR - 14, true)
  x = x + BUTTON
  renderer.rect(x + 1, 1, BUTTON - 2, BAR - 2, true)               -- size
  renderer.circle(x + BUTTON // 2, BAR // 2, 1 + 2 * v.size, true, true)
  x = x + BUTTON
  renderer.rect(x + 1, 1, 2 * BUTTON - 2, BAR - 2, true)           -- clear
  say(x + 14, 11, "clear", true)
  renderer.rect(W - BUTTON + 1, 1, BUTTON - 2, BAR - 2, true)      -- exit
  renderer.line(W - BUTTON + 10, 8, W - 11, BAR - 9, true, 3)
  renderer.line(W - 11, 8, W - BUTTON + 10, BAR - 9, true, 3)
  renderer.line(0, BAR, W - 1, BAR, true)
end

function draw()
  renderer.clear()
  for _, s in ipairs(v.shapes) do draw_shape(s) end
  -- Points placed so far for the next shape.
  for _, p in ipairs(v.pending) do
    renderer.line(p.x - 3, p.y, p.x + 3, p.y, true)
    renderer.line(p.x, p.y - 3, p.x, p.y + 3, true)
  end
  draw_toolbar()
  if #v.shapes == 0 and #v.pending == 0 then
    say(W // 2 - 100, H // 2, "touch to draw - KEY0 next tool", true)
  end
end
