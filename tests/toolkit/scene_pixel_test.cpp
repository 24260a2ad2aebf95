#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/render/renderer.h"
#include "platform/render/software_backend.h"
#include "toolkit/scene/scene_node.h"

namespace {

// A red and a green square, each 16 logical units, on a software screen of 128 by 96 pixels
// (one pixel for 8 units); the green one is the later sibling and half transparent.
TEST(ScenePixelTest, LaterSiblingBlendsOverEarlierOnTheSoftwareBackEnd) {
    auto backend = std::make_unique<TSoftwareBackend>(false);
    backend->ResizeScreen(128, 96);
    TSoftwareBackend* screen = backend.get();
    InstallRenderBackend(std::move(backend), 128, 96);

    auto square = [](uint8_t r, uint8_t g) {
        TSprite sprite;
        ReserveSprite(16, 16, sprite);
        for (int i = 0; i < 16 * 16; ++i) {
            sprite.ColorData[static_cast<size_t>(i * 3)] = r;
            sprite.ColorData[static_cast<size_t>(i * 3 + 1)] = g;
            sprite.ColorData[static_cast<size_t>(i * 3 + 2)] = 0;
            sprite.AlphaData[static_cast<size_t>(i)] = 255;
        }
        return sprite;
    };
    TSprite red = square(255, 0), green = square(0, 255);
    TBaseSceneNode root;
    root.AddChild(std::make_unique<TSceneNode>("Default", &red, false))->m_Transform.m_Position =
        TVec3(512, 384, 0);
    auto* top = root.AddChild(std::make_unique<TSceneNode>("Default", &green, false));
    top->m_Transform.m_Position = TVec3(520, 384, 0);
    top->m_Transform.m_Alpha = 0.5f;
    root.UpdateAsRoot(0);

    BeginRendering();
    ClearScreen(0, 0, 0);
    root.Render();
    auto pixel = [&](int x, int y) { return screen->Pixels() + y * screen->Pitch() + x * 3; };
    const uint8_t* redOnly = pixel(64, 48);
    const uint8_t* overlap = pixel(65, 48);
    const uint8_t* greenOnly = pixel(66, 48);
    const uint8_t* outside = pixel(63, 48);
    EXPECT_EQ(redOnly[0], 255);
    EXPECT_EQ(redOnly[1], 0);
    // Half alpha: the blend's own rounding belongs to the back end, hence the tolerance.
    EXPECT_NEAR(overlap[0], 128, 3);
    EXPECT_NEAR(overlap[1], 128, 3);
    EXPECT_EQ(greenOnly[0], 0);
    EXPECT_NEAR(greenOnly[1], 128, 3);
    EXPECT_EQ(outside[0] + outside[1] + outside[2], 0);
    EndRendering();
    InstallRenderBackend(nullptr, 0, 0);
}

}  // namespace
