/*
 * Opens the window of a debugged run and keeps it current. `open_dap_window` either returns a
 * ready window or returns null with the reason in `error`. The caller then drives it through
 * `poll`, `show` and `wait_frame`; once a close event has been polled the display is closed, and
 * the latter two do nothing.
 */
#include <cstdlib>
#include <memory>
#include <string>

#include "host/device.h"
#include "host/low_level_display_sfml.h"
#include "host/present_policy.h"
#include "kelvo_run/run_window.h"

namespace {

// The emulator's window for a debugged run: while the script is stopped it keeps showing the
// last frame, "(paused)" in its title.
class DapWindowSFML : public DapWindow {
public:
    DapWindowSFML(std::unique_ptr<LowLevelDisplaySFML> display, std::string title)
        : display(std::move(display)), title(std::move(title)) {}

    std::vector<WindowEvent> poll() override {
        std::vector<WindowEvent> events;
        // Drains all pending events at once. A close event shuts the display here and is still
        // passed on, so the caller can end the run.
        while (std::optional<WindowEvent> event = display->poll_window_event()) {
            if (event->kind == WindowEvent::CLOSED) display->close();
            present.note_window_event(*event);
            events.push_back(*event);
        }
        return events;
    }

    void show(const uint8_t* picture, bool now_paused) override {
        if (!display->isOpen()) return;
        // The title is touched only when the state changes; `paused` starts false to match the
        // plain title the window was opened with.
        if (now_paused != paused) {
            paused = now_paused;
            display->set_title(paused ? title + " (paused)" : title);
        }
        if (present.should_present(picture, size_t(Device::FRAMEBUFFER_BYTES),
                                   PresentPolicy::Clock::now())) {
            display->draw_buffer(picture);
            display->refresh();
        }
    }

    void wait_frame() override {
        if (display->isOpen()) display->wait_frame();
    }

private:
    std::unique_ptr<LowLevelDisplaySFML> display;
    std::string title;
    PresentPolicy present{keep_alive_from_environment()};
    bool paused = false;
};

}  // namespace

std::unique_ptr<DapWindow> open_dap_window(const RunOptions& options, const std::string& name,
                                           std::string& error) {
    if (!LowLevelDisplaySFML::display_available()) {
        // An empty DISPLAY is reported like a missing one.
        const char* display = getenv("DISPLAY");
        error = std::string("kelvo_run: --window needs an X display and none could be opened") +
                (display && *display ? "" : " (DISPLAY is not set)") +
                "; runs without --window need none";
        return nullptr;
    }
    const std::string title = std::string(LowLevelDisplaySFML::TITLE) + " - " + name;
    std::unique_ptr<LowLevelDisplaySFML> display =
        LowLevelDisplaySFML::open(Device::WIDTH, Device::HEIGHT, title, options.scale);
    if (!display) {
        error = "kelvo_run: the window could not be opened";
        return nullptr;
    }
    // The window keeps the title without its suffix, so that resuming can restore it.
    return std::make_unique<DapWindowSFML>(std::move(display), title);
}
