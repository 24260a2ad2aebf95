// The standard library routines. Each reads its arguments from base[1..] and writes base[0];
// a failure raises through the VM and leaves the result untouched.

#include "script/stdlib.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "script/engine.h"
#include "script/format.h"
#include "script/name_table.h"
#include "script/numtext.h"
#include "script/vm.h"
#include "base/rounding.h"

namespace lumora::script {
namespace {

constexpr int64_t MAX_STRING = 1 << 28;  // larger strings are refused as out of memory

// Returns a reference into the argument slot itself, so it stays valid only while that slot is
// unchanged.
const std::string& Str(const TValue* base, int i) {
    return StrOf(base[i]);
}
// Reads the integer field without checking the tag; the table's parameter kinds are what make the
// slot hold an integer.
int64_t Int(const TValue* base, int i) {
    return base[i].i;
}
// AnyReal accepts both the Double and the Extended form, so callers need not know which width the
// argument arrived in.
TExtended Real(const TValue* base, int i) {
    return AnyReal(base[i]);
}

// Resolves a var argument to the value it names: a T_REF carries a direct pointer, and a T_REFE
// names an element of an array object by the index in aux, which must lie inside the item list.
TValue* VarArg(TVm& vm, TValue* base, int i) {
    TValue& v = base[i];
    TValue* t = nullptr;
    if (v.tag == T_REF) t = v.ref;
    if (v.tag == T_REFE && v.o) {
        auto* a = static_cast<TArrObj*>(v.o);
        if (v.aux >= 0 && static_cast<size_t>(v.aux) < a->items.size())
            t = &a->items[static_cast<size_t>(v.aux)];
    }
    // After raising, nullptr is still returned, so every caller checks it and returns at once,
    // leaving base[0] untouched.
    if (!t) vm.Raise(erNullPointerException, "");
    return t;
}

// A NaN or infinite result raises erMathError instead of being stored; for example Sqrt(-1) gives
// NaN and Ln(0) gives minus infinity, and both end here.
bool RealResult(TVm& vm, TValue* base, TExtended r) {
    if (!std::isfinite(r)) {
        vm.Raise(erMathError, "");
        return false;
    }
    SetExt(base[0], r);
    return true;
}

// A result worked out at double precision: an Extended slot may hold it in the Double form,
// which every reader of an Extended takes (see ExtIn and AnyReal).
bool DoubleResult(TVm& vm, TValue* base, double r) {
    if (!std::isfinite(r)) {
        vm.Raise(erMathError, "");
        return false;
    }
    SetReal(base[0], r);
    return true;
}

// The C library's 80-bit sine, cosine, exponential and logarithms are an order of magnitude
// slower than its double ones, so these take a double path when the argument is a Double
// value (as it is when a Double variable is passed); the result is then as exact as a Double.
template <double (*Fast)(double), TExtended (*Wide)(TExtended)>
void Transcendental(TVm& vm, TValue* base) {
    // A T_REAL argument already holds a double, so the double routine can take it without any
    // test.
    const TValue& arg = base[1];
    if (arg.tag == T_REAL) {
        DoubleResult(vm, base, Fast(arg.d));
        return;
    }
    // An Extended argument takes the double path only when it survives the round trip exactly: 0.5
    // converts to 0.5 and back, so it goes fast, while an Extended 0.1 differs from the nearest
    // double and keeps the 80-bit routine.
    TExtended x = AnyReal(arg);
    double d = static_cast<double>(x);
    if (static_cast<TExtended>(d) == x)
        DoubleResult(vm, base, Fast(d));
    else
        RealResult(vm, base, Wide(x));
}
double SinD(double x) {
    return std::sin(x);
}
double CosD(double x) {
    return std::cos(x);
}
double ExpD(double x) {
    return std::exp(x);
}
double LnD(double x) {
    return std::log(x);
}
double ArcTanD(double x) {
    return std::atan(x);
}
TExtended SinX(TExtended x) {
    return std::sin(x);
}
TExtended CosX(TExtended x) {
    return std::cos(x);
}
TExtended ExpX(TExtended x) {
    return std::exp(x);
}
TExtended LnX(TExtended x) {
    return std::log(x);
}
TExtended ArcTanX(TExtended x) {
    return std::atan(x);
}

// Rejects non-finite values and magnitudes beyond about 9.2e18, which would overflow the int64
// conversion, then keeps only the low 32 bits as a signed value: 3e9 becomes 3000000000 -
// 4294967296 = -1294967296.
bool ToLongint(TVm& vm, TExtended r, int64_t& out) {
    if (!std::isfinite(r) || std::fabs(r) > 9.2e18) {
        vm.Raise(erMathError, "");
        return false;
    }
    out =
        static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(r))));
    return true;
}

