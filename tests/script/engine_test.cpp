// The engine as the game's script host uses it: positions, host functions, events, limits and
// refusing bad bytecode.

#include "script/engine.h"

#include <gtest/gtest.h>

#include "script/bytecode.h"
#include "tests/script/script_harness.h"

namespace lumora::script::test {
namespace {

TEST(GetLineNumberTest, CountsLfCrLfAndLoneCrAsLineBreaks) {
    struct {
        const char* src;
        int pos, line, col;
    } cases[] = {
        {"L1\r\nL2\r\nX", 8, 3, 1}, {"L1\r\nL2\r\nX", 1, 1, 2},   {"L1\r\nL2\r\nX", 5, 2, 2},
        {"L1\r\nL2\r\nX", 0, 1, 1}, {"L1\r\nL2\r\nX", 100, 3, 2}, {"L1\r\nL2\r\nX", -4, 1, 1},
        {"L1\nL2\nX", 6, 3, 1},     {"L1\nL2\nX", 4, 2, 2},       {"L1\rL2\rX", 6, 3, 1},
        {"a\r\rb\n\nc", 6, 5, 1},   {"a\n\r\nb", 4, 3, 1},
    };
    for (auto c : cases) {
        int line = 0, col = 0;
        GetLineNumber(c.pos, c.src, line, col);
        EXPECT_EQ(line, c.line) << c.src << " @" << c.pos;
        EXPECT_EQ(col, c.col) << c.src << " @" << c.pos;
    }
}

TEST(CompileTest, ErrorLineIsTheSameInLfAndCrLfFiles) {
    TScriptEngine engine;
    for (const char* eol : {"\n", "\r\n", "\r"}) {
        const std::string src =
            std::string("begin") + eol + "  { note }" + eol + eol + "  x := 1;" + eol + "end.";
        TCompileResult r = engine.Compile(src);
        ASSERT_FALSE(r.success);
        ASSERT_FALSE(r.messages.empty());
        EXPECT_EQ(r.messages[0].line, 4) << static_cast<int>(eol[0]) << eol[1];
        EXPECT_EQ(r.messages[0].col, 3);
    }
}

TEST(CompileTest, MessageCarriesPositionLineAndColumn) {
    TScriptEngine engine;
    const std::string src = "begin\r\n  x := 1;\r\nend.";
    TCompileResult r = engine.Compile(src);
    ASSERT_FALSE(r.success);
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0].pos, 9);
    EXPECT_EQ(r.messages[0].line, 2);
    EXPECT_EQ(r.messages[0].col, 3);
    // A failed compile yields no bytecode.
    EXPECT_TRUE(r.bytecode.empty());
}

TEST(HostTest, AcceptsTheCatalogueDeclarationForms) {
    // Covers var parameters, a procedure with a result type, empty and absent parentheses, missing
    // spaces, comma-grouped names, mixed-case type names and a capitalised keyword.
    const char* good[] = {
        "procedure delete(var s: string; ifrom, icount: Longint): string;",
        "procedure EnableClipping;",
        "function GetName() : string;",
        "function GetCursor():Byte;",
        "procedure SetReferencePoint(x,y:single;angle:Single);",
        "procedure ShowDialogSeries(vAvatarPath:String; vLabel1, vLabel2, vLabel3, vLabel4, "
        "vLabel5, vLabel6, vLabel7, vLabel8, vLabel9, vLabel10:String);",
        "procedure ShowItemHint(itemID : string; showLens,showFlash,showTool : boolean; hintID : "
        "integer);",
        "Function StrGet(var S : String; I : Integer) : Char;",
    };
    TScriptEngine engine;
    for (const char* d : good) {
        std::string error;
        EXPECT_TRUE(engine.DeclareHostFunction(d, {}, &error)) << d << ": " << error;
    }
    // An unknown keyword, an unknown type, a function with no result type, an unclosed parameter
    // list and an empty string.
    const char* bad[] = {"proc X;", "function F(a: TFoo): integer;", "function F;",
                         "procedure P(a: integer", ""};
    for (const char* d : bad) EXPECT_FALSE(engine.DeclareHostFunction(d, {})) << d;
}

class HostCallTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Each DebugLog call appends one line to log, which the tests compare in full.
        engine.DeclareHostFunction("procedure DebugLog(messageText : string);",
                                   [this](THostCall& c) { log += c.Str(0) + "\n"; });
        engine.DeclareHostFunction("function GetName() : string;",
                                   [](THostCall& c) { c.ReturnStr("door"); });
        engine.DeclareHostFunction("procedure SetValue(varID : integer; value : single);",
                                   [this](THostCall& c) {
                                       lastId = c.Int(0);
                                       lastValue = c.Real(1);
                                   });
        // The var parameter is written back through SetInt, so the script's own variable changes.
        engine.DeclareHostFunction("procedure Twice(var n : integer);",
                                   [](THostCall& c) { c.SetInt(0, c.Int(0) * 2); });
        // Fail raises a script-level exception that script code can catch; Throws instead throws a
        // C++ exception out of the handler.
        engine.DeclareHostFunction("procedure Fail(text : string);",
                                   [](THostCall& c) { c.Raise(c.Str(0)); });
        engine.DeclareHostFunction("procedure Throws;",
                                   [](THostCall&) { throw std::runtime_error("host broke"); });
        // Declared with an empty handler, so scripts can still call it.
        engine.DeclareHostFunction("procedure HideUI;", {});
    }
    // Compiles, loads and runs the main body; a compile error is reported with its first message
    // and counts as a failed run.
    bool Run(const std::string& src) {
        TCompileResult r = engine.Compile(src);
        if (!r.success) {
            ADD_FAILURE() << r.messages[0].text;
            return false;
        }
        return engine.LoadData(r.bytecode) && engine.RunMain();
    }
    TScriptEngine engine;
    std::string log;
    int64_t lastId = -1;
    double lastValue = 0;
};

TEST_F(HostCallTest, ArgumentsResultsAndVarParameters) {
    // Twice is declared with an integer var parameter, yet a Byte variable is passed too: 21
    // becomes 42 and 5 becomes 10.
    ASSERT_TRUE(
        Run("var n: Integer; b: Byte; begin DebugLog(GetName + '!'); SetValue(3, 1.5);\n"
            "n := 21; Twice(n); b := 5; Twice(b); HideUI; DebugLog(IntToStr(n) + ' ' + "
            "IntToStr(b)); end."));
    EXPECT_EQ(log, "door!\n42 10\n");
    EXPECT_EQ(lastId, 3);
    EXPECT_DOUBLE_EQ(lastValue, 1.5);
}

TEST_F(HostCallTest, HostRaisedErrorsAreScriptExceptions) {
    ASSERT_TRUE(
        Run("begin try Fail('no door'); except DebugLog('caught ' + ExceptionParam); end; end."));
    // ExceptionParam carries the text given to c.Raise.
    EXPECT_EQ(log, "caught no door\n");
    // The C++ exception ends the run as a failure, and its message becomes the engine's last
    // error.
    EXPECT_FALSE(Run("begin Throws; end."));
    EXPECT_EQ(engine.LastError().text, "host broke");
}

TEST_F(HostCallTest, LoadRefusesCodeForUndeclaredHosts) {
    // Compiled on the fixture engine, where HideUI is declared.
    TCompileResult r = engine.Compile("begin HideUI; end.");
    ASSERT_TRUE(r.success);
    TScriptEngine other;
    // The fresh engine lacks HideUI, so loading fails and the error names the host function in
    // upper case.
    EXPECT_FALSE(other.LoadData(r.bytecode));
    EXPECT_NE(other.LoadError().find("HIDEUI"), std::string::npos);
}

// Two event procedures plus a helper; OnPathNodeReach raises for node 3. BytecodeTest reuses this
// source as well.
const char* EVENTS = R"(var clicks: Integer;
procedure OnPhoto(toolID,lensID: string);
begin
  clicks := clicks + 1;
  DebugLog(toolID + '/' + lensID + ' ' + IntToStr(clicks));
end;
procedure OnPathNodeReach(path : string; nodeID : integer);
begin
  DebugLog(path + IntToStr(nodeID * 2));
  if nodeID = 3 then
    RaiseException(erCustomError, 'bad node');
end;
function Helper: Integer;
begin
  Result := 1;
end;
begin
end.)";

