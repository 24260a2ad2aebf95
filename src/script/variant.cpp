// Variant operations: values keep their run-time tag, and mixed operands are converted the way
// Pascal's variants convert them (numbers widen to reals, numeric text takes part in arithmetic).

#include <cmath>

#include "script/numtext.h"
#include "script/vm.h"

namespace lumora::script {
namespace {

enum TVKind { VK_NULL, VK_INT, VK_REAL, VK_STR };

// Single, Double and Extended all count as reals; every tag other than integer, real or string,
// including T_NONE, counts as null.
TVKind KindOf(const TValue& v) {
    switch (v.tag) {
        case T_INT:
            return VK_INT;
        case T_REAL:
        case T_EXT:
            return VK_REAL;
        case T_STR:
            return VK_STR;
        default:
            return VK_NULL;
    }
}

// Fills either i (isReal false) or d (isReal true) and leaves the other untouched, so callers
// initialise both. Null reads as the integer 0. Text is tried as an integer first and then as a
// real, so "12" gives integer 12 and "1.5" gives real 1.5. Any other text raises a type mismatch
// and returns false.
bool ToNumber(TVm& vm, const TValue& v, bool& isReal, int64_t& i, TExtended& d) {
    switch (KindOf(v)) {
        case VK_NULL:
            isReal = false;
            i = 0;
            return true;
        case VK_INT:
            isReal = false;
            i = v.i;
            return true;
        case VK_REAL:
            isReal = true;
            d = AnyReal(v);
            return true;
        case VK_STR:
            if (TextToInt(StrOf(v), i)) {
                isReal = false;
                return true;
            }
            if (TextToFloat(StrOf(v), d)) {
                isReal = true;
                return true;
            }
            vm.Raise(erTypeMismatch, "");
            return false;
    }
    return false;
}

std::string ToText(const TValue& v) {
    switch (KindOf(v)) {
        case VK_INT:
            // Integers tagged with the Boolean variant type print as True or False rather than 1
            // or 0.
            if (v.aux == VAR_BOOLEAN) return v.i ? "True" : "False";
            return IntToText(v.i);
        case VK_REAL:
            return FloatToText(AnyReal(v));
        case VK_STR:
            return StrOf(v);
        default:
            return {};
    }
}

void SetVarInt(TValue& v, int64_t x) {
    SetInt(v, x);
    // The variant type code follows the width: 5 gets 3, and 5000000000 gets 2 because it falls
    // outside the 32-bit range.
    v.aux = (x >= INT32_MIN && x <= INT32_MAX) ? 3 : 2;
}
// Reals computed on variants are Extended.
void SetVarReal(TValue& v, TExtended x) {
    SetExt(v, x);
    v.aux = 11;
}

// Converts a variant to the static type code target. A counted copy of src is held throughout,
// because dst may be the same slot, and writing dst would otherwise release src's object before it
// is read.
bool FromVariant(TVm& vm, TValue& dst, const TValue& src, int target) {
    TValue hold;
    Assign(hold, src);
    bool ok = true;
    switch (target) {
        case VT_STR:
            SetStr(dst, ToText(hold));
            break;
        case VT_INT:
        case VT_BOOL: {
            bool isReal;
            int64_t i = 0;
            TExtended d = 0;
            if (!ToNumber(vm, hold, isReal, i, d)) {
                ok = false;
                break;
            }
            if (isReal) {
                // 9.2e18 lies just under 2^63, so any real that passes fits in int64 after
                // rounding; infinities and NaN are rejected as well.
                if (!std::isfinite(d) || std::fabs(d) > 9.2e18L) {
                    vm.Raise(erTypeMismatch, "");
                    ok = false;
                    break;
                }
                // nearbyint uses the current rounding mode; in the default mode 2.5 becomes 2 and
                // 3.5 becomes 4.
                i = static_cast<int64_t>(std::nearbyint(d));
            }
            // For Boolean only zero versus nonzero matters, so 0.4 rounds to 0 and gives False.
            SetInt(dst, target == VT_BOOL ? (i != 0) : i);
            break;
        }
        default: {
            bool isReal;
            int64_t i = 0;
            TExtended d = 0;
            if (!ToNumber(vm, hold, isReal, i, d)) {
                ok = false;
                break;
            }
            TExtended r = isReal ? d : static_cast<TExtended>(i);
            if (target == VT_EXT)
                SetExt(dst, r);
            else if (target == VT_SINGLE)
                SetReal(dst, static_cast<double>(static_cast<float>(r)));
            else
                SetReal(dst, static_cast<double>(r));
            break;
        }
    }
    Release(hold);
    return ok;
}

// Maps a three-way result c to the outcome of the comparison op; any op other than the first five
// is treated as greater-or-equal.
bool Compare(int op, int c) {
    switch (op) {
        case VO_EQ:
            return c == 0;
        case VO_NE:
            return c != 0;
        case VO_LT:
            return c < 0;
        case VO_LE:
            return c <= 0;
        case VO_GT:
            return c > 0;
        default:
            return c >= 0;
    }
}

// Text is used when both operands are strings, or when one is a string and the other null and the
// op is addition, so 'a' + Null gives 'a'. Any other op on two strings falls through to numeric
// conversion, so '6' * '7' gives 42, and non-numeric text raises a type mismatch.
bool Binary(TVm& vm, TValue& dst, const TValue& a, const TValue& b, int op) {
    bool cmp = op >= VO_EQ && op <= VO_GE;
    TVKind ka = KindOf(a), kb = KindOf(b);
    if ((ka == VK_STR && kb == VK_STR) ||
        ((ka == VK_STR || kb == VK_STR) && op == VO_ADD && (ka == VK_NULL || kb == VK_NULL))) {
        std::string x = ToText(a), y = ToText(b);
        if (op == VO_ADD) {
            SetStr(dst, x + y);
            dst.aux = 1;
            return true;
        }
        if (cmp) {
            // std::string::compare orders by bytes, so 'B' sorts before 'a'.
            int c = x.compare(y);
            SetInt(dst, Compare(op, c));
            return true;
        }
    }
    bool ra, rb;
    int64_t ia = 0, ib = 0;
    TExtended da = 0, db = 0;
    if (!ToNumber(vm, a, ra, ia, da) || !ToNumber(vm, b, rb, ib, db)) return false;
    // A real operand or '/' makes the whole operation Extended: 7 / 2 gives 3.5 as a real variant.
    // Ops other than + - * / on reals fall to the type mismatch below.
    if (ra || rb || op == VO_DIV) {
        TExtended x = ra ? da : static_cast<TExtended>(ia),
                  y = rb ? db : static_cast<TExtended>(ib);
        if (cmp) {
            SetInt(dst, Compare(op, x < y ? -1 : x > y ? 1 : 0));
            return true;
        }
        switch (op) {
            case VO_ADD:
                SetVarReal(dst, x + y);
                return true;
            case VO_SUB:
                SetVarReal(dst, x - y);
                return true;
            case VO_MUL:
                SetVarReal(dst, x * y);
                return true;
            case VO_DIV:
                if (y == 0) {
                    vm.Raise(erDivideByZero, "");
                    return false;
                }
                SetVarReal(dst, x / y);
                return true;
            default:
                vm.Raise(erTypeMismatch, "");
                return false;
        }
    }
    if (cmp) {
        SetInt(dst, Compare(op, ia < ib ? -1 : ia > ib ? 1 : 0));
        return true;
    }
    // Arithmetic on uint64 wraps modulo 2^64 instead of overflowing a signed value.
    auto u = [](int64_t v) { return static_cast<uint64_t>(v); };
    switch (op) {
        case VO_ADD:
            SetVarInt(dst, static_cast<int64_t>(u(ia) + u(ib)));
            return true;
        case VO_SUB:
            SetVarInt(dst, static_cast<int64_t>(u(ia) - u(ib)));
            return true;
        case VO_MUL:
            SetVarInt(dst, static_cast<int64_t>(u(ia) * u(ib)));
            return true;
        case VO_IDIV:
        case VO_MOD:
            if (ib == 0) {
                vm.Raise(erDivideByZero, "");
                return false;
            }
            // A divisor of -1 is handled apart because INT64_MIN / -1 overflows; negating through
            // unsigned gives INT64_MIN back, and the remainder is always 0.
            if (ib == -1)
                SetVarInt(dst, op == VO_IDIV ? static_cast<int64_t>(0 - u(ia)) : 0);
            else
                SetVarInt(dst, op == VO_IDIV ? ia / ib : ia % ib);
            return true;
        case VO_AND:
            SetVarInt(dst, ia & ib);
            return true;
        case VO_OR:
            SetVarInt(dst, ia | ib);
            return true;
        case VO_XOR:
            SetVarInt(dst, ia ^ ib);
            return true;
        case VO_SHL:
            // The shift count is masked to 0..63, so shl 65 shifts by 1.
            SetVarInt(dst, static_cast<int64_t>(u(ia) << (ib & 63)));
            return true;
        case VO_SHR:
            SetVarInt(dst, static_cast<int64_t>(u(ia) >> (ib & 63)));
            return true;
        default:
            vm.Raise(erTypeMismatch, "");
            return false;
    }
}

}  // namespace

// Runs one variant instruction. A failure leaves its error pending in vm, and the dispatch loop
// takes it from there. For OP_VBIN the two operands sit in src and the slot after it; both are
// held in counted copies, because dst may be one of them.
bool VariantOp(TVm& vm, uint16_t op, TValue& dst, TValue& src, int32_t arg, TValue* frame) {
    switch (op) {
        case OP_FROMVAR:
            return FromVariant(vm, dst, src, arg);
        case OP_VBIN: {
            TValue a, b;
            Assign(a, (&src)[0]);
            Assign(b, (&src)[1]);
            bool ok = Binary(vm, dst, a, b, arg);
            Release(a);
            Release(b);
            return ok;
        }
        case OP_VNEG:
        case OP_VNOT: {
            bool isReal;
            int64_t i = 0;
            TExtended d = 0;
            TValue hold;
            Assign(hold, src);
            bool ok = ToNumber(vm, hold, isReal, i, d);
            Release(hold);
            if (!ok) return false;
            // not is bitwise on integers, so not 0 gives -1; a real operand is a type mismatch.
            if (op == OP_VNOT) {
                if (isReal) {
                    vm.Raise(erTypeMismatch, "");
                    return false;
                }
                SetVarInt(dst, ~i);
            } else if (isReal) {
                SetVarReal(dst, -d);
            } else {
                // Negation goes through unsigned, so negating INT64_MIN wraps to itself.
                SetVarInt(dst, static_cast<int64_t>(0 - static_cast<uint64_t>(i)));
            }
            return true;
        }
        default:
            (void)frame;
            return false;
    }
}

}  // namespace lumora::script