// ---- fixed builtins used by the compiler

void ArraySetLength(TVm& vm, TValue* base, int) {
    // base[1] is the array variable, base[2] the new length and base[3] the type code used to
    // initialize new items.
    TValue* arr = VarArg(vm, base, 1);
    if (!arr) return;
    int64_t n = std::clamp<int64_t>(Int(base, 2), 0, INT64_MAX);
    // Refuses more than 2^24 items, or a growth whose byte cost (added items times sizeof(TValue))
    // exceeds the room t_Storage reports; shrinking gives a negative cost and always passes that
    // test.
    if (n > (1 << 24) || (n - static_cast<int64_t>(ArrOf(*arr) ? ArrOf(*arr)->items.size() : 0)) *
                                 static_cast<int64_t>(sizeof(TValue)) >
                             t_Storage.Room()) {
        vm.Raise(erOutOfMemory, "");
        return;
    }
    TArrObj* a = UniqueDynArr(*arr);
    size_t old = a->items.size();
    // Dropped items are released one by one before resize removes them from the vector.
    for (size_t i = static_cast<size_t>(n); i < old; ++i) Release(a->items[i]);
    a->items.resize(static_cast<size_t>(n));
    // Capacity is given back only when the new length is under half of it, so small shrinks keep
    // their buffer.
    if (static_cast<size_t>(n) < a->items.capacity() / 2) a->items.shrink_to_fit();
    RechargeArr(a);
    // Only the slots added by growth get a default value; when shrinking, old is larger than n and
    // the loop does nothing.
    for (size_t i = old; i < static_cast<size_t>(n); ++i)
        vm.DefaultValue(a->items[i], static_cast<int>(Int(base, 3)));
}

// Copy(arr, index, count): the index and count are clipped to the array as the library does.
void ArrayCopy(TVm&, TValue* base, int) {
    // A missing array counts as size 0, which clamps count to 0, so the loop never reads from it.
    const TArrObj* from = ArrOf(base[1]);
    int64_t size = from ? static_cast<int64_t>(from->items.size()) : 0;
    int64_t first = std::clamp<int64_t>(Int(base, 2), 0, size);
    // count is clipped to the items left after first: size 5, index 3, count 10 gives first 3,
    // count 2.
    int64_t count = std::clamp<int64_t>(Int(base, 3), 0, size - first);
    TArrObj* to = NewDynArr(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i)
        Assign(to->items[static_cast<size_t>(i)], from->items[static_cast<size_t>(first + i)]);
    // The new array goes through a temporary so Assign takes its own hold on it before the
    // temporary's is released.
    TValue result;
    result.o = to;
    result.tag = T_ARR;
    Assign(base[0], result);
    Release(result);
}

// Maps a value to the script's variant kind: integers carry their kind in aux, reals carry it in
// aux or default to 11, strings are 1 and other tags 0.
int VarTypeOf(const TValue& v) {
    switch (v.tag) {
        case T_INT:
            if (v.aux == 0) return v.i == -3 ? 14 : 13;  // markers for records and arrays
            return v.aux;
        case T_REAL:
        case T_EXT:
            return v.aux ? v.aux : 11;
        case T_STR:
            return 1;
        default:
            return 0;
    }
}

// The kind is returned as VarTypeOf gives it, except that VAR_BOOLEAN is reported as 8.
void VarTypeB(TVm&, TValue* base, int) {
    int t = VarTypeOf(base[1]);
    SetInt(base[0], t == VAR_BOOLEAN ? 8 : t);  // the library's own kind: a Boolean is a byte
}

// An empty variant has no value at all; Null is an empty variant marked as the null value.
constexpr int32_t NULL_MARK = 1;
// Null needs both the empty tag and the mark; a plain empty value has aux other than NULL_MARK.
bool IsNull(const TValue& v) {
    return v.tag == T_NONE && v.aux == NULL_MARK;
}

