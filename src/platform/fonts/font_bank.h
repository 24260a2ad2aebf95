#pragma once
// The font bank: the named fonts the interface asks for ("panelFont", "DialogMain", ...), one per
// section of "data\font\FontSettings.ini", each for a 1024 by 768 screen. Built once on the main
// thread at start-up; afterwards getFont and getFontID only read it, from any thread.
//
// A name the bank does not hold gives the bank's first font, or, when the bank is empty (the
// settings file is missing or holds no section), a built-in font; either way the name is logged
// once. A font whose file is missing or broken draws with the built-in face (fonts.h).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fonts/fonts.h"

inline constexpr const char* FONT_SETTINGS_FILE = "data\\font\\FontSettings.ini";
inline constexpr const char* DEFAULT_FONT_FILE = "KozGoPro-Heavy.ttf";
inline constexpr int DEFAULT_FONT_SIZE = 24;

struct TFontBankItem {
    std::string FontName;  // upper case
    bool smoothed = true;
    TFont font;
};

extern std::vector<std::unique_ptr<TFontBankItem>> fontBank;

// Reads the settings file through the archive and loads every font it names.
void InitializeFontBank();
// The same from the text of a settings file (tests, tools).
void InitializeFontBankFromText(std::string_view settingsText);
void DisposeFontBank();

// Never null.
TFont* getFont(std::string_view name);
int getFontID(std::string_view name);
// Whether the named font is drawn with filtering ("Smoothed"); true for unknown names.
bool isFontSmoothed(std::string_view name);
