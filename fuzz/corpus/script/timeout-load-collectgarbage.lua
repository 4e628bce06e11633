print(pcall(load, collectgarbage))
