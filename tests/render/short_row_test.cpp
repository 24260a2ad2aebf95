// Short blended rows (glyphs) take a pixel-by-pixel path: it must give the same bytes as the
// vector runs that long rows take.

#include "platform/render/drawing.h"
#include "tests/render/render_fixture.h"

namespace {

class ShortRows : public SoftwareScreen {
  protected:
    void SetUp() override { Install(64, 4); }
    std::vector<uint8_t> Row(int y) const {
        const uint8_t* p = m_Backend->Pixels() + y * m_Backend->Pitch();
        return {p, p + 64 * 3};
    }
};

TEST_F(ShortRows, GiveTheSameBytesAsLongRuns) {
    TSprite sprite;
    ReserveSprite(48, 1, sprite);
    for (int x = 0; x < 48; ++x) {
        SetTexel(sprite, x, 0,
                 {static_cast<uint8_t>(x * 5), static_cast<uint8_t>(255 - x * 3), 200},
                 static_cast<uint8_t>((x * 37) % 256));
    }
    sprite.AlphaData[3] = 255;
    sprite.AlphaData[4] = 0;
    for (const float alpha : {1.0f, 0.6f}) {
        for (const TTint tint : {TTint{}, TTint{200, 90, 255}}) {
            BeginRendering();
            Fill({30, 120, 220});
            // Row 0 in one 48-pixel run, row 1 in six pieces of 8.
            RenderSpriteSubArea(0, 0, 48 / 64.0f, 0.25f, 0, 0, 48, 1, alpha, false, false, false,
                                tint.r, tint.g, tint.b, sprite);
            for (int piece = 0; piece < 6; ++piece) {
                RenderSpriteSubArea(piece * 8 / 64.0f, 0.25f, 8 / 64.0f, 0.25f, piece * 8, 0, 8, 1,
                                    alpha, false, false, false, tint.r, tint.g, tint.b, sprite);
            }
            EXPECT_EQ(Row(0), Row(1)) << "alpha " << alpha << " tint " << int(tint.g);
            EndRendering();
        }
    }
}

}  // namespace
