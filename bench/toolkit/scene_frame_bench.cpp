// One frame of the scene toolkit at game scale: a tree of 2,000 nodes (200 of them with
// collision shapes) updated, hit-tested by the mouse dispatch and rendered to a counting back
// end, plus 1,000 running animations. Prints nanoseconds per node and per animation, heap
// allocations per frame once warmed up (the goal is none), and the ratio to a floor: a flat
// array doing only the matrix work (no dispatch or drawing), the least any tree could cost.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "platform/render/render_backend.h"
#include "platform/render/renderer.h"
#include "toolkit/animation/animation_engine.h"
#include "toolkit/animation/predefined/alpha_animations.h"
#include "toolkit/animation/predefined/rotation_scale_animations.h"
#include "toolkit/collision/bounding_box.h"
#include "toolkit/collision/mouse_handler.h"
#include "toolkit/scene/scene_node.h"

namespace {
std::atomic<long long> allocations{0};
}

void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

constexpr int GROUPS = 40;
constexpr int CHILDREN_PER_GROUP = 49;  // 40 + 40 x 49 = 2,000 nodes, plus the root
constexpr int SHAPED_EVERY = 10;        // 1 child in 10 has a collision shape
constexpr int ANIMATIONS = 1000;
constexpr int WARM_UP_FRAMES = 30;
constexpr int MEASURED_FRAMES = 300;

class TCountingBackend : public TRenderBackend {
  public:
    long long quads = 0;
    TRendererType Type() const override { return tOpenGL; }
    bool Create(const TDisplayMode&, std::string&) override { return true; }
    void Destroy() override {}
    void BeginFrame() override {}
    void Present() override {}
    void Clear(float, float, float) override {}
    void SetClipRect(const TPixelRect&) override {}
    bool UploadTexture(TSprite&) override { return true; }
    void ReleaseTexture(TSprite&) override {}
    void DrawTriangle(const TTriangleVertex (&)[3], TTint, bool, TSprite&) override {}
    void DrawQuad(const TRenderVertex (&)[4], TTint, bool, TSprite&) override { ++quads; }
    void Blit(const TBlit&, TSprite&) override { ++quads; }
    bool SetRenderTarget(TSprite&, bool) override { return false; }
    void StopRenderTarget() override {}
    void SetVideoFilter(bool, bool, bool) override {}
    bool ReadFrame(std::vector<uint8_t>&, int&, int&) override { return false; }
};

TSprite MakeSprite() {
    TSprite sprite;
    sprite.Width = sprite.Height = 16;
    sprite.ColorData.assign(16 * 16 * 3, 128);
    sprite.AlphaData.assign(16 * 16, 255);
    return sprite;
}

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// The same matrix composition and point test over a plain array, no tree, no dispatch.
double FlatBaseline(const std::vector<TTransform>& transforms) {
    std::vector<TMatrix> worlds(transforms.size());
    volatile int hits = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int frame = 0; frame < MEASURED_FRAMES; ++frame) {
        for (size_t i = 0; i < transforms.size(); ++i) {
            worlds[i].MakeIdentityMatrix();
            transforms[i].ConcatTransform(worlds[i], IDENTITY_MATRIX);
            if (i % SHAPED_EVERY == 0) {
                TMatrix inverse = worlds[i];
                inverse.Invert();
                const TVec3 local = inverse.Transform(300, 200, 0);
                if (local.m_X >= 0 && local.m_X <= 16 && local.m_Y >= 0 && local.m_Y <= 16)
                    hits = hits + 1;
            }
        }
    }
    return Seconds(std::chrono::steady_clock::now() - start);
}

}  // namespace

