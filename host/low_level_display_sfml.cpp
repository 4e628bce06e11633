#include "host/low_level_display_sfml.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <unistd.h>

#include "host/framebuffer_rgba.h"

namespace {

const char FAILURE_LINE[] = "Failed to initialize SFML display\n";

extern "C" void fail_instead_of_abort(int) {
    // SFML aborts when its own connection to the X server fails, which can happen even after
    // display_available() succeeded; the program must still end with its failure line.
    ssize_t written = write(STDERR_FILENO, FAILURE_LINE, sizeof FAILURE_LINE - 1);
    (void)written;
    _exit(1);
}

// Turns SFML's abort into the failure exit while the window and its context are set up.
class AbortGuard {
public:
    AbortGuard() : previous(std::signal(SIGABRT, fail_instead_of_abort)) {}
    ~AbortGuard() { std::signal(SIGABRT, previous); }

private:
    void (*previous)(int);
};

}  // namespace

LowLevelDisplaySFML::LowLevelDisplaySFML(int width, int height, const std::string& title,
                                         int scale)
    : width(width), height(height), rgba(size_t(width) * height * 4) {
    scale = std::max(scale, 1);
    window.create(sf::VideoMode(unsigned(width * scale), unsigned(height * scale), 32),
                  sf::String::fromUtf8(title.begin(), title.end()), sf::Style::Default);
    // The view is the framebuffer, whatever the window's size: the sprite fills the window and
    // mapPixelToCoords turns window pixels back into framebuffer pixels.
    window.setView(sf::View(sf::FloatRect(0.0f, 0.0f, float(width), float(height))));
}

std::unique_ptr<LowLevelDisplaySFML> LowLevelDisplaySFML::open(int width, int height,
                                                               const std::string& title,
                                                               int scale) {
    if (!display_available()) return nullptr;
    // SFML's own chatter (such as a missing vertical-sync extension under Xvfb) is not part of
    // the program's log.
    sf::err().rdbuf(nullptr);
    // SFML's resources connect to the X server as they are constructed, so the guard covers
    // the construction as well as init().
    AbortGuard guard;
    auto display = std::make_unique<LowLevelDisplaySFML>(width, height, title, scale);
    if (!display->init()) return nullptr;
    return display;
}

LowLevelDisplaySFML::~LowLevelDisplaySFML() {
    if (exposures) XCloseDisplay(exposures);
}

bool LowLevelDisplaySFML::display_available() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    XCloseDisplay(display);
    return true;
}

bool LowLevelDisplaySFML::init() {
    if (!texture.create(unsigned(width), unsigned(height))) return false;
    sprite = std::make_unique<sf::Sprite>(texture);
    if (!window.isOpen()) return false;
    // Without this connection the window is still redrawn by the keep-alive.
    if (!exposures) exposures = XOpenDisplay(nullptr);
    if (exposures) {
        XSelectInput(exposures, window.getSystemHandle(), ExposureMask);
        XFlush(exposures);
    }
    return true;
}

std::optional<sf::Event> LowLevelDisplaySFML::pollEvent() {
    sf::Event event;
    if (!window.pollEvent(event)) return std::nullopt;
    return event;
}

namespace {

// Window pixels can lie far outside the image after a resize; keep them in the 16-bit range.
int32_t to_device_coordinate(float value) {
    if (!(value > -32768.0f)) return -32768;  // also catches NaN
    if (value > 32767.0f) return 32767;
    return int32_t(std::floor(value));
}

}  // namespace

WindowEvent LowLevelDisplaySFML::translate(const sf::Event& event) const {
    switch (event.type) {
    case sf::Event::Closed:
        return WindowEvent::closed();
    case sf::Event::MouseButtonPressed: {
        const sf::Vector2f point =
            window.mapPixelToCoords(sf::Vector2i(event.mouseButton.x, event.mouseButton.y));
        return WindowEvent::mouse_pressed(to_device_coordinate(point.x),
                                          to_device_coordinate(point.y));
    }
    case sf::Event::KeyPressed:
        switch (event.key.code) {
        case sf::Keyboard::Space: return WindowEvent::key_pressed(WindowEvent::KEY_SPACE);
        case sf::Keyboard::Enter: return WindowEvent::key_pressed(WindowEvent::KEY_ENTER);
        case sf::Keyboard::Escape: return WindowEvent::key_pressed(WindowEvent::KEY_ESCAPE);
        default: return WindowEvent::key_pressed(WindowEvent::KEY_OTHER);
        }
    // Besides the X server's exposures (take_exposure), the events after which the window's
    // contents may be gone: a resize discards them, focus and the pointer return when it is
    // uncovered.
    case sf::Event::Resized:
    case sf::Event::GainedFocus:
    case sf::Event::MouseEntered:
        return WindowEvent::exposed();
    default:
        return WindowEvent::other();
    }
}

std::optional<WindowEvent> LowLevelDisplaySFML::poll_window_event() {
    if (std::optional<sf::Event> event = pollEvent()) return translate(*event);
    if (take_exposure()) return WindowEvent::exposed();
    return std::nullopt;
}

bool LowLevelDisplaySFML::take_exposure() {
    bool exposed = false;
    while (exposures && XPending(exposures) > 0) {
        XEvent event;
        XNextEvent(exposures, &event);
        if (event.type == Expose) exposed = true;
    }
    return exposed;
}

void LowLevelDisplaySFML::draw_buffer(const uint8_t* buffer) {
    framebuffer_to_rgba(buffer, width, height, rgba.data());
    texture.update(rgba.data());
}

void LowLevelDisplaySFML::refresh() {
    if (!window.isOpen()) return;
    window.clear(sf::Color::Black);
    if (sprite) window.draw(*sprite);
    window.display();
}

bool LowLevelDisplaySFML::isOpen() const {
    return window.isOpen();
}

void LowLevelDisplaySFML::close() {
    window.close();
}

void LowLevelDisplaySFML::wait_frame() {
    sf::sleep(sf::milliseconds(16));
}

void LowLevelDisplaySFML::set_title(const std::string& title) {
    window.setTitle(sf::String::fromUtf8(title.begin(), title.end()));
}
