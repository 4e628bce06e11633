// A script game: the input is the script's text, up to its last zero byte; what follows that
// byte are the events of its frames (run_script_game). An input without a zero byte is a
// script alone, which gets a touch, both buttons and the frame tick.
#include <cstring>

#include "fuzz/fuzz_game.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const uint8_t DEFAULT_EVENTS[] = {1, 100, 100, 0, 0, 0, 2, 0, 0, 3, 0, 0, 0, 0, 0};
    const uint8_t* end = data + size;
    const uint8_t* split = static_cast<const uint8_t*>(memrchr(data, 0, size));
    if (!split) {
        run_script_game(std::string(reinterpret_cast<const char*>(data), size), DEFAULT_EVENTS,
                        sizeof DEFAULT_EVENTS);
        return 0;
    }
    run_script_game(std::string(reinterpret_cast<const char*>(data), size_t(split - data)),
                    split + 1, size_t(end - split - 1));
    return 0;
}