void VarTypeCode(TVm&, TValue* base, int) {
    // Reals of every width report varDouble, Booleans varBoolean.
    static const int codes[] = {0, 256, 20, 3, 19, 2, 18, 16, 17, 5, 5, 5, 0, 0x2000, 0x2000, 11};
    // Null is tested first because VarTypeOf sees only the T_NONE tag and would report it the same
    // as an empty value.
    if (IsNull(base[1])) {
        SetInt(base[0], 1);  // varNull
        return;
    }
    int t = VarTypeOf(base[1]);
    // The kind is clamped into 0..VAR_BOOLEAN before it indexes codes.
    SetInt(base[0], codes[std::clamp(t, 0, VAR_BOOLEAN)]);
}

// Any call raises erInvalidOpcode, so this table entry never produces a result.
void Reserved(TVm& vm, TValue*, int) {
    vm.Raise(erInvalidOpcode, "");
}

// ---- conversions

void IntToStrB(TVm&, TValue* base, int) {
    SetStr(base[0], IntToText(Int(base, 1)));
}

// A string that does not parse gives -1 rather than an error.
void StrToIntB(TVm&, TValue* base, int) {
    int64_t v;
    SetInt(base[0], TextToInt(Str(base, 1), v) ? v : -1);
}

void StrToInt64B(TVm&, TValue* base, int) {
    int64_t v;
    SetInt(base[0], TextToInt64(Str(base, 1), v) ? v : -1);
}

void StrToInt64DefB(TVm&, TValue* base, int) {
    int64_t v;
    SetInt(base[0], TextToInt64(Str(base, 1), v) ? v : Int(base, 2));
}

// The default value is narrowed to 32 bits, unlike the Int64 form above it, which keeps all 64.
void StrToIntDefB(TVm&, TValue* base, int) {
    int64_t v;
    SetInt(base[0], TextToInt(Str(base, 1), v) ? v : static_cast<int32_t>(Int(base, 2)));
}

// An unparsable string raises erException with a message and leaves the result untouched.
void StrToFloatB(TVm& vm, TValue* base, int) {
    TExtended x;
    if (!TextToFloat(Str(base, 1), x)) {
        vm.Raise(erException, "Invalid float");
        return;
    }
    SetExt(base[0], x);
}

void FloatToStrB(TVm&, TValue* base, int) {
    SetStr(base[0], FloatToText(Real(base, 1)));
}

// ---- strings

void CopyB(TVm&, TValue* base, int) {
    // Positions are 1-based and a start below 1 is raised to 1; "hello" from 2 for 10 gives
    // min(10, 5) = 5, and substr stops at the end, giving "ello".
    const std::string& s = Str(base, 1);
    int64_t from = std::max<int64_t>(Int(base, 2), 1);
    int64_t count = Int(base, 3);
    if (count <= 0 || from > static_cast<int64_t>(s.size())) {
        SetStr(base[0], std::string());
        return;
    }
    SetStr(base[0],
           s.substr(static_cast<size_t>(from - 1),
                    static_cast<size_t>(std::min<int64_t>(count, static_cast<int64_t>(s.size())))));
}

// The substring comes first and the searched string second; the result is 1-based with 0 for no
// match, so "lo" in "hello" gives 4, and an empty substring always gives 0.
void PosB(TVm&, TValue* base, int) {
    const std::string& sub = Str(base, 1);
    const std::string& s = Str(base, 2);
    size_t p = sub.empty() ? std::string::npos : s.find(sub);
    SetInt(base[0], p == std::string::npos ? 0 : static_cast<int64_t>(p) + 1);
}

void DeleteB(TVm& vm, TValue* base, int) {
    TValue* s = VarArg(vm, base, 1);
    // A target that is not a string is left as it is, with no error.
    if (!s || s->tag != T_STR) return;
    int64_t from = Int(base, 2), count = Int(base, 3);
    int64_t len = static_cast<int64_t>(StrOf(*s).size());
    // An out-of-range start or a non-positive count changes nothing; erase stops at the end, so
    // "hello" from 2 for 3 gives "ho".
    if (from < 1 || from > len || count <= 0) return;
    MutableStr(*s).erase(static_cast<size_t>(from - 1), static_cast<size_t>(std::min(count, len)));
    RechargeStr(*s);
}

