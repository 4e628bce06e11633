// Runs the device core without a window through a list of frames and writes the final
// framebuffer as a binary PGM (0 black, 255 white), for comparison with screenshots of the real
// window. Usage: frame_dump OUT.pgm FRAME...
// Each FRAME is "-" (no events) or events joined by '+': "click:X:Y", "space", "enter",
// "escape", "close". Games are registered as the program registers them, from the working
// directory, so run it where the program runs.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/device.h"
#include "host/frame_loop.h"

namespace {

bool parse_event(const std::string& text, WindowEvent& event) {
    if (text == "space") event = WindowEvent::key_pressed(WindowEvent::KEY_SPACE);
    else if (text == "enter") event = WindowEvent::key_pressed(WindowEvent::KEY_ENTER);
    else if (text == "escape") event = WindowEvent::key_pressed(WindowEvent::KEY_ESCAPE);
    else if (text == "close") event = WindowEvent::closed();
    else {
        int x = 0, y = 0;
        char tail = 0;
        if (sscanf(text.c_str(), "click:%d:%d%c", &x, &y, &tail) != 2) return false;
        event = WindowEvent::mouse_pressed(x, y);
    }
    return true;
}

bool parse_frame(const char* text, std::vector<WindowEvent>& events) {
    events.clear();
    if (strcmp(text, "-") == 0) return true;
    std::string rest = text;
    while (true) {
        const size_t plus = rest.find('+');
        WindowEvent event;
        if (!parse_event(rest.substr(0, plus), event)) return false;
        events.push_back(event);
        if (plus == std::string::npos) return true;
        rest.erase(0, plus + 1);
    }
}

bool write_pgm(const char* path, const uint8_t* framebuffer, int width, int height) {
    FILE* out = fopen(path, "wb");
    if (!out) return false;
    fprintf(out, "P5\n%d %d\n255\n", width, height);
    for (int n = 0; n < width * height; ++n)
        fputc((framebuffer[n / 8] >> (7 - n % 8)) & 1 ? 255 : 0, out);
    return fclose(out) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: frame_dump OUT.pgm FRAME...\n");
        return 2;
    }
    // The games' log lines are not part of the picture.
    if (!freopen("/dev/null", "w", stdout)) return 2;
    auto device = std::make_unique<Device>();
    register_all_games(device->launcher);
    FrameLoop loop(device->launcher, device->input, device->renderer);
    std::vector<WindowEvent> events;
    loop.run_frame(events);  // the first frame the program shows
    for (int i = 2; i < argc; ++i) {
        if (!parse_frame(argv[i], events)) {
            fprintf(stderr, "frame_dump: cannot read frame \"%s\"\n", argv[i]);
            return 2;
        }
        loop.run_frame(events);
    }
    if (!write_pgm(argv[1], device->framebuffer, Device::WIDTH, Device::HEIGHT)) {
        fprintf(stderr, "frame_dump: cannot write %s\n", argv[1]);
        return 2;
    }
    return 0;
}
