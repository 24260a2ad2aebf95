#include "toolkit/animation/animation_engine.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "base/log.h"
#include "toolkit/animation/base_animation.h"
#include "toolkit/core/deferred_release.h"

namespace {
// The engine follows animations without owning them: their owners decide how long they live.
using TAnimationLink = std::weak_ptr<TBaseAnimation>;

struct TAnimationQueueObject {
    TAnimationLink m_BaseAnimation;
    TAnimationQueueType m_Type;
};

std::vector<TAnimationLink> m_Animations;
std::vector<TAnimationQueueObject> m_AnimationStartStopQueue;
std::vector<TAnimationQueueObject> drainScratch;  // reused so that draining allocates nothing
// The queue may be fed from the loading thread (trees built there start their animations).
std::mutex queueLock;

// The same animation, even after it has gone (a freed animation's address may be reused).
bool SameAnimation(const TAnimationLink& a, const TAnimationLink& b) {
    return !a.owner_before(b) && !b.owner_before(a);
}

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
        auto found = std::find_if(m_Animations.begin(), m_Animations.end(),
                                  [&](const TAnimationLink& running) {
                                      return SameAnimation(running, request.m_BaseAnimation);
                                  });
        if (found != m_Animations.end()) m_Animations.erase(found);
    }
    drainScratch.clear();
    std::erase_if(m_Animations, [](const TAnimationLink& running) { return running.expired(); });
}

std::vector<std::shared_ptr<TBaseAnimation>> LiveAnimations() {
    std::vector<std::shared_ptr<TBaseAnimation>> live;
    for (const auto& link : m_Animations)
        if (auto animation = link.lock()) live.push_back(std::move(animation));
    return live;
}
}  // namespace

void InitializeAnimationEngine() {
    m_Animations.clear();
    m_AnimationStartStopQueue.clear();
}

void AddAnimation(std::shared_ptr<TBaseAnimation> vBaseAnimation) {
    if (!vBaseAnimation) return;
    std::lock_guard guard(queueLock);
    m_AnimationStartStopQueue.push_back({vBaseAnimation, TAddAnimation});
}

void RemoveAnimation(std::shared_ptr<TBaseAnimation> vBaseAnimation) {
    if (!vBaseAnimation) return;
    std::lock_guard guard(queueLock);
    m_AnimationStartStopQueue.push_back({vBaseAnimation, TRemoveAnimation});
}

void UpdateAnimationEngine(float vElaspedTime) {
    TWalkGuard walk;
    DrainQueue();
    const size_t count = m_Animations.size();
    for (size_t i = 0; i < count && i < m_Animations.size(); ++i) {
        std::shared_ptr<TBaseAnimation> animation = m_Animations[i].lock();
        if (!animation || animation->m_IsPaused) continue;
        if (animation->Run(vElaspedTime)) animation->StopAnimation();
        animation->ExecuteOnFrameListeners();
        // Its owner let go during the step: it is stopped and freed once the walk is over.
        if (animation.use_count() == 1) ReleaseAfterWalk(std::move(animation));
    }
}

void PrepDestroyAnimationEngine() {
    for (int round = 0; round < MAX_SHUTDOWN_ROUNDS; ++round) {
        if (m_Animations.empty() && GetQueuedAnimationRequestCount() == 0) return;
        for (const auto& animation : LiveAnimations()) animation->StopAnimation();
        UpdateAnimationEngine(0);
    }
    // Stop listeners that restart their own animation would loop here for ever.
    const auto live = LiveAnimations();
    Log.LogWarning("animation engine shut down with " +
                       std::to_string(live.size() + GetQueuedAnimationRequestCount()) +
                       " animations still restarting",
                   "PrepDestroyAnimationEngine");
    for (const auto& animation : live) animation->m_IsRunning = false;
    std::vector<TAnimationQueueObject> queued;
    {
        std::lock_guard guard(queueLock);
        queued.swap(m_AnimationStartStopQueue);
    }
    for (auto& request : queued)
        if (auto animation = request.m_BaseAnimation.lock()) animation->m_IsRunning = false;
    m_Animations.clear();
}

void UnInitializeAnimationEngine() {
    PrepDestroyAnimationEngine();
    m_Animations.clear();
    m_AnimationStartStopQueue.clear();
    m_Animations.shrink_to_fit();
    m_AnimationStartStopQueue.shrink_to_fit();
}

int GetRunningAnimationCount() {
    return static_cast<int>(std::count_if(m_Animations.begin(), m_Animations.end(),
                                          [](const TAnimationLink& link) { return !link.expired(); }));
}
int GetQueuedAnimationRequestCount() {
    std::lock_guard guard(queueLock);
    return static_cast<int>(m_AnimationStartStopQueue.size());
}