void InsertB(TVm& vm, TValue* base, int) {
    // The string to insert is base[1] and the var target is base[2].
    TValue* s = VarArg(vm, base, 2);
    if (!s || s->tag != T_STR) return;
    // A copy rather than a reference, so the text to insert does not depend on the argument slot
    // while the target is modified.
    const std::string sub = Str(base, 1);
    int64_t len = static_cast<int64_t>(StrOf(*s).size());
    if (len + static_cast<int64_t>(sub.size()) > MAX_STRING) {
        vm.Raise(erOutOfMemory, "");
        return;
    }
    // The position is clamped to 1..len+1: on a 5-character target, position 9 becomes 6 and
    // appends, and 0 becomes 1 and prepends.
    int64_t at = std::clamp<int64_t>(Int(base, 3), 1, len + 1);
    MutableStr(*s).insert(static_cast<size_t>(at - 1), sub);
    RechargeStr(*s);
}

// Returns the byte at a 1-based index as 0..255; an index outside the string raises
// OUT_OF_STRING_RANGE.
void StrGetB(TVm& vm, TValue* base, int) {
    TValue* s = VarArg(vm, base, 1);
    if (!s) return;
    const std::string& str = StrOf(*s);
    int64_t i = Int(base, 2);
    if (i < 1 || i > static_cast<int64_t>(str.size())) {
        vm.Raise(erCustomError, OUT_OF_STRING_RANGE);
        return;
    }
    SetInt(base[0], static_cast<unsigned char>(str[static_cast<size_t>(i - 1)]));
}

// Arguments are the character, the index and then the var string; a non-string target raises the
// same range error as a bad index.
void StrSetB(TVm& vm, TValue* base, int) {
    TValue* s = VarArg(vm, base, 3);
    if (!s) return;
    int64_t i = Int(base, 2);
    if (s->tag != T_STR || i < 1 || i > static_cast<int64_t>(StrOf(*s).size())) {
        vm.Raise(erCustomError, OUT_OF_STRING_RANGE);
        return;
    }
    MutableStr(*s)[static_cast<size_t>(i - 1)] = static_cast<char>(Int(base, 1));
}

// Only ASCII letters change case; bytes outside 'a'..'z' and 'A'..'Z' pass through, and the ANSI
// names in the table share these routines.
char Upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}
char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

void UpperCaseB(TVm&, TValue* base, int) {
    std::string s = Str(base, 1);
    for (char& c : s) c = Upper(c);
    SetStr(base[0], std::move(s));
}

void LowerCaseB(TVm&, TValue* base, int) {
    std::string s = Str(base, 1);
    for (char& c : s) c = Lower(c);
    SetStr(base[0], std::move(s));
}

