// Writes the seed inputs of the hierarchy fuzz target into the folder named on the command
// line: well-formed records of every shape, nested hierarchies and a pixel-exact entry.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "toolkit/collision/bounding_box.h"
#include "toolkit/collision/bounding_circle.h"
#include "toolkit/collision/bounding_hierarchy.h"
#include "toolkit/collision/bounding_polygon.h"
#include "toolkit/core/byte_stream.h"

namespace {
// Writes the bytes to folder/name in binary mode, replacing any file already there.
void Save(const std::filesystem::path& folder, const char* name,
          const std::vector<uint8_t>& bytes) {
    std::ofstream out(folder / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Uses the hierarchy's own Encode, so each seed is in the byte form the fuzz target's decoder
// reads.
std::vector<uint8_t> Encode(const TBoundingHierarchy& hierarchy) {
    lumora::TByteWriter writer;
    hierarchy.Encode(writer);
    return writer.Take();
}
}  // namespace

int main(int argc, char** argv) {
    // Exactly one argument, the corpus folder, is accepted; anything else prints the usage and
    // exits with status 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    // This call does nothing if the folder already exists, so the tool can be rerun over the same
    // corpus.
    std::filesystem::create_directories(folder);

    TBoundingHierarchy box(std::make_unique<TBoundingBox>(TVec3(0, 0, 0), TVec3(64, 32, 0), "b"),
                           "box");
    Save(folder, "box.bin", Encode(box));

    // Three levels deep: a circle at the top, the polygon "fine" below it, and the box "tiny"
    // below that.
    TBoundingHierarchy nested(std::make_unique<TBoundingCircle>(5, 5, 0, 4, "c"), "nested");
    auto polygon =
        std::make_unique<TBoundingPolygon>(TVec3(0, 0, 0), TVec3(8, 0, 0), TVec3(4, 6, 0), "p");
    auto fine = std::make_unique<TBoundingHierarchy>(std::move(polygon), "fine");
    fine->AddBoundingHierarchy(std::make_unique<TBoundingHierarchy>(
        std::make_unique<TBoundingBox>(TVec3(1, 1, 0), TVec3(2, 2, 0), "tiny"), "tiny"));
    // "fine" is moved in only after "tiny" was added to it, so the encoding carries both levels.
    nested.AddBoundingHierarchy(std::move(fine));
    Save(folder, "nested.bin", Encode(nested));

    // The pixel-exact seed is built field by field with the writer, not through a hierarchy's
    // Encode.
    lumora::TByteWriter pixel;
    pixel.WriteName("pixel");
    pixel.WriteI32(1);
    pixel.WriteI32(0);
    pixel.WriteU8(tPixelPerfectCollisionType);
    pixel.WriteBytes(std::vector<uint8_t>{255, 0, 0});
    Save(folder, "pixel.bin", pixel.Take());
    return 0;
}
