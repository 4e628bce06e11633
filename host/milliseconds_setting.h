#pragma once
#include <chrono>

// A wall-time interval a test may set through an environment variable: `text` (the variable's
// value, nullptr when it is not set) in whole milliseconds, at least `least`. Anything else
// leaves `otherwise`.
std::chrono::milliseconds milliseconds_setting(const char* text, std::chrono::milliseconds otherwise,
                                               long least = 1);
