/*
 * Runs a particle emitter from settings to pixels. Update counts down the emitting time, and Emit
 * turns elapsed milliseconds into births through a carried credit. BirthParticle draws birth
 * values from stage 0 and places each particle with the emitter shape. ChangePhase then draws each
 * phase's length, acceleration and per-second rates toward that stage's targets. StepParticles
 * ends due phases, applies turning and look changes, and moves all slots. m_SoonestPhaseEnd lets
 * most steps skip the scan for ended phases, and the emitter owns its sprite's pixels, releasing
 * them on destruction.
 */
#include "toolkit/particles/particle_emitter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "platform/render/drawing.h"
#include "toolkit/animation/predefined/timing_animations.h"
#include "toolkit/math/matrix.h"
#include "toolkit/particles/particle_random.h"

namespace {

constexpr float LOGICAL_WIDTH = 1024;
constexpr float LOGICAL_HEIGHT = 768;

float Random01() {
    return static_cast<float>(ParticleRandom());
}

// For example, a fraction of 0.25 between 10 and 30 gives 15. A reversed range still gives a value
// between the two ends.
float RandomIn(float vMin, float vMax) {
    return vMin + Random01() * (vMax - vMin);
}

float Clamp01(float v) {
    return v > 1 ? 1.0f : (v < 0 ? 0.0f : v);
}

uint8_t ColourByte(float vChannel) {
    // Clamped before scaling and truncated: 0.5 gives 127.
    return static_cast<uint8_t>(std::clamp(vChannel, 0.0f, 1.0f) * 255.0f);
}

// Births owed in one step; a huge figure from a huge rate or step is held to what a pool can
// ever take.
int BirthsOwed(float vCredit, float vRate) {
    // For example, 50 ms of credit at 30 per second gives 1.5, which truncates to 1 birth owed.
    const float owed = std::trunc(vCredit / 1000.0f * vRate);
    // A NaN compares false, so it yields 0 births.
    if (!(owed >= 1.0f)) return 0;  // nothing owed, or no number at all (an infinite rate times 0)
    // The cap keeps the float-to-int conversion in range.
    return owed >= 1e9f ? 1000000000 : static_cast<int>(owed);
}

// The angle that turns (0, -1) onto the direction of vOffset (degrees; y grows downward, so a
// positive angle turns clockwise: right is 90, down 180).
float AngleFromUp(const TVec3& vOffset) {
    return static_cast<float>(std::atan2(double{vOffset.m_X}, -double{vOffset.m_Y}) * 180.0 /
                              std::numbers::pi);
}

std::shared_ptr<TDelayAnim> CloneCarrier(const std::shared_ptr<TDelayAnim>& vCarrier) {
    // A missing carrier becomes a fresh zero-length delay, so the callback setters always have an
    // animation to add listeners to.
    if (!vCarrier) return MakeAnimation<TDelayAnim>(0.0f);
    return std::static_pointer_cast<TDelayAnim>(vCarrier->Clone());
}

// Moves `current` toward `target` over a phase of vSeconds: a per-second rate, or, for a phase
// of no length, the target at once.
void Aim(float& vCurrent, float& vRate, float vTarget, float vSeconds) {
    // For example, a current value of 0.2, a target of 1 and a 2 s phase give a rate of 0.4 per
    // second.
    if (vSeconds > 0) {
        vRate = (vTarget - vCurrent) / vSeconds;
        return;
    }
    vCurrent = vTarget;
    vRate = 0;
}

}  // namespace

// Both callback carriers exist from the start, so the setters never find them null.
TParticleEmitter::TParticleEmitter()
    : m_OnStartEmitterCallBackDelayAnim(MakeAnimation<TDelayAnim>(0.0f)),
      m_OnStopEmitterCallBackDelayAnim(MakeAnimation<TDelayAnim>(0.0f)) {}

