local it = string.gmatch("abc", "."); debug.setupvalue(it, 3, 0); it()
