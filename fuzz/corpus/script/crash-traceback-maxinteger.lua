print(pcall(debug.traceback, "x", math.maxinteger))
