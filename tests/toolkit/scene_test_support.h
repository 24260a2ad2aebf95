#pragma once
// Shared fixtures of the scene tests: generated sprites, a recording render back end and a
// recorder of mouse events.

#include <memory>
#include <string>
#include <vector>

#include "platform/render/null_backend.h"
#include "platform/render/render_backend.h"
#include "platform/render/renderer.h"
#include "toolkit/scene/base_scene_node.h"

namespace toolkit_test {

// A sprite of the given size whose every pixel has the given alpha.
inline TSprite MakeSprite(int width, int height, uint8_t alpha = 255) {
    TSprite sprite;
    sprite.Width = width;
    sprite.Height = height;
    sprite.ColorData.assign(static_cast<size_t>(width * height * 3), 200);
    sprite.AlphaData.assign(static_cast<size_t>(width * height), alpha);
    return sprite;
}

struct TRecordedQuad {
    const TSprite* sprite;
    float alpha;
    float left, top;  // normalised position of the first corner
};

// Remembers every quad it is asked to draw.
class TRecordingBackend : public TNullBackend {
  public:
    std::vector<TRecordedQuad>* quads;

    explicit TRecordingBackend(std::vector<TRecordedQuad>* vQuads) : quads(vQuads) {}
    void DrawQuad(const TRenderVertex (&v)[4], TTint, bool, TSprite& sprite) override {
        quads->push_back({&sprite, v[0].alpha, v[0].x, v[0].y});
    }
    void Blit(const TBlit& blit, TSprite& sprite) override {
        quads->push_back({&sprite, blit.Alpha, blit.Left, blit.Top});
    }
};

// Installs a recording back end for the life of the object and renders between
// BeginRendering and EndRendering.
class TRecordingRenderer {
  public:
    std::vector<TRecordedQuad> quads;

    TRecordingRenderer() {
        InstallRenderBackend(std::make_unique<TRecordingBackend>(&quads), 1024, 768);
    }
    ~TRecordingRenderer() { InstallRenderBackend(nullptr, 1024, 768); }

    template <class Draw>
    void Frame(Draw draw) {
        quads.clear();
        BeginRendering();
        draw();
        EndRendering();
    }
};

// Collects "name:Event" for the mouse events of the nodes it watches.
class TEventLog {
  public:
    std::vector<std::string> events;

    void Watch(TBaseSceneNode* vNode, const std::string& vName) {
        static const char* const NAMES[] = {"Over",
                                            "Out",
                                            "LeftDown",
                                            "LeftPress",
                                            "LeftRelease",
                                            "LeftOutside",
                                            "LeftWithoutPress",
                                            "MiddleDown",
                                            "MiddlePress",
                                            "MiddleRelease",
                                            "MiddleOutside",
                                            "MiddleWithoutPress",
                                            "RightDown",
                                            "RightPress",
                                            "RightRelease",
                                            "RightOutside",
                                            "RightWithoutPress"};
        for (size_t i = 0; i < MOUSE_EVENT_COUNT; ++i) {
            const std::string text = vName + ":" + NAMES[i];
            vNode->SetMouseCallBack(static_cast<TMouseEvent>(i),
                                    TMouseEventCallBack(m_Owner, [this, text](TBaseSceneNode*) {
                                        events.push_back(text);
                                    }));
        }
    }
    std::vector<std::string> Take() { return std::exchange(events, {}); }

  private:
    std::shared_ptr<int> m_Owner = std::make_shared<int>(0);
};

}  // namespace toolkit_test
