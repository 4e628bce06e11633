#include <cstdio>
#include <memory>
#include <vector>

#include <SFML/System.hpp>

#include "host/device.h"
#include "host/frame_loop.h"
#include "host/low_level_display_sfml.h"
#include "host/present_policy.h"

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
    PresentPolicy present;
    std::vector<WindowEvent> events;
    while (display->isOpen() && loop.is_running()) {
        events.clear();
        while (std::optional<WindowEvent> event = display->poll_window_event()) {
            if (event->kind == WindowEvent::CLOSED) display->close();
            present.note_window_event(*event);
            events.push_back(*event);
        }
        loop.run_frame(events);
        // Every frame is still run and drawn; only the costly present is skipped when the
        // window already shows it.
        if (present.should_present(device.framebuffer, sizeof device.framebuffer,
                                   PresentPolicy::Clock::now())) {
            display->draw_buffer(device.framebuffer);
            display->refresh();
        }
        sf::sleep(sf::milliseconds(16));
    }
    return 0;
}
