/*
 * Implements the six emitter shapes, plus the factory and name table that map type codes to them.
 * Every random choice comes from Random01, built on ParticleRandom. Offsets are computed in the
 * shape's local space, rotated where the shape has a rotation, and only then moved to vOrigin.
 * VisitFields lists fields in record order, so reading and writing depend on that order. The image
 * shape needs Init to build its weight table; until then it emits at the origin.
 */
#include "toolkit/particles/emitter_shapes.h"

#include <algorithm>
#include <cstring>

#include "platform/render/sprite.h"
#include "toolkit/core/debug_lines.h"
#include "toolkit/particles/particle_random.h"

namespace {

float Random01() {
    // Narrows ParticleRandom's value to float for the shape arithmetic.
    return static_cast<float>(ParticleRandom());
}

// (vLength, 0) or (0, vLength) turned by a random whole circle.
TVec3 RandomOffset(float vX, float vY) {
    return TVec3(vX, vY, 0).Rotate(360.0f * Random01());
}

void Line(const TVec3& a, const TVec3& b, float red, float green, float blue) {
    lumora::DrawDebugLine(a.m_X, a.m_Y, b.m_X, b.m_Y, red, green, blue, 1);
}

void RingOutline(const TVec3& vCentre, float vRadius) {
    constexpr int SEGMENTS = 24;
    for (int i = 0; i < SEGMENTS; ++i) {
        // Each endpoint is recomputed from the angle, so neighbouring chords of 15 degrees share
        // their endpoints exactly.
        const TVec3 a = TVec3(vRadius, 0, 0).Rotate(360.0f * i / SEGMENTS).Add(vCentre);
        const TVec3 b = TVec3(vRadius, 0, 0).Rotate(360.0f * (i + 1) / SEGMENTS).Add(vCentre);
        Line(a, b, 0, 1, 0);
    }
}

template <class Shape>
std::unique_ptr<TBaseEmitterShape> CopyOf(const Shape& vShape) {
    // Copy-constructs the concrete type, so Clone keeps both the dynamic type and every field.
    return std::make_unique<Shape>(vShape);
}

}  // namespace

std::unique_ptr<TBaseEmitterShape> CreateEmitterShape(int32_t vType) {
    // The cases follow the enum codes; any other code, such as 6 or -1, yields null.
    switch (vType) {
        case SHAPE_POINT:
            return std::make_unique<TPointEmitterShape>();
        case SHAPE_CIRCLE:
            return std::make_unique<TCircleEmitterShape>();
        case SHAPE_LINE:
            return std::make_unique<TLineEmitterShape>();
        case SHAPE_RECTANGLE:
            return std::make_unique<TRectangleEmitterShape>();
        case SHAPE_BEZIER:
            return std::make_unique<TBezierEmitterShape>();
        case SHAPE_IMAGE:
            return std::make_unique<TImageEmitterShape>();
        default:
            return nullptr;
    }
}

namespace {
// The order must match the enum values, because the index doubles as the type code.
constexpr const char* SHAPE_NAMES[] = {"point", "circle", "line", "rectangle", "bezier", "image"};
}

const char* EmitterShapeName(TEmitterShapeType vType) {
    // A negative code wraps to a huge size_t and fails the bound test, so it also yields an empty
    // name.
    const auto index = static_cast<size_t>(vType);
    return index < std::size(SHAPE_NAMES) ? SHAPE_NAMES[index] : "";
}

int32_t EmitterShapeTypeFromName(const std::string& vName) {
    // The comparison is exact and case-sensitive, so "Circle" is not found.
    for (size_t i = 0; i < std::size(SHAPE_NAMES); ++i)
        if (vName == SHAPE_NAMES[i]) return static_cast<int32_t>(i);
    return -1;
}

// --- point ---------------------------------------------------------------------------------

TVec3 TPointEmitterShape::GetParticlePosition(const TVec3& vOrigin, const TVec3&) {
    // The item scale is ignored; particles always start at the fixed offset.
    return vOrigin.GetAdd(m_Point);
}

void TPointEmitterShape::Render(const TVec3& vOrigin) const {
    const TVec3 p = vOrigin.GetAdd(m_Point);
    // Draws an X eight units wide at the birth point.
    Line(p.GetSub(4, 4, 0), p.GetAdd(4, 4, 0), 0, 1, 0);
    Line(p.GetSub(4, -4, 0), p.GetAdd(4, -4, 0), 0, 1, 0);
}

std::unique_ptr<TBaseEmitterShape> TPointEmitterShape::Clone() const {
    return CopyOf(*this);
}

void TPointEmitterShape::VisitFields(TParticleFieldVisitor& v) {
    v.Vec("point", m_Point);
}

// --- circle --------------------------------------------------------------------------------

