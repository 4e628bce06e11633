// kelvo_run's PNG reader, as it reads an expected picture: the input is the file.
#include <string>

#include "fuzz/fuzz_game.h"
#include "kelvo_run/png_io.h"
#include "kelvo_run/run_options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = write_fuzz_file("expected.png", data, size);
    // The limit kelvo_run gives: larger than any capture.
    const uint64_t most = uint64_t(400) * 300 * RunOptions::MAX_SCALE * RunOptions::MAX_SCALE;
    Picture picture;
    std::string error;
    if (read_png(path, picture, error, most) && !picture.lit.empty() &&
        picture.lit.size() != size_t(picture.width) * size_t(picture.height))
        __builtin_trap();
    return 0;
}
