debug.getregistry()["_UBOX*"] = 1
print(pcall(string.rep, "x", 100000, "y"))