// Only settings are copied. The pool and the running, paused and credit state stay at their
// defaults, so the copy builds its pool when it starts. The time left is taken from the full
// duration, and the shape is cloned rather than shared.
TParticleEmitter::TParticleEmitter(const TParticleEmitter& vOther)
    : m_NumMaxParticles(vOther.m_NumMaxParticles),
      m_SpritePath(vOther.m_SpritePath),
      m_Stages(vOther.m_Stages),
      m_NumStages(vOther.m_NumStages),
      m_EmitterShape(vOther.m_EmitterShape ? vOther.m_EmitterShape->Clone() : nullptr),
      m_Position(vOther.m_Position),
      m_Rotation(vOther.m_Rotation),
      m_OutputDirectionAngle(vOther.m_OutputDirectionAngle),
      m_OutputDirection(vOther.m_OutputDirection),
      m_OutputArc(vOther.m_OutputArc),
      m_GravityDirectionAngle(vOther.m_GravityDirectionAngle),
      m_GravityDirection(vOther.m_GravityDirection),
      m_GravityAcceleration(vOther.m_GravityAcceleration),
      m_EmitterDuration(vOther.m_EmitterDuration),
      m_EmitterDurationTimeLeft(vOther.m_EmitterDuration),
      m_IsLooping(vOther.m_IsLooping),
      m_ParticlesPerSec(vOther.m_ParticlesPerSec),
      m_AdditiveBlend(vOther.m_AdditiveBlend),
      m_EmitterType(vOther.m_EmitterType),
      m_EmitterID(vOther.m_EmitterID),
      m_EmitterPositionTransitionOffset(vOther.m_EmitterPositionTransitionOffset),
      m_UseParticlePositionAsOutputAngleStart(vOther.m_UseParticlePositionAsOutputAngleStart),
      m_UseParticlePositionAsStartRotation(vOther.m_UseParticlePositionAsStartRotation),
      m_ItemScale(vOther.m_ItemScale),
      m_ItemAlpha(vOther.m_ItemAlpha),
      m_IsRenderingEmitterShape(vOther.m_IsRenderingEmitterShape),
      m_StartDuration(vOther.m_StartDuration),
      m_OnStartEmitterCallBackDelayAnim(CloneCarrier(vOther.m_OnStartEmitterCallBackDelayAnim)),
      m_OnStopEmitterCallBackDelayAnim(CloneCarrier(vOther.m_OnStopEmitterCallBackDelayAnim)) {
    // The template's memory copy stands for the file: the same pixels without reading again.
    if (vOther.m_Sprite.HasPixels()) {
        // The copy owns its own pixel buffers, which its destructor disposes of.
        ReserveSprite(vOther.m_Sprite.Width, vOther.m_Sprite.Height, m_Sprite);
        m_Sprite.ColorData = vOther.m_Sprite.ColorData;
        m_Sprite.AlphaData = vOther.m_Sprite.AlphaData;
        m_Sprite.NoAlphaMode = vOther.m_Sprite.NoAlphaMode;
        m_Sprite.m_Name = vOther.m_Sprite.m_Name;
    } else if (!m_SpritePath.empty()) {
        // If the load fails, the sprite has no pixels and Render draws no particles.
        LoadSpriteIntoMemory();
    }
}

TParticleEmitter::~TParticleEmitter() {
    if (m_Sprite.HasPixels()) DisposeSprite(m_Sprite);
}

std::shared_ptr<TParticleEmitter> TParticleEmitter::Clone() const {
    // Goes through the copy constructor, so the clone gets its own shape, sprite pixels and
    // carriers.
    return std::make_shared<TParticleEmitter>(*this);
}

