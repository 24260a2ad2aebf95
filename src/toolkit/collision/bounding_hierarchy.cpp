/*
 * Builds and queries a tree of collision shapes in which each node owns its shapes and child
 * nodes. A node's shapes gate its children: a query descends only below a node one of whose shapes
 * is hit, and it succeeds only at a node without children. UpdateBoundingVolumes must run before
 * any test, because a shape without matrices answers false. Encode writes the header, the
 * type-tagged shapes and then the children depth first. Decode reads that form into a scratch tree
 * through DecodeAt, which checks counts, depth and truncation, and only on success moves the
 * result into this node.
 */
#include "toolkit/collision/bounding_hierarchy.h"

#include <algorithm>
#include <string>

#include "base/log.h"
#include "toolkit/collision/bounding_box.h"
#include "toolkit/collision/bounding_circle.h"
#include "toolkit/collision/bounding_polygon.h"
#include "toolkit/core/byte_stream.h"

namespace {
constexpr const char* LOG_CATEGORY = "TBoundingHierarchy.Decode";
// The smallest possible records, used to bound the counts read from a file.
// An unknown type is its type byte alone.
constexpr size_t MIN_VOLUME_BYTES = 1;
// A child needs at least its name record and its two 4-byte counts.
constexpr size_t MIN_HIERARCHY_BYTES = lumora::NAME_RECORD_SIZE + 8;
constexpr size_t PIXEL_PERFECT_RECORD_SIZE = 3;

// Blank shape of the given type for Decode to fill; null for any byte it does not list, including
// the pixel-exact type, which DecodeAt handles before calling this.
std::unique_ptr<TBoundingVolume> MakeEmptyVolume(uint8_t vType) {
    switch (vType) {
        case tBoundingCircleType:
            return std::make_unique<TBoundingCircle>(TVec3(), 0.0f, std::string());
        case tBoundingBoxType:
            return std::make_unique<TBoundingBox>(TVec3(), TVec3(), std::string());
        case tBoundingPolygonType:
            return std::make_unique<TBoundingPolygon>(std::string());
        default:
            return nullptr;
    }
}

// Returns false so that a check can log and refuse in one statement, as in return Fail(...).
bool Fail(const std::string& vMessage) {
    Log.LogError("bounding hierarchy record refused: " + vMessage, LOG_CATEGORY);
    return false;
}
}  // namespace

TBoundingHierarchy::TBoundingHierarchy(std::string vName) : m_Name(std::move(vName)) {}

TBoundingHierarchy::TBoundingHierarchy(std::unique_ptr<TBoundingVolume> vBoundingVolume,
                                       std::string vName)
    : m_Name(std::move(vName)) {
    AddBoundingVolume(std::move(vBoundingVolume));
}

TBoundingHierarchy::~TBoundingHierarchy() = default;

std::unique_ptr<TBoundingHierarchy> TBoundingHierarchy::CreateDecode(lumora::TByteReader& vReader,
                                                                     std::string vName,
                                                                     bool doDecode) {
    auto hierarchy = std::make_unique<TBoundingHierarchy>(std::move(vName));
    if (!hierarchy->Decode(vReader, doDecode)) return nullptr;
    return hierarchy;
}

TBoundingVolume* TBoundingHierarchy::AddBoundingVolume(
    std::unique_ptr<TBoundingVolume> vBoundingVolume) {
    // A null volume adds nothing and yields null.
    if (!vBoundingVolume) return nullptr;
    m_BoundingVolumes.push_back(std::move(vBoundingVolume));
    return m_BoundingVolumes.back().get();
}

TBoundingHierarchy* TBoundingHierarchy::AddBoundingHierarchy(
    std::unique_ptr<TBoundingHierarchy> vBoundingHierarchy) {
    if (!vBoundingHierarchy) return nullptr;
    // Adoption sets the back link; RemoveBoundingHierarchy and Decode keep it consistent when
    // ownership moves.
    vBoundingHierarchy->m_Parent = this;
    m_BoundingHierarchies.push_back(std::move(vBoundingHierarchy));
    return m_BoundingHierarchies.back().get();
}

