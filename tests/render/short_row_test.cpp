// Short blended rows (glyphs) take their own paths, 16 pixels at a time or, where whole groups
// would reach past the image, pixel by pixel: both must give the same bytes as the vector runs
// that long rows take.

#include <algorithm>

#include "platform/render/drawing.h"
#include "tests/render/render_fixture.h"

namespace {

constexpr int IMAGE_WIDTH = 48;
constexpr int IMAGE_ROWS = 3;

class ShortRows : public SoftwareScreen {
  protected:
    void SetUp() override { Install(64, 8); }
    std::vector<uint8_t> Row(int y) const {
        const uint8_t* p = m_Backend->Pixels() + y * m_Backend->Pitch();
        return {p, p + 64 * 3};
    }
};

TEST_F(ShortRows, GiveTheSameBytesAsLongRuns) {
    TSprite sprite;
    ReserveSprite(IMAGE_WIDTH, IMAGE_ROWS, sprite);
    for (int y = 0; y < IMAGE_ROWS; ++y) {
        for (int x = 0; x < IMAGE_WIDTH; ++x) {
            SetTexel(sprite, x, y,
                     {static_cast<uint8_t>(x * 5 + y), static_cast<uint8_t>(255 - x * 3), 200},
                     static_cast<uint8_t>((x * 37 + y * 91) % 256));
        }
    }
    sprite.AlphaData[3] = 255;
    sprite.AlphaData[4] = 0;
    const float rows = IMAGE_ROWS / 8.0f;
    // Pieces of these widths cover the 48 columns; in the image's last row, the last piece of
    // each would read past the image's end in whole groups.
    for (const int width : {8, 13, 16, 20, 32}) {
        for (const float alpha : {1.0f, 0.6f, 0.02f, 1.5f}) {
            for (const TTint tint : {TTint{}, TTint{200, 90, 255}}) {
                BeginRendering();
                Fill({30, 120, 220});
                // Rows 0 to 2 in 48-pixel runs, rows 4 to 6 in pieces.
                RenderSpriteSubArea(0, 0, IMAGE_WIDTH / 64.0f, rows, 0, 0, IMAGE_WIDTH, IMAGE_ROWS,
                                    alpha, false, false, false, tint.r, tint.g, tint.b, sprite);
                for (int left = 0; left < IMAGE_WIDTH; left += width) {
                    const int piece = std::min(width, IMAGE_WIDTH - left);
                    RenderSpriteSubArea(left / 64.0f, 0.5f, piece / 64.0f, rows, left, 0, piece,
                                        IMAGE_ROWS, alpha, false, false, false, tint.r, tint.g,
                                        tint.b, sprite);
                }
                for (int y = 0; y < IMAGE_ROWS; ++y) {
                    EXPECT_EQ(Row(y), Row(4 + y)) << "row " << y << " width " << width << " alpha "
                                                  << alpha << " tint " << int(tint.g);
                }
                EndRendering();
            }
        }
    }
}

}  // namespace
