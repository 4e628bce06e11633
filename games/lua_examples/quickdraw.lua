-- NAME: Quick Draw
-- DESC: Two-player reaction duel: wait for DRAW!, then be first
--
-- Player one fires with Space (KEY0) or a touch on the left half, player two with Enter (KEY1)
-- or a touch on the right half. Fire before "DRAW!" and the point goes to the other player.
-- First to five wins; touch the middle of the top bar to leave.

local W, H = game.width(), game.height()
local WIN = 5
local FRAME_MS = 16

local v = game.vars

local function say(x, y, s, color)
  renderer.text(x, y, (tostring(s):gsub(" ", "   ")), color)
end

local function new_round()
  v.state = "wait"
  v.timer = 0
  v.delay = math.random(90, 240)                  -- frames until DRAW!
  v.message = "steady..."
end

local function new_match()
  v.score = { 0, 0 }
  v.last_ms = nil
  new_round()
end

function init()
  new_match()
  game.set_frame_updates(true)
end

local function award(player, message)
  v.score[player] = v.score[player] + 1
  v.winner_of_round = player
  v.message = message
  v.timer = 0
  v.state = v.score[player] >= WIN and "match_over" or "result"
end

local function fire(player)
  local other = 3 - player
  if v.state == "wait" then
    award(other, "player " .. player .. " fired too early!")
  elseif v.state == "draw" then
    -- DRAW! was on screen for one frame before the first tick after it counted.
    v.last_ms = (v.timer + 1) * FRAME_MS
    award(player, "player " .. player .. " wins in " .. v.last_ms .. " ms")
  elseif v.state == "match_over" and v.timer > 30 then
    new_match()
  end
end

function update(e)
  if e.type == INPUT.FRAME_TICK then
    v.timer = v.timer + 1
    if v.state == "wait" and v.timer >= v.delay then
      v.state, v.timer = "draw", 0
    elseif v.state == "result" and v.timer > 90 then
      new_round()
    end
    return true
  end
  if e.type == INPUT.BUTTON_0 then
    fire(1)
  elseif e.type == INPUT.BUTTON_1 then
    fire(2)
  elseif e.type == INPUT.TOUCH_DOWN then
    -- The quit box is hidden while DRAW! shows; a touch there then is a shot.
    if v.state ~= "draw" and e.y < 20 and math.abs(e.x - W // 2) < 30 then
      game.exit()
    else
      fire(e.x < W // 2 and 1 or 2)
    end
  end
  return true
end

-- A little gunslinger: hat, head, body, and an arm that is raised once the duel is on.
local function draw_player(cx, facing, color, raised)
  local ground = H - 40
  renderer.line(cx - 8, ground, cx, ground - 30, color, 3)          -- legs
  renderer.line(cx + 8, ground, cx, ground - 30, color, 3)
  renderer.line(cx, ground - 30, cx, ground - 62, color, 3)         -- body
  renderer.circle(cx, ground - 72, 9, color, true)                  -- head
  renderer.rect(cx - 14, ground - 82, 29, 3, color, true)           -- hat brim
  renderer.rect(cx - 7, ground - 92, 15, 10, color, true)           -- hat
  if raised then
    renderer.line(cx, ground - 56, cx + facing * 26, ground - 60, color, 3)
    renderer.rect(cx + facing * 26 - (facing < 0 and 8 or 0), ground - 64, 9, 4, color, true)
  else
    renderer.line(cx, ground - 56, cx + facing * 10, ground - 34, color, 3)
  end
end

local function draw_scores()
  for p = 1, 2 do
    local x0 = p == 1 and 10 or W - 10 - WIN * 14
    for k = 1, WIN do
      renderer.circle(x0 + (k - 1) * 14 + 5, 10, 4, true, k <= v.score[p])
    end
  end
  renderer.rect(W // 2 - 28, 2, 56, 16, true)                       -- the exit box
  say(W // 2 - 10, 6, "quit", true)
end

function draw()
  renderer.clear()
  local flash = v.state == "draw"
  if flash then renderer.rect(0, 0, W, H, true, true) end
  local ink = not flash
  renderer.line(0, H - 40, W - 1, H - 40, ink)
  -- Cactus in the middle distance.
  renderer.rect(W // 2 - 4, H - 100, 9, 60, ink, true)
  renderer.rect(W // 2 - 20, H - 80, 6, 20, ink, true)
  renderer.rect(W // 2 - 20, H - 64, 20, 5, ink, true)
  renderer.rect(W // 2 + 12, H - 90, 6, 24, ink, true)
  renderer.rect(W // 2, H - 70, 18, 5, ink, true)
  -- The sun sits lower as the wait goes on.
  if v.state == "wait" then
    local sun_y = 40 + math.min(60, v.timer // 3)
    renderer.circle(W - 60, sun_y, 14, true, false)
  end
  local raised = v.state ~= "wait"
  draw_player(70, 1, ink, raised)
  draw_player(W - 70, -1, ink, raised)
  if not flash then draw_scores() end

  if flash then
    say(W // 2 - 20, 60, "DRAW!", false)
    -- Two arrows show who fires with what.
    renderer.triangle(20, 120, 40, 110, 40, 130, false, true)
    renderer.triangle(W - 20, 120, W - 40, 110, W - 40, 130, false, true)
  elseif v.state == "wait" then
    say(W // 2 - 30, 60, v.message, true)
    say(40, 36, "P1: KEY0", true)
    say(W - 120, 36, "P2: KEY1", true)
  elseif v.state == "result" then
    say(W // 2 - 90, 60, v.message, true)
  elseif v.state == "match_over" then
    say(W // 2 - 90, 50, v.message, true)
    say(W // 2 - 70, 70, "PLAYER " .. v.winner_of_round .. " TAKES THE TOWN", true)
    if v.timer > 30 then say(W // 2 - 60, 90, "fire to duel again", true) end
  end
end