std::unique_ptr<TBoundingHierarchy> TBoundingHierarchy::RemoveBoundingHierarchy(
    TBoundingHierarchy* vBoundingHierarchy) {
    auto found = std::find_if(m_BoundingHierarchies.begin(), m_BoundingHierarchies.end(),
                              [&](const auto& child) { return child.get() == vBoundingHierarchy; });
    if (found == m_BoundingHierarchies.end()) return nullptr;
    // Ownership is taken out of the slot before erase, which would otherwise destroy the child;
    // the link is cleared because the caller now owns it.
    auto removed = std::move(*found);
    m_BoundingHierarchies.erase(found);
    removed->m_Parent = nullptr;
    return removed;
}

// A hit needs one of this node's shapes to hold the point and then, if there are children, any
// child to hit as well; a node with no shapes never hits. Example: a circle with two box children
// reports true only for a point inside the circle and inside one of the boxes.
bool TBoundingHierarchy::Intersect(float vX, float vY, float vZ) const {
    for (const auto& volume : m_BoundingVolumes) {
        if (!volume->Intersect(vX, vY, vZ)) continue;
        if (m_BoundingHierarchies.empty()) return true;
        for (const auto& child : m_BoundingHierarchies)
            if (child->Intersect(vX, vY, vZ)) return true;
    }
    return false;
}

bool TBoundingHierarchy::Intersect(const TBoundingVolume& vBoundingVolume) const {
    for (const auto& volume : m_BoundingVolumes) {
        if (!volume->Intersect(vBoundingVolume)) continue;
        if (m_BoundingHierarchies.empty()) return true;
        for (const auto& child : m_BoundingHierarchies)
            if (child->Intersect(vBoundingVolume)) return true;
    }
    return false;
}

// The shapes of both sides must meet pairwise first. If the other side has children, each of them
// is tested against this whole node, and this node's children are descended inside those calls.
// Only when the other side is a leaf are this node's children descended against it. The recursion
// succeeds once two leaf nodes meet.
bool TBoundingHierarchy::Intersect(const TBoundingHierarchy& vBoundingHierarchy) const {
    const bool volumesMeet =
        std::any_of(m_BoundingVolumes.begin(), m_BoundingVolumes.end(), [&](const auto& mine) {
            return std::any_of(vBoundingHierarchy.m_BoundingVolumes.begin(),
                               vBoundingHierarchy.m_BoundingVolumes.end(),
                               [&](const auto& theirs) { return mine->Intersect(*theirs); });
        });
    if (!volumesMeet) return false;
    if (m_BoundingHierarchies.empty() && vBoundingHierarchy.m_BoundingHierarchies.empty())
        return true;
    if (!vBoundingHierarchy.m_BoundingHierarchies.empty()) {
        for (const auto& theirs : vBoundingHierarchy.m_BoundingHierarchies)
            if (Intersect(*theirs)) return true;
        return false;
    }
    for (const auto& mine : m_BoundingHierarchies)
        if (mine->Intersect(vBoundingHierarchy)) return true;
    return false;
}

void TBoundingHierarchy::UpdateBoundingVolumes(const TMatrix& vWorldMatrix,
                                               const TMatrix& vWorldInvertMatrix) {
    // Every shape and every descendant gets the same two matrices, so the whole tree moves with
    // one owner.
    for (auto& volume : m_BoundingVolumes) volume->Update(vWorldMatrix, vWorldInvertMatrix);
    for (auto& child : m_BoundingHierarchies)
        child->UpdateBoundingVolumes(vWorldMatrix, vWorldInvertMatrix);
}

void TBoundingHierarchy::RenderBoundingVolumes() const {
    for (const auto& volume : m_BoundingVolumes) volume->Render();
    for (const auto& child : m_BoundingHierarchies) child->RenderBoundingVolumes();
}

std::unique_ptr<TBoundingHierarchy> TBoundingHierarchy::Clone() const {
    auto copy = std::make_unique<TBoundingHierarchy>(m_Name);
    // Going through the Add methods sets each cloned child's parent to the copy; the cloned shapes
    // come without matrices.
    for (const auto& volume : m_BoundingVolumes) copy->AddBoundingVolume(volume->Clone());
    for (const auto& child : m_BoundingHierarchies) copy->AddBoundingHierarchy(child->Clone());
    return copy;
}