TVec3 TCircleEmitterShape::GetParticlePosition(const TVec3& vOrigin, const TVec3& vItemScale) {
    // The distance is spread evenly between the radii; with inner 10, outer 30 and a draw of 0.5,
    // the distance is 20.
    const float distance = m_InnerRadius + Random01() * (m_OuterRadius - m_InnerRadius);
    // Stored so that GetLastBirthAngle can report the direction of this birth.
    m_RotationOfLastParticle = 360.0f * Random01();
    TVec3 position = TVec3(distance, 0, 0).Rotate(m_RotationOfLastParticle);
    // Only the centre offset follows the item scale; the radii do not.
    position.Add(m_Center.m_X * vItemScale.m_X, m_Center.m_Y * vItemScale.m_Y, 0);
    return position.Add(vOrigin);
}

void TCircleEmitterShape::Render(const TVec3& vOrigin) const {
    const TVec3 centre = vOrigin.GetAdd(m_Center);
    RingOutline(centre, m_OuterRadius);
    if (m_InnerRadius > 0) RingOutline(centre, m_InnerRadius);
}

std::unique_ptr<TBaseEmitterShape> TCircleEmitterShape::Clone() const {
    return CopyOf(*this);
}

void TCircleEmitterShape::VisitFields(TParticleFieldVisitor& v) {
    v.Float("outerRadius", m_OuterRadius);
    v.Float("innerRadius", m_InnerRadius);
    v.Vec("center", m_Center);
}

// --- line ----------------------------------------------------------------------------------

TVec3 TLineEmitterShape::GetParticlePosition(const TVec3& vOrigin, const TVec3&) {
    // Lerps from point1 towards point2; with point1 (0, 0), point2 (100, 0) and a draw of 0.25,
    // the result is (25, 0) plus the origin.
    TVec3 position = m_Point2.GetSub(m_Point1).Scale(Random01()).Add(m_Point1).Add(vOrigin);
    // The offset always has length m_Radius, so particles sit exactly that far from the chosen
    // line point.
    if (m_Radius != 0) position.Add(RandomOffset(m_Radius, 0));
    return position;
}

void TLineEmitterShape::Render(const TVec3& vOrigin) const {
    Line(vOrigin.GetAdd(m_Point1), vOrigin.GetAdd(m_Point2), 0, 1, 0);
}

std::unique_ptr<TBaseEmitterShape> TLineEmitterShape::Clone() const {
    return CopyOf(*this);
}

void TLineEmitterShape::VisitFields(TParticleFieldVisitor& v) {
    v.Vec("point1", m_Point1);
    v.Vec("point2", m_Point2);
    v.Float("radius", m_Radius);
}

// --- rectangle -----------------------------------------------------------------------------

namespace {
float Between(float a, float b) {
    return a + Random01() * (b - a);
}
}  // namespace

TVec3 TRectangleEmitterShape::GetParticlePosition(const TVec3& vOrigin, const TVec3&) {
    TVec3 position;
    // Half the births go to the top or bottom band across the full outer width, and the rest to
    // the side bands across the full height. Because of this, the corners can be reached from both
    // branches.
    if (Random01() < 0.5f) {
        // Top or bottom band across the whole outer width.
        position.m_X = Between(m_OuterMin.m_X, m_OuterMax.m_X);
        position.m_Y = Random01() < 0.5f ? Between(m_OuterMin.m_Y, m_InnerMin.m_Y)
                                         : Between(m_InnerMax.m_Y, m_OuterMax.m_Y);
    } else {
        position.m_Y = Between(m_OuterMin.m_Y, m_OuterMax.m_Y);
        position.m_X = Random01() < 0.5f ? Between(m_OuterMin.m_X, m_InnerMin.m_X)
                                         : Between(m_InnerMax.m_X, m_OuterMax.m_X);
    }
    // Rotation turns the point about the shape's own origin, before the move to vOrigin.
    if (m_Rotation != 0) position.Rotate(m_Rotation);
    return position.Add(vOrigin);
}

void TRectangleEmitterShape::Render(const TVec3& vOrigin) const {
    // The same corner walk outlines the outer box first and then the inner box.
    for (const auto& [lo, hi] : {std::pair{m_OuterMin, m_OuterMax}, {m_InnerMin, m_InnerMax}}) {
        TVec3 corners[4] = {
            {lo.m_X, lo.m_Y, 0}, {hi.m_X, lo.m_Y, 0}, {hi.m_X, hi.m_Y, 0}, {lo.m_X, hi.m_Y, 0}};
        for (auto& c : corners) c.Rotate(m_Rotation).Add(vOrigin);
        for (int i = 0; i < 4; ++i) Line(corners[i], corners[(i + 1) % 4], 0, 1, 0);
    }
}

std::unique_ptr<TBaseEmitterShape> TRectangleEmitterShape::Clone() const {
    return CopyOf(*this);
}

void TRectangleEmitterShape::VisitFields(TParticleFieldVisitor& v) {
    v.Vec("outerMin", m_OuterMin);
    v.Vec("outerMax", m_OuterMax);
    v.Vec("innerMin", m_InnerMin);
    v.Vec("innerMax", m_InnerMax);
    v.Float("rotation", m_Rotation);
}

// --- Bezier --------------------------------------------------------------------------------

