#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <SFML/Graphics.hpp>

#include "host/window_event.h"

struct _XDisplay;

// The desktop stand-in for the device's panel: one window showing the framebuffer pixel for
// pixel. This unit and its event translation are the only places that use SFML.
class LowLevelDisplaySFML {
public:
    static constexpr const char* TITLE = "kelvo Emulator";

    // The window opens `scale` times the framebuffer's size (UTF-8 title); clicks map back to
    // framebuffer pixels at any window size.
    LowLevelDisplaySFML(int width, int height, const std::string& title = TITLE, int scale = 1);
    ~LowLevelDisplaySFML();

    // True when an X display can be opened; SFML aborts the process if it cannot.
    static bool display_available();
    // Constructs and init()s a display, or returns null when no window can be opened. SFML's
    // abort on a failed X connection becomes the program's failure exit meanwhile.
    static std::unique_ptr<LowLevelDisplaySFML> open(int width, int height,
                                                     const std::string& title = TITLE,
                                                     int scale = 1);

    bool init();
    std::optional<sf::Event> pollEvent();
    // The next window event translated for the frame loop: mouse positions are mapped through
    // the window's view to framebuffer pixels, so clicks still land after a resize.
    std::optional<WindowEvent> poll_window_event();
    void draw_buffer(const uint8_t* buffer);
    void refresh();
    bool isOpen() const;
    void close();
    // Replaces the window's title (UTF-8).
    void set_title(const std::string& title);
    // The fixed pause after each frame's work (16 ms); not shortened by the time the frame took.
    void wait_frame();

private:
    WindowEvent translate(const sf::Event& event) const;
    // Whether the X server has asked for the window to be redrawn since the last call.
    bool take_exposure();

    int width;
    int height;
    sf::RenderWindow window;
    sf::Texture texture;
    std::unique_ptr<sf::Sprite> sprite;
    std::vector<uint8_t> rgba;  // reused from frame to frame
    // A connection of our own that hears the window's exposures (uncovered, mapped again): SFML
    // does not report them, and the window shows nothing there until it is presented again.
    _XDisplay* exposures = nullptr;
};
