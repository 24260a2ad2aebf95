// Parser: the builtins expanded in place, and calls of the standard library.

#include "script/parser_internal.h"
#include "script/stdlib.h"

namespace lumora::script::parse {

// Builtins that IsExpandedBuiltin accepts are turned straight into Unary, Binary, constant or
// Builtin nodes here, with `handled` set. Every other name goes to CallLibrary, which sets
// `handled` itself.
PExpr TParser::CallBuiltin(const std::string& name, uint32_t hash, int pos, bool& handled) {
    if (!IsExpandedBuiltin(name, hash)) return CallLibrary(name, hash, pos, handled);
    handled = true;
    auto unary = [&](Op op, PExpr a, TType* t) {
        auto u = NewExpr();
        u->kind = EK::Unary;
        u->op = op;
        u->type = t;
        u->pos = pos;
        u->kids.push_back(std::move(a));
        return u;
    };
    // Parses a parenthesised argument list that must hold exactly one argument.
    auto one = [&]() {
        TArgs args = ParseArgs();
        if (args.size() != 1) Fail("Invalid number of parameters", pos);
        return std::move(args[0]);
    };
    // A static array's length is a constant from its bounds: array[2..5] gives 5 - 2 + 1 = 4. A
    // dynamic array gets a run-time ArrLen node.
    auto arrayLen = [&](PExpr a) -> PExpr {
        if (a->type->kind == TKind::SArray) return IntConst(a->type->high - a->type->low + 1, pos);
        return unary(Op::ArrLen, std::move(a), m_Integer);
    };
    if (name == "LENGTH" || name == "GETARRAYLENGTH") {
        PExpr a = one();
        // A Char is converted to String first, so its length is 1; GetArrayLength accepts only
        // arrays.
        if (a->type->kind == TKind::String || a->type->kind == TKind::Char) {
            if (name == "GETARRAYLENGTH") Fail("Type mismatch", pos);
            return unary(Op::StrLen, Convert(std::move(a), m_String, pos), m_Integer);
        }
        if (a->type->kind == TKind::SArray || a->type->kind == TKind::DArray)
            return arrayLen(std::move(a));
        // A Variant's length is that of its string form.
        if (a->type->kind == TKind::Variant)
            return unary(Op::StrLen, Convert(std::move(a), m_String, pos), m_Integer);
        Fail("Type mismatch", pos);
    }
    // The argument may be a type name or an expression. A type name is consumed with Advance and
    // no expression is parsed, so `a` stays empty.
    if (name == "HIGH" || name == "LOW") {
        bool high = name == "HIGH";
        Expect(TTok::LParen);
        TSym* s = LookupToken();
        TType* t = nullptr;
        PExpr a;
        if (s && s->kind == SymK::Type) {
            Advance();
            t = s->type;
        } else {
            a = ParseExpr();
            t = a->type;
        }
        Expect(TTok::RParen);
        // Dynamic arrays are zero-based: Low is 0 and High is length - 1, which is -1 when the
        // array is empty. A type name has no length, so an expression is required.
        if (t->kind == TKind::DArray) {
            if (!a) Fail("Type mismatch", pos);
            if (!high) return IntConst(0, pos);
            return Binary(Op::Sub, arrayLen(std::move(a)), IntConst(1, pos), pos);
        }
        // Strings are indexed from 1, so High is the current length.
        if (t->kind == TKind::String) {
            if (!high) return IntConst(1, pos);
            return unary(Op::StrLen, std::move(a), m_Integer);
        }
        if (t->kind == TKind::SArray) return IntConst(high ? t->high : t->low, pos);
        // Integer subtypes default to the 32-bit signed range. High of Cardinal, 4294967295, does
        // not fit Integer, so that constant is typed Int64.
        if (t->kind == TKind::Int) {
            int64_t lo = INT32_MIN, hi = INT32_MAX;
            switch (t->sub) {
                case NR_S8:
                    lo = -128;
                    hi = 127;
                    break;
                case NR_U8:
                    lo = 0;
                    hi = 255;
                    break;
                case NR_S16:
                    lo = -32768;
                    hi = 32767;
                    break;
                case NR_U16:
                    lo = 0;
                    hi = 65535;
                    break;
                case NR_U32:
                    lo = 0;
                    hi = UINT32_MAX;
                    break;
                case INT_S64:
                    lo = INT64_MIN;
                    hi = INT64_MAX;
                    break;
                default:
                    break;
            }
            return IntConst(high ? hi : lo, pos, high && t->sub == NR_U32 ? m_Int64 : t);
        }
        // Other ordinal types (enums, Char, Boolean) answer with their own low and high bounds.
        if (IsOrdinal(t)) return IntConst(high ? t->high : t->low, pos, t);
        Fail("Type mismatch", pos);
    }
    // The target must be a variable that is not a character of a string. Strings use the library
    // SETLENGTH routine, and dynamic arrays use BI_ARRAY_SETLENGTH with an extra DescOf kid that
    // carries the element type.
    if (name == "SETLENGTH" || name == "SETARRAYLENGTH") {
        TArgs args = ParseArgs();
        if (args.size() != 2) Fail("Invalid number of parameters", pos);
        if (!IsLValue(*args[0]) || args[0]->kind == EK::StrIndex) Fail("Variable expected", pos);
        TType* t = args[0]->type;
        auto e = NewExpr();
        e->kind = EK::Builtin;
        e->type = m_Error;
        e->pos = pos;
        if (t->kind == TKind::String && name == "SETLENGTH") {
            e->ref = FindBuiltin("SETLENGTH");
        } else if (t->kind == TKind::DArray) {
            e->ref = BI_ARRAY_SETLENGTH;
        } else {
            Fail("Type mismatch", pos);
        }
        e->kids.push_back(std::move(args[0]));
        // argByRef holds one entry per kid, in the same order.
        e->argByRef.push_back(true);
        e->kids.push_back(Convert(std::move(args[1]), m_Int64, pos));
        e->argByRef.push_back(false);
        if (t->kind == TKind::DArray) {
            auto d = NewExpr();
            d->kind = EK::DescOf;
            d->type = t->elem;
            d->pos = pos;
            e->kids.push_back(std::move(d));
            e->argByRef.push_back(false);
        }
        return e;
    }
    if (name == "COPY") return CallCopy(pos);
    if (name == "ORD") {
        PExpr a = one();
        if (!IsOrdinal(a->type)) Fail("Ordinal expression expected", pos);
        // Int64 ordinals keep 64 bits and every other ordinal becomes Integer; the cast flag lets
        // enums and chars pass.
        TType* to = a->type->kind == TKind::Int && a->type->sub == INT_S64 ? m_Int64 : m_Integer;
        return Convert(std::move(a), to, pos, true);
    }
    if (name == "CHR") {
        PExpr a = one();
        if (!IsOrdinal(a->type)) Fail("Type mismatch", pos);
        return Convert(std::move(a), m_Char, pos, true);
    }
    if (name == "SUCC" || name == "PRED") {
        PExpr a = one();
        if (!IsOrdinal(a->type)) Fail("Ordinal expression expected", pos);
        TType* t = a->type;
        // The step is done in Integer and cast back to the argument's type, so Succ of an enum
        // value is still of that enum type. No range check is made here.
        PExpr r = Binary(name == "SUCC" ? Op::Add : Op::Sub,
                         Convert(std::move(a), m_Integer, pos, true), IntConst(1, pos), pos);
        return Convert(std::move(r), t, pos, true);
    }
    if (name == "ASSIGNED") {
        PExpr a = one();
        // A procedure value is retyped as Integer and compared with 0, the value Convert gives to
        // nil.
        if (a->type->kind == TKind::ProcT) {
            a->type = m_Integer;
            return Binary(Op::Ne, std::move(a), IntConst(0, pos), pos);
        }
        // A dynamic array counts as assigned when its length is not 0, a string when it is not
        // empty, and a Variant when its type code is not 0.
        if (a->type->kind == TKind::DArray)
            return Binary(Op::Ne, arrayLen(std::move(a)), IntConst(0, pos), pos);
        if (a->type->kind == TKind::String)
            return Binary(Op::Ne, unary(Op::StrLen, std::move(a), m_Integer), IntConst(0, pos),
                          pos);
        if (a->type->kind == TKind::Variant) {
            auto e = NewExpr();
            e->kind = EK::Builtin;
            e->ref = BI_VARTYPE;
            e->type = m_Integer;
            e->pos = pos;
            e->kids.push_back(std::move(a));
            e->argByRef.push_back(false);
            return Binary(Op::Ne, std::move(e), IntConst(0, pos), pos);
        }
        Fail("Type mismatch", pos);
    }
    if (name == "VARGETTYPE" || name == "VARTYPE") {
        PExpr a = one();
        auto e = NewExpr();
        e->kind = EK::Builtin;
        e->ref = name == "VARGETTYPE" ? BI_VARTYPE : BI_VARTYPE_CODE;
        e->type = name == "VARGETTYPE" ? m_VarType : m_Integer;
        e->pos = pos;
        // Arrays and records are not converted to Variant. The builtin gets the constant -2 for a
        // static array, -1 for a dynamic array and -3 for a record instead.
        if (a->type->kind == TKind::SArray || a->type->kind == TKind::DArray) {
            e->kids.push_back(IntConst(a->type->kind == TKind::SArray ? -2 : -1, pos));
        } else if (a->type->kind == TKind::Record) {
            e->kids.push_back(IntConst(-3, pos));
        } else {
            e->kids.push_back(Convert(std::move(a), m_Variant, pos));
        }
        e->argByRef.push_back(false);
        return e;
    }
    // A name that IsExpandedBuiltin accepts but that no branch above handles is looked up in the
    // library.
    return CallLibrary(name, hash, pos, handled);
}

// A call of a standard library routine; `handled` is false when `name` is none.
PExpr TParser::CallLibrary(const std::string& name, uint32_t hash, int pos, bool& handled) {
    // FindBuiltin returns a negative id for an unknown name, which leaves `handled` false.
    int id = FindBuiltin(name, hash);
    handled = id >= 0;
    if (!handled) return nullptr;
    return BindLibrary(id, ParseArgs(), pos);
}

// Copy of a string, or of part of a dynamic array (from a zero-based index).
PExpr TParser::CallCopy(int pos) {
    TArgs args = ParseArgs();
    // Copy of a string, and any call that is not three arguments with a dynamic array first, binds
    // to the library COPY routine and its checks.
    if (args.size() != 3 || args[0]->type->kind != TKind::DArray)
        return BindLibrary(FindBuiltin("COPY"), std::move(args), pos);
    auto e = NewExpr();
    e->kind = EK::Builtin;
    e->ref = BI_ARRAY_COPY;
    e->type = args[0]->type;
    e->pos = pos;
    e->kids.push_back(std::move(args[0]));
    // The start index and the count are both widened to Int64.
    e->kids.push_back(Convert(std::move(args[1]), m_Int64, pos));
    e->kids.push_back(Convert(std::move(args[2]), m_Int64, pos));
    e->argByRef.assign(3, false);
    return e;
}

PExpr TParser::BindLibrary(int id, TArgs args, int pos) {
    // def.params holds one kind per parameter. The PK_VAR bit marks a by-reference parameter, and
    // the low seven bits give the type kind.
    const TBuiltinDef& def = Builtins()[id];
    if (args.size() != def.params.size()) Fail("Invalid number of parameters", pos);
    auto e = NewExpr();
    e->kind = EK::Builtin;
    e->ref = id;
    e->pos = pos;
    for (size_t i = 0; i < args.size(); ++i) {
        uint8_t pk = def.params[i];
        PExpr a = std::move(args[i]);
        int apos = a->pos;  // read before `a` is moved into a call
        if (pk & PK_VAR) {
            // A by-reference argument must be a variable, not a character of a string, and of
            // exactly the parameter's type kind.
            if (!IsLValue(*a) || a->kind == EK::StrIndex || a->type->kind != TypeOfKind(pk)->kind)
                Fail("Variable expected", a->pos);
            e->argByRef.push_back(true);
        } else {
            // Ordinal arguments for integer parameters are cast to Int64, so enums and chars pass.
            // PK_CONSTS takes an open const array, and PK_ANY passes the argument unchanged.
            if ((pk & 0x7F) == PK_INT && IsOrdinal(a->type))
                a = Convert(std::move(a), m_Int64, pos, true);
            else if (pk == PK_CONSTS)
                a = Convert(std::move(a), m_ConstArray, apos);
            else if (pk != PK_ANY)
                a = Convert(std::move(a), TypeOfKind(pk), apos);
            e->argByRef.push_back(false);
        }
        e->kids.push_back(std::move(a));
    }
    // EXCEPTIONTYPE gets its own result type. Routines without a result are typed m_Error, so
    // using them as a value fails in Convert. Integer results are typed Integer whatever their
    // flag bits.
    if (id == FindBuiltin("EXCEPTIONTYPE"))
        e->type = m_ExcType;
    else if (def.result == PK_NONE)
        e->type = m_Error;
    else if ((def.result & 0x7F) == PK_INT)
        e->type = m_Integer;
    else
        e->type = TypeOfKind(def.result);
    return e;
}

}  // namespace lumora::script::parse
