/*
 * Opens the window, builds the device with its games, and lets the window loop run one device
 * frame per pass until the window closes or the frame loop stops.
 */
#include <cstdio>
#include <memory>

#include "host/device.h"
#include "host/frame_loop.h"
#include "host/low_level_display_sfml.h"
#include "host/window_loop.h"

int main() {
    // Each log line must reach a pipe or file as it happens.
    setvbuf(stdout, nullptr, _IOLBF, 0);

    std::unique_ptr<LowLevelDisplaySFML> display =
        LowLevelDisplaySFML::open(Device::WIDTH, Device::HEIGHT);
    if (!display) {
        fprintf(stderr, "Failed to initialize SFML display\n");
        return 1;
    }
    auto device_owner = std::make_unique<Device>();
    Device& device = *device_owner;
    register_all_games(device.launcher);

    FrameLoop loop(device.launcher, device.input, device.renderer);
    // The picture handed back points into the device, not to a copy, so the device must outlive
    // this call.
    run_window_loop(
        *display, sizeof device.framebuffer, [&] { return loop.is_running(); },
        [&](const std::vector<WindowEvent>& events) {
            loop.run_frame(events);
            return device.framebuffer;
        });
    return 0;
}
