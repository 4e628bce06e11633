#pragma once

class LowLevelRenderer;

// Drawing for script calls, whose arguments can be anything a 32-bit integer holds. Each
// function gives the renderer's own pixels but spends work only on what can reach the screen,
// so one call costs at most a few thousand spans however large its arguments are.

void draw_script_line(LowLevelRenderer& renderer, int x0, int y0, int x1, int y1, bool color,
                      int thickness);
void draw_script_circle(LowLevelRenderer& renderer, int cx, int cy, int radius, bool color,
                        bool filled);
void draw_script_triangle(LowLevelRenderer& renderer, int x0, int y0, int x1, int y1, int x2,
                          int y2, bool color, bool filled);

// The line walk restricted to the screen: the pixels of draw_line for a line that is neither
// horizontal nor vertical, in work proportional to the screen size rather than the length.
void draw_line_on_screen(LowLevelRenderer& renderer, int x0, int y0, int x1, int y1, bool color,
                         int thickness);