TEST_F(HostCallTest, EventsFindAndCallExportedProcedures) {
    TCompileResult r = engine.Compile(EVENTS);
    ASSERT_TRUE(r.success);
    ASSERT_TRUE(engine.LoadData(r.bytecode));
    // Names are looked up in upper case; a name the script does not define gives -1.
    EXPECT_EQ(engine.FindProcedure("ONMOUSEOVER"), -1);
    int photo = engine.FindProcedure("ONPHOTO");
    ASSERT_GE(photo, 0);
    TScriptValue args[] = {TScriptValue::Str("TOOL_KEY"), TScriptValue::Str("")};
    ASSERT_TRUE(engine.RunProcedure(photo, args));
    // Loading the same bytecode again leaves the index found above usable.
    ASSERT_TRUE(engine.LoadData(r.bytecode));
    ASSERT_TRUE(engine.RunProcedure(photo, args));
    // Globals start afresh at every run.
    EXPECT_EQ(log, "TOOL_KEY/ 1\nTOOL_KEY/ 1\n");

    int node = engine.FindProcedure("ONPATHNODEREACH");
    TScriptValue nodeArgs[] = {TScriptValue::Str("walk"), TScriptValue::Int(3)};
    // nodeID 3 makes the procedure raise, so the run fails; 3 × 2 is still logged before that.
    EXPECT_FALSE(engine.RunProcedure(node, nodeArgs));
    const TScriptRuntimeError& e = engine.LastError();
    EXPECT_TRUE(e.raised);
    EXPECT_EQ(e.code, erCustomError);
    EXPECT_EQ(e.text, "bad node");
    EXPECT_EQ(e.procName, "ONPATHNODEREACH");
    EXPECT_EQ(e.procNo, node);
    // The error position is the source offset of the RaiseException call.
    EXPECT_EQ(e.pos, static_cast<int>(std::string(EVENTS).find("RaiseException")));

    // An integer where a string parameter is expected is refused as erTypeMismatch.
    TScriptValue wrong[] = {TScriptValue::Int(1), TScriptValue::Int(3)};
    EXPECT_FALSE(engine.RunProcedure(node, wrong));
    EXPECT_EQ(engine.LastError().code, erTypeMismatch);
}

// Extended values cross the host boundary as doubles, in both directions, and a procedure's
// Extended parameter takes a host real at full width.
TEST_F(HostCallTest, ExtendedParametersAndResultsReachTheHost) {
    double taken = 0;
    engine.DeclareHostFunction("function Half(x : Extended) : Extended;", [&](THostCall& c) {
        taken = c.Real(0);
        c.ReturnReal(c.Real(0) / 2);
    });
    TCompileResult r = engine.Compile(
        "function Scale(x: Extended; d: Double): Extended;\n"
        "begin Result := Half(x * 4) + d; DebugLog(FloatToStr(Result)); end;\nbegin end.");
    ASSERT_TRUE(r.success) << (r.messages.empty() ? "" : r.messages[0].text);
    ASSERT_TRUE(engine.LoadData(r.bytecode));
    int scale = engine.FindProcedure("SCALE");
    ASSERT_GE(scale, 0);
    // x = 0.25 gives x * 4 = 1.0, which is what Half receives. Half returns 0.5, and adding d = 3
    // (passed as an Int to the Double parameter) gives 3.5.
    TScriptValue args[] = {TScriptValue::Real(0.25), TScriptValue::Int(3)};
    TScriptValue result;
    ASSERT_TRUE(engine.RunProcedure(scale, args, &result)) << engine.LastError().text;
    EXPECT_EQ(taken, 1.0);
    EXPECT_EQ(result.kind, TScriptValueKind::Real);
    EXPECT_EQ(result.real, 3.5);
    EXPECT_EQ(log, "3.5\n");
    // Both the Extended and the Double parameter are reported as Real.
    EXPECT_EQ(engine.ProcedureParams(scale),
              (std::vector<TScriptValueKind>{TScriptValueKind::Real, TScriptValueKind::Real}));
}

TEST(HooksTest, UsesAndExportHooksDecide) {
    TScriptEngine engine;
    // Unit names reach the hook in upper case, since the source's "Game" must match "GAME".
    engine.SetUsesHook([](std::string_view unit) { return unit == "SYSTEM" || unit == "GAME"; });
    // Only names beginning with ON are exported, so Helper cannot be found after loading.
    engine.SetExportHook([](std::string_view name) { return name.substr(0, 2) == "ON"; });
    TCompileResult r = engine.Compile(
        "uses Game; procedure OnHint; begin end; procedure Helper; begin end; begin end.");
    ASSERT_TRUE(r.success);
    ASSERT_TRUE(engine.LoadData(r.bytecode));
    EXPECT_GE(engine.FindProcedure("ONHINT"), 0);
    EXPECT_EQ(engine.FindProcedure("HELPER"), -1);
    // A unit the hook refuses makes the whole compile fail.
    EXPECT_FALSE(engine.Compile("uses Other; begin end.").success);
}