// Every byte up to and including the space counts as blank, so tabs, line breaks and other control
// bytes are trimmed too.
bool Blank(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

// Scans inward from both ends; an all-blank string leaves b == e and yields an empty result.
void TrimB(TVm&, TValue* base, int) {
    const std::string& s = Str(base, 1);
    size_t b = 0, e = s.size();
    while (b < e && Blank(s[b])) ++b;
    while (e > b && Blank(s[e - 1])) --e;
    SetStr(base[0], s.substr(b, e - b));
}

void TrimLeftB(TVm&, TValue* base, int) {
    const std::string& s = Str(base, 1);
    size_t b = 0;
    while (b < s.size() && Blank(s[b])) ++b;
    SetStr(base[0], s.substr(b));
}

void TrimRightB(TVm&, TValue* base, int) {
    const std::string& s = Str(base, 1);
    size_t e = s.size();
    while (e > 0 && Blank(s[e - 1])) --e;
    SetStr(base[0], s.substr(0, e));
}

// A negative length is treated as 0 and anything over MAX_STRING raises out of memory before the
// target is touched.
void SetLengthB(TVm& vm, TValue* base, int) {
    TValue* s = VarArg(vm, base, 1);
    if (!s) return;
    int64_t n = std::max<int64_t>(Int(base, 2), 0);
    if (n > MAX_STRING) {
        vm.Raise(erOutOfMemory, "");
        return;
    }
    // A target that is not a string becomes an empty string first, so StrOf below always sees a
    // string.
    if (s->tag != T_STR) SetStr(*s, std::string());
    if (n == 0) {
        SetStr(*s, std::string());
        return;
    }
    // Only the growth is checked against storage room; growing pads with spaces, shrinking cuts
    // the tail.
    if (n - static_cast<int64_t>(StrOf(*s).size()) > t_Storage.Room()) {
        vm.Raise(erOutOfMemory, "");
        return;
    }
    MutableStr(*s).resize(static_cast<size_t>(n), ' ');
    RechargeStr(*s);
}

// A negative n passes the limit checks and yields an empty fill.
bool Fill(TVm& vm, int64_t n, char c, std::string& out) {
    if (n > MAX_STRING || n > t_Storage.Room()) {
        vm.Raise(erOutOfMemory, "");
        return false;
    }
    out.assign(static_cast<size_t>(std::max<int64_t>(n, 0)), c);
    return true;
}

// n is the shortfall from the wanted width: PadL("ab", 5) adds 3 spaces giving "   ab" and
// PadZ("42", 5) gives "00042"; a longer string gets no fill and is not cut.
void Pad(TVm& vm, TValue* base, char c, bool left) {
    const std::string& s = Str(base, 1);
    int64_t n = Int(base, 2) - static_cast<int64_t>(s.size());
    std::string fill;
    if (!Fill(vm, n, c, fill)) return;
    SetStr(base[0], left ? fill + s : s + fill);
}
void PadlB(TVm& vm, TValue* base, int) {
    Pad(vm, base, ' ', true);
}
void PadrB(TVm& vm, TValue* base, int) {
    Pad(vm, base, ' ', false);
}
void PadzB(TVm& vm, TValue* base, int) {
    Pad(vm, base, '0', true);
}

// base[1] is the character code and base[2] the count; a failed size check leaves the result
// untouched.
void ReplicateB(TVm& vm, TValue* base, int) {
    std::string s;
    if (Fill(vm, Int(base, 2), static_cast<char>(Int(base, 1)), s)) SetStr(base[0], std::move(s));
}

void UpCaseB(TVm&, TValue* base, int) {
    SetInt(base[0], static_cast<unsigned char>(Upper(static_cast<char>(Int(base, 1)))));
}
void LowCaseB(TVm&, TValue* base, int) {
    SetInt(base[0], static_cast<unsigned char>(Lower(static_cast<char>(Int(base, 1)))));
}

// Both strings are upper-cased copies compared bytewise, and the result is reduced to -1, 0 or 1.
void CompareTextB(TVm&, TValue* base, int) {
    std::string a = Str(base, 1), b = Str(base, 2);
    for (char& c : a) c = Upper(c);
    for (char& c : b) c = Upper(c);
    SetInt(base[0], a.compare(b) < 0 ? -1 : a == b ? 0 : 1);
}
// Reuses the comparison's result in base[0], then replaces it with whether it was 0.
void SameTextB(TVm& vm, TValue* base, int n) {
    CompareTextB(vm, base, n);
    SetInt(base[0], base[0].i == 0);
}
void CompareStrB(TVm&, TValue* base, int) {
    int c = Str(base, 1).compare(Str(base, 2));
    SetInt(base[0], c < 0 ? -1 : c > 0 ? 1 : 0);
}

// ---- arithmetic

void SinB(TVm& vm, TValue* base, int) {
    Transcendental<SinD, SinX>(vm, base);
}
void CosB(TVm& vm, TValue* base, int) {
    Transcendental<CosD, CosX>(vm, base);
}
void SqrtB(TVm& vm, TValue* base, int) {
    RealResult(vm, base, std::sqrt(Real(base, 1)));
}
void AbsB(TVm& vm, TValue* base, int) {
    RealResult(vm, base, std::fabs(Real(base, 1)));
}
void ExpB(TVm& vm, TValue* base, int) {
    Transcendental<ExpD, ExpX>(vm, base);
}
void LnB(TVm& vm, TValue* base, int) {
    Transcendental<LnD, LnX>(vm, base);
}
void ArcTanB(TVm& vm, TValue* base, int) {
    Transcendental<ArcTanD, ArcTanX>(vm, base);
}
// Keeps the sign of the argument: -2.75 gives -0.75.
void FracB(TVm& vm, TValue* base, int) {
    TExtended r = Real(base, 1);
    RealResult(vm, base, r - std::trunc(r));
}
void PiB(TVm&, TValue* base, int) {
    SetExt(base[0], 3.141592653589793238462643383279502884L);
}

// Same range check as ToLongint; nearbyint follows the current rounding mode, and the result is
// cut to the low 32 bits like Trunc's.
void RoundB(TVm& vm, TValue* base, int) {
    TExtended r = Real(base, 1);
    if (!std::isfinite(r) || std::fabs(r) > 9.2e18L) {
        vm.Raise(erMathError, "");
        return;
    }
    auto rounded = static_cast<int64_t>(std::nearbyint(r));  // halves to even, as Round does
    SetInt(base[0], static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(rounded))));
}
// Truncates toward zero, so -2.7 gives -2; Int in the table shares this routine.
void TruncB(TVm& vm, TValue* base, int) {
    int64_t v;
    if (ToLongint(vm, std::trunc(Real(base, 1)), v)) SetInt(base[0], v);
}
// The low bit test also holds for negatives in two's complement: -3 is odd.
void OddB(TVm&, TValue* base, int) {
    SetInt(base[0], (Int(base, 1) & 1) != 0);
}

