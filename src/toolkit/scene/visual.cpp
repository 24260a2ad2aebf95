/*
 * A visual holds an optional frame sprite and steps a frame index through it on a timer. It calls
 * listener lists when a run starts, on each step and when a run ends, and it keeps its own
 * bounding hierarchies for collision. Every constructor goes through Init, which resets playback
 * to the full frame range. Clone rebuilds through a constructor and then copies back the state
 * that Init reset.
 */
#include "toolkit/scene/visual.h"

#include "toolkit/collision/bounding_box.h"

TVisual::TVisual() {
    Init(nullptr, 33, true, false);
}

TVisual::TVisual(std::string_view vFileName, bool vRAMOnly) {
    Init(std::make_unique<TFrameSprite>(vFileName, vRAMOnly), 33, true, true);
}

TVisual::TVisual(TSprite* vSprite) {
    Init(std::make_unique<TFrameSprite>(vSprite), 33, true, true);
}

TVisual::TVisual(std::unique_ptr<TFrameSprite> vFrameSprite, int vFrameDuration, bool vIsLooping,
                 bool vIsPlaying) {
    Init(std::move(vFrameSprite), vFrameDuration, vIsLooping, vIsPlaying);
}

void TVisual::Init(std::unique_ptr<TFrameSprite> vFrameSprite, int vFrameDuration, bool vIsLooping,
                   bool vIsPlaying) {
    m_FrameSprite = std::move(vFrameSprite);
    m_FrameDuration = vFrameDuration;
    m_FrameDurationTimeLeft = static_cast<float>(vFrameDuration);
    // With no frame sprite there are zero frames and the end frame is 0; with 5 frames a run spans
    // 0 to 4.
    m_NumFrames = m_FrameSprite ? m_FrameSprite->m_NumFrames : 0;
    m_StartFrame = 0;
    m_EndFrame = m_NumFrames > 0 ? m_NumFrames - 1 : 0;
    m_CurrentFrameIndex = 0;
    m_IsLoopingAnimation = vIsLooping;
    m_AnimationIsPlaying = vIsPlaying;
}

std::unique_ptr<TVisual> TVisual::Clone() const {
    auto copy =
        std::make_unique<TVisual>(m_FrameSprite ? m_FrameSprite->Clone() : nullptr, m_FrameDuration,
                                  m_IsLoopingAnimation, m_AnimationIsPlaying);
    // Init has just reset these fields, so each is copied afterwards to resume where the source
    // stands, including a start and end that bouncing swapped.
    copy->m_FrameDurationTimeLeft = m_FrameDurationTimeLeft;
    copy->m_StartFrame = m_StartFrame;
    copy->m_EndFrame = m_EndFrame;
    copy->m_NumFrames = m_NumFrames;
    copy->m_CurrentFrameIndex = m_CurrentFrameIndex;
    copy->m_ResetAnimationOnEndFrame = m_ResetAnimationOnEndFrame;
    copy->m_IsPlayingInReverse = m_IsPlayingInReverse;
    copy->m_Bounce = m_Bounce;
    // Each bounding hierarchy is cloned, so the copy's shapes are refitted apart from the
    // source's.
    for (const auto& hierarchy : m_BoundingHierarchies)
        copy->m_BoundingHierarchies.push_back(hierarchy->Clone());
    copy->m_OnStartFrameListeners = CloneListeners(m_OnStartFrameListeners);
    copy->m_OnEndFrameListeners = CloneListeners(m_OnEndFrameListeners);
    copy->m_OnFrameListeners = CloneListeners(m_OnFrameListeners);
    return copy;
}

bool TVisual::ReachedRunEnd() const {
    // A reverse run ends on frame 0 whatever the start frame, bouncing or not.
    return m_CurrentFrameIndex == (m_IsPlayingInReverse ? 0 : m_EndFrame);
}

void TVisual::Update(float vElaspedTime) {
    if (!m_AnimationIsPlaying || m_NumFrames <= 0 || !m_FrameSprite) return;
    m_FrameDurationTimeLeft -= vElaspedTime;
    if (m_FrameDurationTimeLeft > 0) return;
    // The timer restarts at the full duration and any overshoot is dropped. With a duration of 33
    // and steps of 20, the time left goes 33, 13, -7, then back to 33 with one frame stepped.
    m_FrameDurationTimeLeft = static_cast<float>(m_FrameDuration);

    if (m_IsPlayingInReverse)
        DecrementFrame();
    else
        IncrementFrame();
    // A non-looping run that just ran off its end had its end listeners on the step that reached
    // the end frame; running them again here would report one end twice.
    const bool stoppedAtEnd = !m_AnimationIsPlaying;
    ExecuteOnFrameListeners();
    // Take 4 frames, 0 to 3, looping forward: the step onto frame 3 runs the frame listeners and
    // then the end listeners, and the next step wraps to the start frame. With m_Bounce, reaching
    // 3 swaps start and end and turns to reverse, so the run walks back to 0 and swaps back there.
    if (stoppedAtEnd || !ReachedRunEnd()) return;

    if (m_Bounce) {
        std::swap(m_StartFrame, m_EndFrame);
        m_IsPlayingInReverse = !m_IsPlayingInReverse;
    }
    ExecuteOnEndFrameListeners();
}

void TVisual::IncrementFrame() {
    ++m_CurrentFrameIndex;
    // Past the end frame a looping run returns to the start frame. A non-looping one stops on
    // frame 0 when m_ResetAnimationOnEndFrame is set, and on the end frame otherwise.
    if (m_CurrentFrameIndex <= m_EndFrame) return;
    if (m_IsLoopingAnimation) {
        m_CurrentFrameIndex = m_StartFrame;
        return;
    }
    m_CurrentFrameIndex = m_ResetAnimationOnEndFrame ? 0 : m_EndFrame;
    m_AnimationIsPlaying = false;
}

