/*
 * Holds two lookup tables of text labels read from UTF-16 "name=text" files: a main table and a
 * dynamic one that takes priority in GetLabel. Each table keeps its lines sorted by an upper-cased
 * key, so a lookup is a binary search that ignores letter case. Loaders parse and sort outside the
 * lock, then swap the finished table in under an exclusive lock. Lookups hold a shared lock and
 * return copies. A name missing from the searched tables comes back as the name itself, converted
 * to UTF-16.
 */
#include "base/labels.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <shared_mutex>

#include "base/files.h"
#include "base/log.h"
#include "base/text.h"

namespace {

struct TLabelTable {
    std::vector<TLabelLine> Lines;  // sorted by upper-case name, file order among equals
    // Index[i] is the upper-cased Lines[i].Name. Both vectors stay the same length, and Index is
    // sorted, which the lower_bound in Find relies on.
    std::vector<std::u16string> Index;
};

struct TLabelState {
    std::shared_mutex Lock;
    TLabelTable Labels;
    TLabelTable DynamicLabels;
};

TLabelState& State() {
    // Created on first use; initialisation of a function-local static is thread-safe.
    static TLabelState state;
    return state;
}

char16_t UpperChar16(char16_t c) {
    if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
    // Latin-1 lower-case letters move down by 32, skipping 0xF7, which is not a letter; 0xFF maps
    // into Latin Extended-A at 0x178.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 32);
    if (c == 0xFF) return 0x178;
    // Odd code points here are the lower-case partners of the even one below; the three excluded
    // ones are left unchanged.
    if (c >= 0x100 && c <= 0x17F && (c & 1) != 0 && c != 0x131 && c != 0x138 && c != 0x149) {
        return static_cast<char16_t>(c - 1);  // Latin Extended-A pairs
    }
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return static_cast<char16_t>(c - 32);  // Greek
    if (c >= 0x430 && c <= 0x44F) return static_cast<char16_t>(c - 32);                // Cyrillic
    // 0x450 to 0x45F map to 0x400 to 0x40F, while the line above maps, for example, 0x430 to
    // 0x410.
    if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 80);
    return c;
}

std::u16string Upper16(std::u16string_view text) {
    std::u16string result(text);
    for (char16_t& c : result) c = UpperChar16(c);
    return result;
}

bool IsBlank16(char16_t c) {
    // Every code unit up to 32 counts as blank, control characters as well as space.
    return c <= 32;
}

std::u16string_view Trim16(std::u16string_view text) {
    while (!text.empty() && IsBlank16(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank16(text.back())) text.remove_suffix(1);
    return text;
}

TLabelTable BuildTable(std::vector<TLabelLine> lines) {
    TLabelTable table;
    std::vector<std::pair<std::u16string, TLabelLine>> keyed;
    keyed.reserve(lines.size());
    for (TLabelLine& line : lines) keyed.emplace_back(Upper16(line.Name), std::move(line));
    // stable_sort keeps file order among equal keys, and lower_bound returns the first of them, so
    // the earliest definition of a name wins.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [key, line] : keyed) {
        table.Index.push_back(std::move(key));
        table.Lines.push_back(std::move(line));
    }
    return table;
}

int Find(const TLabelTable& table, std::string_view name) {
    // The name is converted from Windows-1252 and upper-cased exactly like the stored keys, so
    // "title" finds a line named "Title". The result is -1 when the name is absent.
    std::u16string key = Upper16(Windows1252ToUtf16(name));
    auto hit = std::lower_bound(table.Index.begin(), table.Index.end(), key);
    if (hit == table.Index.end() || *hit != key) return -1;
    return static_cast<int>(hit - table.Index.begin());
}

// The bytes of a content file, or false when it cannot be found or read.
bool ReadContent(const std::string& FileName, std::vector<uint8_t>& bytes) {
    std::string path = ResolveFileSource(FileName);
    if (path.empty()) return false;
    std::ifstream in(ToNativePath(path), std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    return true;
}

}  // namespace

