#pragma once
// Failure bookkeeping of the frame loop and the crash dialog that shows the log excerpt.

#include <string>

// Counts a failure; with `outOfGameLoop` it also stops the loop and shows the crash dialog.
void ProcessExceptions(bool outOfGameLoop);
int GetExceptionCount();

// The dialog's text: the first lines the log recorded, "(...)", then the most recent ones.
std::string CrashReportText();
// A "mailto:" link to the support address with the excerpt as body (built, never opened).
std::string CrashReportMailLink(const std::string& supportEmail);

// Without a display (headless) the dialog goes to stderr and never waits.
void SetCrashDialogHeadless(bool headless);