void TBoundingHierarchy::Encode(lumora::TByteWriter& vWriter) const {
    vWriter.WriteName(m_Name);
    // The counts go before the contents, as DecodeAt reads them back; each shape's type byte
    // precedes its record so the reader can choose the class.
    vWriter.WriteI32(static_cast<int32_t>(m_BoundingVolumes.size()));
    vWriter.WriteI32(static_cast<int32_t>(m_BoundingHierarchies.size()));
    for (const auto& volume : m_BoundingVolumes) {
        vWriter.WriteU8(volume->GetType());
        volume->Encode(vWriter);
    }
    for (const auto& child : m_BoundingHierarchies) child->Encode(vWriter);
}

bool TBoundingHierarchy::Decode(lumora::TByteReader& vReader, bool doDecode) {
    // Read into a scratch hierarchy so that a refused record leaves this one untouched.
    TBoundingHierarchy scratch;
    if (!scratch.DecodeAt(vReader, doDecode, 0)) return false;
    m_Name = std::move(scratch.m_Name);
    m_BoundingVolumes = std::move(scratch.m_BoundingVolumes);
    // The children were adopted by the local scratch node, which is destroyed on return, so their
    // parent links must move to this node or they would dangle.
    m_BoundingHierarchies.clear();
    for (auto& child : scratch.m_BoundingHierarchies) {
        child->m_Parent = this;
        m_BoundingHierarchies.push_back(std::move(child));
    }
    return true;
}

bool TBoundingHierarchy::DecodeAt(lumora::TByteReader& vReader, bool doDecode, int vDepth) {
    // Each child level adds one, so nesting deeper than 33 levels (depths 0 to 32) is refused,
    // which bounds the recursion.
    if (vDepth > MAX_DECODE_DEPTH) return Fail("sub-hierarchies nested too deep");
    int32_t volumeCount = 0, hierarchyCount = 0;
    if (!vReader.ReadName(m_Name) || !vReader.ReadI32(volumeCount) ||
        !vReader.ReadI32(hierarchyCount))
        return Fail("truncated header");
    // Negative counts are refused before the casts to size_t below, which would turn them into
    // huge values.
    if (volumeCount < 0 || hierarchyCount < 0)
        return Fail("negative count " + std::to_string(std::min(volumeCount, hierarchyCount)));
    // A bound taken from the smallest records: for 2 shapes and 1 child at least 2 + 264 = 266
    // bytes must remain, so a huge count fails at once instead of looping over missing data.
    const size_t least = static_cast<size_t>(volumeCount) * MIN_VOLUME_BYTES +
                         static_cast<size_t>(hierarchyCount) * MIN_HIERARCHY_BYTES;
    if (least > vReader.Remaining()) return Fail("counts larger than the record");

    for (int32_t i = 0; i < volumeCount; ++i) {
        uint8_t type = 0;
        if (!vReader.ReadU8(type)) return Fail("truncated volume type");
        // Skipped here because MakeEmptyVolume has no class for this type.
        if (type == tPixelPerfectCollisionType) {
            // Its record is the tint only; without a node to test there is nothing to keep.
            if (!vReader.Skip(PIXEL_PERFECT_RECORD_SIZE)) return Fail("truncated pixel record");
            continue;
        }
        auto volume = MakeEmptyVolume(type);
        if (!volume) continue;  // a type this reader does not know: its byte alone is skipped
        if (!volume->Decode(vReader, doDecode)) return Fail("truncated volume record");
        AddBoundingVolume(std::move(volume));
    }
    for (int32_t i = 0; i < hierarchyCount; ++i) {
        auto child = std::make_unique<TBoundingHierarchy>();
        // The child has already logged its reason, so only false is passed up; the partly filled
        // scratch tree is then discarded by Decode.
        if (!child->DecodeAt(vReader, doDecode, vDepth + 1)) return false;
        AddBoundingHierarchy(std::move(child));
    }
    return true;
}