std::vector<TLabelLine> ParseLabels(std::span<const uint8_t> bytes) {
    bool bigEndian = false;
    // FF FE marks little-endian and FE FF big-endian, and either mark is dropped; text without a
    // mark is read as little-endian.
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        bytes = bytes.subspan(2);
    } else if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
        bytes = bytes.subspan(2);
        bigEndian = true;
    }
    std::u16string text;
    text.reserve(bytes.size() / 2);
    // An odd trailing byte is ignored. Example: the bytes 41 00 give 'A' when little-endian, and
    // 00 41 give 'A' when big-endian.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        uint8_t low = bigEndian ? bytes[i + 1] : bytes[i];
        uint8_t high = bigEndian ? bytes[i] : bytes[i + 1];
        text.push_back(static_cast<char16_t>(low | (high << 8)));
    }

    std::vector<TLabelLine> lines;
    std::u16string_view rest(text);
    while (!rest.empty()) {
        size_t end = rest.find_first_of(u"\r\n");
        std::u16string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::u16string_view::npos ? rest.size() : end);
        if (rest.substr(0, 2) == u"\r\n") {
            rest.remove_prefix(2);
        } else if (!rest.empty()) {
            rest.remove_prefix(1);
        }
        size_t equals = line.find(u'=');
        if (equals == std::u16string_view::npos) continue;
        std::u16string_view name = line.substr(0, equals);
        std::u16string_view trimmed = Trim16(name);
        // Lines without '=' are skipped, and so are lines whose name is blank or starts with '#'.
        // The trim only decides this; the stored name keeps its spaces.
        if (trimmed.empty() || trimmed.front() == u'#') continue;
        // The text is everything after the first '=', with its spaces and any further '='
        // included.
        lines.push_back({std::u16string(name), std::u16string(line.substr(equals + 1))});
    }
    return lines;
}

void LoadLabels(const std::string& FileName) {
    std::vector<uint8_t> bytes;
    if (!ReadContent(FileName, bytes)) {
        // Even when the file is missing, the empty table built below replaces the loaded labels.
        Log.LogWarning("Labels file not found:" + FileName, "LoadLabels");
    }
    TLabelTable table = BuildTable(ParseLabels(bytes));
    TLabelState& state = State();
    std::unique_lock lock(state.Lock);
    state.Labels = std::move(table);
}

void LoadDynamicLabels(const std::string& FileName) {
    std::vector<uint8_t> bytes;
    // Unlike LoadLabels, a missing dynamic file leaves the previous dynamic table in place.
    if (!ReadContent(FileName, bytes)) return;
    TLabelTable table = BuildTable(ParseLabels(bytes));
    TLabelState& state = State();
    std::unique_lock lock(state.Lock);
    state.DynamicLabels = std::move(table);
}

void ClearLabels() {
    TLabelState& state = State();
    std::unique_lock lock(state.Lock);
    state.Labels = {};
    state.DynamicLabels = {};
}

std::u16string GetLabel(std::string_view name) {
    TLabelState& state = State();
    std::shared_lock lock(state.Lock);
    int index = Find(state.DynamicLabels, name);
    // The text is copied out before the shared lock is released.
    if (index >= 0) return state.DynamicLabels.Lines[index].Text;
    index = Find(state.Labels, name);
    if (index >= 0) return state.Labels.Lines[index].Text;
    return Windows1252ToUtf16(name);
}

std::u16string GetLabelFromLabelFile(std::string_view name) {
    TLabelState& state = State();
    std::shared_lock lock(state.Lock);
    int index = Find(state.Labels, name);
    if (index >= 0) return state.Labels.Lines[index].Text;
    return Windows1252ToUtf16(name);
}

int getLabelsIndex(std::string_view name) {
    TLabelState& state = State();
    std::shared_lock lock(state.Lock);
    return Find(state.Labels, name);
}

int getDynamicLabelsIndex(std::string_view name) {
    TLabelState& state = State();
    std::shared_lock lock(state.Lock);
    return Find(state.DynamicLabels, name);
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    auto append = [&out](char32_t code) {
        if (code < 0x80) {
            out.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (code >> 6)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (code >> 12)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (code >> 18)));
            out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    };
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which is written
            // as four bytes.
            append(0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // A surrogate without its partner becomes U+FFFD.
            append(0xFFFD);
        } else {
            append(c);
        }
    }
    return out;
}

std::u16string Windows1252ToUtf16(std::string_view text) {
    std::string utf8 = lumora::Windows1252ToUtf8(text);
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < utf8.size();) {
        auto lead = static_cast<unsigned char>(utf8[i]);
        // Windows-1252 characters all lie below 0x10000, so the UTF-8 from the conversion has
        // sequences of at most three bytes, and each sequence becomes one code unit.
        if (lead < 0x80) {
            out.push_back(lead);
            i += 1;
        } else if (lead < 0xE0) {
            out.push_back(static_cast<char16_t>(((lead & 0x1F) << 6) | (utf8[i + 1] & 0x3F)));
            i += 2;
        } else {
            out.push_back(static_cast<char16_t>(
                ((lead & 0x0F) << 12) | ((utf8[i + 1] & 0x3F) << 6) | (utf8[i + 2] & 0x3F)));
            i += 3;
        }
    }
    return out;
}