TEST(LimitsTest, RunawayScriptsEndWithAnErrorAndTheEngineGoesOn) {
    TScriptLimits limits;
    limits.maxSteps = 100000;
    limits.maxCallDepth = 200;
    // The try/except around the endless loop does not catch the work limit: the run still fails.
    TRun loop = RunSource("begin try while True do ; except end; end.", limits);
    ASSERT_TRUE(loop.compiled);
    EXPECT_FALSE(loop.ran);
    EXPECT_NE(loop.runError.find("work limit"), std::string::npos);

    // Unbounded recursion stops at maxCallDepth with this exact message.
    TRun deep = RunSource("procedure R; begin R; end; begin R; end.", limits);
    EXPECT_FALSE(deep.ran);
    EXPECT_EQ(deep.runError, "Out Of Stack Range");

    // 1000 empty iterations stay well under 100000 steps.
    TRun fine =
        RunSource("var i: Integer; begin for i := 1 to 1000 do ; DebugLog('ok'); end.", limits);
    EXPECT_TRUE(fine.ran);
}

TEST(LimitsTest, StorageOfOneRunIsBounded) {
    TScriptLimits limits;
    // 1 MiB for the whole run.
    limits.maxMemoryBytes = 1 << 20;
    // Doubling a string, doubling a recursive argument, 1000 strings of 5000 bytes (5,000,000 in
    // all), one large integer array, and doubling through Insert inside try/except, which again
    // cannot catch the limit.
    const char* runaway[] = {
        "var s: string; begin s := 'ab'; while True do s := s + s; end.",
        "procedure R(s: string); begin R(s + s); end; begin R('abcd'); end.",
        "var a: array of string; i: Integer; begin SetArrayLength(a, 1000); "
        "for i := 0 to 999 do a[i] := StringOfChar('x', 5000); end.",
        "var a: array of Integer; begin SetArrayLength(a, 200000); end.",
        "var s: string; begin try s := 'ab'; while True do Insert(s, s, 1); except end; end.",
    };
    for (const char* source : runaway) {
        TRun run = RunSource(source, limits);
        ASSERT_TRUE(run.compiled) << source << run.compileError;
        EXPECT_FALSE(run.ran) << source;
        EXPECT_EQ(run.runError, "Out Of Memory") << source;
    }
    // Storage given back counts no more: a long run of short-lived strings stays within it.
    TRun churn = RunSource(
        "var s: string; i: Integer; begin for i := 1 to 2000 do s := StringOfChar('x', 2000); "
        "DebugLog(IntToStr(Length(s))); end.",
        limits);
    EXPECT_TRUE(churn.ran) << churn.runError;
    EXPECT_EQ(churn.output, "2000\n");
    // The default bound is far above what an item script holds.
    TRun fine = RunSource(
        "var s: string; i: Integer; begin for i := 1 to 20 do s := s + s + 'x'; "
        "DebugLog(IntToStr(Length(s))); end.");
    EXPECT_TRUE(fine.ran) << fine.runError;
    EXPECT_EQ(fine.output, "1048575\n");
}

TEST(RunTest, KeptGlobalsCarryFromTheMainBodyToAProcedure) {
    TScriptEngine engine;
    std::string out;
    engine.DeclareHostFunction("procedure DebugLog(messageText : string);",
                               [&out](THostCall& c) { out += c.Str(0) + "\n"; });
    const char* src =
        "var g: Integer; s: string; procedure Show; begin DebugLog(IntToStr(g) + s); end;\n"
        "begin g := g + 5; s := 'x'; end.";
    TCompileResult r = engine.Compile(src);
    ASSERT_TRUE(r.success);
    ASSERT_TRUE(engine.LoadData(r.bytecode));
    int show = engine.FindProcedure("SHOW");
    ASSERT_GE(show, 0);
    // The main body sets g to 5, but the next run begins with fresh globals, so Show logs "0" and
    // an empty s.
    ASSERT_TRUE(engine.RunMain());
    ASSERT_TRUE(engine.RunProcedure(show, {}));  // every run starts afresh by default
    engine.KeepGlobals(true);
    // Starting from Show's fresh 0, the main body sets g to 5, and Show now keeps those globals:
    // "5x". A further main body run takes g to 10: "10x".
    ASSERT_TRUE(engine.RunMain());
    ASSERT_TRUE(engine.RunProcedure(show, {}));
    ASSERT_TRUE(engine.RunMain());  // the main body sees what the last run left
    ASSERT_TRUE(engine.RunProcedure(show, {}));
    EXPECT_EQ(out, "0\n5x\n10x\n");
}

