// Standard library edge cases: each expression is printed by a one-line script.

#include <gtest/gtest.h>

#include "tests/script/script_harness.h"

namespace lumora::script::test {
namespace {

struct TLibCase {
    const char* expr;  // a string expression
    const char* expected;
};

// Each entry pairs an expression with the exact text DebugLog must print for it. Several entries
// join results with + so one script checks more than one call: Round(2.5), Round(3.5) and
// Round(-2.5) print 2, 4 and -2, which join to "24-2". The integer division 1/3 is expected to
// print 0, unlike 1.0/3.
const TLibCase LIB_CASES[] = {
    {"IntToStr(-2147483648)", "-2147483648"},
    {"IntToStr(StrToInt('42'))", "42"},
    {"IntToStr(StrToInt(' 7'))", "7"},
    {"IntToStr(StrToInt('12abc'))", "-1"},
    {"IntToStr(StrToInt(''))", "-1"},
    {"IntToStr(StrToInt('$1F'))", "31"},
    {"IntToStr(StrToInt('99999999999'))", "-1"},
    {"IntToStr(StrToIntDef('x', 5))", "5"},
    {"FloatToStr(StrToFloat('2.5'))", "2.5"},
    {"FloatToStr(1/3)", "0"},
    {"FloatToStr(1.0/3)", "0.333333333333333"},
    {"FloatToStr(2.0/3)", "0.666666666666667"},
    {"FloatToStr(100)", "100"},
    {"FloatToStr(-0.5)", "-0.5"},
    {"FloatToStr(1e15)", "1E15"},
    {"FloatToStr(123456789012345.0)", "123456789012345"},
    {"FloatToStr(1.5e-7)", "1.5E-7"},
    {"FloatToStr(0.0001)", "0.0001"},
    {"IntToStr(Round(2.5)) + IntToStr(Round(3.5)) + IntToStr(Round(-2.5))", "24-2"},
    {"IntToStr(Trunc(-2.7)) + IntToStr(Int(2.7))", "-22"},
    {"FloatToStr(Abs(-1.25)) + FloatToStr(Sqrt(16)) + FloatToStr(Sin(0))", "1.2540"},
    {"FloatToStr(Pi)", "3.14159265358979"},
    {"Copy('hello', 2, 3) + '|' + Copy('hello', 0, 2) + '|' + Copy('hello', 4, 99) + '|' + "
     "Copy('hello', 9, 1)",
     "ell|he|lo|"},
    {"IntToStr(Pos('lo', 'hello')) + IntToStr(Pos('z', 'hello')) + IntToStr(Pos('', 'a'))", "400"},
    {"UpperCase('aBc1') + LowerCase('DeF') + Trim(#9' x '#13)", "ABC1defx"},
    {"Padl('7', 3) + '|' + Padr('7', 3) + '|' + Padz('7', 3) + '|' + Padz('1234', 3)",
     "  7|7  |007|1234"},
    {"Replicate('-', 3) + StringOfChar('=', 2) + StringOfChar('x', -1)", "---=="},
    {"IntToStr(Length('abc')) + IntToStr(Length(''))", "30"},
    {"ExceptionToString(erDivideByZero, '')", "divide by Zero"},
};

class StdlibTest : public ::testing::TestWithParam<TLibCase> {};

TEST_P(StdlibTest, Prints) {
    const TLibCase& c = GetParam();
    // The expression becomes the argument of a one-statement program, so it must be a string
    // DebugLog accepts; IntToStr(42) runs as begin DebugLog(IntToStr(42)); end.
    TRun run = RunSource(std::string("begin DebugLog(") + c.expr + "); end.");
    // The asserts stop the case before the output comparison, so a failure shows the compile or
    // run error instead of a mismatch against empty output.
    ASSERT_TRUE(run.compiled) << run.compileError;
    ASSERT_TRUE(run.ran) << run.runError;
    // Exactly one line is expected, so a script that logs twice also fails here.
    EXPECT_EQ(run.output, std::string(c.expected) + "\n");
}

// One test is generated for each LIB_CASES entry.
INSTANTIATE_TEST_SUITE_P(Cases, StdlibTest, ::testing::ValuesIn(LIB_CASES));

TEST(StdlibTest, VarStringRoutines) {
    TRun run = RunSource(
        "var s: string; c: Char; begin s := 'abcdef'; Delete(s, 2, 2); DebugLog(s);\n"
        "Delete(s, 0, 1); Delete(s, 3, 100); DebugLog(s); Insert('XY', s, 2); DebugLog(s);\n"
        "Insert('!', s, 99); DebugLog(s); StrSet('z', 1, s); c := StrGet(s, 2); DebugLog(s + c);\n"
        "SetLength(s, 2); DebugLog(s); end.");
    // ran is false after either kind of failure, so both error strings are printed; at most one of
    // them holds text.
    ASSERT_TRUE(run.ran) << run.compileError << run.runError;
    // Traced: 'abcdef' less two characters from 2 is 'adef'; deleting at 0 changes nothing and
    // deleting from 3 on leaves 'ad'; inserting XY at 2 gives 'aXYd'; inserting at 99 appends;
    // StrSet puts z at 1 and StrGet reads X at 2; SetLength(s, 2) keeps 'zX'.
    EXPECT_EQ(run.output, "adef\nad\naXYd\naXYd!\nzXYd!X\nzX\n");
}

TEST(StdlibTest, RangeFailuresRaise) {
    const char* sources[] = {
        "var s: string; begin s := 'ab'; DebugLog(StrGet(s, 3)); end.",
        "var s: string; begin s := 'ab'; StrSet('x', 0, s); end.",
        "var z: Double; begin z := 0; DebugLog(IntToStr(Round(1.0 / z))); end.",
        "begin DebugLog(FloatToStr(Sqrt(-1))); end.",
        "begin DebugLog(FloatToStr(Exp(1000))); end.",
    };
    // texts pairs with sources by index, so both arrays must keep the same length and order.
    const char* texts[] = {"Out of string range", "Out of string range", "divide by Zero",
                           "Math error", "Math error"};
    for (size_t i = 0; i < std::size(sources); ++i) {
        TRun run = RunSource(sources[i]);
        // Every source must compile, so each expected failure is a run-time error, not a rejected
        // program.
        ASSERT_TRUE(run.compiled) << sources[i] << run.compileError;
        EXPECT_FALSE(run.ran) << sources[i];
        // The whole error text is compared, not a part of it.
        EXPECT_EQ(run.runError, texts[i]) << sources[i];
    }
}

TEST(StdlibTest, VarTypeOfVariants) {
    TRun run = RunSource(
        "var v: Variant; begin if VarGetType(v) = vtNull then DebugLog('null'); v := 1;\n"
        "if VarGetType(v) = vtS32 then DebugLog('s32'); v := 'x';\n"
        "if VarType(v) = varString then DebugLog('string'); v := 1.5;\n"
        "if VarGetType(v) = vtExtended then DebugLog('ext'); end.");
    ASSERT_TRUE(run.ran) << run.compileError << run.runError;
    EXPECT_EQ(run.output, "null\ns32\nstring\next\n");
}

}  // namespace
}  // namespace lumora::script::test
