// INI text: any bytes parse, read and write back; what is written reads back the same.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/ini.h"

// Any bytes are taken as text; the parse result is then read back through several typed getters.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    TIniFile ini = TIniFile::FromText(text);
    for (const std::string& section : ini.ReadSections()) {
        for (const auto& [key, value] : ini.ReadSectionValues(section)) {
            // The integer and float reads only exercise the number parsing on every stored value;
            // their results are discarded.
            ini.ReadInteger(section, key, 0);
            ini.ReadFloat(section, key, 0.0);
            // Each value must read the same after the whole file is written to text and parsed
            // again.
            if (ini.ReadString(section, key, "") !=
                TIniFile::FromText(ini.ToText()).ReadString(section, key, "")) {
                std::abort();
            }
        }
    }
    ini.WriteString("Setup", "Key", "value");
    // "Setup"/"Key" are written but "setup"/"key" are read back, so this aborts unless section and
    // key lookup ignores letter case.
    if (TIniFile::FromText(ini.ToText()).ReadString("setup", "key", "") != "value") std::abort();
    return 0;
}
