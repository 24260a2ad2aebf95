#pragma once
// Label files are written as UTF-8 text in content/ (readable, diffable) and shipped as the
// UTF-16 form the game reads: a little-endian byte-order mark, then UTF-16LE, lines ending in
// CR LF.

#include <string>
#include <string_view>
#include <vector>

namespace content {

// Converts a UTF-8 label source. A leading UTF-8 byte-order mark is dropped and any line ending
// (LF, CR LF, CR) becomes CR LF. Invalid UTF-8, and a line that is neither blank, a comment
// ("#" after optional spaces) nor of the form name=text, is reported in `errors` with its line
// number; the result is then incomplete and must not be used.
std::string ConvertLabelSource(std::string_view utf8, std::vector<std::string>& errors);

}  // namespace content
