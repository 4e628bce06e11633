getmetatable(debug.getregistry()._CLIBS).__gc({0})
