// The dialect, case by case: each source runs with DebugLog and must print exactly the expected
// lines, or fail to compile / fail at run time with the expected text.

#include <gtest/gtest.h>

#include "tests/script/script_harness.h"

namespace lumora::script::test {
namespace {

// Decides which of a run's results a row is judged by. Output needs both the compile and the run
// to succeed, then compares the whole log. CompileError reads only the compile message. RunError
// needs a successful compile and a failed run, then reads the run message.
enum class TOutcome { Output, CompileError, RunError };

// One row of the table: a whole program in the dialect, the outcome it must reach, and the text
// that proves it. Each row becomes its own parameterised test, so a failing row is reported under
// its own name and the other rows still run.
struct TCase {
    // Becomes the test's parameter name through the generator in the instantiation below. It must
    // therefore be unique across the table and contain only letters, digits and underscores, as
    // GoogleTest requires of parameter names.
    const char* name;
    // A complete program, from an optional header through the final 'end.', passed unchanged to
    // RunSource. Newlines and CRLF pairs inside it matter wherever the expected message carries a
    // line and column, as in '2:3: Unknown identifier'.
    const char* source;
    // Selects the branch of the switch in the test body, and with it which fields of the run are
    // read.
    TOutcome outcome;
    // For Output this is compared with the whole log, where each DebugLog call gives one line
    // ending in a newline; "4\n" means exactly one call that printed 4. For either error kind it
    // only has to appear somewhere in the message, so 'Type mismatch' also passes when a position
    // precedes it.
    const char* expected;  // output lines, or a substring of the error
};

// The rows are grouped by theme: integer widths, real widths, evaluation order, statements and
// types, compile errors, constant folding, library routines, lenient syntax and run-time errors.
// The wrapping rows follow the left operand's type. A Byte 250 + 10 is 260, which is 4 at 8 bits.
// 250 * 250 is 62500, and 62500 - 244 * 256 leaves 36. A Byte 250 - 251 is -1, which reads back as
// 255. An Integer 2000000000 + 2000000000 is 4000000000, which wraps at 32 bits to -294967296 even
// when stored into an Int64.
const TCase CASES[] = {
    {"byte_wraps_to_left_operand_type",
     "var b: Byte; begin b := 250; b := b + 10; DebugLog(IntToStr(b)); end.", TOutcome::Output,
     "4\n"},
    {"integer_wraps_in_32_bits",
     "var i: Integer; begin i := 2147483647; i := i + 1; DebugLog(IntToStr(i)); end.",
     TOutcome::Output, "-2147483648\n"},
    {"int64_does_not_wrap",
     "var i: Int64; begin i := 2147483647; i := i + 1; DebugLog(IntToStr(i)); end.",
     TOutcome::Output, "2147483648\n"},
    // Fixed-width integers wrap at the width and signedness of the left operand's type, also
    // when the result goes into a wider variable.
    {"narrow_integers_wrap_at_their_width",
     "var b: Byte; s: ShortInt; c: Cardinal; i: Integer; begin b := 250; i := b + 10; "
     "DebugLog(IntToStr(i)); b := b * 250; DebugLog(IntToStr(b)); b := 250; i := b - 251; "
     "DebugLog(IntToStr(i)); s := -100; s := s - 100; DebugLog(IntToStr(s)); c := 5; "
     "c := c - 10; DebugLog(IntToStr(c)); end.",
     TOutcome::Output, "4\n36\n255\n56\n4294967291\n"},
    {"shifts_truncate_to_the_left_type",
     "var b: Byte; s: ShortInt; w: SmallInt; begin b := 200; b := b shl 1; s := -16; "
     "s := s shr 2; w := -16; w := w shr 2; DebugLog(IntToStr(b) + ' ' + IntToStr(s) + ' ' + "
     "IntToStr(w)); end.",
     TOutcome::Output, "144 -4 -4\n"},
    {"not_and_minus_take_the_receiving_type",
     "var b: Byte; c: Cardinal; i: Integer; begin b := 15; b := not b; DebugLog(IntToStr(b)); "
     "c := not 0; DebugLog(IntToStr(c)); b := 170; i := not b; DebugLog(IntToStr(i)); b := 5; "
     "b := -b; DebugLog(IntToStr(b)); b := 170; i := (not b) + 1; DebugLog(IntToStr(i)); end.",
     TOutcome::Output, "240\n4294967295\n-171\n251\n86\n"},
    {"for_counter_ends_at_its_last_value_within_its_type",
     "var b: Byte; w: Word; i, n: Integer; begin for b := 250 to 255 do ; DebugLog(IntToStr(b)); "
     "for b := 5 downto 0 do ; DebugLog(IntToStr(b)); for i := 1 to 3 do ; DebugLog(IntToStr(i)); "
     "n := 0; for w := 65530 to 70000 do n := n + 1; DebugLog(IntToStr(w) + ' ' + IntToStr(n)); "
     "n := 0; b := 5; for b := 5 downto -1 do n := n + 1; DebugLog(IntToStr(n)); "
     "i := 70000; n := 0; for w := 65534 to i do n := n + 1; DebugLog(IntToStr(n)); end.",
     TOutcome::Output, "255\n0\n3\n65535 6\n0\n2\n"},
    // Comparisons see the right operand as a 32-bit value of the left operand's signedness.
    {"comparisons_convert_the_right_operand_to_the_left_signedness",
     "var c: Cardinal; i: Integer; b: Byte; j: Int64; s: string;\n"
     "procedure T(x: Boolean); begin if x then s := s + 'T' else s := s + 'F'; end;\n"
     "begin c := 3000000000; i := -1; T(c > i); T(i < c); b := 44; i := 300; T(b = i); "
     "b := 255; i := -1; T(b < i); j := 4294967301; c := 5; T(c = j); i := 5; T(i = j); "
     "T(i < j); DebugLog(s); end.",
     TOutcome::Output, "FFFTTFT\n"},
    {"integers_widen_to_single_and_double",
     "var s: Single; d: Double; begin s := 3; d := 2; s := s / d; DebugLog(FloatToStr(s)); "
     "DebugLog(FloatToStr(0.1 + s - s)); end.",
     TOutcome::Output, "1.5\n0.1\n"},
    // A real literal is an Extended; Single, Double and Extended variables each keep their own
    // width, and a comparison or a case label meets the wider side at its width.
    {"a_real_literal_is_extended_and_each_variable_keeps_its_width",
     "var s: Single; d: Double; e: Extended; r: string;\n"
     "procedure T(x: Boolean); begin if x then r := r + 'T' else r := r + 'F'; end;\n"
     "begin s := 0.1; d := 0.1; e := 0.1; T(e = 0.1); T(d = 0.1); T(s = 0.1); T(d = e); "
     "T(s = d); T(d = 0.5 * 0.2); d := 0.5; T(d = 0.5); T(d = e * 5);\n"
     "case d of 0.1: r := r + 'x'; 0.5: r := r + 'h'; else r := r + 'y'; end;\n"
     "d := 0.1; case d of 0.1: r := r + 'x'; else r := r + 'y'; end;\n"
     "case e of 0.1: r := r + 'x'; else r := r + 'y'; end; DebugLog(r); end.",
     TOutcome::Output, "TFFFFFTThyx\n"},
    // Extended arithmetic keeps 64 bits of significand, Double arithmetic 53: at 80 bits
    // 0.1 + 0.2 is the literal 0.3, at 53 it is not.
    {"extended_arithmetic_takes_80_bits_double_arithmetic_53",
     "var d, g: Double; e, f: Extended; r: string;\n"
     "procedure T(x: Boolean); begin if x then r := r + 'T' else r := r + 'F'; end;\n"
     "begin d := 0.1; g := 0.2; e := 0.1; f := 0.2; T(e + f = 0.3); T(d + g = 0.3); "
     "e := 1; e := e + 1e-18; T(e > 1); d := 1; d := d + 1e-18; T(d > 1); "
     "T(e + f = 0.1 + 0.2); DebugLog(r);\n"
     "e := Sqrt(2); DebugLog(FloatToStr(e * e - 2)); d := Sqrt(2); "
     "DebugLog(FloatToStr(d * d - 2)); end.",
     TOutcome::Output, "TFTFF\n-1.0842021724855E-19\n4.44089209850063E-16\n"},
    // An Extended expression keeps every intermediate at 80 bits and rounds a Double result
    // once, as it stores it: worked at 53 bits, each of these would print something else.
    {"extended_intermediates_keep_80_bits",
     "var i: Integer; d: Double; e, f: Extended;\n"
     "begin d := Sqrt(2) * Sqrt(2) - 2; DebugLog(FloatToStr(d)); i := 3; d := i * 0.1 - 0.3; "
     "DebugLog(FloatToStr(d)); e := 0.1; f := 0.2; d := (e + f) - 0.3; DebugLog(FloatToStr(d)); "
     "e := (e + f) * (f - e) - 0.03; DebugLog(FloatToStr(e)); e := 1 / 3.0; "
     "d := 3 * e - (0.1 + 0.2) / 0.3; DebugLog(FloatToStr(d)); end.",
     TOutcome::Output, "-1.0842021724855E-19\n0\n0\n1.6940658945086E-21\n0\n"},
    // The parts of an expression run in source order: a division by zero on the left stops it
    // before a call on the right runs, and a call on the right does not change what the left
    // side has read.
    {"extended_expression_parts_run_in_order",
     "var a, z, g: Extended; d: Double;\n"
     "procedure Show; begin DebugLog(ExceptionToString(ExceptionType, ExceptionParam)); end;\n"
     "function F: Extended; begin DebugLog('called'); g := 100; Result := 1; end;\n"
     "begin a := 1; z := 0; try d := (a / z) + F; except Show; end;\n"
     "g := 1; d := (g * 2.5) + F; DebugLog(FloatToStr(d)); g := 1;\n"
     "try d := (g * 2.5) + F / z; except Show; end; DebugLog(FloatToStr(g + d)); end.",
     TOutcome::Output, "divide by Zero\ncalled\n3.5\ncalled\ndivide by Zero\n103.5\n"},
    // An integer meets an Extended whole (64 bits), a Double only after rounding to 53.
    {"integers_meet_extended_at_full_width",
     "var j: Int64; i: Integer; e: Extended; d: Double; begin j := 9007199254740993; "
     "e := j * 1.0; d := j * 1.0; DebugLog(IntToStr(Trunc(e - 9007199254740992.0)) + ' ' + "
     "IntToStr(Trunc(d - 9007199254740992.0))); i := 3; e := 0.1; "
     "if i * e = 0.1 * 3 then DebugLog('same'); end.",
     TOutcome::Output, "1 0\nsame\n"},
    {"floattostr_gives_15_digits_of_every_width",
     "var s: Single; d: Double; begin s := 0.1; d := 2; DebugLog(FloatToStr(s)); "
     "DebugLog(FloatToStr(1 / 3.0)); DebugLog(FloatToStr(0.1)); DebugLog(FloatToStr(d / 3)); "
     "DebugLog(FloatToStr(StrToFloat('0.1') - 0.1)); end.",
     TOutcome::Output, "0.100000001490116\n0.333333333333333\n0.1\n0.666666666666667\n0\n"},
    // The library takes and gives Extended: Round halves to even, Trunc cuts toward zero, and
    // an argument no Double holds (the literal 0.1) is worked on at full width.
    {"library_reals_are_extended",
     "var d: Double; v: Variant; begin DebugLog(FloatToStr(Pi)); "
     "DebugLog(IntToStr(Round(2.5)) + IntToStr(Round(3.5)) + IntToStr(Trunc(-2.7))); "
     "DebugLog(FloatToStr(Sqrt(2))); DebugLog(FloatToStr(Sin(0.1))); d := 0.5; "
     "DebugLog(FloatToStr(Cos(d))); v := 0.1; d := v; if v = 0.1 then DebugLog('v'); "
     "if d = 0.1 then DebugLog('d'); end.",
     TOutcome::Output,
     "3.14159265358979\n24-2\n1.4142135623731\n0.0998334166468282\n0.877582561890373\nv\n"},
    {"variant_to_narrow_integer",
     "var v: Variant; b: Byte; begin v := 300; b := v; DebugLog(IntToStr(b)); end.",
     TOutcome::Output, "44\n"},
    {"slash_between_integers_divides_integers",
     "begin DebugLog(IntToStr(7 / 2)); DebugLog(FloatToStr(7.0 / 2)); end.", TOutcome::Output,
     "3\n3.5\n"},
    {"and_or_evaluate_both_operands",
     "var n: Integer; function T: Boolean; begin n := n + 1; Result := True; end;\n"
     "begin n := 0; if (n = 1) and T then DebugLog('x'); if T or T then DebugLog(IntToStr(n)); "
     "end.",
     TOutcome::Output, "3\n"},
    {"for_reevaluates_its_upper_bound",
     "var i, hi, c: Integer; begin hi := 3; c := 0; for i := 1 to hi do begin c := c + 1; "
     "if i = 1 then hi := 5; end; DebugLog(IntToStr(c)); end.",
     TOutcome::Output, "5\n"},
    {"for_downto_and_enum_counter",
     "type TC = (a, b, c); var i: Integer; e: TC; s: string;\n"
     "begin for i := 3 downto 1 do s := s + IntToStr(i); for e := a to c do s := s + "
     "IntToStr(Ord(e));\n"
     "DebugLog(s); end.",
     TOutcome::Output, "321012\n"},
    {"arguments_evaluate_right_to_left",
     "var s: string; function F(x: string): string; begin s := s + x; Result := x; end;\n"
     "procedure P(a, b: string); begin end; begin P(F('1'), F('2')); DebugLog(s); end.",
     TOutcome::Output, "21\n"},
    {"strings_index_from_one_and_are_values",
     "var s, t: string; begin s := 'abc'; t := s; t[1] := 'X'; DebugLog(s + t + s[3]); end.",
     TOutcome::Output, "abcXbcc\n"},
    {"literals", "begin DebugLog('it''s' + #65#66 + IntToStr($FF) + FloatToStr(1.5e3)); end.",
     TOutcome::Output, "it'sAB2551500\n"},
    {"comments_and_case_insensitive_names",
     "VAR Total: integer; { a } (* b *) // c\nBEGIN total := 2; DEBUGLOG(inttostr(TOTAL)); END.",
     TOutcome::Output, "2\n"},
    {"records_arrays_and_with",
     "type TP = record x, y: Integer; n: string; end; var p, q: TP; a: array[1..3] of TP;\n"
     "begin p.x := 1; p.n := 'p'; q := p; q.x := 9; a[2] := q; with a[2] do y := 7;\n"
     "DebugLog(IntToStr(p.x) + IntToStr(a[2].x) + IntToStr(a[2].y) + a[2].n); end.",
     TOutcome::Output, "197p\n"},
    {"dynamic_arrays_and_constructors",
     "var d: array of Integer; s: array of string; i, t: Integer;\n"
     "begin SetArrayLength(d, 3); d[2] := 5; SetLength(d, 4); s := ['a', 'b'];\n"
     "t := 0; for i := 0 to High(d) do t := t + d[i];\n"
     "DebugLog(IntToStr(Length(d)) + IntToStr(t) + s[1] + IntToStr(GetArrayLength(s))); end.",
     TOutcome::Output, "45b2\n"},
    {"open_array_parameter",
     "function Sum(const a: array of Integer): Integer; var i: Integer;\n"
     "begin Result := 0; for i := 0 to High(a) do Result := Result + a[i]; end;\n"
     "var s: array[0..2] of Integer; begin s[0] := 1; s[1] := 2; s[2] := 3;\n"
     "DebugLog(IntToStr(Sum(s)) + ' ' + IntToStr(Sum([10, 20]))); end.",
     TOutcome::Output, "6 30\n"},
    {"var_parameter_into_array_element",
     "var a: array of Integer; procedure Bump(var x: Integer); begin x := x + 1; end;\n"
     "begin SetArrayLength(a, 2); Bump(a[1]); Bump(a[1]); DebugLog(IntToStr(a[1])); end.",
     TOutcome::Output, "2\n"},
    {"sets",
     "type TC = (r, g, b); var s: set of TC; c: set of Char;\n"
     "begin s := [r]; s := s + [b]; if g in s then DebugLog('g'); if b in s then DebugLog('b');\n"
     "s := s - [r]; if not (r in s) then DebugLog('no r'); c := ['a'..'c'];\n"
     "if 'b' in c then DebugLog('char'); if s * [b] = [b] then DebugLog('inter'); end.",
     TOutcome::Output, "b\nno r\nchar\ninter\n"},
    {"case_on_ranges_chars_strings_and_reals",
     "var i: Integer; s: string; ch: Char; r: Double;\n"
     "begin i := 7; case i of 1, 2: DebugLog('a'); 5..9: DebugLog('b'); 7: DebugLog('c'); else "
     "DebugLog('d'); end;\n"
     "s := 'on'; case s of 'off': DebugLog('x'); 'on': DebugLog('y'); end;\n"
     "ch := 'q'; case ch of 'a'..'m': DebugLog('lo'); else DebugLog('hi'); end;\n"
     "r := 2.5; case r of 2.5: DebugLog('r'); end; end.",
     TOutcome::Output, "b\ny\nhi\nr\n"},
    {"loops_break_continue_exit",
     "var i, s: Integer; procedure P; begin DebugLog('in'); exit; DebugLog('never'); end;\n"
     "begin s := 0; for i := 1 to 10 do begin if i mod 2 = 0 then continue; if i > 7 then break; s "
     ":= s + i; end;\n"
     "i := 0; while i < 100 do begin i := i + 1; if i = 5 then break; end;\n"
     "repeat i := i + 10; until i > 30; P; DebugLog(IntToStr(s) + ' ' + IntToStr(i)); end.",
     TOutcome::Output, "in\n16 35\n"},
    {"break_inside_try_leaves_the_loop",
     "var i: Integer; begin for i := 1 to 5 do try if i = 2 then break; finally DebugLog('f' + "
     "IntToStr(i)); end;\n"
     "DebugLog(IntToStr(i)); end.",
     TOutcome::Output, "f1\nf2\n2\n"},
    {"try_except_finally_and_reraise",
     "begin try try RaiseException(erCustomError, 'boom'); finally DebugLog('fin'); end;\n"
     "except DebugLog('caught ' + ExceptionParam); end;\n"
     "try try RaiseException(erCustomError, 'x'); except DebugLog('inner'); raise; end; except "
     "DebugLog('outer'); end; end.",
     TOutcome::Output, "fin\ncaught boom\ninner\nouter\n"},
    {"goto_and_labels",
     "label 1, done; var i: Integer; begin i := 0; 1: i := i + 1; if i < 3 then goto 1; goto "
     "done;\n"
     "DebugLog('skipped'); done: DebugLog(IntToStr(i)); end.",
     TOutcome::Output, "3\n"},
    {"goto_out_of_try_runs_the_finally_blocks_and_drops_their_handlers",
     "label again, done; var i: Integer;\n"
     "begin i := 0; again: i := i + 1;\n"
     "try try if i < 3 then goto again; goto done; finally DebugLog('inner ' + IntToStr(i)); "
     "end;\n"
     "finally DebugLog('outer ' + IntToStr(i)); end;\n"
     "done: try RaiseException(erCustomError, 'later'); except DebugLog('caught ' + "
     "ExceptionParam); end; end.",
     TOutcome::Output, "inner 1\nouter 1\ninner 2\nouter 2\ninner 3\nouter 3\ncaught later\n"},
    {"goto_within_a_finally_part_stays_in_the_copy_being_run",
     "label l; var i, n: Integer; procedure P; label m; var j: Integer;\n"
     "begin try exit; finally j := 0; m: j := j + 1; if j < 2 then goto m; DebugLog('fin ' + "
     "IntToStr(j)); end; end;\n"
     "begin P; n := 0; try try RaiseException(erCustomError, 'x'); finally i := 0; l: i := i + 1; "
     "n := n + 1;\n"
     "if i < 3 then goto l; end; except DebugLog('caught ' + IntToStr(n)); end; end.",
     TOutcome::Output, "fin 2\ncaught 3\n"},
    {"exit_from_nested_finally_runs_both",
     "function F: Integer; begin Result := 1; try try Result := 2; exit; finally "
     "DebugLog('inner'); end;\n"
     "finally DebugLog('outer'); end; Result := 3; end; begin DebugLog(IntToStr(F)); end.",
     TOutcome::Output, "inner\nouter\n2\n"},
    {"forward_and_recursion_past_a_few_hundred_frames",
     "function Depth(n: Integer): Integer; forward;\n"
     "function Depth(n: Integer): Integer; begin if n = 0 then Result := 0 else Result := Depth(n "
     "- 1) + 1; end;\n"
     "begin DebugLog(IntToStr(Depth(1500))); end.",
     TOutcome::Output, "1500\n"},
    {"procedural_variables",
     "type TF = function(x: Integer): Integer; var f: TF;\n"
     "function Sq(x: Integer): Integer; begin Result := x * x; end;\n"
     "begin if not Assigned(f) then DebugLog('nil'); f := @Sq; DebugLog(IntToStr(f(6))); end.",
     TOutcome::Output, "nil\n36\n"},
    {"variants",
     "var v: Variant; begin v := 3; v := v + 2; DebugLog(IntToStr(v)); v := 'a'; v := v + 'b';\n"
     "DebugLog(v); if VarGetType(v) = vtString then DebugLog('str'); end.",
     TOutcome::Output, "5\nab\nstr\n"},
    {"char_and_string_concatenation",
     "var c: Char; s: string; begin c := 'x'; s := c + c + 'y' + Chr(65); DebugLog(s + "
     "IntToStr(Ord(s[4]))); end.",
     TOutcome::Output, "xxyA65\n"},
    {"uses_system_is_accepted", "uses System; begin DebugLog('ok'); end.", TOutcome::Output,
     "ok\n"},
    {"type_aliases_and_constants",
     "const N = 3; Greeting = 'hi'; type TInt = Integer; TArr = array[0..N - 1] of TInt; var a: "
     "TArr;\n"
     "begin a[N - 1] := N * 2; DebugLog(Greeting + IntToStr(a[2]) + IntToStr(High(a))); end.",
     TOutcome::Output, "hi62\n"},
    {"format_with_array_of_const",
     "var n: Integer; r: Double; begin n := 42; r := 2.675;\n"
     "DebugLog(Format('%d|%5s|%-4d|%.3d|%x|%s%%', [n, 'ab', 7, -5, 255, #65]));\n"
     "DebugLog(Format('%.2f|%e|%g|%n|%1:.0f', [r, 1234.5, 0.000001, 1234567.891]));\n"
     "DebugLog(Format('%*d|%.*f|%u', [4, 7, 1, 0.05, -1])); end.",
     TOutcome::Output,
     "42|   ab|7   |-005|FF|A%\n2.67|1.23450000000000E+003|1E-6|1,234,567.89|1235\n"
     "   7|0.1|4294967295\n"},
    {"array_of_const_parameters_pass_on_to_format",
     "function Say(const f: string; const a: array of const): string;\n"
     "begin Result := Format(f, a); end;\n"
     "var v: array of Variant; begin SetArrayLength(v, 2); v[0] := 'q'; v[1] := 3;\n"
     "DebugLog(Say('%s=%d', ['k', 9]) + ' ' + Format('%s%d', v) + Format('[]', [])); end.",
     TOutcome::Output, "k=9 q3[]\n"},
    {"copy_of_a_dynamic_array_is_a_new_array_clipped_to_its_bounds",
     "var a, b: array of string; begin SetArrayLength(a, 3); a[0] := 'x'; a[1] := 'y'; a[2] := "
     "'z';\n"
     "b := Copy(a, -2, 2); b[0] := 'w'; DebugLog(a[0] + b[0] + b[1] + IntToStr(Length(b)));\n"
     "b := Copy(a, 2, 100); DebugLog(b[0] + IntToStr(Length(b)) + IntToStr(Length(Copy(a, 5, "
     "1))) + Copy('hello', 2, 3)); end.",
     TOutcome::Output, "xwy2\nz10ell\n"},
    {"include_and_exclude",
     "type TC = (r, g, b); var s: set of TC; cs: set of Char;\n"
     "begin Include(s, g); Include(s, b); Exclude(s, g); Exclude(s, r); Include(cs, 'x');\n"
     "if (s = [b]) and ('x' in cs) then DebugLog('ok'); end.",
     TOutcome::Output, "ok\n"},
    {"null_and_unassigned_variants",
     "var v, w: Variant; begin if VarIsEmpty(v) then DebugLog('empty');\n"
     "v := Null; w := v; if VarIsNull(w) and not VarIsEmpty(w) then DebugLog('null ' + "
     "IntToStr(VarType(w)));\n"
     "v := 3; if not VarIsNull(v) then DebugLog('three'); v := Unassigned;\n"
     "if VarIsClear(v) then DebugLog('clear ' + IntToStr(VarType(v))); end.",
     TOutcome::Output, "empty\nnull 1\nthree\nclear 0\n"},
    // Compile errors.
    {"unknown_unit", "uses Windows; begin end.", TOutcome::CompileError,
     "1:6: Unknown unit 'WINDOWS'"},
    {"unknown_identifier", "begin\r\n  Foo(1);\r\nend.", TOutcome::CompileError,
     "2:3: Unknown identifier 'FOO'"},
    {"type_mismatch", "var i: Integer; begin i := 'a' + 'bc'; end.", TOutcome::CompileError,
     "Type mismatch"},
    {"missing_semicolon", "var i: Integer; begin i := 1 i := 2; end.", TOutcome::CompileError,
     "';' expected"},
    {"nested_routines_are_refused", "procedure A; procedure B; begin end; begin end; begin end.",
     TOutcome::CompileError, "Nested routines"},
    {"goto_into_another_try_block",
     "label a; begin try goto a; finally end; try a: DebugLog('in'); finally end; end.",
     TOutcome::CompileError, "Jump into a try block"},
    // What the dialect refuses, though other Pascals accept it.
    {"typed_constants", "const C: Integer = 3; begin end.", TOutcome::CompileError,
     "1:8: Typed constants are not supported"},
    {"local_constants_and_types", "procedure P; const L = 1; begin end; begin end.",
     TOutcome::CompileError, "1:14: Local constants and types are not supported"},
    {"initialised_variables", "var Count: Integer = 3; begin end.", TOutcome::CompileError,
     "1:20: Initialised variables are not supported"},
    {"function_name_as_result_variable", "function F: Integer; begin F := 1; end; begin end.",
     TOutcome::CompileError, "1:28: Variable expected"},
    {"include_needs_a_set", "var i: Integer; begin Include(i, 1); end.", TOutcome::CompileError,
     "Type mismatch"},
    {"abs_returns_a_real", "begin DebugLog(IntToStr(Abs(-3))); end.", TOutcome::CompileError,
     "Type mismatch"},
    {"unterminated_string", "begin DebugLog('abc); end.", TOutcome::CompileError,
     "Unterminated string"},
    // Constant folding: a zero divisor in a wholly constant part is refused when compiling.
    {"constant_division_by_zero_is_refused", "const Z = 3 + (5 div (2 - 2)); begin end.",
     TOutcome::CompileError, "Division by zero"},
    {"constant_modulo_by_zero_inside_an_expression",
     "var i: Integer; begin i := 1; i := i + (4 mod 0); end.", TOutcome::CompileError,
     "Division by zero"},
    {"constant_real_division_by_zero", "const R = 1.5 / 0; begin end.", TOutcome::CompileError,
     "Division by zero"},
    {"division_of_a_variable_by_zero_fails_at_run_time",
     "var i: Integer; begin i := 5; DebugLog('a'); i := i div 0; end.", TOutcome::RunError,
     "by Zero"},
    {"constant_expressions_wrap_without_error",
     "const A = 2147483647 + 1; B = 4294967295; C = 9223372036854775807 + 1; "
     "begin DebugLog(IntToStr(A)); DebugLog(IntToStr(B)); DebugLog(IntToStr(C)); end.",
     TOutcome::Output, "-2147483648\n4294967295\n-9223372036854775808\n"},
    // Dynamic arrays are references; static arrays stay values.
    {"dynamic_arrays_are_shared_by_assignment_and_value_parameters",
     "type TA = array of Integer; var a, b: TA; s, t: array[0..1] of Integer;\n"
     "procedure P(x: TA); begin x[1] := 77; end;\n"
     "begin SetArrayLength(a, 2); b := a; b[0] := -1; P(a); s[0] := 1; t := s; t[0] := 2;\n"
     "DebugLog(IntToStr(a[0]) + ' ' + IntToStr(a[1]) + ' ' + IntToStr(s[0])); end.",
     TOutcome::Output, "-1 77 1\n"},
    {"set_array_length_resizes_only_the_name_it_is_given",
     "var a, b: array of Integer; begin SetArrayLength(a, 2); b := a; SetArrayLength(b, 3); "
     "b[0] := 5; DebugLog(IntToStr(a[0]) + ' ' + IntToStr(Length(a)) + ' ' + IntToStr(Length(b))); "
     "end.",
     TOutcome::Output, "0 2 3\n"},
    // Variants report the library's type codes.
    {"variant_type_codes",
     "var v: Variant; s: Single; begin v := True; DebugLog(IntToStr(VarType(v))); s := 1.5; v := "
     "s; "
     "DebugLog(IntToStr(VarType(v))); v := 3000000000; DebugLog(IntToStr(VarType(v))); v := True; "
     "DebugLog(v); end.",
     TOutcome::Output, "11\n5\n19\nTrue\n"},
    // Routines the library has: RaiseLastException, Int64 conversions and arithmetic.
    {"raise_last_exception_through_nested_handlers_and_calls",
     "procedure Q; begin try RaiseException(erCustomError, 'inner'); except RaiseLastException; "
     "end; end;\n"
     "begin try try Q; except DebugLog('1 ' + ExceptionParam); RaiseLastException; end; except "
     "DebugLog('2 ' + ExceptionParam); end; end.",
     TOutcome::Output, "1 inner\n2 inner\n"},
    {"int64_routines_and_full_width_arithmetic",
     "var j, k: Int64; i: Integer; begin j := StrToInt64('9000000000'); DebugLog(IntToStr(j)); "
     "DebugLog(IntToStr(StrToInt64Def('x', -5))); k := j * 3; DebugLog(IntToStr(k)); "
     "if k > j then DebugLog('T'); i := 2000000000; k := i + i; DebugLog(IntToStr(k)); end.",
     TOutcome::Output, "9000000000\n-5\n27000000000\nT\n-294967296\n"},
    // Lenient syntax the library accepts, and what it still refuses.
    {"lenient_syntax",
     "program Demo;\nbegin DebugLog('a') DebugLog('b'); DebugLog('c') if True then DebugLog('d');"
     " ;; end.\nnot read ~ {",
     TOutcome::Output, "a\nb\nc\nd\n"},
    {"statement_after_a_one_line_if_body_needs_a_semicolon",
     "begin if True then DebugLog('a') DebugLog('b'); end.", TOutcome::CompileError,
     "';' expected"},
    {"final_end_needs_its_full_stop", "begin DebugLog('a'); end", TOutcome::CompileError,
     "'.' expected"},
    {"globals_used_in_loops_of_a_routine_stay_in_step_with_calls_and_exceptions",
     "var g, h: Integer; s: string; a: array[0..3] of Integer;\n"
     "procedure Bump; begin g := g + 100; end;\n"
     "procedure Fail; begin g := g + 1000; RaiseException(erCustomError, 'x'); end;\n"
     "procedure Loop; var i: Integer; begin\n"
     "  for i := 1 to 3 do begin g := g + 1; s := s + 'a'; a[i] := i; end; Bump;\n"
     "  try for i := 1 to 2 do begin h := h + 1; Fail; end;\n"
     "  except DebugLog('caught ' + IntToStr(g) + ' ' + IntToStr(h)); end;\n"
     "  for g := 1 to 2 do ; end;\n"
     "procedure Rec(n: Integer); var i: Integer; begin for i := 1 to 2 do h := h + 1;\n"
     "  if n > 0 then Rec(n - 1); for i := 1 to 2 do h := h + 1; end;\n"
     "procedure Outer; var i: Integer; begin for i := 1 to 1 do g := 7; Fail; end;\n"
     "begin Loop; DebugLog(IntToStr(g) + ' ' + IntToStr(h) + ' ' + s + ' ' + IntToStr(a[3]));\n"
     "  h := 0; Rec(3); DebugLog(IntToStr(h)); try Outer; except DebugLog('outer ' + "
     "IntToStr(g)); end; end.",
     TOutcome::Output, "caught 1103 1\n2 1 aaa 3\n16\nouter 1007\n"},
    // Run-time errors.
    {"division_by_zero", "var i: Integer; begin i := 0; DebugLog('a'); i := 1 div i; end.",
     TOutcome::RunError, "divide by Zero"},
    {"string_index_out_of_range", "var s: string; begin s := 'ab'; s[3] := 'c'; end.",
     TOutcome::RunError, "Out of string range"},
    {"array_index_out_of_bounds",
     "var a: array[1..3] of Integer; i: Integer; begin i := 4; a[i] := 1; end.", TOutcome::RunError,
     "Static array index out of bounds (3). Length is 3."},
    {"error_texts_are_the_libraries",
     "var i: Integer; r: Double; s: string; d: array of Integer;\n"
     "procedure Show; begin DebugLog(ExceptionToString(ExceptionType, ExceptionParam)); end;\n"
     "begin try i := 0; i := 5 mod i; except Show; end; try r := 0; r := 5 / r; except Show; end;\n"
     "try s := 'ab'; DebugLog(s[3]); except Show; end;\n"
     "try SetArrayLength(d, 2); i := 2; d[i] := 1; except Show; end; end.",
     TOutcome::Output,
     "divide by Zero\ndivide by Zero\nOut of string range\nArray index out of bounds (2). Length "
     "is 2.\n"},
    {"custom_exception_text", "begin RaiseException(erCustomError, 'bad thing'); end.",
     TOutcome::RunError, "bad thing"},
    {"format_argument_of_the_wrong_kind", "begin DebugLog(Format('%d', ['x'])); end.",
     TOutcome::RunError, "Exception: Format '%d' invalid or incompatible with argument"},
    {"format_real_for_a_string", "begin DebugLog(Format('%s', [1.5])); end.", TOutcome::RunError,
     "Format '%s' invalid"},
    {"format_integer_for_a_real", "begin DebugLog(Format('%f', [1])); end.", TOutcome::RunError,
     "Format '%f' invalid"},
    {"format_argument_missing", "begin DebugLog(Format('%s %s', ['x'])); end.", TOutcome::RunError,
     "No argument for format '%s'"},
    {"format_unknown_type", "begin DebugLog(Format('%y', [1])); end.", TOutcome::RunError,
     "Format '%y' invalid"},
    {"strtofloat_raises", "begin DebugLog(FloatToStr(StrToFloat('abc'))); end.", TOutcome::RunError,
     "Exception: Invalid float"},
};

// An empty fixture. TestWithParam supplies GetParam, and the table rows arrive one per test
// through the instantiation below. No setup is shared, because every row calls RunSource on its
// own program.
class LanguageTest : public ::testing::TestWithParam<TCase> {};

// Runs one row and checks it against its outcome. In the Output and RunError branches, ASSERT on
// the compile stops the test at once when compiling fails, so the run fields are never judged for
// a program that never ran. The compile message is streamed into the failure so that it shows why.
TEST_P(LanguageTest, RunsAsTheDialectDoes) {
    // GetParam yields the row this test instance was made for; the reference stays valid for the
    // whole test body.
    const TCase& c = GetParam();
    // Compiles and runs the source once, and every branch below reads this single result. TRun
    // carries compiled, ran, output, compileError and runError. The output keeps whatever was
    // logged even when the run fails, as the last test checks.
    TRun run = RunSource(c.source);
    // There is no default branch: each of the three outcomes has its own case. A new TOutcome
    // value added without a case would leave its rows passing unchecked.
    switch (c.outcome) {
        // The program must compile and run to the end, and its log must match byte for byte. In
        // the comparison row, a Byte 255 meets i = -1 read as unsigned, 4294967295, so b < i is
        // true and adds T. In the and/or row, both operands are called, so n counts 1 after the
        // first if and 3 after T or T.
        case TOutcome::Output:
            // ASSERT rather than EXPECT, because without a compiled program there is no run to
            // judge. The compile message is printed beside the failure.
            ASSERT_TRUE(run.compiled) << run.compileError;
            // EXPECT rather than ASSERT, so a run that raised still has its partial log compared
            // below. The run message is printed next to the failure.
            EXPECT_TRUE(run.ran) << run.runError;
            // An exact comparison: a missing or extra line, or a missing final newline, fails the
            // row. In the for-counter row, for w := 65530 to 70000 on a Word runs 6 times and
            // leaves w at 65535, so the line must read '65535 6'.
            EXPECT_EQ(run.output, c.expected);
            break;
        // Only compiled and compileError are read here; the output is not checked.
        case TOutcome::CompileError:
            // Any program that compiles fails this row, whatever it would have printed.
            EXPECT_FALSE(run.compiled);
            // A substring match. Rows that give 'line:column: message' pin the position too, while
            // rows that give only a message, such as 'Type mismatch', accept any position. For
            // 'begin\r\n  Foo(1);' the expected '2:3:' shows that a CRLF pair ends one line and
            // that columns count from 1.
            EXPECT_NE(run.compileError.find(c.expected), std::string::npos) << run.compileError;
            break;
        // The program must compile and then fail while running; the error text is matched, not the
        // log.
        case TOutcome::RunError:
            // ASSERT, so a compile failure is reported as a compile failure rather than as a
            // missing run error.
            ASSERT_TRUE(run.compiled) << run.compileError;
            // A run that completes fails the row, even if its log happened to contain the expected
            // text.
            EXPECT_FALSE(run.ran);
            // Again a substring match. 'by Zero' accepts the full 'divide by Zero', and the Format
            // rows expect the 'Exception: ' that the run message puts before the library's text.
            EXPECT_NE(run.runError.find(c.expected), std::string::npos) << run.runError;
            break;
    }
}

// Feeds each CASES row to RunsAsTheDialectDoes as its own test under the prefix Cases. The lambda
// names each test after the row's name field, so a failure reads as
// Cases/LanguageTest.RunsAsTheDialectDoes/integer_wraps_in_32_bits, for example.
INSTANTIATE_TEST_SUITE_P(Cases, LanguageTest, ::testing::ValuesIn(CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Checks what a table row cannot express. A RunError row matches only the error text, so this test
// confirms that the log written before the failure is still returned.
TEST(LanguageTest, OutputBeforeARunTimeErrorIsKept) {
    // DebugLog runs first, then 2 div i with i = 0 raises at run time. The zero sits in a
    // variable, so constant folding cannot turn it into the compile-time 'Division by zero' that
    // the constant rows expect.
    TRun run = RunSource("var i: Integer; begin DebugLog('before'); i := 0; i := 2 div i; end.");
    // The run must stop on the division.
    EXPECT_FALSE(run.ran);
    // Only the line logged before the fault, with its newline; nothing after the raise is printed.
    EXPECT_EQ(run.output, "before\n");
}

}  // namespace
}  // namespace lumora::script::test
