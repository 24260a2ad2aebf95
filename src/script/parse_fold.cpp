// Parser: constant folding.

#include <cmath>

#include "script/parser_internal.h"

namespace lumora::script::parse {

// Folds a comparison of two constants into 0 or 1; false when `op` compares nothing.
template <class T>
bool FoldComparison(Op op, const T& x, const T& y, int64_t& result) {
    // Each case stores the bool as 0 or 1. Strings compare bytewise through std::string's
    // operators. For long double a NaN operand gives 0 for Eq and the ordered tests and 1 for Ne.
    switch (op) {
        case Op::Eq:
            result = x == y;
            return true;
        case Op::Ne:
            result = x != y;
            return true;
        case Op::Lt:
            result = x < y;
            return true;
        case Op::Le:
            result = x <= y;
            return true;
        case Op::Gt:
            result = x > y;
            return true;
        case Op::Ge:
            result = x >= y;
            return true;
        default:
            return false;
    }
}

namespace {

// A real constant as a variable of real type `t` holds it.
long double RoundToWidth(const TType* t, long double v) {
    // Non-real and extended types keep the full long double. Single rounds through float and the
    // rest through double, then widen back, so 0.1 as a single keeps only float precision.
    if (t->kind != TKind::Real || t->sub == REAL_EXTENDED) return v;
    if (t->sub == REAL_SINGLE) return static_cast<float>(v);
    return static_cast<double>(v);
}

}  // namespace

PExpr TParser::Fold(PExpr e) {
    // Returns false for a node with no kids, so kids[0] below is only read when at least one
    // operand exists and every operand is a Const node.
    auto allConst = [&]() {
        for (auto& k : e->kids)
            if (k->kind != EK::Const) return false;
        return !e->kids.empty();
    };
    // Returning e unchanged means "not folded" here and in every later branch.
    if ((e->kind != EK::Binary && e->kind != EK::Unary && e->kind != EK::Conv) || !allConst())
        return e;
    TType* t = e->type;
    // A fresh constant of the expression's own type and position; each branch fills whichever of
    // ival, rval or sval that type uses.
    auto out = ConstExpr(t, e->pos);
    const TExpr& a = *e->kids[0];
    if (e->kind == EK::Conv) {
        switch (e->op) {
            case Op::IntToReal:
                // Integer 16777217 converted to a single real becomes 16777216, because it passes
                // through float.
                out->rval = RoundToWidth(t, static_cast<long double>(a.ival));
                return out;
            case Op::RealToSingle:
            case Op::RealToDouble:
            case Op::RealToExtended:
                out->rval = RoundToWidth(t, a.rval);
                return out;
            case Op::CharToStr: {
                // Only the low byte of ival is kept; the one-character view over local c goes to
                // m_Arena.Copy, and its result is what gets stored.
                char c = static_cast<char>(a.ival);
                out->sval = m_Arena.Copy(std::string_view(&c, 1));
            }
                return out;
            case Op::None:
                // All three payloads are copied, so the value survives whichever field the source
                // type used.
                out->ival = a.ival;
                out->rval = a.rval;
                out->sval = a.sval;
                return out;
            case Op::Narrow: {
                int64_t v = a.ival;
                // Non-Int targets such as Char take the S32 case first. For example, 300 narrowed
                // to S8 or U8 gives 44, and -1 narrowed to U16 gives 65535.
                switch (t->kind == TKind::Int ? t->sub : NR_S32) {
                    case NR_S8:
                        v = static_cast<int8_t>(v);
                        break;
                    case NR_U8:
                        v = static_cast<uint8_t>(v);
                        break;
                    case NR_S16:
                        v = static_cast<int16_t>(v);
                        break;
                    case NR_U16:
                        v = static_cast<uint16_t>(v);
                        break;
                    case NR_S32:
                        v = static_cast<int32_t>(v);
                        break;
                    case NR_U32:
                        v = static_cast<uint32_t>(v);
                        break;
                    default:
                        break;
                }
                // A Char target is masked to one byte after the S32 case, so 300 becomes 44.
                if (t->kind == TKind::Char) v = static_cast<uint8_t>(v);
                out->ival = v;
                return out;
            }
            default:
                return e;
        }
    }
    if (e->kind == EK::Unary) {
        // Real operands are always negated. For integers, Neg negates, Bool takes logical not and
        // anything else takes bitwise not. Non-S64 results wrap to 32 bits, so negating INT32_MIN
        // gives INT32_MIN.
        if (t->kind == TKind::Real)
            out->rval = -a.rval;
        else if (e->op == Op::Neg)
            out->ival = t->sub == INT_S64 ? -a.ival : static_cast<int32_t>(-a.ival);
        else if (t->kind == TKind::Bool)
            out->ival = !a.ival;
        else
            out->ival = t->sub == INT_S64 ? ~a.ival : static_cast<int32_t>(~a.ival);
        return out;
    }
    const TExpr& b = *e->kids[1];
    TType* at = a.type;
    // Range and In, like set and variant operands, are left unfolded.
    if (e->op == Op::Range || e->op == Op::In) return e;
    if (at->kind == TKind::Set || at->kind == TKind::Variant) return e;
    if (at->kind == TKind::String || at->kind == TKind::Char) {
        // A char operand becomes a one-character string, so char and string mix: 'a' + "bc" folds
        // to "abc".
        auto text = [](const TExpr& x) {
            return x.type->kind == TKind::Char ? std::string(1, static_cast<char>(x.ival))
                                               : std::string(x.sval);
        };
        std::string x = text(a), y = text(b);
        if (FoldComparison(e->op, x, y, out->ival)) return out;
        // Of the non-comparison operators, only Add folds, as concatenation.
        if (e->op != Op::Add) return e;
        out->sval = m_Arena.Copy(x + y);
        return out;
    }
    if (at->kind == TKind::Real) {
        // Worked out at the operation's width, as the code would at run time.
        long double x = a.rval, y = b.rval;
        if (FoldComparison(e->op, x, y, out->ival)) return out;
        // Only an extended left operand keeps long double; otherwise both sides are narrowed to
        // double before the operation.
        const bool wide = at->sub == REAL_EXTENDED;
        long double r;
        switch (e->op) {
            case Op::Add:
                r = wide ? x + y : static_cast<double>(x) + static_cast<double>(y);
                break;
            case Op::Sub:
                r = wide ? x - y : static_cast<double>(x) - static_cast<double>(y);
                break;
            case Op::Mul:
                r = wide ? x * y : static_cast<double>(x) * static_cast<double>(y);
                break;
            case Op::RDiv:
                // The test y == 0 is also true for a negative zero divisor.
                if (y == 0) Fail("Division by zero", e->pos);
                r = wide ? x / y : static_cast<double>(x) / static_cast<double>(y);
                break;
            default:
                return e;
        }
        out->rval = r;
        return out;
    }
    int64_t x = a.ival, y = b.ival, v;
    if (FoldComparison(e->op, x, y, out->ival)) return out;
    switch (e->op) {
        case Op::Add:
            // Unsigned arithmetic wraps modulo 2^64 instead of overflowing a signed value, so
            // INT64_MAX + 1 folds to INT64_MIN.
            v = static_cast<int64_t>(static_cast<uint64_t>(x) + static_cast<uint64_t>(y));
            break;
        case Op::Sub:
            v = static_cast<int64_t>(static_cast<uint64_t>(x) - static_cast<uint64_t>(y));
            break;
        case Op::Mul:
            v = static_cast<int64_t>(static_cast<uint64_t>(x) * static_cast<uint64_t>(y));
            break;
        case Op::RDiv:
        case Op::IDiv:
            // A constant divided by a constant zero is refused; with a variable it fails at run
            // time.
            if (y == 0) Fail("Division by zero", e->pos);
            // INT64_MIN / -1 does not fit in int64_t, so the node is left for run time rather than
            // folded.
            if (y == -1 && x == INT64_MIN) return e;
            v = x / y;
            break;
        case Op::Mod:
            if (y == 0) Fail("Division by zero", e->pos);
            if (y == -1 && x == INT64_MIN) return e;
            v = x % y;
            break;
        case Op::And:
            v = x & y;
            break;
        case Op::Or:
            v = x | y;
            break;
        case Op::Xor:
            v = x ^ y;
            break;
        case Op::Shl:
            // The shift count is masked to 0..63, so a shift by 65 acts as a shift by 1.
            v = static_cast<int64_t>(static_cast<uint64_t>(x) << (y & 63));
            break;
        case Op::Shr:
            // Non-S64 right shifts are logical on the low 32 bits: -1 >> 28 gives 15.
            v = t->sub == INT_S64 ? static_cast<int64_t>(static_cast<uint64_t>(x) >> (y & 63))
                                  : static_cast<int64_t>(static_cast<uint32_t>(x) >> (y & 31));
            break;
        default:
            return e;
    }
    // Non-S64 integer results wrap to 32 bits. NR_U32 is then read back as unsigned, so 0xFFFFFFFF
    // stays 4294967295 instead of -1.
    if (t->kind == TKind::Int && t->sub != INT_S64) v = static_cast<int32_t>(v);
    if (t->kind == TKind::Int && t->sub == NR_U32) v = static_cast<uint32_t>(v);
    out->ival = v;
    return out;
}

}  // namespace lumora::script::parse
