/*
 * Checks where the A and B touch regions land and how they are drawn. The tests have
 * ModalButtonHelper store regions in an InputManager, then read them back, send touches through
 * them or draw them, so set_tycora_regions() has to run before the regions are used. Drawings are
 * compared pixel by pixel with a ReferenceScreen built from literal coordinates.
 */
#include <gtest/gtest.h>

#include "games/tycora/modal_button_helper.h"
#include "games/tycora/tycora_test_support.h"
#include "host/input_manager.h"

namespace {

struct Regions {
    int32_t a[4];
    int32_t b[4];
};

Regions regions_of(const InputManager& input) {
    Regions r;
    input.get_virtual_button_regions(r.a, r.b);
    return r;
}

TEST(TycoraButtons, RegionPlacement) {
    // Below a width of 480 the regions fill the strip from the screen's right edge to column 480,
    // split at half the height: 479 x 301 leaves one column and 301 / 2 = 150 rows each. At 480
    // and 600 they are 60 x 60 squares inside the screen, 135 columns in from its right edge: 480
    // - 135 = 345.
    const struct {
        uint16_t width, height;
        int32_t a[4], b[4];
    } rows[] = {
        {400, 300, {400, 0, 80, 150}, {400, 150, 80, 150}},
        {479, 301, {479, 0, 1, 150}, {479, 150, 1, 150}},
        {480, 300, {345, 80, 60, 60}, {345, 170, 60, 60}},
        {600, 300, {465, 80, 60, 60}, {465, 170, 60, 60}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.width);
        InputManager input;
        ModalButtonHelper::set_tycora_regions(&input, row.width, row.height);
        const Regions got = regions_of(input);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(got.a[k], row.a[k]) << k;
            EXPECT_EQ(got.b[k], row.b[k]) << k;
        }
    }
    ModalButtonHelper::set_tycora_regions(nullptr, 400, 300);  // nothing to set
}

TEST(TycoraButtons, RegionsTurnTouchesIntoButtons) {
    InputManager input;
    ModalButtonHelper::set_tycora_regions(&input, 400, 300);
    InputType type = NONE;
    EXPECT_FALSE(input.check_virtual_buttons(399, 10, type));
    EXPECT_TRUE(input.check_virtual_buttons(420, 10, type));
    EXPECT_EQ(type, BUTTON_0);
    EXPECT_TRUE(input.check_virtual_buttons(420, 200, type));
    EXPECT_EQ(type, BUTTON_1);
}

TEST(TycoraButtons, DrawnInsideAWideScreen) {
    InputManager input;
    ModalButtonHelper::set_tycora_regions(&input, 600, 300);
    TestScreen screen(600, 300);
    screen.renderer.invert_buffer();  // all lit: the buttons clear their own area
    ModalButtonHelper::draw_virtual_buttons(&screen.renderer, &input);

    ReferenceScreen ref(600, 300);
    ref.r().invert_buffer();
    for (int y : {80, 170}) {
        ref.r().draw_filled_rectangle(465, y, 60, 60, false, 0);
        ref.frame(465, y, 60, 60, 1);
        ref.frame(466, y + 1, 58, 58, 1);
    }
    // Labels are centred as 12 x 16 cells: 465 + (60 - 12) / 2 = 489 and 80 + (60 - 16) / 2 = 102.
    ref.text(489, 102, "A", 2);
    ref.text(489, 192, "B", 2);
    EXPECT_PIXELS(lit_pixels(screen.renderer), ref.lit());
}

TEST(TycoraButtons, TallRegionsGetScaleFourLabels) {
    // The strip of a 400-wide screen, seen on a framebuffer wide enough to show it.
    InputManager input;
    ModalButtonHelper::set_tycora_regions(&input, 400, 300);
    TestScreen screen(480, 300);
    ModalButtonHelper::draw_virtual_buttons(&screen.renderer, &input);
    ReferenceScreen ref(480, 300);
    ref.frame(400, 0, 80, 150, 1);
    ref.frame(401, 1, 78, 148, 1);
    ref.frame(400, 150, 80, 150, 1);
    ref.frame(401, 151, 78, 148, 1);
    // At scale 4 the cell is 24 x 32, which gives 400 + (80 - 24) / 2 = 428 and (150 - 32) / 2 =
    // 59.
    ref.text(428, 59, "A", 4);
    ref.text(428, 209, "B", 4);
    EXPECT_PIXELS(lit_pixels(screen.renderer), ref.lit());
}

TEST(TycoraButtons, OffScreenOnTheDeviceAndColourKept) {
    InputManager input;
    ModalButtonHelper::set_tycora_regions(&input, 400, 300);
    for (bool colour : {false, true}) {
        TestScreen screen;  // blank, so that any pixel the buttons reach would show
        const std::vector<uint8_t> before = screen.bytes;
        // Both colours are tried because drawing has to leave the renderer's text colour as it
        // found it.
        screen.renderer.set_text_color(colour);
        ModalButtonHelper::draw_virtual_buttons(&screen.renderer, &input);
        EXPECT_TRUE(screen.bytes == before);
        EXPECT_EQ(screen.renderer.get_current_text_color(), colour);
    }
    TestScreen screen;
    ModalButtonHelper::draw_virtual_buttons(&screen.renderer, nullptr);
    ModalButtonHelper::draw_virtual_buttons(nullptr, &input);
    EXPECT_TRUE(lit_pixels(screen.renderer).empty());
}

}  // namespace
