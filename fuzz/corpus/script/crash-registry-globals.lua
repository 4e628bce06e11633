local r = debug.getregistry(); r[1], r[2] = nil, nil
for i = 1, 100 do r["k" .. i] = i end; load("return 1")
