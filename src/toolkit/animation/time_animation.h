#pragma once
// An animation driven by elapsed time over a duration: each step maps t / duration through an
// easing curve, scales it by m_MaxT and hands it to SetT. It can loop, and loop back and forth.

#include <memory>

#include "toolkit/animation/base_animation.h"
#include "toolkit/animation/bezier.h"

class TBaseTimeAnimation : public TBaseAnimation {
  public:
    float m_Duration = 0;  // ms
    float m_TimeElasped = 0;
    bool m_Loop = false;
    bool m_Bounce = false;
    bool m_BounceIncreasing = false;
    float m_MaxT = 1;
    std::unique_ptr<TBaseEaseType> m_Ease;

    TBaseTimeAnimation(float vDuration, bool vLoop, bool vBounce, float vMaxT, TEaseType vEaseType);
    TBaseTimeAnimation(float vDuration, bool vLoop, std::unique_ptr<TBaseEaseType> vEase,
                       bool vBounce, float vMaxT);
    TBaseTimeAnimation(const TBaseTimeAnimation& vOther);

    void Init(float vDuration, bool vLoop, std::unique_ptr<TBaseEaseType> vEase, bool vBounce,
              float vMaxT);
    void SetEaseType(TEaseType vEaseType) { m_Ease = CreateEase(vEaseType); }

    bool Run(float vElaspedTime) override;
    void OnStartAnimation() override { m_TimeElasped = 0; }
    // Applies the eased value; true asks the animation to stop.
    virtual bool SetT(float vT, float vElaspedTime) = 0;

  private:
    float Apply(float vFraction) const;
    void AdvanceBouncing(float vElaspedTime);
};
