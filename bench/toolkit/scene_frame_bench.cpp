// One frame of the scene toolkit at game scale: a tree of 2,000 nodes (200 of them with
// collision shapes) updated, hit-tested by the mouse dispatch and rendered to a counting back
// end, plus 1,000 running animations. Prints nanoseconds per node and per animation, heap
// allocations per frame once warmed up (the goal is none), and the ratio to a floor: the same
// matrix work over a flat array (each node's world matrix composed with its parent's, the
// inverse and the point test for nodes with shapes, the four corners of every drawn quad), with
// no tree walk, mouse dispatch or drawing calls. The floor is no peer: no tree could cost less.
//
// Samples alternate between the tree and the floor. After each tree sample the floor runs once
// on the tree's current transforms, and its world matrices and quad count must equal the
// tree's, or the run fails.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/support/allocation_counter.h"
#include "bench/support/counting_backends.h"
#include "bench/support/interleaved.h"
#include "platform/render/render_backend.h"
#include "platform/render/renderer.h"
#include "toolkit/animation/animation_engine.h"
#include "toolkit/animation/predefined/alpha_animations.h"
#include "toolkit/animation/predefined/rotation_scale_animations.h"
#include "toolkit/collision/bounding_box.h"
#include "toolkit/collision/mouse_handler.h"
#include "toolkit/scene/scene_node.h"

namespace {

constexpr int GROUPS = 40;
constexpr int CHILDREN_PER_GROUP = 49;  // 40 + 40 x 49 = 2,000 nodes, plus the root
constexpr int SHAPED_EVERY = 10;        // 1 child in 10 has a collision shape
constexpr int ANIMATIONS = 1000;
constexpr int WARM_UP_FRAMES = 30;
constexpr int SAMPLES = 9;
constexpr int FRAMES_PER_SAMPLE = 30;
constexpr float SPRITE_SIZE = 16;

TSprite MakeSprite() {
    TSprite sprite;
    sprite.Width = sprite.Height = static_cast<int>(SPRITE_SIZE);
    sprite.ColorData.assign(16 * 16 * 3, 128);
    sprite.AlphaData.assign(16 * 16, 255);
    return sprite;
}

double Milliseconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// The floor's nodes, parents before children, as flat arrays.
struct TFlatNodes {
    std::vector<int> parent;  // -1 for the root
    std::vector<bool> shaped, drawn;
    std::vector<TTransform> transforms;
    std::vector<TMatrix> worlds, anchored;
    long long hits = 0, quads = 0;
    float cornerSum = 0;  // keeps the corners observable

    // One frame of the tree's matrix work: world := the local transform over the parent's
    // anchored world; the inverse and a point test where there is a shape; the quad's corners
    // where something is drawn.
    void Frame(float mouseX, float mouseY) {
        for (size_t i = 0; i < transforms.size(); ++i) {
            const TMatrix& above = parent[i] < 0 ? IDENTITY_MATRIX : anchored[parent[i]];
            TMatrix& world = worlds[i];
            world.MakeIdentityMatrix();
            transforms[i].ConcatTransform(world, above);
            anchored[i] = TMatrix::CreateTranslationMatrix(transforms[i].m_Anchor).Multiply(world);
            if (shaped[i]) {
                TMatrix inverse = world;
                inverse.Invert();
                const TVec3 local = inverse.Transform(mouseX, mouseY, 0);
                if (local.m_X >= 0 && local.m_X <= SPRITE_SIZE && local.m_Y >= 0 &&
                    local.m_Y <= SPRITE_SIZE) {
                    ++hits;
                }
            }
            if (drawn[i]) {
                for (const auto& [x, y] : {std::pair{0.0f, 0.0f}, {SPRITE_SIZE, 0.0f},
                                           {SPRITE_SIZE, SPRITE_SIZE}, {0.0f, SPRITE_SIZE}}) {
                    cornerSum += world.Transform(x, y, 0).m_X;
                }
                ++quads;
            }
        }
    }
};

}  // namespace

