local w = coroutine.wrap(function() end); debug.setupvalue(w, 1, 0); w()
