/*
 * Tests for the script host, run against a three-item level: a door whose script handles several
 * events, a lamp whose video-completed handler writes into the door's variables, and an item whose
 * source does not compile. Before each test the fixture fills the global level, binds a host
 * function and resets the world, which compiles every item and runs its main body. The bound
 * PlayVideo raises the lamp's event from inside the door's running script, so the tests can check
 * which item a nested run works on. Separate tests check the compiler's length limit, the line it
 * reports for an error, and how a character position maps to a line and column.
 */
#include "story/script_host.h"

#include <gtest/gtest.h>

#include "base/log.h"
#include "world/level_display.h"
#include "world/level_file.h"
#include "world/level_setup.h"

namespace {

// Each handler stores its arguments in numbered variables of its own item so the tests can read
// them back. OnPathEnd divides by a zero held in a variable, so the failure shows up while the
// handler runs. The main body sets one friendly value.
constexpr const char* DOOR_SCRIPT = R"(
procedure OnPhoto(toolID, lensID: string);
begin
  SetString(0, toolID);
  SetString(1, lensID);
  PlayVideo('intro.ogv', '', 0.5, 0.5);
  SetString(8, GetName());
end;

procedure OnPathNodeReach(path: string; nodeID: integer);
begin
  SetString(2, path);
  SetValue(3, nodeID * 1.0);
end;

procedure OnHint(hintedObjectName: string; orderID: integer; repeatCount: integer);
begin
  SetString(4, hintedObjectName);
  SetValue(5, orderID * 1.0);
  SetValue(6, repeatCount * 1.0);
end;

procedure OnPathEnd(path: string);
var zero: integer;
begin
  zero := 0;
  SetValue(9, (10 div zero) * 1.0);
end;

begin
  SetFriendlyValue('door', 1.0);
end.
)";

// The lamp handles only the video-completed event, writing the name of the item it runs for into
// slot 7 of the door. It has no OnPhoto, and one test relies on that.
constexpr const char* LAMP_SCRIPT = R"(
procedure OnVideoCompleted();
begin
  SetItemString('door', 7, GetName());
end;

begin
end.
)";

// Searches both parts of the log excerpt for a substring, bottom part first; only the lines the
// excerpt holds are seen.
bool LogHas(const std::string& text) {
    const TLogger::Excerpt excerpt = Log.GetExcerpt();
    for (const auto& line : excerpt.BottomLine) {
        if (line.find(text) != std::string::npos) return true;
    }
    for (const auto& line : excerpt.TopLine) {
        if (line.find(text) != std::string::npos) return true;
    }
    return false;
}

class ScriptHost : public ::testing::Test {
  protected:
    void SetUp() override {
        InitializeScriptHost();
        // The level is global, so it is replaced with a fresh one to keep state from leaking
        // between tests; item and nbItems are kept equal by hand.
        level = TLevelCoreStuff{};
        level.item.resize(3);
        level.nbItems = 3;
        level.item[0].key.key = "door";
        StringToCode(DOOR_SCRIPT, level.item[0].source);
        level.item[1].key.key = "lamp";
        StringToCode(LAMP_SCRIPT, level.item[1].source);
        level.item[2].key.key = "broken";
        // A statement list with no closing period; the first test expects it to fail compiling and
        // be logged under the key broken.
        StringToCode("begin SetVisible(false) end", level.item[2].source);
        // The video ends at once and raises its event from inside the running script.
        BindScriptFunction("PlayVideo", [](lumora::script::THostCall&) {
            // The lamp's handler runs with ScriptCurrentItem set to the lamp; the photo test
            // checks that the door's run gets its own item back afterwards.
            ScriptCurrentItem = 1;
            ExecuteOnVideoCompleted(levelDisplay.item[1].script);
        });
        ResetWorld(true);
    }

    // Compiled code lives in levelDisplay while variables live in level, so the two helpers read
    // from different globals.
    const std::string& Code(int item) const { return levelDisplay.item[item].script; }
    std::string Str(int item, int var) const {
        return level.item[item].variable[var].stringValue.Str();
    }
};

}  // namespace

TEST_F(ScriptHost, ResetCompilesRunsMainBodiesAndLogsFailures) {
    EXPECT_FALSE(Code(0).empty());
    EXPECT_FALSE(Code(1).empty());
    // A failed compile leaves that item's code empty without stopping the reset of the other
    // items.
    EXPECT_TRUE(Code(2).empty());
    EXPECT_TRUE(LogHas("Error compiling script for item broken in level "));
    ASSERT_EQ(level.item[0].nbFriendlyVariables, 1);
    // The key given as 'door' in the script is read back upper-case.
    EXPECT_EQ(level.item[0].friendlyVariable[0].key.View(), "DOOR");
    EXPECT_EQ(level.item[0].friendlyVariable[0].floatValue, 1.0f);
}

