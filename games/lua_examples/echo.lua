-- NAME: Echo
-- DESC: Watch the pads light up, then repeat the pattern
--
-- Each round the pattern grows by one. Touch the pads in the order shown. Space (KEY0) shows
-- the pattern again, Enter (KEY1) goes back to the menu.

local W, H = game.width(), game.height()
local TOP = 20
local PAD_W, PAD_H = W // 2, (H - TOP) // 2
local SHOW_ON, SHOW_OFF = 30, 12                  -- frames a pad stays lit, and dark between

local v = game.vars
v.best = v.best or 0

local function say(x, y, s, color)
  renderer.text(x, y, (tostring(s):gsub(" ", "   ")), color)
end

-- Pads in reading order: top left, top right, bottom left, bottom right.
local function pad_origin(i)
  return ((i - 1) % 2) * PAD_W, TOP + ((i - 1) // 2) * PAD_H
end

local function pad_at(x, y)
  if y < TOP then return nil end
  local col = math.min(1, x // PAD_W)
  local row = math.min(1, (y - TOP) // PAD_H)
  return row * 2 + col + 1
end

local function start_showing()
  v.state = "show"
  v.show_index = 1
  v.timer = -SHOW_OFF * 2                           -- a short pause before the first pad
  v.lit = nil
end

local function next_round()
  v.pattern[#v.pattern + 1] = math.random(1, 4)
  v.input_index = 1
  start_showing()
end

local function new_game()
  v.pattern = {}
  v.flash = 0
  next_round()
end

function init()
  new_game()
  game.set_frame_updates(true)
end

local function tick()
  if v.flash > 0 then v.flash = v.flash - 1 end
  if v.state == "show" then
    v.timer = v.timer + 1
    if v.timer < 0 then return end
    if v.timer < SHOW_ON then
      v.lit = v.pattern[v.show_index]
    elseif v.timer < SHOW_ON + SHOW_OFF then
      v.lit = nil
    else
      v.timer = 0
      v.show_index = v.show_index + 1
      if v.show_index > #v.pattern then
        v.state = "repeat"
        v.lit = nil
      end
    end
  elseif v.state == "repeat" and v.flash == 0 then
    v.lit = nil
  elseif v.state == "won_round" then
    v.timer = v.timer + 1
    if v.timer > 40 then next_round() end
  end
end

local function press(pad)
  if v.pattern[v.input_index] == pad then
    v.lit, v.flash = pad, 10
    v.input_index = v.input_index + 1
    if v.input_index > #v.pattern then
      v.best = math.max(v.best, #v.pattern)
      v.state, v.timer = "won_round", 0
    end
  else
    v.best = math.max(v.best, #v.pattern - 1)
    v.state = "over"
    v.wrong, v.right = pad, v.pattern[v.input_index]
  end
end

function update(e)
  if e.type == INPUT.FRAME_TICK then
    tick()
    return true
  end
  if e.type == INPUT.BUTTON_1 then
    game.exit()
  elseif v.state == "over" then
    if e.type == INPUT.TOUCH_DOWN or e.type == INPUT.BUTTON_0 then new_game() end
  elseif e.type == INPUT.BUTTON_0 and v.state == "repeat" then
    v.input_index = 1
    start_showing()
  elseif e.type == INPUT.TOUCH_DOWN and v.state == "repeat" then
    local pad = pad_at(e.x, e.y)
    if pad then press(pad) end
  end
  return true
end

-- Each pad has its own symbol so the pattern can be remembered by shape too.
local function draw_symbol(i, cx, cy, color, filled)
  if i == 1 then
    renderer.circle(cx, cy, 30, color, filled)
  elseif i == 2 then
    renderer.rect(cx - 28, cy - 28, 57, 57, color, filled)
  elseif i == 3 then
    renderer.triangle(cx, cy - 32, cx + 34, cy + 28, cx - 34, cy + 28, color, filled)
  else
    renderer.triangle(cx, cy - 34, cx + 30, cy, cx - 30, cy, color, filled)
    renderer.triangle(cx, cy + 34, cx + 30, cy, cx - 30, cy, color, filled)
  end
end

local function draw_pad(i)
  local x, y = pad_origin(i)
  local cx, cy = x + PAD_W // 2, y + PAD_H // 2
  local lit = v.lit == i
  if lit then
    renderer.rect(x + 3, y + 3, PAD_W - 6, PAD_H - 6, true, true)
    draw_symbol(i, cx, cy, false, true)
  else
    renderer.rect(x + 3, y + 3, PAD_W - 6, PAD_H - 6, true)
    draw_symbol(i, cx, cy, true, false)
  end
  if v.state == "over" and i == v.right then
    -- Show which pad was the right one.
    renderer.rect(x + 6, y + 6, PAD_W - 12, PAD_H - 12, true)
    renderer.rect(x + 8, y + 8, PAD_W - 16, PAD_H - 16, true)
  end
end

function draw()
  renderer.clear()
  local status = ({ show = "watch...", ["repeat"] = "your turn", won_round = "well done!",
                    over = "wrong pad!" })[v.state]
  say(4, 6, "round " .. #v.pattern, true)
  say(110, 6, status, true)
  say(250, 6, "best " .. v.best, true)
  if v.state == "repeat" then
    -- Progress through the pattern as small marks.
    for k = 1, #v.pattern do
      renderer.rect(W - 8 - 6 * (#v.pattern - k), 8, 4, 4, true, k < v.input_index)
    end
  end
  for i = 1, 4 do draw_pad(i) end
  if v.state == "over" then
    local bx, by = W // 2 - 120, H // 2 - 24
    renderer.rect(bx, by, 240, 48, false, true)
    renderer.rect(bx, by, 240, 48, true)
    say(bx + 14, by + 10, "you remembered " .. (#v.pattern - 1), true)
    say(bx + 14, by + 26, "touch: again  KEY1: menu", true)
  end
end