TEST(BytecodeTest, CorruptBlobsAreRefused) {
    TScriptEngine engine;
    // DebugLog must be declared for EVENTS to compile.
    engine.DeclareHostFunction("procedure DebugLog(messageText : string);", {});
    TCompileResult r = engine.Compile(EVENTS);
    ASSERT_TRUE(r.success);
    EXPECT_FALSE(engine.LoadData(""));
    EXPECT_FALSE(engine.LoadData("garbage"));
    // Truncations at every seventh length, 0, 7, 14 and so on, must all be refused.
    for (size_t n = 0; n < r.bytecode.size(); n += 7)
        EXPECT_FALSE(engine.LoadData(r.bytecode.substr(0, n))) << n;
    for (size_t i = 0; i < r.bytecode.size(); ++i) {
        std::string bad = r.bytecode;
        // Flipping bits of any single byte must be caught.
        bad[i] = static_cast<char>(bad[i] ^ 0x41);
        EXPECT_FALSE(engine.LoadData(bad)) << i;
    }
    // After all those refusals the intact bytecode still loads, so a failed load does not spoil
    // the engine.
    EXPECT_TRUE(engine.LoadData(r.bytecode));
}

TEST(BytecodeTest, VerifierRefusesOperandsOutsideTheirTables) {
    TScriptEngine engine;
    TCompileResult r = engine.Compile(
        "var a: array of Integer; i: Integer; begin for i := 1 to 3 do i := i; end.");
    ASSERT_TRUE(r.success);
    TProgram good;
    std::string why;
    ASSERT_TRUE(DeserializeProgram(r.bytecode, 64, good, why)) << why;
    // Inserts instructions at the front with zero positions so pos stays as long as code.
    auto prepend = [](TProgram& p, std::initializer_list<TIns> code) {
        TFunc& f = p.funcs[0];
        f.code.insert(f.code.begin(), code);
        f.pos.insert(f.pos.begin(), code.size(), 0);
    };
    // Each breaker damages one table reference or instruction: a slot equal to frameSize, a jump
    // as the final instruction, a jump to 9999, constant 77, function 5, opcode 999, a
    // dynamic-array descriptor with element 0, global descriptor 1000, and malformed Extended
    // expression trees. The inserts that do not use prepend push one position so pos matches code
    // in length.
    std::vector<std::function<void(TProgram&)>> breakers = {
        [](TProgram& p) { p.funcs[0].code[0].a = p.funcs[0].frameSize; },
        [](TProgram& p) { p.funcs[0].code.back().op = OP_JMP; },
        [](TProgram& p) {
            p.funcs[0].code.insert(p.funcs[0].code.begin(), {OP_JMP, 9999, 0, 0});
            p.funcs[0].pos.push_back(0);
        },
        [](TProgram& p) {
            p.funcs[0].code.insert(p.funcs[0].code.begin(), {OP_LDK, 0, 77, 0});
            p.funcs[0].pos.push_back(0);
        },
        [](TProgram& p) {
            p.funcs[0].code.insert(p.funcs[0].code.begin(), {OP_CALL, 0, 5, 0});
            p.funcs[0].pos.push_back(0);
        },
        [](TProgram& p) {
            p.funcs[0].code.insert(p.funcs[0].code.begin(), {999, 0, 0, 0});
            p.funcs[0].pos.push_back(0);
        },
        [](TProgram& p) {
            p.descs[0].elem = 0;
            p.descs[0].kind = D_DARR;
        },
        [](TProgram& p) { p.globalDescs[0] = 1000; },
        // An Extended expression needs its operator, its rounding and both operands after it.
        [&](TProgram& p) { prepend(p, {{OP_XTREE, 0, XO_ADD, XR_EXT}}); },
        [&](TProgram& p) {
            prepend(p, {{OP_XTREE, 0, XO_LEAF, XR_EXT},
                        {OP_XNODE, 0, 0, XO_LEAF},
                        {OP_XNODE, 0, 0, XO_LEAF}});
        },
        [&](TProgram& p) {
            prepend(p, {{OP_XTREE, 0, XO_MUL, 7}, {OP_XNODE, 0, 0, XO_ADD}, {OP_XNODE, 0, 0, 9}});
        },
        [&](TProgram& p) {
            prepend(p, {{OP_XTREE, 0, XO_DIV, XR_DOUBLE},
                        {OP_XNODE, 0, 0, XO_LEAF},
                        {OP_XCONST, 9999, 0, 0}});
        },
    };
    for (size_t i = 0; i < breakers.size(); ++i) {
        // Each breaker works on its own copy of the good program, so only one fault is tested at a
        // time.
        TProgram p = good;
        breakers[i](p);
        TProgram out;
        // The damaged program is serialized and read back, so the checks on load must catch it.
        EXPECT_FALSE(DeserializeProgram(SerializeProgram(p), 64, out, why)) << i;
    }
}

}  // namespace
}  // namespace lumora::script::test