void TParticleEmitter::VisitFields(TParticleFieldVisitor& v) {
    v.Name("type", m_EmitterType);
    v.Int("poolSize", m_NumMaxParticles);
    v.Float("startDuration", m_StartDuration);
    v.Name("sprite", m_SpritePath);
    v.Bool("additiveBlend", m_AdditiveBlend);
    v.Vec("position", m_Position);
    v.Float("outputDirectionAngle", m_OutputDirectionAngle);
    v.Vec("outputDirection", m_OutputDirection);
    v.Float("outputArc", m_OutputArc);
    v.Float("gravityDirectionAngle", m_GravityDirectionAngle);
    v.Vec("gravityDirection", m_GravityDirection);
    v.Float("gravityAcceleration", m_GravityAcceleration);
    v.Float("emitterDuration", m_EmitterDuration);
    v.Bool("looping", m_IsLooping);
    v.Float("particlesPerSecond", m_ParticlesPerSec);
    v.Bool("useParticlePositionAsOutputAngleStart", m_UseParticlePositionAsOutputAngleStart);
    v.Bool("useParticlePositionAsStartRotation", m_UseParticlePositionAsStartRotation);
}

bool TParticleEmitter::LoadSpriteIntoMemory() {
    if (m_SpritePath.empty()) return false;
    // Returns true only when the load succeeded and produced pixels.
    return LoadSpriteWithoutRefreshing(m_SpritePath, {}, m_Sprite) && m_Sprite.HasPixels();
}

void TParticleEmitter::EnsurePool() {
    // Rebuilds only when the size differs. A negative maximum gives an empty pool. Because a
    // rebuild drops every particle, the active count and the soonest phase end are reset with it.
    if (static_cast<int32_t>(m_Particles.Size()) == m_NumMaxParticles) return;
    m_Particles.Reset(static_cast<size_t>(std::max(m_NumMaxParticles, 0)));
    m_NumActiveParticles = 0;
    m_SoonestPhaseEnd = std::numeric_limits<float>::infinity();
}

// --- start, stop -----------------------------------------------------------------------------

void TParticleEmitter::StartEmitter() {
    // Refreshed even when already running, so starting a running non-looping emitter again
    // lengthens its emitting time without a new warm-up.
    m_EmitterDurationTimeLeft = m_EmitterDuration;
    // A paused emitter that is still draining its particles goes on below: emission resumes and
    // the warm-up steps run again.
    if (m_IsRunning && !m_IsPaused) return;
    m_IsPaused = false;
    m_ElaspedTimeLeft = 0;
    m_IsRunning = true;
    EnsurePool();
    // Counted in whole steps: a float sum stops growing at large values and would never end.
    const double wanted = std::ceil(double{m_StartDuration} / PARTICLE_START_STEP);
    const int steps =
        wanted > 0 ? static_cast<int>(std::min<double>(wanted, PARTICLE_MAX_START_STEPS)) : 0;
    // The loop stops early if one of these steps stopped the emitter.
    for (int step = 0; step < steps && m_IsRunning; ++step) Update(PARTICLE_START_STEP);
    // The carrier only runs when a listener has been added; its listeners fire when that delay
    // stops.
    if (m_OnStartEmitterCallBackDelayAnim &&
        m_OnStartEmitterCallBackDelayAnim->GetNumOnStopAnimationListener() > 0)
        m_OnStartEmitterCallBackDelayAnim->StartAnimation();
}

void TParticleEmitter::StopEmitter() {
    // Stopping drops every live particle at once instead of letting them finish their phases.
    if (!m_IsRunning) return;
    m_IsPaused = true;
    m_Particles.DeactivateAll();
    m_NumActiveParticles = 0;
    m_SoonestPhaseEnd = std::numeric_limits<float>::infinity();
    m_ElaspedTimeLeft = 0;
    m_IsRunning = false;
    if (m_OnStopEmitterCallBackDelayAnim &&
        m_OnStopEmitterCallBackDelayAnim->GetNumOnStopAnimationListener() > 0)
        m_OnStopEmitterCallBackDelayAnim->StartAnimation();
}