TEST_F(ScriptHost, EventsReceiveTheirArgumentsInOrder) {
    // Handlers write into the variables of the item that ScriptCurrentItem names, so it is set
    // before each call.
    ScriptCurrentItem = 0;
    ExecuteOnPathNode(Code(0), "walk", 3);
    EXPECT_EQ(Str(0, 2), "walk");
    // nodeID * 1.0 turns the integer argument into the float the variable holds: 3 arrives as 3.0.
    EXPECT_EQ(level.item[0].variable[3].floatValue, 3.0f);
    ExecuteHintOverride(Code(0), "key", 4, 2);
    EXPECT_EQ(Str(0, 4), "key");
    EXPECT_EQ(level.item[0].variable[5].floatValue, 4.0f);
    EXPECT_EQ(level.item[0].variable[6].floatValue, 2.0f);
    EXPECT_TRUE(RuntimeError.empty());
}

TEST_F(ScriptHost, EventRaisedDuringAScriptRunsAfterItWithItsOwnItem) {
    ScriptCurrentItem = 0;
    // PlayVideo inside OnPhoto raises the lamp's event. The door's handler still sees 'door' from
    // GetName after the call, the lamp's handler writes 'lamp', and the current item then returns
    // to 0.
    ExecuteOnPhoto(Code(0), "TOOL_KEY", "LENS_XRAY");
    EXPECT_EQ(Str(0, 0), "TOOL_KEY");
    EXPECT_EQ(Str(0, 1), "LENS_XRAY");
    EXPECT_EQ(Str(0, 8), "door");  // the running script kept its item
    EXPECT_EQ(Str(0, 7), "lamp");  // the queued event ran for the lamp
    EXPECT_EQ(ScriptCurrentItem, 0);
    EXPECT_FALSE(IsScriptRunning());
}

TEST_F(ScriptHost, MissingProceduresAndEmptyCodeDoNothing) {
    ScriptCurrentItem = 1;
    RuntimeError = "stale";
    // Calling an event the script does not define, running empty code and executing an empty
    // string each finish with the stale error cleared.
    ExecuteOnPhoto(Code(1), "", "");  // the lamp has no OnPhoto
    ExecuteOnPathEnd("", "walk");
    ExecuteScript("");
    EXPECT_EQ(RuntimeError, "");
}

TEST_F(ScriptHost, RuntimeErrorsAreLoggedWithTheOperationAndItem) {
    ScriptCurrentItem = 0;
    // The division by zero fails at run time; the log line joins the operation name, the item's
    // key and the error text.
    ExecuteOnPathEnd(Code(0), "walk");
    EXPECT_FALSE(RuntimeError.empty());
    EXPECT_TRUE(LogHas("ExecuteOnPathEnd[item=door]:" + RuntimeError));
    // The next event starts afresh.
    ExecuteOnPathNode(Code(0), "again", 1);
    EXPECT_TRUE(RuntimeError.empty());
    EXPECT_EQ(Str(0, 2), "again");
}

TEST(ScriptCompile, LengthLimitAndErrorPositions) {
    InitializeScriptHost();
    std::string code;
    const std::string body = "begin end.";
    // Pads a minimal program with spaces and an empty brace comment to exactly 16383 characters:
    // 10 for the body, 16369 spaces and 4 for the comment.
    std::string atLimit = body + std::string(16383 - body.size() - 4, ' ') + "{  }";
    ASSERT_EQ(atLimit.size(), 16383u);
    EXPECT_TRUE(CompileScript(atLimit, code));
    EXPECT_EQ(CompilerError, "");
    EXPECT_TRUE(CompileScript(atLimit + " ", code));
    EXPECT_EQ(CompilerError, "Source code TOO LONG : it must not exceed 16384 characters.");
    ASSERT_EQ(nbCompilerErrorList, 1);
    EXPECT_EQ(CompilerErrorList[0].line, 0);

    EXPECT_FALSE(CompileScript("begin\r\n  x := ;\r\nend.", code));
    ASSERT_GE(nbCompilerErrorList, 1);
    EXPECT_EQ(CompilerErrorList[0].line, 2);
    EXPECT_NE(CompilerError.find(" at Line 2 char("), std::string::npos) << CompilerError;
    EXPECT_FALSE(CompileScript("begin\n\n  x := ;\nend.", code));  // saved with LF line ends
    ASSERT_GE(nbCompilerErrorList, 1);
    EXPECT_EQ(CompilerErrorList[0].line, 3);

    const std::string source = "L1\r\nL2\r\nX";
    const struct { int pos, line, col; } cases[] = {{8, 3, 1}, {1, 1, 2}, {5, 2, 2}, {100, 3, 2}};
    for (const auto& c : cases) {
        int line = 0;
        int col = 0;
        GetLineNumber(c.pos, source, line, col);
        EXPECT_EQ(line, c.line) << c.pos;
        EXPECT_EQ(col, c.col) << c.pos;
    }
}
