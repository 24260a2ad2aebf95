/*
 * Hooks the font library and font bank into the shell's start-up and shut-down and loads gameFont.
 * It also draws a diagnostic overlay whose values come from the shared TDebugInfoSource, where
 * other parts set optional functions. The overlay appears only while showDebugInfo is set, and the
 * back-quote key flips that flag only after AllowDebugInfoKey(true). Installing this wiring also
 * installs the text sample.
 */
#include "shell/engine/text_wiring.h"

#include <charconv>
#include <cstdio>
#include <utility>

#include "base/clock.h"
#include "base/files.h"
#include "base/rounding.h"
#include "platform/fonts/font_bank.h"
#include "platform/fonts/fonts.h"
#include "platform/input/frame_input.h"
#include "platform/render/renderer.h"
#include "shell/app/application.h"
#include "shell/app/game_font.h"
#include "shell/engine/game_engine.h"
#include "shell/engine/text_sample.h"

namespace {

bool installed = false;
bool debugKeyAllowed = false;

void Chain(std::function<void()>& slot, std::function<void()> step) {
    if (!slot) {
        slot = std::move(step);
        return;
    }
    slot = [earlier = std::move(slot), step = std::move(step)] {
        earlier();
        step();
    };
}

std::string Integer(int64_t value) {
    // 24 characters hold any int64_t, whose longest form is 20 characters including the sign.
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Megabytes with at most two decimals ("0.##").
std::string Megabytes(double bytes) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", bytes / 1048576.0);
    std::string text = buffer;
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    return text;
}

template <typename T>
T ValueOf(const std::function<T()>& source) {
    // An unset source yields a value-initialised T: 0, false or an empty string.
    return source ? source() : T{};
}

std::string DeviceName() {
    switch (GetCurrentRenderingMode()) {
        case tSoftware:
            return "Software";
        case tOpenGL:
            return "OpenGL";
        case tDirect3D7:
            return "DirectX 7";
        // Any rendering mode not listed is reported as DirectX 9.
        default:
            return "DirectX 9";
    }
}

std::string Flag(const char* name, bool value) {
    return std::string(name) + (value ? ": true" : ": false");
}

void ToggleDebugInfo() {
    // The overlay toggles only when both the command-line permission and the key press are
    // present.
    if (debugKeyAllowed && TildaPressed) showDebugInfo = !showDebugInfo;
}

void RenderDebugInfo() {
    if (showDebugInfo) RenderDebugInfoRows();
}

void StartFonts() {
    InitTTFEngine();
    InitializeFontBank();
}

void EndFontBank() {
    FreeGameFont();
    DisposeFontBank();
}

}  // namespace

TDebugInfoSource& DebugInfoSource() {
    static TDebugInfoSource source;
    return source;
}

void AllowDebugInfoKey(bool allowed) {
    debugKeyAllowed = allowed;
}

void RenderDebugInfoRows() {
    const TDebugInfoSource& source = DebugInfoSource();
    const auto row = [](float y, const std::string& text) {
        DisplayText(std::string_view(text), true, gameFont, 0.00625f, y, 1, 1);
    };
    // Rows step down 0.025 of the screen height from the top, with a two-row gap before the thread
    // row. VRAM is shown in whole megabytes, rounded down by the integer division.
    row(0.008333f, "VRAM USED: " + Integer(GetRenderState().VRAMBytes / 1048576) + " MB");
    row(0.033333f, "UI VRAM: " + Megabytes(ValueOf(source.InterfaceBytes)) + " MB");
    row(0.058333f, "Lens VRAM: " + Megabytes(ValueOf(source.LensBytes)) + " MB");
    row(0.083333f, "Particle VRAM: " + Megabytes(ValueOf(source.ParticleBytes)) + " MB");
    row(0.108333f, "Frame Rate: " + Integer(GetFPS()) + " FPS");
    row(0.133333f, "Device: " + DeviceName());
    row(0.158333f, "Num Emitters: " + Integer(ValueOf(source.EmitterCount)));
    row(0.183333f, "Num Particles: " + Integer(ValueOf(source.ParticleCount)));
    // Mouse positions are screen fractions scaled to 1024×768 picture pixels and truncated.
    row(0.208333f, "Mouse X Position: " + Integer(lumora::Trunc(xmouse * 1024)));
    row(0.233333f, "Mouse Y Position: " + Integer(lumora::Trunc(ymouse * 768)));
    row(0.258333f, "Bar Width: " + Integer(lumora::Round(wideScreenBarWidth)));
    row(0.333333f, "BG Thread: " + ValueOf(source.LoadingThreadText));
    row(0.358333f, "Level cache: " + Integer(ValueOf(source.CachedLevelCount)) + " levels, " +
                       Integer(static_cast<int64_t>(getUsedRAM() / 1048576)) + " Mb used");
    row(0.383333f, Flag("leftButton", leftButton));
    row(0.408333f, Flag("prevleftButton", prevleftButton));
    row(0.433333f, Flag("leftClick", leftClick));
    row(0.458333f, Flag("toolDrag", ValueOf(source.ToolDrag)));
    const std::string message = ValueOf(source.DebugMessage);
    // The message is drawn padded, further right, only when a source supplies one that is not
    // empty.
    if (!message.empty()) {
        DisplayPaddedText(std::string_view(message), true, gameFont, 0.375f, 0.008333f, 1, 0.5f, 1);
    }
}

void InstallTextWiring() {
    if (installed) return;
    installed = true;
    TShellHooks& shell = ShellHooks();
    // Shell hooks are replaced outright, while engine hooks are chained so that earlier routines
    // still run.
    shell.StartFonts = StartFonts;
    shell.LoadGameFont = LoadGameFont;
    shell.EndFontBank = EndFontBank;
    shell.EndFontEngine = EndTTFEngine;
    TEngineHooks& engine = EngineHooks();
    Chain(engine.UpdateBeforeScreen, ToggleDebugInfo);
    Chain(engine.RenderDebugInfo, RenderDebugInfo);
    InstallTextSample();
}
