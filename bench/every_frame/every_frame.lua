-- NAME: Every Frame
-- DESC: A picture that changes on every frame tick
--
-- The busy case of scripts/compare_idle_cpu.sh: a bar sweeps across the screen and a counter
-- runs, so no two frames are alike and every one of them must be shown.

local W, H = game.width(), game.height()
local ticks = 0

function init()
  game.set_frame_updates(true)
end

function update(e)
  if e.type == INPUT.FRAME_TICK then ticks = ticks + 1 end
  return true
end

function draw()
  renderer.rect(ticks % W, 0, 8, H, true, true)
  renderer.circle(W // 2, H // 2, 20 + ticks % 60, true)
  renderer.text(10, 10, tostring(ticks), true)
end