int main() {
    auto backend = std::make_unique<bench::TCountingNullBackend>(false);
    bench::TCountingNullBackend* counting = backend.get();
    InstallRenderBackend(std::move(backend), 1024, 768);
    InitializeAnimationEngine();
    TMouseHandler mouse;
    mouse.SetScreenGeometry(1024, 768, 1);
    MOUSE_HANDLER = &mouse;

    TSprite sprite = MakeSprite();
    TBaseSceneNode root(true);
    std::vector<TBaseSceneNode*> nodes{&root};
    TFlatNodes flat;
    flat.parent.push_back(-1);
    flat.shaped.push_back(false);
    flat.drawn.push_back(false);
    int shaped = 0;
    for (int g = 0; g < GROUPS; ++g) {
        auto* group = root.AddChild(std::make_unique<TBaseSceneNode>());
        group->m_Transform.m_Position =
            TVec3(static_cast<float>(g % 8) * 120, static_cast<float>(g / 8) * 140, 0);
        const int groupIndex = static_cast<int>(nodes.size());
        nodes.push_back(group);
        flat.parent.push_back(0);
        flat.shaped.push_back(false);
        flat.drawn.push_back(false);
        for (int c = 0; c < CHILDREN_PER_GROUP; ++c) {
            auto* child = group->AddChild(std::make_unique<TSceneNode>("Default", &sprite, false));
            child->m_Transform.m_Position =
                TVec3(static_cast<float>(c % 7) * 16, static_cast<float>(c / 7) * 16, 0);
            const bool withShape = c % SHAPED_EVERY == 0;
            if (withShape) {
                child->AddFrameBoundingFrame();
                child->m_IsExecutingMouseEvents = true;
                ++shaped;
            }
            nodes.push_back(child);
            flat.parent.push_back(groupIndex);
            flat.shaped.push_back(withShape);
            flat.drawn.push_back(true);
        }
    }
    flat.transforms.resize(nodes.size());
    flat.worlds.resize(nodes.size());
    flat.anchored.resize(nodes.size());

    std::vector<std::shared_ptr<TBaseAnimation>> animations;
    for (int i = 0; i < ANIMATIONS; ++i) {
        TBaseSceneNode* node = nodes[1 + static_cast<size_t>(i * 2 % (static_cast<int>(nodes.size()) - 1))];
        if (i % 2 == 0)
            animations.push_back(MakeAnimation<TRotationAnim>(node, 45.0f, true, false, 0.0f));
        else
            animations.push_back(
                MakeAnimation<TAlphaPulsateAnim>(node, 0.2f, 1.0f, 0.8f, true, false, 0.0f));
        animations.back()->StartAnimation();
    }

    int frame = 0;
    double animationMs = 0;
    // One frame of the tree; returns the milliseconds of the update, hit test and render.
    const auto treeFrame = [&] {
        const int x = 100 + (frame * 7) % 800, y = 100 + (frame * 3) % 500;
        ++frame;
        const auto t0 = std::chrono::steady_clock::now();
        UpdateAnimationEngine(16);
        const auto t1 = std::chrono::steady_clock::now();
        mouse.Update(x, y, frame % 20 < 10, false, false);
        mouse.DispatchMouseEvents(nullptr, &root);
        root.UpdateAsRoot(16);
        BeginRendering();
        root.Render();
        EndRendering();
        const auto t2 = std::chrono::steady_clock::now();
        animationMs += Milliseconds(t1 - t0);
        return Milliseconds(t2 - t1);
    };
    const bool fault = bench::FaultRequested("toolkit");
    const auto copyTransforms = [&] {
        for (size_t i = 0; i < nodes.size(); ++i) flat.transforms[i] = nodes[i]->m_Transform;
        // A deliberate fault: one node of the floor is placed a pixel off.
        if (fault) flat.transforms[5].m_Position.m_X += 1;
    };

    for (int i = 0; i < WARM_UP_FRAMES; ++i) treeFrame();
    copyTransforms();
    flat.Frame(300, 200);

    bench::TSamples tree, floor;
    long long allocationsMeasured = 0;
    bool agreed = true;
    long long quadsPerFrame = 0;
    animationMs = 0;
    for (int sample = 0; sample < SAMPLES; ++sample) {
        const long long allocationsBefore = bench::HeapAllocations();
        double ms = 0;
        const long long quadsBefore = counting->quads;
        for (int i = 0; i < FRAMES_PER_SAMPLE; ++i) ms += treeFrame();
        allocationsMeasured += bench::HeapAllocations() - allocationsBefore;
        tree.Values.push_back(ms / FRAMES_PER_SAMPLE);
        const long long treeQuads = (counting->quads - quadsBefore) / FRAMES_PER_SAMPLE;

        // The floor on the tree's transforms of its last frame: the same matrices, the same
        // quads.
        copyTransforms();
        flat.quads = 0;
        flat.Frame(300, 200);
        for (size_t i = 0; i < nodes.size(); ++i) {
            if (flat.worlds[i].m_Matrix != nodes[i]->m_WorldMatrix.m_Matrix) agreed = false;
        }
        if (flat.quads != treeQuads) agreed = false;
        quadsPerFrame = treeQuads;

        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < FRAMES_PER_SAMPLE; ++i) flat.Frame(300, 200);
        floor.Values.push_back(Milliseconds(std::chrono::steady_clock::now() - start) /
                               FRAMES_PER_SAMPLE);
    }

    const double nodeCount = static_cast<double>(nodes.size());
    const double frames = static_cast<double>(SAMPLES) * FRAMES_PER_SAMPLE;
    std::printf("scene frame: %d nodes (%d with shapes), %d animations, %lld quads per frame; "
                "%d interleaved samples of %d frames\n",
                static_cast<int>(nodeCount), shaped, ANIMATIONS, quadsPerFrame, SAMPLES,
                FRAMES_PER_SAMPLE);
    std::printf("tree update + hit test + render: %.1f ns per node, %.3f ms per frame "
                "(%.3f-%.3f)\n",
                tree.Median() * 1e6 / nodeCount, tree.Median(), tree.Min(), tree.Max());
    std::printf("floor (flat array, the same matrix work, no walk, dispatch or drawing calls): "
                "%.1f ns per node, %.3f ms per frame (%.3f-%.3f)\n",
                floor.Median() * 1e6 / nodeCount, floor.Median(), floor.Min(), floor.Max());
    std::printf("animation engine step: %.1f ns per animation (%.3f ms per frame, no peer)\n",
                animationMs * 1e6 / frames / ANIMATIONS, animationMs / frames);
    std::printf("heap allocations per frame (steady state): %.2f (goal: 0)\n",
                static_cast<double>(allocationsMeasured) / frames);
    std::printf("check: %s\n", agreed ? "the floor's world matrices and quads equal the tree's"
                                      : "FAILED: the floor's world matrices or quads differ");
    const bench::TSamples ratios = bench::PairRatios(tree, floor);
    bench::PrintSummary("toolkit: tree / flat floor (floor, not a peer)", ratios, agreed,
                        nullptr, true);

    UnInitializeAnimationEngine();
    MOUSE_HANDLER = nullptr;
    InstallRenderBackend(nullptr, 1024, 768);
    return agreed ? 0 : 1;
}
