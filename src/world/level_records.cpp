/*
 * Converts an item's fixed-size script buffer to and from text, and finds one of the item's
 * collision hierarchies by name with a linear scan.
 */
#include "world/level_records.h"

#include <algorithm>

#include "world/text_1252.h"

std::string CodeToString(const TScriptCode& code) {
    // A size of -5 yields an empty string, and one above ITEM_MAX_SCRIPT_SIZE yields the whole
    // buffer, including any zero bytes in it.
    const int32_t size = std::clamp(code.size, 0, ITEM_MAX_SCRIPT_SIZE);
    return {reinterpret_cast<const char*>(code.script.data()), static_cast<std::size_t>(size)};
}

void StringToCode(std::string_view text, TScriptCode& code) {
    code.script.fill(0);
    const std::size_t size = std::min<std::size_t>(text.size(), ITEM_MAX_SCRIPT_SIZE);
    std::copy_n(text.begin(), size, code.script.begin());
    code.size = static_cast<int32_t>(size);
}

const TStoredHierarchy* TItemCoreStuff::FindBoundingHierarchy(std::string_view name) const {
    for (const TItemHierarchy& entry : m_BoundingHierarchy) {
        if (lumora::text::SameText1252(entry.key.View(), name)) return &entry.hierarchy;
    }
    return nullptr;
}
