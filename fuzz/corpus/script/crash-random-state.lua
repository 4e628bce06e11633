print(pcall(math.random))
local f = math.random
debug.setupvalue(f, 1, 0)
print(pcall(f))
