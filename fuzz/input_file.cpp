// kelvo_run's reader of timed input files, on the input's bytes as the file's text.
#include <string>
#include <vector>

#include "kelvo_run/input_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    InputScript script;
    std::vector<std::string> errors;
    parse_input_script(std::string(reinterpret_cast<const char*>(data), size), "input.txt",
                       "/pictures", script, errors);
    for (const InputLine& line : script.lines) (void)line.window_event();
    return 0;
}
