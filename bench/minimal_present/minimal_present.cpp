// The least a program can do to show a 400 x 300 image: upload it to a texture and present it
// every 16 ms. scripts/compare_idle_cpu.sh measures the emulator, idle and busy, against it.
#include <SFML/Graphics.hpp>

#include <cstdint>
#include <vector>

int main() {
    const unsigned width = 400, height = 300;
    sf::RenderWindow window(sf::VideoMode(width, height, 32), "minimal present");
    sf::Texture texture;
    if (!texture.create(width, height)) return 1;
    sf::Sprite sprite(texture);
    std::vector<uint8_t> rgba(size_t(width) * height * 4, 255);
    for (size_t i = 0; i < rgba.size(); i += 4) rgba[i] = uint8_t(i / 4 % 251);  // not uniform
    while (window.isOpen()) {
        sf::Event event;
        while (window.pollEvent(event))
            if (event.type == sf::Event::Closed) window.close();
        texture.update(rgba.data());
        window.clear(sf::Color::Black);
        window.draw(sprite);
        window.display();
        sf::sleep(sf::milliseconds(16));
    }
    return 0;
}
