#pragma once
// The peers of the engine's file work: bytes written durably (to a temporary name, flushed to
// disk, renamed over the target) and read back, with plain system calls. A step that fails
// calls vFail with what failed; vFail does not return.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace bench {

using TFailure = void (*)(const char* vWhat);

void RawWrite(const std::filesystem::path& vPath, const std::vector<uint8_t>& vBytes,
              TFailure vFail);
std::vector<uint8_t> RawRead(const std::filesystem::path& vPath, TFailure vFail);

}  // namespace bench
