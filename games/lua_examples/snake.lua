-- NAME: Snake
-- DESC: Eat, grow, never bite yourself. KEY0 turns left, KEY1 right
--
-- The snake moves on frame ticks and speeds up as it grows. Space (KEY0) turns it left,
-- Enter (KEY1) turns it right, and a touch turns it towards the touched spot.

local W, H = game.width(), game.height()
local CELL = 10
local TOP = 20                                   -- status bar
local COLS, ROWS = W // CELL, (H - TOP) // CELL
local DIRS = { {1, 0}, {0, 1}, {-1, 0}, {0, -1} } -- right, down, left, up: clockwise

local v = game.vars                              -- lives as long as this run of the game
v.best = v.best or 0

-- The font has zero-width spaces; three of them make a readable gap.
local function say(x, y, s, color)
  renderer.text(x, y, (tostring(s):gsub(" ", "   ")), color)
end

local function cell_free(x, y)
  for _, part in ipairs(v.snake) do
    if part.x == x and part.y == y then return false end
  end
  return true
end

local function place_food()
  repeat
    v.food = { x = math.random(0, COLS - 1), y = math.random(0, ROWS - 1) }
  until cell_free(v.food.x, v.food.y)
end

local function new_game()
  local cx, cy = COLS // 2, ROWS // 2
  v.snake = { {x = cx, y = cy}, {x = cx - 1, y = cy}, {x = cx - 2, y = cy} }
  v.dir = 1
  v.turns = {}          -- queued turns, so two quick presses both count
  v.score = 0
  v.wait = 8            -- ticks between steps
  v.ticks = 0
  v.state = "ready"
  place_food()
end

local function queue_dir(d)
  if #v.turns < 3 then table.insert(v.turns, d) end
end

local function queued_dir()
  return v.turns[#v.turns] or v.dir
end

local function turn(delta)
  queue_dir((queued_dir() - 1 + delta) % 4 + 1)
end

local function turn_towards(px, py)
  local head = v.snake[1]
  local hx, hy = head.x * CELL + CELL // 2, TOP + head.y * CELL + CELL // 2
  local d = queued_dir()
  if DIRS[d][1] ~= 0 then                        -- moving sideways: go up or down
    if py < hy - CELL // 2 then queue_dir(4) elseif py > hy + CELL // 2 then queue_dir(2) end
  else                                           -- moving up or down: go left or right
    if px < hx - CELL // 2 then queue_dir(3) elseif px > hx + CELL // 2 then queue_dir(1) end
  end
end

-- Ticks after the end before input counts again, so a turn pressed a moment too late neither
-- leaves nor restarts the game.
local GRACE = 40

local function game_over()
  v.state = "over"
  v.over_ticks = 0
  v.best = math.max(v.best, v.score)
end

local function step()
  local d = table.remove(v.turns, 1)
  -- Reversing onto the own neck is ignored.
  if d and (d - v.dir) % 4 ~= 2 then v.dir = d end
  local head = v.snake[1]
  local nx, ny = head.x + DIRS[v.dir][1], head.y + DIRS[v.dir][2]
  local eats = nx == v.food.x and ny == v.food.y
  -- The tail moves on in the same step, so the head may take its cell.
  local tail = not eats and table.remove(v.snake) or nil
  if nx < 0 or ny < 0 or nx >= COLS or ny >= ROWS or not cell_free(nx, ny) then
    if tail then table.insert(v.snake, tail) end
    game_over()
    return
  end
  table.insert(v.snake, 1, {x = nx, y = ny})
  if eats then
    v.score = v.score + 1
    v.wait = math.max(3, 8 - v.score // 4)
    if #v.snake == COLS * ROWS then game_over() else place_food() end
  end
end

function init()
  new_game()
  game.set_frame_updates(true)
end

function update(e)
  if e.type == INPUT.FRAME_TICK then
    if v.state == "over" and v.over_ticks < GRACE then
      v.over_ticks = v.over_ticks + 1
      return v.over_ticks == GRACE
    end
    if v.state ~= "play" then return false end
    v.ticks = v.ticks + 1
    if v.ticks < v.wait then return false end
    v.ticks = 0
    step()
    return true
  end
  if v.state == "ready" then
    v.state = "play"
  elseif v.state == "over" then
    if v.over_ticks < GRACE then return false end
    if e.type == INPUT.BUTTON_1 then game.exit() else new_game() end
  elseif e.type == INPUT.BUTTON_0 then
    turn(-1)
  elseif e.type == INPUT.BUTTON_1 then
    turn(1)
  elseif e.type == INPUT.TOUCH_DOWN then
    turn_towards(e.x, e.y)
  end
  return true
end

local function draw_snake()
  for i, part in ipairs(v.snake) do
    local x, y = part.x * CELL, TOP + part.y * CELL
    if i == 1 then
      renderer.rect(x, y, CELL, CELL, true, true)
      -- Eyes look where the snake goes.
      local dx, dy = DIRS[v.dir][1], DIRS[v.dir][2]
      local ex, ey = x + 4 + dx * 2, y + 4 + dy * 2
      renderer.pixel(ex - dy * 2, ey - dx * 2, false)
      renderer.pixel(ex + dy * 2, ey + dx * 2, false)
    else
      renderer.rect(x + 1, y + 1, CELL - 2, CELL - 2, true, i % 2 == 0)
    end
  end
end

local function panel(lines)
  local w, h = 240, 18 + 14 * #lines
  local x, y = (W - w) // 2, (H - h) // 2
  renderer.rect(x, y, w, h, false, true)
  renderer.rect(x, y, w, h, true)
  renderer.rect(x + 2, y + 2, w - 4, h - 4, true)
  for i, text in ipairs(lines) do say(x + 14, y + 4 + 14 * i - 6, text, true) end
end

function draw()
  renderer.clear()
  say(4, 6, "SNAKE", true)
  say(120, 6, "score " .. v.score, true)
  say(260, 6, "best " .. v.best, true)
  renderer.line(0, TOP - 2, W - 1, TOP - 2, true)
  renderer.rect(0, TOP, COLS * CELL, ROWS * CELL, true)
  renderer.circle(v.food.x * CELL + CELL // 2, TOP + v.food.y * CELL + CELL // 2, 3, true, true)
  draw_snake()
  if v.state == "ready" then
    panel({"KEY0 turns left, KEY1 right", "or touch where to go", "press anything to start"})
  elseif v.state == "over" then
    local title = (#v.snake == COLS * ROWS and "YOU WIN" or "GAME OVER") .. " - score " .. v.score
    if v.over_ticks < GRACE then
      panel({title})
    else
      panel({title, "KEY0 or touch: play again", "KEY1: back to menu"})
    end
  end
end
