#include "toolkit/animation/animation_engine.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "base/log.h"
#include "toolkit/animation/base_animation.h"
#include "toolkit/core/deferred_release.h"

namespace {
struct TAnimationQueueObject {
    std::shared_ptr<TBaseAnimation> m_BaseAnimation;
    TAnimationQueueType m_Type;
};

std::vector<std::shared_ptr<TBaseAnimation>> m_Animations;
std::vector<TAnimationQueueObject> m_AnimationStartStopQueue;
std::vector<TAnimationQueueObject> drainScratch;  // reused so that draining allocates nothing
// The queue may be fed from the loading thread (trees built there start their animations).
std::mutex queueLock;

void DrainQueue() {
    // Requests queued while draining (a freed animation's stop listeners) wait for the next one.
    {
        std::lock_guard guard(queueLock);
        drainScratch.swap(m_AnimationStartStopQueue);
    }
    for (auto& request : drainScratch) {
        if (request.m_Type == TAddAnimation) {
            m_Animations.push_back(std::move(request.m_BaseAnimation));
            continue;
        }
        auto found = std::find(m_Animations.begin(), m_Animations.end(), request.m_BaseAnimation);
        if (found != m_Animations.end()) m_Animations.erase(found);
    }
    drainScratch.clear();
}
}  // namespace

void InitializeAnimationEngine() {
    m_Animations.clear();
    m_AnimationStartStopQueue.clear();
}

void AddAnimation(std::shared_ptr<TBaseAnimation> vBaseAnimation) {
    if (!vBaseAnimation) return;
    std::lock_guard guard(queueLock);
    m_AnimationStartStopQueue.push_back({std::move(vBaseAnimation), TAddAnimation});
}

void RemoveAnimation(std::shared_ptr<TBaseAnimation> vBaseAnimation) {
    if (!vBaseAnimation) return;
    std::lock_guard guard(queueLock);
    m_AnimationStartStopQueue.push_back({std::move(vBaseAnimation), TRemoveAnimation});
}

void UpdateAnimationEngine(float vElaspedTime) {
    TWalkGuard walk;
    DrainQueue();
    const size_t count = m_Animations.size();
    for (size_t i = 0; i < count && i < m_Animations.size(); ++i) {
        const std::shared_ptr<TBaseAnimation> animation = m_Animations[i];
        if (!animation || animation->m_IsPaused) continue;
        if (animation->Run(vElaspedTime)) animation->StopAnimation();
        animation->ExecuteOnFrameListeners();
    }
}

void PrepDestroyAnimationEngine() {
    for (int round = 0; round < MAX_SHUTDOWN_ROUNDS; ++round) {
        if (m_Animations.empty() && m_AnimationStartStopQueue.empty()) return;
        const auto running = m_Animations;
        for (const auto& animation : running) animation->StopAnimation();
        UpdateAnimationEngine(0);
    }
    // Stop listeners that restart their own animation would loop here for ever.
    Log.LogWarning("animation engine shut down with " +
                       std::to_string(m_Animations.size() + m_AnimationStartStopQueue.size()) +
                       " animations still restarting",
                   "PrepDestroyAnimationEngine");
    for (auto& animation : m_Animations) animation->m_IsRunning = false;
    for (auto& request : m_AnimationStartStopQueue) request.m_BaseAnimation->m_IsRunning = false;
    m_Animations.clear();
    m_AnimationStartStopQueue.clear();
}

void UnInitializeAnimationEngine() {
    PrepDestroyAnimationEngine();
    m_Animations.clear();
    m_AnimationStartStopQueue.clear();
    m_Animations.shrink_to_fit();
    m_AnimationStartStopQueue.shrink_to_fit();
}

int GetRunningAnimationCount() {
    return static_cast<int>(m_Animations.size());
}
int GetQueuedAnimationRequestCount() {
    std::lock_guard guard(queueLock);
    return static_cast<int>(m_AnimationStartStopQueue.size());
}
