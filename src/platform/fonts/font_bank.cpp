// The font bank: FontSettings.ini read into named fonts, and the lookups by name.

#include "platform/fonts/font_bank.h"

#include <algorithm>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

#include "base/ini.h"
#include "base/log.h"
#include "base/text.h"
#include "platform/archive/packer.h"

// Each item is held by unique_ptr, so the TFont pointers getFont hands out stay where they are
// while the vector grows; they last until DisposeFontBank clears it.
std::vector<std::unique_ptr<TFontBankItem>> fontBank;

namespace {

constexpr const char* ORIGIN = "InitializeFontBank";

struct TBankExtras {
    std::mutex lock;  // the names already reported and the stand-in font
    std::set<std::string> reportedNames;
    std::unique_ptr<TFont> standIn;
};

TBankExtras& Extras() {
    static TBankExtras extras;
    return extras;
}

// A missing key gives 255, and any value is clamped to 0..255, so "Red=300" reads 255 and "Red=-5"
// reads 0.
uint8_t ChannelValue(const TIniFile& ini, const std::string& section, const char* key) {
    return static_cast<uint8_t>(std::clamp<long long>(ini.ReadInteger(section, key, 255), 0, 255));
}

std::unique_ptr<TFontBankItem> LoadBankFont(const TIniFile& ini, const std::string& section) {
    auto item = std::make_unique<TFontBankItem>();
    // The name is upper-cased once here so that FindFont can compare it with upper-cased requests.
    item->FontName = lumora::UpperCase1252(section);
    item->smoothed = ini.ReadBool(section, "Smoothed", true);
    const std::string file = ini.ReadString(section, "FontName", DEFAULT_FONT_FILE);
    const long long size = ini.ReadInteger(section, "FontSize", DEFAULT_FONT_SIZE);
    // A size the library cannot honour is an authoring slip: keep the text readable.
    const int pointSize = size >= 1 && size <= 512 ? static_cast<int>(size) : DEFAULT_FONT_SIZE;
    // This is only reached for sizes outside 1..512, such as 0 or 600, because the default 24 lies
    // inside that range; so every replacement is logged.
    if (pointSize != size) {
        Log.LogError("Font " + section + ": FontSize " + std::to_string(size) +
                         " is out of range, using " + std::to_string(pointSize),
                     ORIGIN);
    }
    const auto kernel = [&](const char* key) {
        return static_cast<int>(std::clamp<long long>(ini.ReadInteger(section, key, 0), -64, 64));
    };
    LoadTTFFont("data\\font\\" + file, pointSize, ChannelValue(ini, section, "Red"),
                ChannelValue(ini, section, "Green"), ChannelValue(ini, section, "Blue"), 1024, 768,
                kernel("XKernel"), kernel("YKernel"), ini.ReadBool(section, "Bold", false),
                ini.ReadBool(section, "Italic", false), ini.ReadBool(section, "Underline", false),
                ini.ReadBool(section, "Outline", false), item->font);
    SetFontHighlightColor(ChannelValue(ini, section, "HighlightRed"),
                          ChannelValue(ini, section, "HighlightGreen"),
                          ChannelValue(ini, section, "HighlightBlue"), item->font);
    return item;
}

std::string ReadSettingsFile() {
    // An empty path means the archive gave no file; the empty string returned then goes to
    // InitializeFontBankFromText.
    const std::string path = pck_LoadFile(FONT_SETTINGS_FILE, true);
    if (path.empty()) {
        Log.LogError(std::string("Font settings missing: ") + FONT_SETTINGS_FILE +
                         "; every font is the built-in one",
                     ORIGIN);
        return {};
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // pck_EndFile gets the path back only after the whole content has been copied into `text`.
    pck_EndFile(path);
    return text.str();
}

// The font for names the bank cannot give.
TFont& StandIn() {
    // Callers must hold extras.lock. The face is made on the first fallback that needs it and is
    // kept until DisposeFontBank.
    auto& extras = Extras();
    if (!extras.standIn) {
        extras.standIn = std::make_unique<TFont>();
        LoadFontFromSource(OpenBuiltInFace(DEFAULT_FONT_SIZE, 0), DEFAULT_FONT_SIZE, 255, 255, 255,
                           1024, 768, 0, 0, false, *extras.standIn);
    }
    return *extras.standIn;
}

void ReportUnknownName(std::string_view name) {
    auto& extras = Extras();
    // The name is kept as given, not upper-cased, so "panelfont" and "PANELFONT" are each logged
    // once; DisposeFontBank empties the set.
    if (!extras.reportedNames.insert(std::string(name)).second) return;
    Log.LogError("Font " + std::string(name) + " is not in the font bank, " +
                     (fontBank.empty() ? "the built-in font" : "the first bank font") +
                     " stands in",
                 "getFont");
}

int FindFont(std::string_view name) {
    // The result is an index into fontBank, which is also the ID getFontID gives, or -1.
    const std::string wanted = lumora::UpperCase1252(name);
    // The last section of a name wins.
    for (size_t i = fontBank.size(); i-- > 0;) {
        if (fontBank[i]->FontName == wanted) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

void InitializeFontBank() {
    Log.LogStatus("Loading fonts", ORIGIN);
    InitializeFontBankFromText(ReadSettingsFile());
    Log.LogStatus("fonts loaded", ORIGIN);
}

void InitializeFontBankFromText(std::string_view settingsText) {
    DisposeFontBank();
    const TIniFile ini = TIniFile::FromText(settingsText);
    for (const std::string& section : ini.ReadSections()) {
        fontBank.push_back(LoadBankFont(ini, section));
    }
}

void DisposeFontBank() {
    for (auto& item : fontBank) FreeTTFFont(item->font);
    fontBank.clear();
    auto& extras = Extras();
    std::lock_guard lock(extras.lock);
    if (extras.standIn) FreeTTFFont(*extras.standIn);
    extras.standIn.reset();
    extras.reportedNames.clear();
}

TFont* getFont(std::string_view name) {
    const int index = FindFont(name);
    if (index >= 0) return &fontBank[static_cast<size_t>(index)]->font;
    std::lock_guard lock(Extras().lock);
    ReportUnknownName(name);
    // The fallback is the font with ID 0, the same one getFontID returns for this name.
    if (!fontBank.empty()) return &fontBank.front()->font;
    return &StandIn();
}

int getFontID(std::string_view name) {
    const int index = FindFont(name);
    if (index >= 0) return index;
    std::lock_guard lock(Extras().lock);
    ReportUnknownName(name);
    return 0;
}

bool isFontSmoothed(std::string_view name) {
    const int index = FindFont(name);
    // An unknown name counts as smoothed and, unlike in getFont, is not logged.
    return index < 0 || fontBank[static_cast<size_t>(index)]->smoothed;
}
