#pragma once
// Text that scripts hand to the game is 8-bit Windows-1252. What is stored into items, the
// profile or the overlay goes through StoredText, so a byte the code page leaves undefined never
// reaches a field; fixed-size fields then cut it to their capacity.

#include <string>
#include <string_view>

// `text` with the five bytes Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D)
// replaced by '?'.
std::string StoredText(std::string_view text);

// UTF-16 text (labels) as Windows-1252; a character the code page lacks becomes '?'.
std::string Utf16To1252(std::u16string_view text);