void TVisual::DecrementFrame() {
    --m_CurrentFrameIndex;
    // Below frame 0 a looping run wraps to the end frame, and a non-looping one stops on frame 0.
    if (m_CurrentFrameIndex >= 0) return;
    if (m_IsLoopingAnimation) {
        m_CurrentFrameIndex = m_EndFrame;
        return;
    }
    m_CurrentFrameIndex = 0;
    m_AnimationIsPlaying = false;
}

void TVisual::StartVisual() {
    m_AnimationIsPlaying = true;
    // Start listeners run only when play begins on the start frame, so resuming mid-run reports no
    // second start. StopVisual rewinds to the start frame, so the next StartVisual does report
    // one.
    if (m_CurrentFrameIndex == m_StartFrame) ExecuteOnStartFrameListeners();
}

void TVisual::StopVisual() {
    m_AnimationIsPlaying = false;
    m_CurrentFrameIndex = m_StartFrame;
}

TSprite* TVisual::GetCurrentFrame() const {
    return m_FrameSprite ? m_FrameSprite->GetFrame(m_CurrentFrameIndex) : nullptr;
}

int TVisual::GetCurrentFrameWidth() const {
    const TSprite* frame = GetCurrentFrame();
    return frame ? frame->Width : 0;
}

int TVisual::GetCurrentFrameHeight() const {
    const TSprite* frame = GetCurrentFrame();
    return frame ? frame->Height : 0;
}

void TVisual::AddOnStartFrameListener(std::shared_ptr<TBaseAnimationListener> vListener) {
    if (vListener) m_OnStartFrameListeners.push_back(std::move(vListener));
}

void TVisual::AddOnFrameListener(std::shared_ptr<TBaseAnimationListener> vListener) {
    if (vListener) m_OnFrameListeners.push_back(std::move(vListener));
}

void TVisual::AddOnEndFrameListener(std::shared_ptr<TBaseAnimationListener> vListener) {
    if (vListener) m_OnEndFrameListeners.push_back(std::move(vListener));
}

void TVisual::AddFrameBoundingBox(int vHierarchyIndex) {
    // The box spans from the origin to the current frame's width and height, and it has zero size
    // when there is no frame.
    auto box = std::make_unique<TBoundingBox>(TVec3(0, 0, 0),
                                              TVec3(static_cast<float>(GetCurrentFrameWidth()),
                                                    static_cast<float>(GetCurrentFrameHeight()), 0),
                                              std::string());
    // With no hierarchy yet, the index is ignored and the box becomes the first hierarchy;
    // otherwise AddBoundingVolume applies its own index checks.
    if (m_BoundingHierarchies.empty()) {
        m_BoundingHierarchies.push_back(
            std::make_unique<TBoundingHierarchy>(std::move(box), "Bounding Box Frame"));
        return;
    }
    AddBoundingVolume(std::move(box), vHierarchyIndex);
}

void TVisual::AddBoundingVolume(std::unique_ptr<TBoundingVolume> vBoundingVolume,
                                int vHierarchyIndex) {
    if (!vBoundingVolume) return;
    const int count = static_cast<int>(m_BoundingHierarchies.size());
    // Index 0 is accepted even with no hierarchy and then creates an unnamed one. Any other index
    // must name an existing hierarchy or the volume is dropped; with two hierarchies, index 2 or
    // -1 drops it.
    if (vHierarchyIndex != 0 && (vHierarchyIndex < 0 || vHierarchyIndex >= count)) return;
    if (m_BoundingHierarchies.empty()) {
        m_BoundingHierarchies.push_back(
            std::make_unique<TBoundingHierarchy>(std::move(vBoundingVolume), std::string()));
        return;
    }
    m_BoundingHierarchies[static_cast<size_t>(vHierarchyIndex)]->AddBoundingVolume(
        std::move(vBoundingVolume));
}

void TVisual::AddBoundingHierarchy(std::unique_ptr<TBoundingHierarchy> vBoundingHierarchy,
                                   int vHierarchyIndex) {
    if (!vBoundingHierarchy) return;
    // A negative index appends a new top-level hierarchy, an index in range nests it inside that
    // hierarchy, and a larger index drops it.
    if (vHierarchyIndex < 0) {
        m_BoundingHierarchies.push_back(std::move(vBoundingHierarchy));
        return;
    }
    if (vHierarchyIndex >= static_cast<int>(m_BoundingHierarchies.size())) return;
    m_BoundingHierarchies[static_cast<size_t>(vHierarchyIndex)]->AddBoundingHierarchy(
        std::move(vBoundingHierarchy));
}

void TVisual::UpdateBoundingVolumes(const TMatrix& vWorldMatrix,
                                    const TMatrix& vWorldInvertMatrix) {
    for (auto& hierarchy : m_BoundingHierarchies)
        hierarchy->UpdateBoundingVolumes(vWorldMatrix, vWorldInvertMatrix);
}

void TVisual::RenderBoundingVolumes() const {
    for (const auto& hierarchy : m_BoundingHierarchies) hierarchy->RenderBoundingVolumes();
}

void TVisual::UnloadImageFromVRAM() {
    if (m_FrameSprite) m_FrameSprite->UnloadImageFromVRAM();
}

void TVisual::LoadImageIntoVRAM() {
    if (m_FrameSprite) m_FrameSprite->LoadImageIntoVRAM();
}
