-- NAME: Brick Breaker
-- DESC: Keep the ball up and clear the wall. Touch or KEY0/KEY1 to steer
--
-- The paddle glides towards the last touch; Space (KEY0) and Enter (KEY1) nudge it left and
-- right. Any input launches the ball. Three lives; each cleared wall comes back faster.

local W, H = game.width(), game.height()
local TOP = 20
local PADDLE_W, PADDLE_H, PADDLE_Y = 60, 6, H - 24
local BALL_R = 4
local COLS, ROWS = 8, 5
local BRICK_W, BRICK_H, GAP = 46, 12, 3
local WALL_X = (W - (COLS * BRICK_W + (COLS - 1) * GAP)) // 2
local WALL_Y = TOP + 24

local v = game.vars
v.best = v.best or 0

local function say(x, y, s, color)
  renderer.text(x, y, (tostring(s):gsub(" ", "   ")), color)
end

local function build_wall()
  v.bricks = {}
  for row = 1, ROWS do
    for col = 1, COLS do
      v.bricks[#v.bricks + 1] = {
        x = WALL_X + (col - 1) * (BRICK_W + GAP),
        y = WALL_Y + (row - 1) * (BRICK_H + GAP),
        hits = (row == 1) and 2 or 1,          -- the top row takes two hits
      }
    end
  end
  v.left = #v.bricks
end

local function serve()
  v.stuck = true
  v.bx, v.by = v.px + PADDLE_W / 2, PADDLE_Y - BALL_R - 1
  v.vx, v.vy = 0, 0
end

local function new_game()
  v.px, v.target = (W - PADDLE_W) // 2, (W - PADDLE_W) // 2
  v.lives, v.score, v.level = 3, 0, 1
  v.state = "play"
  build_wall()
  serve()
end

-- Ticks after the end before input counts again, so a steering press a moment too late
-- neither leaves nor restarts the game.
local GRACE = 40

local function launch()
  -- Capped below the paddle's and bricks' depth, so the ball never jumps through them.
  local speed = math.min(9, 3 + 0.5 * v.level)
  v.vx, v.vy = (math.random() < 0.5 and -1 or 1) * speed * 0.6, -speed * 0.8
  v.stuck = false
end

function init()
  new_game()
  game.set_frame_updates(true)
end

local function overlaps(bx, by, x, y, w, h)
  return bx + BALL_R >= x and bx - BALL_R <= x + w - 1 and by + BALL_R >= y and by - BALL_R <= y + h - 1
end

-- Moves the ball along one axis and bounces it off whatever it ran into.
local function move_axis(dx, dy)
  local nx, ny = v.bx + dx, v.by + dy
  for _, b in ipairs(v.bricks) do
    if b.hits > 0 and overlaps(nx, ny, b.x, b.y, BRICK_W, BRICK_H) then
      b.hits = b.hits - 1
      if b.hits == 0 then
        v.left = v.left - 1
        v.score = v.score + 10 * v.level
      end
      if dx ~= 0 then v.vx = -v.vx else v.vy = -v.vy end
      return
    end
  end
  v.bx, v.by = nx, ny
end

local function physics()
  move_axis(v.vx, 0)
  move_axis(0, v.vy)
  if v.bx - BALL_R < 0 then v.bx, v.vx = BALL_R, math.abs(v.vx) end
  if v.bx + BALL_R > W - 1 then v.bx, v.vx = W - 1 - BALL_R, -math.abs(v.vx) end
  if v.by - BALL_R < TOP then v.by, v.vy = TOP + BALL_R, math.abs(v.vy) end
  -- The paddle sends the ball off at an angle set by where it was hit.
  if v.vy > 0 and overlaps(v.bx, v.by, v.px, PADDLE_Y, PADDLE_W, PADDLE_H) then
    local speed = math.sqrt(v.vx * v.vx + v.vy * v.vy)
    local offset = (v.bx - (v.px + PADDLE_W / 2)) / (PADDLE_W / 2)   -- -1 .. 1
    offset = math.max(-0.85, math.min(0.85, offset))
    v.vx = speed * offset
    v.vy = -math.sqrt(speed * speed - v.vx * v.vx)
    v.by = PADDLE_Y - BALL_R - 1
  end
  if v.by - BALL_R > H then
    v.lives = v.lives - 1
    if v.lives == 0 then
      v.state = "over"
      v.over_ticks = 0
      v.best = math.max(v.best, v.score)
    else
      serve()
    end
  end
  if v.left == 0 then
    v.level = v.level + 1
    build_wall()
    serve()
  end
end

local function steer(x)
  v.target = math.max(0, math.min(W - PADDLE_W, x))
end

function update(e)
  if e.type == INPUT.FRAME_TICK then
    if v.state == "over" and v.over_ticks < GRACE then
      v.over_ticks = v.over_ticks + 1
      return v.over_ticks == GRACE
    end
    if v.state ~= "play" then return false end
    -- Glide towards the target, at most 8 pixels a frame.
    local d = v.target - v.px
    v.px = v.px + math.max(-8, math.min(8, d))
    if v.stuck then
      v.bx = v.px + PADDLE_W / 2
    else
      physics()
    end
    return true
  end
  if v.state == "over" then
    if v.over_ticks < GRACE then return false end
    if e.type == INPUT.BUTTON_1 then game.exit() else new_game() end
    return true
  end
  if e.type == INPUT.BUTTON_0 then
    steer(v.target - 50)
  elseif e.type == INPUT.BUTTON_1 then
    steer(v.target + 50)
  elseif e.type == INPUT.TOUCH_DOWN then
    steer(e.x - PADDLE_W // 2)
  end
  if v.stuck then launch() end
  return true
end

local function draw_lives()
  for i = 1, v.lives do
    local x = W - 14 * i
    renderer.triangle(x, 6, x + 10, 6, x + 5, 14, true, true)
  end
end

function draw()
  renderer.clear()
  say(4, 6, "score " .. v.score, true)
  say(140, 6, "level " .. v.level, true)
  say(240, 6, "best " .. v.best, true)
  draw_lives()
  renderer.line(0, TOP - 2, W - 1, TOP - 2, true)
  for _, b in ipairs(v.bricks) do
    if b.hits == 2 then
      renderer.rect(b.x, b.y, BRICK_W, BRICK_H, true, true)
      renderer.line(b.x + 3, b.y + BRICK_H // 2, b.x + BRICK_W - 4, b.y + BRICK_H // 2, false)
    elseif b.hits == 1 then
      renderer.rect(b.x, b.y, BRICK_W, BRICK_H, true, true)
    end
  end
  renderer.rect(math.floor(v.px), PADDLE_Y, PADDLE_W, PADDLE_H, true, true)
  renderer.circle(math.floor(v.bx + 0.5), math.floor(v.by + 0.5), BALL_R, true, true)
  if v.stuck and v.state == "play" then
    say(W // 2 - 70, H // 2 + 20, "press anything to launch", true)
  end
  if v.state == "over" then
    renderer.rect(W // 2 - 110, H // 2 - 30, 220, 60, false, true)
    renderer.rect(W // 2 - 110, H // 2 - 30, 220, 60, true)
    say(W // 2 - 90, H // 2 - 18, "GAME OVER - score " .. v.score, true)
    if v.over_ticks >= GRACE then
      say(W // 2 - 90, H // 2, "KEY0 or touch: again", true)
      say(W // 2 - 90, H // 2 + 12, "KEY1: back to menu", true)
    end
  end
end