// ---- exceptions

void RaiseExceptionB(TVm& vm, TValue* base, int) {
    // The code is taken from the first argument as given, and the message is passed on unchanged.
    vm.Raise(static_cast<int>(Int(base, 1)), Str(base, 2));
}
void RaiseLastExceptionB(TVm& vm, TValue*, int) {
    vm.RaiseCurrent();
}
// Outside a handler there is no current exception and 0 is returned.
void ExceptionTypeB(TVm& vm, TValue* base, int) {
    SetInt(base[0], vm.Current() ? vm.Current()->code : 0);
}
void ExceptionParamB(TVm& vm, TValue* base, int) {
    SetStr(base[0], vm.Current() ? vm.Current()->param : std::string());
}
void UnassignedB(TVm&, TValue* base, int) {
    Clear(base[0]);
}
// The mark is placed on the cleared value; IsNull needs both the empty tag and this mark.
void NullB(TVm&, TValue* base, int) {
    Clear(base[0]);
    base[0].aux = NULL_MARK;
}
// Null is not counted as empty, although it shares the T_NONE tag.
void VarIsEmptyB(TVm&, TValue* base, int) {
    SetInt(base[0], base[1].tag == T_NONE && !IsNull(base[1]));
}
void VarIsNullB(TVm&, TValue* base, int) {
    SetInt(base[0], IsNull(base[1]));
}

// The procedure number and source position of the exception being handled (0 outside one).
void ExceptionProcB(TVm& vm, TValue* base, int) {
    // A negative procedure number is reported as 0.
    SetInt(base[0], vm.Current() ? std::max(vm.Current()->procNo, 0) : 0);
}
void ExceptionPosB(TVm& vm, TValue* base, int) {
    SetInt(base[0], vm.Current() ? vm.Current()->pos : 0);
}
void ExceptionToStringB(TVm&, TValue* base, int) {
    SetStr(base[0], ExceptionToText(static_cast<int>(Int(base, 1)), Str(base, 2)));
}
void GetExceptionMessageB(TVm& vm, TValue* base, int) {
    SetStr(base[0], vm.Current() ? vm.Current()->text : std::string());
}

// Format(fmt, [args]): the arguments arrive as an array of variants.
void FormatB(TVm& vm, TValue* base, int) {
    // Each variant becomes a format argument; tags other than integer, real and string leave the
    // argument in its default state.
    std::vector<TFormatArg> args;
    if (const TArrObj* a = ArrOf(base[2])) {
        args.resize(a->items.size());
        for (size_t i = 0; i < args.size(); ++i) {
            const TValue& v = a->items[i];
            TFormatArg& f = args[i];
            if (v.tag == T_INT) {
                f.kind = TFormatArg::TKind::Int;
                f.i = v.i;
                // An aux of 2 marks an Int64, which the formatter is told is wide.
                f.wide = v.aux == 2;  // Int64
            } else if (v.tag == T_REAL || v.tag == T_EXT) {
                f.kind = TFormatArg::TKind::Real;
                // Reals of either width are narrowed to double for formatting.
                f.d = static_cast<double>(AnyReal(v));
            } else if (v.tag == T_STR) {
                f.kind = TFormatArg::TKind::Str;
                f.s = StrOf(v);
            }
        }
    }
    std::string out, error;
    // A format error raises erException with the formatter's message; the output length is checked
    // only after formatting.
    if (!FormatText(Str(base, 1), args, out, error)) {
        vm.Raise(erException, error);
        return;
    }
    if (static_cast<int64_t>(out.size()) > MAX_STRING) {
        vm.Raise(erOutOfMemory, "");
        return;
    }
    SetStr(base[0], std::move(out));
}