void TParticleEmitter::SetOnStopEmitterCallBackFunction(TBaseAnimationListenerCallBack vCallBack) {
    // Callbacks are stop listeners on the carrier, so they run when the carrier's delay finishes
    // after StopEmitter starts it.
    m_OnStopEmitterCallBackDelayAnim->AddOnStopAnimationListener(std::move(vCallBack));
}

void TParticleEmitter::SetOnStartEmitterCallBackFunction(TBaseAnimationListenerCallBack vCallBack) {
    m_OnStartEmitterCallBackDelayAnim->AddOnStopAnimationListener(std::move(vCallBack));
}

void TParticleEmitter::UnloadImageFromVRAM() {
    if (m_Sprite.HasPixels()) DisposeSpriteDetailed(m_Sprite, false, true);
}

void TParticleEmitter::LoadImageIntoVRAM() {
    if (m_Sprite.HasPixels()) RefreshSpriteData(m_Sprite);
}

// --- emission --------------------------------------------------------------------------------

void TParticleEmitter::Update(float vElaspedTime) {
    if (!m_IsRunning) return;
    if (!m_IsPaused) {
        // A non-looping emitter pauses once its time runs out: births end, but live particles keep
        // running their phases. The step that exhausts the time still emits; with a 100 ms
        // duration and 60 ms steps, the second step leaves -20 ms, pauses and still emits.
        if (!m_IsLooping) {
            m_EmitterDurationTimeLeft -= vElaspedTime;
            if (m_EmitterDurationTimeLeft <= 0) m_IsPaused = true;
        }
        Emit(vElaspedTime);
    }
    // Checked before stepping, so the emitter stops on the step after its last particle ends.
    if (m_IsPaused && m_NumActiveParticles == 0) {
        StopEmitter();
        return;
    }
    StepParticles(vElaspedTime);
}

void TParticleEmitter::Emit(float vElaspedTime) {
    // A rate of zero or less (or not a number) emits nothing rather than dividing by it.
    if (!(m_ParticlesPerSec > 0) || !std::isfinite(m_ParticlesPerSec) || m_NumStages < 2) {
        m_ElaspedTimeLeft = 0;
        return;
    }
    const float rate = m_ParticlesPerSec;
    // Milliseconds per birth.
    const float period = 1000.0f / rate;
    float credit = m_ElaspedTimeLeft + vElaspedTime;
    int owed = BirthsOwed(credit, rate);
    // The leftover is carried forward: 50 ms at 30 per second owes 1 birth and carries about 16.7
    // ms.
    credit -= static_cast<float>(owed) * period;
    // A full pool has no slot to scan for.
    for (size_t i = 0; i < m_Particles.Size(); ++i) {
        // Stops once the births are placed or the pool is full.
        if (owed == 0 || m_NumActiveParticles >= m_NumMaxParticles) break;
        if (m_Particles.IsActive(i)) continue;
        BirthParticle(i);
        --owed;
    }
    // Births that found no free slot are carried as credit, within bounds.
    owed = static_cast<int>(std::min(static_cast<float>(owed), std::trunc(rate / 2)));
    if (credit < PARTICLE_MAX_CREDIT) {
        credit += static_cast<float>(owed) * static_cast<float>(owed) * period;
        credit = std::min(credit, PARTICLE_MAX_CREDIT);
    }
    m_ElaspedTimeLeft = credit;
}