TVec3 TBezierEmitterShape::GetParticlePosition(const TVec3& vOrigin, const TVec3&) {
    TVec3 position;
    // Run fills position with the curve point for a random parameter.
    m_BezierFunction.Run(position, Random01());
    // Like the line shape, this adds an offset of length m_Radius in a random direction. It is
    // applied before the rotation, so the rotation carries it too.
    if (m_Radius != 0) position.Add(RandomOffset(0, -m_Radius));
    if (m_Rotation != 0) position.Rotate(m_Rotation);
    return position.Add(vOrigin);
}

void TBezierEmitterShape::Render(const TVec3& vOrigin) const {
    constexpr int SEGMENTS = 32;
    TVec3 previous;
    // Samples 33 points at i / 32 and joins each one to the previous, giving 32 segments.
    for (int i = 0; i <= SEGMENTS; ++i) {
        TVec3 p;
        m_BezierFunction.Run(p, static_cast<float>(i) / SEGMENTS);
        p.Rotate(m_Rotation).Add(vOrigin);
        if (i > 0) Line(previous, p, 0, 1, 0);
        previous = p;
    }
}

std::unique_ptr<TBaseEmitterShape> TBezierEmitterShape::Clone() const {
    return CopyOf(*this);
}

void TBezierEmitterShape::VisitFields(TParticleFieldVisitor& v) {
    v.Float("radius", m_Radius);
    v.Points("nodes", m_BezierFunction.m_Nodes);
    v.Float("rotation", m_Rotation);
}

// --- image ---------------------------------------------------------------------------------

TVec3 TImageEmitterShape::GetParticlePosition(const TVec3& vOrigin, const TVec3&) {
    // With no picture or an all-white picture, every particle starts at the origin.
    if (m_RandomLimit == 0 || m_ImageWidth <= 0) return vOrigin;
    // Scales the random draw to the total weight, so each pixel is chosen in proportion to its
    // weight.
    const auto draw = static_cast<uint64_t>(static_cast<double>(m_RandomLimit) * ParticleRandom());
    // The first pixel whose running sum reaches the draw; a zero draw skips leading white.
    const auto it = std::upper_bound(m_RandomDataArray.begin(), m_RandomDataArray.end(), draw);
    // When no running sum exceeds the draw, upper_bound returns end, and the min turns that into
    // the last pixel.
    const auto index =
        static_cast<int>(std::min<ptrdiff_t>(it - m_RandomDataArray.begin(), m_ArrayLength - 1));
    // The pixel index splits into column and row; for example, width 4 and index 6 give column 2,
    // row 1.
    const float column = static_cast<float>(index % m_ImageWidth);
    const float row = static_cast<float>(index / m_ImageWidth);
    // The centre is in pixels and is subtracted before scaling. With scale (2, 2) and centre (2,
    // 1), pixel (2, 1) gives x in [0, 2) and y in [0, 2).
    TVec3 position((column + Random01()) * m_Scale.m_X - m_Center.m_X * m_Scale.m_X,
                   (row + Random01()) * m_Scale.m_Y - m_Center.m_Y * m_Scale.m_Y, 0);
    if (m_Rotation != 0) position.Rotate(m_Rotation);
    return position.Add(vOrigin);
}

std::unique_ptr<TBaseEmitterShape> TImageEmitterShape::Clone() const {
    return CopyOf(*this);
}

void TImageEmitterShape::VisitFields(TParticleFieldVisitor& v) {
    v.Name("imagePath", m_ImagePath);
    v.Vec("center", m_Center);
    v.Vec("scale", m_Scale);
    v.Float("rotation", m_Rotation);
}

void TImageEmitterShape::SetImageData(const uint8_t* vRGB, int vWidth, int vHeight) {
    // Negative sizes count as zero, which leaves the table empty.
    m_ImageWidth = std::max(vWidth, 0);
    m_ImageHeight = std::max(vHeight, 0);
    m_ArrayLength = m_ImageWidth * m_ImageHeight;
    m_RandomDataArray.assign(static_cast<size_t>(m_ArrayLength), 0);
    uint64_t total = 0;
    // With zero pixels the loop never runs, so the null pointer passed by Init is never read.
    for (int i = 0; i < m_ArrayLength; ++i) {
        // Only the first byte of each three-byte pixel counts. The weight is 255 minus that byte,
        // so 255 adds nothing and 0 adds 255; reds 255, 0 and 128 give running sums 0, 255 and
        // 382.
        total += 255u - vRGB[static_cast<size_t>(i) * 3];
        m_RandomDataArray[static_cast<size_t>(i)] = total;
    }
    m_RandomLimit = total;
}

void TImageEmitterShape::Init() {
    TSprite picture;
    // On any failure the table is reset, so no weights from an earlier picture remain.
    if (m_ImagePath.empty() || !LoadSpritePNGorJPGWithAlpha(m_ImagePath, picture) ||
        !picture.HasPixels()) {
        SetImageData(nullptr, 0, 0);
        return;
    }
    SetImageData(picture.ColorData.data(), picture.Width, picture.Height);
    // The weights now live in the table, so the picture is released.
    DisposeSprite(picture);
}
