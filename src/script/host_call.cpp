// The host's view of a call: argument getters and result setters that convert between the
// script's values and plain C++ types, and never fail on a bad index or type.

#include <cmath>

#include "script/numtext.h"
#include "script/stdlib.h"
#include "script/vm.h"

namespace lumora::script {
namespace {

// Argument i sits at base[i + 1], base[0] being the result slot. A var argument (T_REF) or an
// array element reference (T_REFE) is followed to its value. An index past nargs, or an element
// index outside the array, gives null, which the getters turn into zero or empty.
const TValue* Arg(const THostCall::TImpl& c, size_t i) {
    if (i >= static_cast<size_t>(c.nargs)) return nullptr;
    const TValue* v = &c.base[i + 1];
    if (v->tag == T_REF) return v->ref;
    if (v->tag == T_REFE) {
        auto* a = static_cast<const TArrObj*>(v->o);
        if (!a || v->aux < 0 || static_cast<size_t>(v->aux) >= a->items.size()) return nullptr;
        return &a->items[static_cast<size_t>(v->aux)];
    }
    return v;
}

// Works like Arg, but only references yield a target: a value argument gives null, so a setter on
// a non-var parameter does nothing.
TValue* VarTarget(THostCall::TImpl& c, size_t i) {
    if (i >= static_cast<size_t>(c.nargs)) return nullptr;
    TValue* v = &c.base[i + 1];
    if (v->tag == T_REF) return v->ref;
    if (v->tag == T_REFE) {
        auto* a = static_cast<TArrObj*>(v->o);
        if (!a || v->aux < 0 || static_cast<size_t>(v->aux) >= a->items.size()) return nullptr;
        return &a->items[static_cast<size_t>(v->aux)];
    }
    return nullptr;
}

// The declared kind of parameter i, low seven bits only; past the declared list it is PK_OTHER.
uint8_t ParamKind(const THostCall::TImpl& c, size_t i) {
    return i < c.decl->params.size() ? (c.decl->params[i] & 0x7F) : PK_OTHER;
}

// A non-finite value, or one beyond ±9.2e18 (just inside int64 range), gives 0. Otherwise the
// fraction is truncated toward zero, so -2.7 gives -2.
int64_t RealToInt(double d) {
    if (!std::isfinite(d) || std::fabs(d) > 9.2e18) return 0;
    return static_cast<int64_t>(d);
}

// Converts a host value to the slot's declared kind, using s when given and i and d otherwise. A
// string stored into a numeric kind gives 0, and an integer stored into a string kind gives its
// IntToText text. Char keeps one byte (the first of s or the low 8 bits of i), bool stores 0 or 1,
// and single rounds through float. Untyped slots take the string or the integer, so a real set
// there arrives truncated.
void Store(TValue& v, uint8_t kind, int64_t i, double d, const std::string* s) {
    switch (kind) {
        case PK_STR:
            if (s)
                SetStr(v, *s);
            else
                SetStr(v, IntToText(i));
            break;
        case PK_REAL:
            SetReal(v, s ? 0.0 : d);
            break;
        case PK_EXT:
            SetExt(v, s ? 0.0 : d);
            break;
        case PK_SINGLE:
            SetReal(v, static_cast<double>(static_cast<float>(s ? 0.0 : d)));
            break;
        case PK_BOOL:
            SetInt(v, s ? 0 : i != 0);
            break;
        case PK_CHAR:
            SetInt(v, s ? (s->empty() ? 0 : static_cast<unsigned char>((*s)[0])) : (i & 0xFF));
            break;
        case PK_INT:
            SetInt(v, s ? 0 : i);
            break;
        default:
            if (s)
                SetStr(v, *s);
            else
                SetInt(v, i);
            break;
    }
}

}  // namespace

size_t THostCall::Count() const {
    return static_cast<size_t>(m_Impl.nargs);
}

int64_t THostCall::Int(size_t i) const {
    const TValue* v = Arg(m_Impl, i);
    if (!v) return 0;
    if (v->tag == T_INT) return v->i;
    // Reals are truncated by RealToInt.
    if (v->tag == T_REAL || v->tag == T_EXT) return RealToInt(static_cast<double>(AnyReal(*v)));
    return 0;
}

double THostCall::Real(size_t i) const {
    const TValue* v = Arg(m_Impl, i);
    if (!v) return 0.0;
    if (v->tag == T_REAL || v->tag == T_INT || v->tag == T_EXT)
        return static_cast<double>(AnyReal(*v));
    return 0.0;
}

bool THostCall::Bool(size_t i) const {
    const TValue* v = Arg(m_Impl, i);
    // Only an integer tag counts; a real or string argument reads as false.
    return v && v->tag == T_INT && v->i != 0;
}

std::string THostCall::Str(size_t i) const {
    const TValue* v = Arg(m_Impl, i);
    if (!v) return {};
    if (v->tag == T_STR) return StrOf(*v);
    // An integer passed for a char parameter reads as a one-character string.
    if (v->tag == T_INT && ParamKind(m_Impl, i) == PK_CHAR)
        return std::string(1, static_cast<char>(v->i));
    return {};
}

void THostCall::SetInt(size_t i, int64_t v) {
    if (TValue* t = VarTarget(m_Impl, i))
        Store(*t, ParamKind(m_Impl, i), v, static_cast<double>(v), nullptr);
}
void THostCall::SetReal(size_t i, double v) {
    if (TValue* t = VarTarget(m_Impl, i)) Store(*t, ParamKind(m_Impl, i), RealToInt(v), v, nullptr);
}
void THostCall::SetBool(size_t i, bool v) {
    SetInt(i, v ? 1 : 0);
}
void THostCall::SetStr(size_t i, std::string_view v) {
    // Copied because Store takes a std::string.
    std::string s(v);
    if (TValue* t = VarTarget(m_Impl, i)) Store(*t, ParamKind(m_Impl, i), 0, 0.0, &s);
}

void THostCall::ReturnInt(int64_t v) {
    // For declarations without a result the Return calls do nothing.
    if (m_Impl.decl->hasResult)
        Store(m_Impl.base[0], m_Impl.decl->resultKind, v, static_cast<double>(v), nullptr);
}
void THostCall::ReturnReal(double v) {
    if (m_Impl.decl->hasResult)
        Store(m_Impl.base[0], m_Impl.decl->resultKind, RealToInt(v), v, nullptr);
}
void THostCall::ReturnBool(bool v) {
    ReturnInt(v ? 1 : 0);
}
void THostCall::ReturnStr(std::string_view v) {
    std::string s(v);
    if (m_Impl.decl->hasResult) Store(m_Impl.base[0], m_Impl.decl->resultKind, 0, 0.0, &s);
}

void THostCall::Raise(std::string_view text) {
    // Only records the exception; the host function keeps running until it returns.
    m_Impl.raised = true;
    m_Impl.text = std::string(text);
}

}  // namespace lumora::script
