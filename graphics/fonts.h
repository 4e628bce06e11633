#pragma once
#include <cstdint>

#include "graphics/font.h"

// The font catalogue: each glyph table holds 96 glyphs (codes 32 to 127), eight rows high.
// A table and its descriptor share a name; the descriptor's ends in _obj.
#define KELVO_FONT(name) \
    extern const uint8_t name[]; \
    extern const Font name##_obj;

KELVO_FONT(font_5x5)
KELVO_FONT(font_7linedigital)
KELVO_FONT(font_acme_5_outlines)
KELVO_FONT(font_aztech)
KELVO_FONT(font_BMplain)
KELVO_FONT(font_BMSPA)
KELVO_FONT(font_Blokus)
KELVO_FONT(font_bubblesstandard)
KELVO_FONT(font_Commo_Monospaced)
KELVO_FONT(font_crackers)
KELVO_FONT(font_formplex12)
KELVO_FONT(font_haiku)
KELVO_FONT(font_HISKYF21)
KELVO_FONT(font_homespun)
KELVO_FONT(font_HUNTER)
KELVO_FONT(font_m38)
KELVO_FONT(font_Minimum)
KELVO_FONT(font_Minimum_1)
KELVO_FONT(font_pzim3x5)
KELVO_FONT(font_Raumsond)
KELVO_FONT(font_renew)
KELVO_FONT(font_sloth)
KELVO_FONT(font_SUPERDIG)
KELVO_FONT(font_tama_mini02)
KELVO_FONT(font_zxpix)

#undef KELVO_FONT
