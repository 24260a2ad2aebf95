/*
 * Counts failures reported by the frame loop. For a failure outside the loop, it also stops the
 * loop and shows the log excerpt in a dialog. The counter and the headless switch are atomics.
 */
#include "shell/app/crash_dialog.h"

#include <SDL2/SDL.h>

#include <atomic>
#include <cstdio>

#include "shell/app/application.h"
#include "base/log.h"

namespace {

std::atomic<int> g_ExceptionCount{0};
std::atomic<bool> g_Headless{false};

// Falls back to stderr in three cases: when headless, when SDL video was never initialised, or
// when the message box cannot be shown.
void ShowCrashDialog() {
    std::string text = CrashReportText();
    if (g_Headless || SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        std::fprintf(stderr, "Application Log\n%s\n", text.c_str());
        return;
    }
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Report information..."},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "Quit"},
    };
    SDL_MessageBoxData data{};
    data.flags = SDL_MESSAGEBOX_ERROR;
    data.title = "Application Log";
    data.message = text.c_str();
    data.numbuttons = 2;
    data.buttons = buttons;
    int pressed = 0;
    // Both buttons only close the dialog.
    if (SDL_ShowMessageBox(&data, &pressed) != 0) {
        std::fprintf(stderr, "Application Log\n%s\n", text.c_str());
    }
}

}  // namespace

void ProcessExceptions(bool outOfGameLoop) {
    ++g_ExceptionCount;
    // A failure inside the loop is only counted, and the loop goes on.
    if (!outOfGameLoop) return;
    GameRunning = false;
    ShowCrashDialog();
}

int GetExceptionCount() {
    return g_ExceptionCount;
}

std::string CrashReportText() {
    TLogger::Excerpt excerpt = Log.GetExcerpt();
    std::string text;
    for (int i = 0; i < excerpt.TopLineCount; ++i) text += excerpt.TopLine[i];
    text += "(...)\r\n";
    for (const std::string& line : excerpt.BottomLine) text += line;
    return text;
}

// Builds the body by turning each "\r" into "<br>" and dropping each "\n", so every "\r\n" line
// end becomes one break.
std::string CrashReportMailLink(const std::string& supportEmail) {
    std::string body;
    for (char c : CrashReportText()) {
        if (c == '\r') {
            body += "<br>";
        } else if (c != '\n') {
            body += c;
        }
    }
    return "mailto:" + supportEmail + "?subject=Lumora crash report&body=" + body;
}

void SetCrashDialogHeadless(bool headless) {
    g_Headless = headless;
}