// Short name ORed into a parameter kind in the table to mark a var parameter.
constexpr uint8_t V = PK_VAR;

}  // namespace

// An entry's position in the table is its id as FindBuiltin returns it, so reordering entries
// changes every later id; several names share one routine.
const std::vector<TBuiltinDef>& Builtins() {
    static const std::vector<TBuiltinDef> table = {
        {"#ASETLENGTH", {PK_ANY, PK_INT, PK_INT}, PK_NONE, ArraySetLength},
        {"#ACOPY", {PK_ANY, PK_INT, PK_INT}, PK_NONE, ArrayCopy},
        {"#VARTYPE", {PK_ANY}, PK_INT, VarTypeB},
        {"#VARTYPECODE", {PK_ANY}, PK_INT, VarTypeCode},
        {"#RESERVED", {}, PK_NONE, Reserved},
        {"INTTOSTR", {PK_INT}, PK_STR, IntToStrB},
        {"STRTOINT", {PK_STR}, PK_INT, StrToIntB},
        {"STRTOINTDEF", {PK_STR, PK_INT}, PK_INT, StrToIntDefB},
        {"STRTOINT64", {PK_STR}, PK_INT, StrToInt64B},
        {"STRTOINT64DEF", {PK_STR, PK_INT}, PK_INT, StrToInt64DefB},
        {"STRTOFLOAT", {PK_STR}, PK_EXT, StrToFloatB},
        {"FLOATTOSTR", {PK_EXT}, PK_STR, FloatToStrB},
        {"COPY", {PK_STR, PK_INT, PK_INT}, PK_STR, CopyB},
        {"POS", {PK_STR, PK_STR}, PK_INT, PosB},
        {"DELETE", {PK_STR | V, PK_INT, PK_INT}, PK_NONE, DeleteB},
        {"INSERT", {PK_STR, PK_STR | V, PK_INT}, PK_NONE, InsertB},
        {"STRGET", {PK_STR | V, PK_INT}, PK_CHAR, StrGetB},
        {"STRSET", {PK_CHAR, PK_INT, PK_STR | V}, PK_NONE, StrSetB},
        {"UPPERCASE", {PK_STR}, PK_STR, UpperCaseB},
        {"LOWERCASE", {PK_STR}, PK_STR, LowerCaseB},
        {"ANSIUPPERCASE", {PK_STR}, PK_STR, UpperCaseB},
        {"ANSILOWERCASE", {PK_STR}, PK_STR, LowerCaseB},
        {"TRIM", {PK_STR}, PK_STR, TrimB},
        {"TRIMLEFT", {PK_STR}, PK_STR, TrimLeftB},
        {"TRIMRIGHT", {PK_STR}, PK_STR, TrimRightB},
        {"SETLENGTH", {PK_STR | V, PK_INT}, PK_NONE, SetLengthB},
        {"PADL", {PK_STR, PK_INT}, PK_STR, PadlB},
        {"PADR", {PK_STR, PK_INT}, PK_STR, PadrB},
        {"PADZ", {PK_STR, PK_INT}, PK_STR, PadzB},
        {"REPLICATE", {PK_CHAR, PK_INT}, PK_STR, ReplicateB},
        {"STRINGOFCHAR", {PK_CHAR, PK_INT}, PK_STR, ReplicateB},
        {"UPCASE", {PK_CHAR}, PK_CHAR, UpCaseB},
        {"LOWCASE", {PK_CHAR}, PK_CHAR, LowCaseB},
        {"COMPARETEXT", {PK_STR, PK_STR}, PK_INT, CompareTextB},
        {"COMPARESTR", {PK_STR, PK_STR}, PK_INT, CompareStrB},
        {"SAMETEXT", {PK_STR, PK_STR}, PK_BOOL, SameTextB},
        {"SIN", {PK_EXT}, PK_EXT, SinB},
        {"COS", {PK_EXT}, PK_EXT, CosB},
        {"SQRT", {PK_EXT}, PK_EXT, SqrtB},
        {"ABS", {PK_EXT}, PK_EXT, AbsB},
        {"EXP", {PK_EXT}, PK_EXT, ExpB},
        {"LN", {PK_EXT}, PK_EXT, LnB},
        {"ARCTAN", {PK_EXT}, PK_EXT, ArcTanB},
        {"FRAC", {PK_EXT}, PK_EXT, FracB},
        {"PI", {}, PK_EXT, PiB},
        {"ROUND", {PK_EXT}, PK_INT, RoundB},
        {"TRUNC", {PK_EXT}, PK_INT, TruncB},
        {"INT", {PK_EXT}, PK_INT, TruncB},
        {"ODD", {PK_INT}, PK_BOOL, OddB},
        {"RAISEEXCEPTION", {PK_INT, PK_STR}, PK_NONE, RaiseExceptionB},
        {"RAISELASTEXCEPTION", {}, PK_NONE, RaiseLastExceptionB},
        {"EXCEPTIONTYPE", {}, PK_INT, ExceptionTypeB},
        {"EXCEPTIONPARAM", {}, PK_STR, ExceptionParamB},
        {"EXCEPTIONTOSTRING", {PK_INT, PK_STR}, PK_STR, ExceptionToStringB},
        {"GETEXCEPTIONMESSAGE", {}, PK_STR, GetExceptionMessageB},
        {"FORMAT", {PK_STR, PK_CONSTS}, PK_STR, FormatB},
        {"EXCEPTIONPROC", {}, PK_INT, ExceptionProcB},
        {"UNASSIGNED", {}, PK_ANY, UnassignedB},
        {"NULL", {}, PK_ANY, NullB},
        {"VARISEMPTY", {PK_ANY}, PK_BOOL, VarIsEmptyB},
        {"VARISCLEAR", {PK_ANY}, PK_BOOL, VarIsEmptyB},
        {"VARISNULL", {PK_ANY}, PK_BOOL, VarIsNullB},
        {"EXCEPTIONPOS", {}, PK_INT, ExceptionPosB},
    };
    return table;
}

