#include "host/low_level_display_sfml.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/framebuffer_rgba.h"

LowLevelDisplaySFML::LowLevelDisplaySFML(int width, int height)
    : width(width), height(height),
      window(sf::VideoMode(unsigned(width), unsigned(height), 32), "kelvo Emulator",
             sf::Style::Default),
      rgba(size_t(width) * height * 4) {}

LowLevelDisplaySFML::~LowLevelDisplaySFML() = default;

bool LowLevelDisplaySFML::display_available() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    XCloseDisplay(display);
    return true;
}

bool LowLevelDisplaySFML::init() {
    if (!texture.create(unsigned(width), unsigned(height))) return false;
    sprite = std::make_unique<sf::Sprite>(texture);
    return window.isOpen();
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
    default:
        return WindowEvent::other();
    }
}

std::optional<WindowEvent> LowLevelDisplaySFML::poll_window_event() {
    std::optional<sf::Event> event = pollEvent();
    if (!event) return std::nullopt;
    return translate(*event);
}

void LowLevelDisplaySFML::draw_buffer(const uint8_t* buffer) {
    const size_t bytes = (size_t(width) * height + 7) / 8;
    // An unchanged frame needs no conversion and no upload: the texture already holds it.
    if (last_frame.size() == bytes && memcmp(last_frame.data(), buffer, bytes) == 0) return;
    last_frame.assign(buffer, buffer + bytes);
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
