print(pcall(debug.traceback, "x", math.mininteger))