void TParticleEmitter::BirthParticle(size_t i) {
    // Stage 0 supplies the birth values; phases run from stage 1.
    const TParticleStage& s = m_Stages[0];
    TParticle& p = m_Particles.m_Looks[i];
    // Clears whatever the slot's previous particle left behind.
    p = TParticle{};
    m_Particles.Activate(i);
    ++m_NumActiveParticles;

    const TVec3 position =
        m_EmitterShape ? m_EmitterShape->GetParticlePosition(m_Position, m_ItemScale) : m_Position;
    TVec3 velocity = m_OutputDirection;

    float aim = 0;
    if (m_UseParticlePositionAsOutputAngleStart || m_UseParticlePositionAsStartRotation) {
        const TVec3 offset = position.GetSub(m_Position);
        // A particle born exactly at the emitter's position keeps an aim of 0.
        if (!offset.Equals(0, 0, 0)) {
            // A ring knows the angle it just drew; aiming along its tangent avoids the
            // rounding of recovering it from the position.
            aim = m_EmitterShape && m_EmitterShape->GetType() == SHAPE_CIRCLE
                      ? m_EmitterShape->GetLastBirthAngle() + 90.0f
                      : AngleFromUp(offset);
            if (m_UseParticlePositionAsOutputAngleStart) velocity.Rotate(aim);
        }
    }
    // The spread is symmetric: an arc of 30 gives a turn between -30 and 30, plus the emitter's
    // rotation.
    velocity.Rotate(RandomIn(-m_OutputArc, m_OutputArc) + m_Rotation);
    // Only the direction comes from the output direction; the speed is drawn from stage 0.
    velocity.SetLength(RandomIn(s.m_MinVelocity, s.m_MaxVelocity));
    m_Particles.X(i) = position.m_X;
    m_Particles.Y(i) = position.m_Y;
    p.m_PositionZ = position.m_Z;
    m_Particles.VelocityX(i) = velocity.m_X;
    m_Particles.VelocityY(i) = velocity.m_Y;

    // This may be redrawn at once by ChangePhase(i, 1) unless stage 1 keeps the existing direction
    // and speed.
    p.m_AccelerationDirection = TVec3(0, -1, 0).Rotate(
        RandomIn(s.m_MinAccelerationDirection, s.m_MaxAccelerationDirection));
    p.m_AccelerationSpeed = RandomIn(s.m_MinAcceleration, s.m_MaxAcceleration);

    p.m_Anchor.m_X = RandomIn(s.m_MinAnchor.m_X, s.m_MaxAnchor.m_X);
    p.m_Anchor.m_Y = RandomIn(s.m_MinAnchor.m_Y, s.m_MaxAnchor.m_Y);
    p.m_Pivot.m_X = RandomIn(s.m_MinPivot.m_X, s.m_MaxPivot.m_X);
    p.m_Pivot.m_Y = RandomIn(s.m_MinPivot.m_Y, s.m_MaxPivot.m_Y);
    const float rotation = RandomIn(s.m_MinRotation, s.m_MaxRotation);
    p.SetRotation(m_UseParticlePositionAsStartRotation ? aim + rotation : rotation);

    // With proportional scale, one draw sets both axes, so a draw of 0.5 puts both axes at the
    // middle of their ranges.
    const float scaleR = Random01();
    p.m_Scale.m_X = s.m_MinScale.m_X + scaleR * (s.m_MaxScale.m_X - s.m_MinScale.m_X);
    const float scaleRY = s.m_ProportionalScale ? scaleR : Random01();
    p.m_Scale.m_Y = s.m_MinScale.m_Y + scaleRY * (s.m_MaxScale.m_Y - s.m_MinScale.m_Y);
    p.m_Shear.m_X = RandomIn(s.m_MinShear.m_X, s.m_MaxShear.m_X);
    p.m_Shear.m_Y = RandomIn(s.m_MinShear.m_Y, s.m_MaxShear.m_Y);
    p.m_BeforeShearRotation = RandomIn(s.m_MinBeforeShearRotation, s.m_MaxBeforeShearRotation);
    p.m_Alpha = RandomIn(s.m_MinAlpha, s.m_MaxAlpha);
    // Red's draw is shared with blue and green only when proportional colour is on.
    const float colourR = Random01();
    p.m_Red = Clamp01(s.m_MinRedTint + colourR * (s.m_MaxRedTint - s.m_MinRedTint));
    const float blueR = s.m_ProportionalColorChange ? colourR : Random01();
    p.m_Blue = Clamp01(s.m_MinBlueTint + blueR * (s.m_MaxBlueTint - s.m_MinBlueTint));
    const float greenR = s.m_ProportionalColorChange ? colourR : Random01();
    p.m_Green = Clamp01(s.m_MinGreenTint + greenR * (s.m_MaxGreenTint - s.m_MinGreenTint));
    p.m_Lightness = RandomIn(s.m_MinLightness, s.m_MaxLightness);

    p.m_StageIndex = 1;
    p.m_ItemScale = m_ItemScale;
    // The particle enters phase 1 at once, so its rates aim from these birth values toward stage
    // 1's targets.
    ChangePhase(i, 1);
}

