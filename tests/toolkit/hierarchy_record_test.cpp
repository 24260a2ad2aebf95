/*
 * Checks the byte format that bounding hierarchies are stored in, writing and reading through
 * TByteWriter and TByteReader. A sample hierarchy is encoded, its size and name bytes are checked,
 * and it is decoded and re-encoded to the same bytes. Hand-built byte streams show that volumes
 * the reader does not keep are skipped with the following data still read in place. Others show
 * that truncated or inconsistent records, and nesting past MAX_DECODE_DEPTH, are refused without
 * changing the target.
 */
#include <gtest/gtest.h>

#include "toolkit/collision/bounding_box.h"
#include "toolkit/collision/bounding_circle.h"
#include "toolkit/collision/bounding_hierarchy.h"
#include "toolkit/collision/bounding_polygon.h"
#include "toolkit/core/byte_stream.h"

namespace {

// Builds a root with a box volume and one sub-hierarchy holding a tinted circle and a four-vertex
// polygon, so every volume type the reader keeps appears.
std::unique_ptr<TBoundingHierarchy> SampleHierarchy() {
    auto root = std::make_unique<TBoundingHierarchy>(
        std::make_unique<TBoundingBox>(TVec3(0, 0, 0), TVec3(64, 32, 0), "frame"), "door");
    auto circle = std::make_unique<TBoundingCircle>(10, 12, 0, 6.5f, "knob");
    circle->m_RedTint = 1;
    circle->m_GreenTint = 2;
    circle->m_BlueTint = 3;
    auto fine = std::make_unique<TBoundingHierarchy>(std::move(circle), "handle");
    auto polygon =
        std::make_unique<TBoundingPolygon>(TVec3(1, 1, 0), TVec3(9, 1, 0), TVec3(5, 8, 0), "panel");
    polygon->AddVertex(2, 6, 0);
    fine->AddBoundingVolume(std::move(polygon));
    root->AddBoundingHierarchy(std::move(fine));
    return root;
}

// Returns only the bytes written by Encode.
std::vector<uint8_t> Encoded(const TBoundingHierarchy& h) {
    lumora::TByteWriter writer;
    h.Encode(writer);
    return writer.Take();
}

// The stored form of a hierarchy holding one volume of the given type and record.
std::vector<uint8_t> OneVolumeRecord(uint8_t type, const std::vector<uint8_t>& record,
                                     int32_t volumeCount = 1) {
    // Writes a hierarchy header (name, volume count, then a sub-hierarchy count of 0), followed by
    // one type byte and the given record bytes. volumeCount can claim more volumes than the bytes
    // hold.
    lumora::TByteWriter writer;
    writer.WriteName("h");
    writer.WriteI32(volumeCount);
    writer.WriteI32(0);
    writer.WriteU8(type);
    writer.WriteBytes(record);
    return writer.Take();
}

TEST(HierarchyRecordTest, RoundTripKeepsEveryFieldAndTheLayout) {
    const auto bytes = Encoded(*SampleHierarchy());
    // header 264; box 1+283; sub header 264; circle 1+275; polygon 1+256+3+4+4*12.
    EXPECT_EQ(bytes.size(), 264u + 284 + 264 + 276 + 312);
    // A name takes a fixed 256 bytes, starting with its length, which is why every record above
    // includes 256. Unused bytes are zero, so the output is deterministic.
    EXPECT_EQ(bytes[0], 4);  // "door"
    EXPECT_EQ(bytes[5], 0);  // unused name bytes are zero

    lumora::TByteReader reader(bytes);
    // The stored name "door" replaces the name passed in.
    const auto read = TBoundingHierarchy::CreateDecode(reader, "ignored", true);
    ASSERT_TRUE(read);
    // The reader stops exactly at the end, with nothing left unread and nothing read past the end.
    EXPECT_EQ(reader.Position(), bytes.size());
    EXPECT_EQ(read->m_Name, "door");
    ASSERT_EQ(read->m_BoundingHierarchies.size(), 1u);
    const auto& fine = *read->m_BoundingHierarchies[0];
    EXPECT_EQ(fine.m_Parent, read.get());
    ASSERT_EQ(fine.m_BoundingVolumes.size(), 2u);
    const auto& circle = static_cast<const TBoundingCircle&>(*fine.m_BoundingVolumes[0]);
    EXPECT_EQ(circle.m_Name, "knob");
    EXPECT_EQ(circle.m_Radius, 6.5f);
    EXPECT_TRUE(circle.m_Center.Equals(10, 12, 0));
    EXPECT_EQ(circle.m_RedTint, 1);
    EXPECT_EQ(circle.m_GreenTint, 2);
    EXPECT_EQ(circle.m_BlueTint, 3);
    EXPECT_EQ(static_cast<const TBoundingPolygon&>(*fine.m_BoundingVolumes[1]).m_Vertex.size(), 4u);
    // Re-encoding the decoded hierarchy reproduces the input byte for byte, so each field and its
    // order survive the round trip.
    EXPECT_EQ(Encoded(*read), bytes);
}

// Volumes that are not kept: a pixel-exact one (its record is only its tint) and a type this
// reader does not know (its type byte alone, skipped). The box after them must still line up.
TEST(HierarchyRecordTest, VolumesNotKeptAreSkippedAndTheNextLinesUp) {
    struct Case {
        const char* name;
        uint8_t type;
        std::vector<uint8_t> record;
    };
    const Case cases[] = {
        {"pixel exact", tPixelPerfectCollisionType, {255, 0, 0}},
        {"unknown type 7", 7, {}},
        {"unknown type 200", 200, {}},
    };
    for (const Case& c : cases) {
        lumora::TByteWriter writer;
        writer.WriteName("h");
        writer.WriteI32(2);
        writer.WriteI32(0);
        writer.WriteU8(c.type);
        writer.WriteBytes(c.record);
        writer.WriteU8(tBoundingBoxType);
        TBoundingBox({1, 2, 0}, {3, 4, 0}, "after").Encode(writer);
        const auto bytes = writer.Take();

        lumora::TByteReader reader(bytes);
        // Both volumes are counted in the header, but only the box is kept.
        const auto read = TBoundingHierarchy::CreateDecode(reader, "", false);
        ASSERT_TRUE(read) << c.name;
        ASSERT_EQ(read->m_BoundingVolumes.size(), 1u) << c.name;
        EXPECT_EQ(read->m_BoundingVolumes[0]->m_Name, "after") << c.name;
        // If a skipped record were misjudged by even one byte, the box name would not match or the
        // position would be off.
        EXPECT_EQ(reader.Position(), bytes.size()) << c.name;
    }
}

TEST(HierarchyRecordTest, MalformedRecordsAreRefused) {
    const auto good = Encoded(*SampleHierarchy());
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> negativePolygon;
    {
        lumora::TByteWriter polygon;
        polygon.WriteName("p");
        // Three bytes follow the name, where the polygon's record is read after its name, then the
        // vertex count.
        polygon.WriteBytes(std::vector<uint8_t>{0, 0, 0});
        polygon.WriteI32(-1);
        negativePolygon = OneVolumeRecord(tBoundingPolygonType, polygon.Data());
    }
    std::vector<uint8_t> hugePolygon;
    {
        lumora::TByteWriter polygon;
        polygon.WriteName("p");
        polygon.WriteBytes(std::vector<uint8_t>{0, 0, 0});
        // 0x10000000 vertices would need far more bytes than the record holds, so the count itself
        // must be refused before anything is read.
        polygon.WriteI32(0x10000000);
        hugePolygon = OneVolumeRecord(tBoundingPolygonType, polygon.Data());
    }
    // "header only" stops at byte 200, inside the first 256-byte name. "count beyond the bytes"
    // claims 1000 volumes but supplies one 275-byte record.
    const std::vector<Case> cases = {
        {"empty", {}},
        {"truncated by one byte", {good.begin(), good.end() - 1}},
        {"header only", {good.begin(), good.begin() + 200}},
        {"negative volume count", OneVolumeRecord(0, {}, -1)},
        {"count beyond the bytes", OneVolumeRecord(0, std::vector<uint8_t>(275, 0), 1000)},
        {"negative vertex count", negativePolygon},
        {"vertex count beyond the bytes", hugePolygon},
    };
    for (const auto& c : cases) {
        lumora::TByteReader reader(c.bytes);
        // Every malformed input yields no hierarchy.
        EXPECT_FALSE(TBoundingHierarchy::CreateDecode(reader, "", true)) << c.name;
    }
}

TEST(HierarchyRecordTest, DeepNestingIsRefusedAndFailedDecodeKeepsContents) {
    std::vector<uint8_t> deep;
    {
        lumora::TByteWriter writer;
        // Each level's header holds no volumes and one sub-hierarchy, except the last, nesting two
        // levels past the limit.
        const int levels = TBoundingHierarchy::MAX_DECODE_DEPTH + 2;
        for (int i = 0; i < levels; ++i) {
            writer.WriteName("n");
            writer.WriteI32(0);
            writer.WriteI32(i + 1 < levels ? 1 : 0);
        }
        deep = writer.Take();
    }
    TBoundingHierarchy kept("kept");
    kept.AddBoundingVolume(std::make_unique<TBoundingCircle>(0, 0, 0, 1, "c"));
    lumora::TByteReader reader(deep);
    // A failed Decode into an existing hierarchy leaves its name and volumes as they were.
    EXPECT_FALSE(kept.Decode(reader, true));
    EXPECT_EQ(kept.m_Name, "kept");
    EXPECT_EQ(kept.m_BoundingVolumes.size(), 1u);
}

}  // namespace
