/*
 * Checks the crash report text and the mail link built from the log. Also checks that
 * ProcessExceptions, with the dialog headless, counts every call but ends the game only when
 * passed true.
 */
#include "shell/app/crash_dialog.h"

#include <gtest/gtest.h>

#include "shell/app/application.h"
#include "base/log.h"

namespace {

TEST(CrashDialog, ExcerptTextAndMailLink) {
    for (int i = 1; i <= 45; ++i) Log.LogStatus("line " + std::to_string(i));
    std::string text = CrashReportText();
    EXPECT_NE(text.find(":line 30\r\n(...)\r\n"), std::string::npos);
    EXPECT_NE(text.find(":line 34\r\n"), std::string::npos);
    EXPECT_EQ(text.find(":line 33\r\n"), std::string::npos);

    std::string link = CrashReportMailLink("help@example.org");
    // rfind at position 0 tests that the link starts with the mailto prefix; log lines are joined
    // with <br> so the link holds no newline.
    EXPECT_EQ(link.rfind("mailto:help@example.org?subject=", 0), 0u);
    EXPECT_EQ(link.find('\n'), std::string::npos);
    EXPECT_NE(link.find("line 45<br>"), std::string::npos);
}

TEST(CrashDialog, OutOfLoopFailureStopsTheGameWithoutBlocking) {
    SetCrashDialogHeadless(true);
    GameRunning = true;
    int before = GetExceptionCount();
    ProcessExceptions(false);
    EXPECT_TRUE(GameRunning);
    ProcessExceptions(true);
    EXPECT_FALSE(GameRunning);
    EXPECT_EQ(GetExceptionCount(), before + 2);
}

}  // namespace