void TParticleEmitter::ChangePhase(size_t i, int vStage) {
    const TParticleStage& s = m_Stages[static_cast<size_t>(vStage)];
    TParticle& p = m_Particles.m_Looks[i];
    float& timeToLive = m_Particles.TimeToLive(i);
    // Whole milliseconds of the span are drawn; a minimum of 500, a maximum of 1500 and a draw of
    // 0.3337 give 833.
    timeToLive =
        s.m_MinTimeToLive + std::trunc(Random01() * (s.m_MaxTimeToLive - s.m_MinTimeToLive));
    // Keeps the soonest end current so EndPhases runs on time for this particle.
    m_SoonestPhaseEnd = std::min(m_SoonestPhaseEnd, timeToLive);
    if (!s.m_UseExistingAccelerationDirection)
        p.m_AccelerationDirection = TVec3(0, -1, 0).Rotate(
            RandomIn(s.m_MinAccelerationDirection, s.m_MaxAccelerationDirection));
    if (!s.m_UseExistingAccelerationSpeed)
        p.m_AccelerationSpeed = RandomIn(s.m_MinAcceleration, s.m_MaxAcceleration);
    // The product is stored in the motion block so Move can add it without recomputing it.
    m_Particles.AccelerationX(i) = p.m_AccelerationDirection.m_X * p.m_AccelerationSpeed;
    m_Particles.AccelerationY(i) = p.m_AccelerationDirection.m_Y * p.m_AccelerationSpeed;

    // A phase of no length snaps to its targets instead of dividing by zero.
    const float seconds = timeToLive / 1000.0f;
    // A kept value gets a rate of zero and stays where it is.
    auto aim = [seconds](bool vKeep, float& vCurrent, float& vRate, float vMin, float vMax) {
        if (vKeep) {
            vRate = 0;
            return;
        }
        Aim(vCurrent, vRate, RandomIn(vMin, vMax), seconds);
    };
    aim(s.m_UseExistingAnchorX, p.m_Anchor.m_X, p.m_AnchorChange.m_X, s.m_MinAnchor.m_X,
        s.m_MaxAnchor.m_X);
    aim(s.m_UseExistingAnchorY, p.m_Anchor.m_Y, p.m_AnchorChange.m_Y, s.m_MinAnchor.m_Y,
        s.m_MaxAnchor.m_Y);
    aim(s.m_UseExistingPivotX, p.m_Pivot.m_X, p.m_PivotChange.m_X, s.m_MinPivot.m_X,
        s.m_MaxPivot.m_X);
    aim(s.m_UseExistingPivotY, p.m_Pivot.m_Y, p.m_PivotChange.m_Y, s.m_MinPivot.m_Y,
        s.m_MaxPivot.m_Y);

    // Shared between X and Y when proportional scale is on.
    const float scaleR = Random01();
    if (s.m_UseExistingScaleX)
        p.m_ScaleChange.m_X = 0;
    else
        Aim(p.m_Scale.m_X, p.m_ScaleChange.m_X,
            s.m_MinScale.m_X + scaleR * (s.m_MaxScale.m_X - s.m_MinScale.m_X), seconds);
    if (s.m_UseExistingScaleY) {
        p.m_ScaleChange.m_Y = 0;
    } else {
        const float r = s.m_ProportionalScale ? scaleR : Random01();
        Aim(p.m_Scale.m_Y, p.m_ScaleChange.m_Y,
            s.m_MinScale.m_Y + r * (s.m_MaxScale.m_Y - s.m_MinScale.m_Y), seconds);
    }
    aim(s.m_UseExistingShearX, p.m_Shear.m_X, p.m_ShearChange.m_X, s.m_MinShear.m_X,
        s.m_MaxShear.m_X);
    aim(s.m_UseExistingShearY, p.m_Shear.m_Y, p.m_ShearChange.m_Y, s.m_MinShear.m_Y,
        s.m_MaxShear.m_Y);
    // Before-shear rotation has no keep flag and always gets a new target.
    aim(false, p.m_BeforeShearRotation, p.m_BeforeShearRotationChange, s.m_MinBeforeShearRotation,
        s.m_MaxBeforeShearRotation);
    aim(s.m_UseExistingAlpha, p.m_Alpha, p.m_AlphaChange, s.m_MinAlpha, s.m_MaxAlpha);

    const float colourR = Random01();
    auto colour = [&](bool vKeep, float& vCurrent, float& vRate, float vMin, float vMax,
                      bool vShared) {
        if (vKeep) {
            vRate = 0;
            return;
        }
        const float r = vShared ? colourR : Random01();
        Aim(vCurrent, vRate, vMin + r * (vMax - vMin), seconds);
    };
    // Red always uses the shared draw; blue and green use it only when proportional colour is on.
    colour(s.m_UseExistingRedTint, p.m_Red, p.m_RedTintChange, s.m_MinRedTint, s.m_MaxRedTint,
           true);
    colour(s.m_UseExistingBlueTint, p.m_Blue, p.m_BlueTintChange, s.m_MinBlueTint, s.m_MaxBlueTint,
           s.m_ProportionalColorChange);
    colour(s.m_UseExistingGreenTint, p.m_Green, p.m_GreenTintChange, s.m_MinGreenTint,
           s.m_MaxGreenTint, s.m_ProportionalColorChange);
    // Clamps the values that a zero-length phase snapped to its targets.
    p.m_Red = Clamp01(p.m_Red);
    p.m_Green = Clamp01(p.m_Green);
    p.m_Blue = Clamp01(p.m_Blue);
    aim(s.m_UseExistingLightness, p.m_Lightness, p.m_LightnessChange, s.m_MinLightness,
        s.m_MaxLightness);

    // Rotation and the turning of the velocity are relative to where the particle is now.
    if (s.m_UseExistingRotation) {
        p.m_RotationChange = 0;
    } else {
        const float turn = RandomIn(s.m_MinRotation, s.m_MaxRotation);
        if (seconds > 0) {
            p.m_RotationChange = turn / seconds;
        } else {
            p.SetRotation(p.m_Rotation + turn);
            p.m_RotationChange = 0;
        }
    }
    // When the stage keeps the existing turning, the previous phase's value carries on.
    if (!s.m_UseExistingVelocityDirectionChange) {
        const float turn = RandomIn(s.m_MinVelocityDirectionChange, s.m_MaxVelocityDirectionChange);
        if (seconds > 0) {
            p.m_VelocityDirectionChange = turn / seconds;
        } else {
            m_Particles.TurnVelocity(i, turn);
            p.m_VelocityDirectionChange = 0;
        }
    }
    // Recomputed at every phase change, which keeps the pool's count of slots with work correct.
    m_Particles.SetExtraWork(
        i, static_cast<uint8_t>((p.m_VelocityDirectionChange != 0 ? PARTICLE_TURNS : 0) |
                                (p.HasLooksChanges() ? PARTICLE_CHANGES_LOOKS : 0)));
}

