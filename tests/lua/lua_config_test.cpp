/*
 * Runs one inline script and compares its whole log, so a change in number width or float
 * formatting shows up as a text difference.
 */
#include <gtest/gtest.h>

#include "lua_test_support.h"

// The interpreter is configured like the device: 32-bit integers and single-precision floats.
TEST(LuaConfiguration, NumbersAreThirtyTwoBit) {
    // 16777217 is 2^24 + 1, which a single-precision float rounds to 16777216; 2^31 is a float
    // because ^ always yields one in Lua.
    InlineScript script(
        "print(1/3)\n"
        "print(math.maxinteger, math.mininteger)\n"
        "print(math.maxinteger + 1 == math.mininteger)\n"
        "print(string.format('%d', 2147483647))\n"
        "print(16777217.0 == 16777216.0)\n"
        "print(string.format('%.7g', 0.1))\n"
        "print(math.type(2^31), 7 // 2, 1 << 31)\n");
    EXPECT_EQ(script.run.log,
              "Lua bindings registered\n"
              "0.3333333\n"
              "2147483647\t-2147483648\n"
              "true\n"
              "2147483647\n"
              "true\n"
              "0.1\n"
              "float\t3\t-2147483648\n"
              "LuaGame: Successfully loaded " + script.path + "\n");
}