int FindBuiltin(std::string_view upperName, uint32_t hash) {
    // The name index is built once, on first use, from the table's names; lookups expect the name
    // already in upper case.
    static const TNameTable<int> index = [] {
        const auto& t = Builtins();
        TNameTable<int> table(t.size());
        for (size_t i = 0; i < t.size(); ++i) table.Set(t[i].name, static_cast<int>(i));
        return table;
    }();
    // An unknown name gives -1.
    const int* id = index.Find(upperName, hash);
    return id ? *id : -1;
}

int FindBuiltin(std::string_view upperName) {
    return FindBuiltin(upperName, NameHash(upperName));
}

// Special codes are checked before the table: erCustomError returns the parameter verbatim,
// erException gives "Exception: bad" for parameter "bad", and codes outside 0..erCustomError give
// "Unknown error".
std::string ExceptionToText(int code, std::string_view param) {
    static const char* const texts[] = {
        "",
        "Cannot Import",
        "Invalid Type",
        "Internal error",
        "Invalid Header",
        "Invalid Opcode",
        "Invalid Opcode Parameter",
        "no Main Proc",
        "Out of Global Vars range",
        "Out of Proc Range",
        "Out Of Range",
        "Out Of Stack Range",
        "Type Mismatch",
        "Unexpected End Of File",
        "Version error",
        "divide by Zero",
        "Math error",
        "Could not call proc",
        "Out of Record Fields Range",
        "Out Of Memory",
        "Exception",
        "Null Pointer Exception",
        "Null variant error",
        "Interface not supported",
        "",
    };
    if (code == erCustomError) return std::string(param);
    if (code == erException)
        return param.empty() ? "Exception" : "Exception: " + std::string(param);
    if (code == erCannotImport) return "Cannot Import " + std::string(param);
    if (code < 0 || code > erCustomError) return "Unknown error";
    // Only erCouldNotCallProc appends a non-empty parameter in parentheses; every other code
    // ignores it.
    if (code == erCouldNotCallProc && !param.empty())
        return std::string(texts[code]) + " (" + std::string(param) + ")";
    return texts[code];
}

}  // namespace lumora::script
