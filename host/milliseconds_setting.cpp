/*
 * Parses a whole decimal string as milliseconds, or yields the caller's fallback.
 */
#include "host/milliseconds_setting.h"

#include <cstdlib>

std::chrono::milliseconds milliseconds_setting(const char* text, std::chrono::milliseconds otherwise,
                                               long least) {
    // Empty text would otherwise parse as 0 and pass if `least` were 0.
    if (!text || !*text) return otherwise;
    char* end = nullptr;
    const long ms = strtol(text, &end, 10);
    // "250ms" stops at 'm', so it is rejected.
    if (*end != '\0' || ms < least) return otherwise;
    return std::chrono::milliseconds(ms);
}