// --- steps -----------------------------------------------------------------------------------

void TParticleEmitter::StepParticles(float vElaspedTime) {
    // Scans only when some phase may have ended.
    if (m_SoonestPhaseEnd <= 0) EndPhases();
    m_Particles.DoExtraWork(vElaspedTime);
    m_Particles.Move(vElaspedTime, m_GravityDirection.m_X * m_GravityAcceleration,
                     m_GravityDirection.m_Y * m_GravityAcceleration);
    // Counted down by the same milliseconds that Move takes off each phase, so it reaches 0 no
    // later than the earliest ending particle.
    m_SoonestPhaseEnd -= vElaspedTime;
}

void TParticleEmitter::EndPhases() {
    // Rebuilt from the particles still in a phase and from the ones that ChangePhase restarts.
    m_SoonestPhaseEnd = std::numeric_limits<float>::infinity();
    for (size_t i = 0; i < m_Particles.Size(); ++i) {
        if (!m_Particles.IsActive(i)) continue;
        const float timeToLive = m_Particles.TimeToLive(i);
        if (timeToLive > 0) {
            m_SoonestPhaseEnd = std::min(m_SoonestPhaseEnd, timeToLive);
            continue;
        }
        TParticle& p = m_Particles.m_Looks[i];
        // A particle that finishes its last stage frees its slot.
        if (p.m_StageIndex >= m_NumStages - 1) {
            m_Particles.Deactivate(i);
            --m_NumActiveParticles;
            continue;
        }
        ++p.m_StageIndex;
        // The new phase may have zero length; that phase ends on the next scan.
        ChangePhase(i, p.m_StageIndex);
    }
}

