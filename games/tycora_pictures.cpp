// Placeholder until the generated tables land.
#include "games/tycora_pictures.h"

// Empty braces zero every byte, yet each table keeps its full TYCORA_PICTURE_BYTES length, so code
// that indexes a picture stays in bounds.
const uint8_t epd_bitmap_CommunityChest[TYCORA_PICTURE_BYTES] = {};
const uint8_t epd_bitmap_Chance[TYCORA_PICTURE_BYTES] = {};
const uint8_t epd_bitmap_FreeParking[TYCORA_PICTURE_BYTES] = {};
const uint8_t epd_bitmap_GoToJail[TYCORA_PICTURE_BYTES] = {};
const uint8_t epd_bitmap_ElectricCompany[TYCORA_PICTURE_BYTES] = {};
const uint8_t epd_bitmap_WaterWorks[TYCORA_PICTURE_BYTES] = {};
