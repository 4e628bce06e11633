-- NAME: Busy
-- DESC: Work for the debug adapter's benchmark: calls, loops and tables every frame
local points = {}

local function step(point, dx)
  point.x = (point.x + dx) % 400
  return point.x
end

local function never_called()
  return "a breakpoint here is never reached"
end

function init()
  for i = 1, 200 do points[i] = {x = i, y = i % 300} end
  game.set_frame_updates(true)
end

function update(event)
  local sum = 0
  for round = 1, 20 do
    for i = 1, #points do
      sum = sum + step(points[i], round)
    end
  end
  game.vars.sum = sum
  return true
end

function draw()
  renderer.clear()
  for i = 1, #points, 10 do
    renderer.pixel(points[i].x, points[i].y, true)
  end
end