// --- drawing ---------------------------------------------------------------------------------

void TParticleEmitter::Render() {
    if (!m_IsRunning) return;
    if (m_IsRenderingEmitterShape && m_EmitterShape) m_EmitterShape->Render(m_Position);
    // Without loaded pixels nothing is drawn, though the shape outline above may still appear.
    if (m_NumActiveParticles == 0 || !m_Sprite.HasPixels()) return;
    BeginBatchDrawing(m_Sprite, m_AdditiveBlend);
    for (size_t i = 0; i < m_Particles.Size(); ++i) {
        if (!m_Particles.IsActive(i)) continue;
        const TParticle& f = m_Particles.m_Looks[i];
        const TVec3 position(m_Particles.X(i), m_Particles.Y(i), f.m_PositionZ);
        // Applied in this order: move by minus (anchor plus pivot), scale, before-shear rotation,
        // shear, rotation, then move to pivot plus position plus the transition offset. Steps that
        // would change nothing are skipped.
        TMatrix matrix;
        const TVec3 offset = f.m_Anchor.GetAdd(f.m_Pivot);
        if (!offset.Equals(0, 0, 0)) matrix.Translate(-offset.m_X, -offset.m_Y, -offset.m_Z);
        const float sx = f.m_Scale.m_X * f.m_ItemScale.m_X;
        const float sy = f.m_Scale.m_Y * f.m_ItemScale.m_Y;
        if (sx != 1 || sy != 1) matrix.Scale(sx, sy, 1);
        if (f.m_BeforeShearRotation != 0) matrix.Rotate(f.m_BeforeShearRotation);
        if (!f.m_Shear.Equals(0, 0, 0)) matrix.Shear(f.m_Shear);
        if (f.m_Rotation != 0) matrix.Rotate(f.m_Rotation);
        const TVec3 place = f.m_Pivot.GetAdd(position).Add(m_EmitterPositionTransitionOffset);
        if (!place.Equals(0, 0, 0)) matrix.Translate(place);
        // Colours are sent as bytes, and alpha is multiplied by the emitter's item alpha.
        AddBatchedBlit(ColourByte(f.m_Red), ColourByte(f.m_Green), ColourByte(f.m_Blue),
                       f.m_Lightness, f.m_Alpha * m_ItemAlpha, static_cast<int>(LOGICAL_WIDTH),
                       static_cast<int>(LOGICAL_HEIGHT), matrix.m_Matrix, m_Sprite.Width,
                       m_Sprite.Height);
    }
    EndBatchDrawing();
}
