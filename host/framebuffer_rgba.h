#pragma once
#include <cstdint>

// Converts a one-bit framebuffer (MSB-first bit stream) to opaque RGBA: bit 1 white, bit 0 black.
// `rgba` receives width * height * 4 bytes.
void framebuffer_to_rgba(const uint8_t* framebuffer, int width, int height, uint8_t* rgba);
