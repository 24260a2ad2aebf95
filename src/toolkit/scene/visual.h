#pragma once
// One look of a scene node: a sequence of frames stepped at a fixed duration, forward, in
// reverse or bouncing between a start and an end frame, with listeners for the start, every
// frame and the end of a run, and its own collision shapes.

#include <memory>
#include <string_view>

#include "toolkit/animation/animation_listener.h"
#include "toolkit/collision/bounding_hierarchy.h"
#include "toolkit/scene/frame_sprite.h"

class TVisual {
  public:
    std::unique_ptr<TFrameSprite> m_FrameSprite;
    std::vector<std::unique_ptr<TBoundingHierarchy>> m_BoundingHierarchies;
    int m_FrameDuration = 33;
    float m_FrameDurationTimeLeft = 33;
    int m_StartFrame = 0;
    int m_EndFrame = 0;
    int m_NumFrames = 0;
    int m_CurrentFrameIndex = 0;
    bool m_AnimationIsPlaying = false;
    bool m_IsLoopingAnimation = true;
    bool m_ResetAnimationOnEndFrame = true;
    bool m_IsPlayingInReverse = false;
    bool m_Bounce = false;
    TAnimationListenerList m_OnStartFrameListeners;
    TAnimationListenerList m_OnEndFrameListeners;
    TAnimationListenerList m_OnFrameListeners;

    // No frames, not playing, looping.
    TVisual();
    // One frame from a file (none for an empty name), playing and looping.
    TVisual(std::string_view vFileName, bool vRAMOnly);
    // One borrowed sprite, playing and looping.
    explicit TVisual(TSprite* vSprite);
    TVisual(std::unique_ptr<TFrameSprite> vFrameSprite, int vFrameDuration, bool vIsLooping,
            bool vIsPlaying);
    TVisual(const TVisual&) = delete;
    TVisual& operator=(const TVisual&) = delete;

    void Init(std::unique_ptr<TFrameSprite> vFrameSprite, int vFrameDuration, bool vIsLooping,
              bool vIsPlaying);
    // Frames, collision shapes, every listener and every setting copied.
    std::unique_ptr<TVisual> Clone() const;

    // Advances at most one frame per call.
    void Update(float vElaspedTime);
    void IncrementFrame();
    void DecrementFrame();
    void StartVisual();
    void StopVisual();

    // The current frame's sprite; null without one.
    TSprite* GetCurrentFrame() const;
    bool GetFrame(TSprite*& vSprite) const {
        vSprite = GetCurrentFrame();
        return vSprite != nullptr;
    }
    int GetCurrentFrameWidth() const;
    int GetCurrentFrameHeight() const;

    void AddOnStartFrameListener(std::shared_ptr<TBaseAnimationListener> vListener);
    void AddOnFrameListener(std::shared_ptr<TBaseAnimationListener> vListener);
    void AddOnEndFrameListener(std::shared_ptr<TBaseAnimationListener> vListener);
    void ExecuteOnStartFrameListeners() const { RunListeners(m_OnStartFrameListeners); }
    void ExecuteOnEndFrameListeners() const { RunListeners(m_OnEndFrameListeners); }
    void ExecuteOnFrameListeners() const { RunListeners(m_OnFrameListeners); }

    // A box over the current frame; with no hierarchy yet a new "Bounding Box Frame" one.
    void AddFrameBoundingBox(int vHierarchyIndex = 0);
    void AddBoundingVolume(std::unique_ptr<TBoundingVolume> vBoundingVolume,
                           int vHierarchyIndex = 0);
    void AddBoundingHierarchy(std::unique_ptr<TBoundingHierarchy> vBoundingHierarchy,
                              int vHierarchyIndex = -1);
    void UpdateBoundingVolumes(const TMatrix& vWorldMatrix, const TMatrix& vWorldInvertMatrix);
    void RenderBoundingVolumes() const;

    // Runs the end-frame listeners.
    void PrepDestroy() { ExecuteOnEndFrameListeners(); }
    void UnloadImageFromVRAM();
    void LoadImageIntoVRAM();

  private:
    bool ReachedRunEnd() const;
};