int main() {
    auto backend = std::make_unique<TCountingBackend>();
    TCountingBackend* counting = backend.get();
    InstallRenderBackend(std::move(backend), 1024, 768);
    InitializeAnimationEngine();
    TMouseHandler mouse;
    mouse.SetScreenGeometry(1024, 768, 1);
    MOUSE_HANDLER = &mouse;

    TSprite sprite = MakeSprite();
    TBaseSceneNode root(true);
    std::vector<TBaseSceneNode*> nodes;
    std::vector<TTransform> transforms;
    int shaped = 0;
    for (int g = 0; g < GROUPS; ++g) {
        auto* group = root.AddChild(std::make_unique<TBaseSceneNode>());
        group->m_Transform.m_Position =
            TVec3(static_cast<float>(g % 8) * 120, static_cast<float>(g / 8) * 140, 0);
        nodes.push_back(group);
        for (int c = 0; c < CHILDREN_PER_GROUP; ++c) {
            auto* child = group->AddChild(std::make_unique<TSceneNode>("Default", &sprite, false));
            child->m_Transform.m_Position =
                TVec3(static_cast<float>(c % 7) * 16, static_cast<float>(c / 7) * 16, 0);
            if (c % SHAPED_EVERY == 0) {
                child->AddFrameBoundingFrame();
                child->m_IsExecutingMouseEvents = true;
                ++shaped;
            }
            nodes.push_back(child);
        }
    }
    for (auto* node : nodes) transforms.push_back(node->m_Transform);

    std::vector<std::shared_ptr<TBaseAnimation>> animations;
    for (int i = 0; i < ANIMATIONS; ++i) {
        TBaseSceneNode* node = nodes[static_cast<size_t>(i * 2 % static_cast<int>(nodes.size()))];
        if (i % 2 == 0)
            animations.push_back(std::make_shared<TRotationAnim>(node, 45.0f, true, false, 0.0f));
        else
            animations.push_back(
                std::make_shared<TAlphaPulsateAnim>(node, 0.2f, 1.0f, 0.8f, true, false, 0.0f));
        animations.back()->StartAnimation();
    }

    double treeSeconds = 0, animationSeconds = 0;
    long long allocationsMeasured = 0;
    for (int frame = 0; frame < WARM_UP_FRAMES + MEASURED_FRAMES; ++frame) {
        const bool measured = frame >= WARM_UP_FRAMES;
        const long long allocationsBefore = allocations.load();
        const int x = 100 + (frame * 7) % 800, y = 100 + (frame * 3) % 500;

        auto t0 = std::chrono::steady_clock::now();
        UpdateAnimationEngine(16);
        auto t1 = std::chrono::steady_clock::now();
        mouse.Update(x, y, frame % 20 < 10, false, false);
        mouse.DispatchMouseEvents(nullptr, &root);
        root.UpdateAsRoot(16);
        BeginRendering();
        root.Render();
        EndRendering();
        auto t2 = std::chrono::steady_clock::now();

        if (!measured) continue;
        animationSeconds += Seconds(t1 - t0);
        treeSeconds += Seconds(t2 - t1);
        allocationsMeasured += allocations.load() - allocationsBefore;
    }
    const double baselineSeconds = FlatBaseline(transforms);

    const double nodeCount = static_cast<double>(nodes.size()) + 1;
    const double nsPerNode = treeSeconds * 1e9 / MEASURED_FRAMES / nodeCount;
    const double nsPerAnimation = animationSeconds * 1e9 / MEASURED_FRAMES / ANIMATIONS;
    const double baselineNsPerNode = baselineSeconds * 1e9 / MEASURED_FRAMES / nodeCount;
    std::printf("scene frame: %d nodes (%d with shapes), %d animations, %lld quads per frame\n",
                static_cast<int>(nodeCount), shaped, ANIMATIONS,
                counting->quads / (WARM_UP_FRAMES + MEASURED_FRAMES));
    std::printf("tree update + hit test + render: %.1f ns per node (%.3f ms per frame)\n",
                nsPerNode, treeSeconds * 1e3 / MEASURED_FRAMES);
    std::printf("animation engine step: %.1f ns per animation (%.3f ms per frame)\n",
                nsPerAnimation, animationSeconds * 1e3 / MEASURED_FRAMES);
    std::printf("heap allocations per frame (steady state): %.2f\n",
                static_cast<double>(allocationsMeasured) / MEASURED_FRAMES);
    std::printf(
        "floor, not a peer: a flat array doing only the matrix work (no mouse dispatch, no "
        "rendering, no animations): %.1f ns per node; toolkit / floor = %.2f\n",
        baselineNsPerNode, nsPerNode / baselineNsPerNode);

    UnInitializeAnimationEngine();
    MOUSE_HANDLER = nullptr;
    InstallRenderBackend(nullptr, 1024, 768);
    return 0;
}
