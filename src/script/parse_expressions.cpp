// Parser: expressions, designators, calls, and the type rules of conversions and operators.

#include "script/parser_internal.h"
#include "script/stdlib.h"

namespace lumora::script::parse {

// ---------------------------------------------------------------- expressions

PExpr TParser::ParseExpr() {
    // The lowest precedence level, comparisons and `in`. Every return is paired with the --m_Depth
    // that balances Enter.
    Enter();
    PExpr l = ParseSimple();
    for (;;) {
        Op op;
        switch (m_Tok.kind) {
            case TTok::Eq:
                op = Op::Eq;
                break;
            case TTok::Ne:
                op = Op::Ne;
                break;
            case TTok::Lt:
                op = Op::Lt;
                break;
            case TTok::Le:
                op = Op::Le;
                break;
            case TTok::Gt:
                op = Op::Gt;
                break;
            case TTok::Ge:
                op = Op::Ge;
                break;
            case TTok::KwIn:
                op = Op::In;
                break;
            default:
                --m_Depth;
                return l;
        }
        int pos = m_Tok.pos;
        Advance();
        // Comparisons chain to the left: `a < b = c` parses as `(a < b) = c`.
        l = Binary(op, std::move(l), ParseSimple(), pos);
    }
}

PExpr TParser::ParseSimple() {
    Enter();
    PExpr l;
    int pos = m_Tok.pos;
    // A leading minus applies to the whole first term: `-a * b` is `-(a * b)`.
    if (Accept(TTok::Minus)) {
        l = Unary(Op::Neg, ParseTerm(), pos);
    } else {
        Accept(TTok::Plus);
        l = ParseTerm();
    }
    for (;;) {
        Op op;
        switch (m_Tok.kind) {
            case TTok::Plus:
                op = Op::Add;
                break;
            case TTok::Minus:
                op = Op::Sub;
                break;
            case TTok::KwOr:
                op = Op::Or;
                break;
            case TTok::KwXor:
                op = Op::Xor;
                break;
            default:
                --m_Depth;
                return l;
        }
        pos = m_Tok.pos;
        Advance();
        l = Binary(op, std::move(l), ParseTerm(), pos);
    }
}

// The multiplying operators. This level calls neither Enter nor --m_Depth; its nesting is counted
// in ParseFactor.
PExpr TParser::ParseTerm() {
    PExpr l = ParseFactor();
    for (;;) {
        Op op;
        switch (m_Tok.kind) {
            case TTok::Star:
                op = Op::Mul;
                break;
            case TTok::Slash:
                op = Op::RDiv;
                break;
            case TTok::KwDiv:
                op = Op::IDiv;
                break;
            case TTok::KwMod:
                op = Op::Mod;
                break;
            case TTok::KwAnd:
                op = Op::And;
                break;
            case TTok::KwShl:
                op = Op::Shl;
                break;
            case TTok::KwShr:
                op = Op::Shr;
                break;
            default:
                return l;
        }
        int pos = m_Tok.pos;
        Advance();
        l = Binary(op, std::move(l), ParseFactor(), pos);
    }
}

PExpr TParser::ParseFactor() {
    Enter();
    int pos = m_Tok.pos;
    PExpr e;
    switch (m_Tok.kind) {
        case TTok::IntLit:
            // A literal above Integer's range that fits 32 bits unsigned is a Cardinal.
            e = IntConst(m_Tok.ival, pos,
                         m_Tok.ival > INT32_MAX && m_Tok.ival <= UINT32_MAX ? m_Cardinal : nullptr);
            Advance();
            break;
        case TTok::RealLit:
            e = ConstExpr(m_Real, pos);
            e->rval = m_Tok.rval;
            Advance();
            break;
        case TTok::StrLit:
            // A one-character string literal becomes a Char constant of its code, so 'A' gives 65.
            if (m_Tok.text.size() == 1) {
                e = IntConst(static_cast<unsigned char>(m_Tok.text[0]), pos, m_Char);
            } else {
                e = ConstExpr(m_String, pos);
                // The lexer keeps the text only until its next token, so it is copied into the
                // arena before Advance.
                e->sval = m_Arena.Copy(m_Tok.text);
            }
            Advance();
            break;
        case TTok::LParen:
            Advance();
            e = ParseExpr();
            Expect(TTok::RParen);
            // A parenthesised expression may take selectors, as in `(x).f` or `(p)(1)`.
            e = ParseSelectors(std::move(e));
            break;
        case TTok::KwNot:
            Advance();
            e = Unary(Op::Not, ParseFactor(), pos);
            break;
        case TTok::Minus:
            Advance();
            e = Unary(Op::Neg, ParseFactor(), pos);
            break;
        case TTok::Plus:
            Advance();
            e = ParseFactor();
            break;
        case TTok::LBrack:
            Advance();
            e = ParseSetCons(pos);
            break;
        case TTok::KwNil:
            Advance();
            e = NewExpr();
            e->kind = EK::Nil;
            e->type = m_NilT;
            e->pos = pos;
            break;
        // `@Routine` gives the routine's index, typed as a fresh procedure type with the routine's
        // result and parameters.
        case TTok::At: {
            Advance();
            TSym* f = LookupToken();
            if (!f || f->kind != SymK::Func) Fail("Procedure expected", m_Tok.pos);
            Advance();
            e = NewExpr();
            e->kind = EK::ProcAddr;
            e->ref = f->index;
            TType* pt = NewType(TKind::ProcT);
            const TSig& sig = m_Unit.funcs[f->index]->sig;
            pt->sig.result = sig.result;
            for (auto& p : sig.params) pt->sig.params.push_back(p);
            e->type = pt;
            e->pos = pos;
            break;
        }
        case TTok::Ident:
            e = ParseDesignator();
            break;
        default:
            Fail("Syntax error", pos);
    }
    --m_Depth;
    return e;
}

PExpr TParser::ParseSetCons(int pos) {
    auto e = NewExpr();
    e->kind = EK::SetCons;
    e->pos = pos;
    TType* elemType = nullptr;
    if (!Is(TTok::RBrack)) {
        do {
            int epos = m_Tok.pos;
            PExpr a = Fold(ParseExpr());
            // The element type comes from the first element; an empty `[]` is taken as a set of
            // Byte.
            if (!elemType) elemType = a->type;
            if (Accept(TTok::DotDot)) {
                PExpr b = Fold(ParseExpr());
                auto r = NewExpr();
                r->kind = EK::Binary;
                // `a..b` becomes a Range node typed by its lower bound.
                r->op = Op::Range;
                r->pos = epos;
                r->type = a->type;
                r->kids.push_back(std::move(a));
                r->kids.push_back(std::move(b));
                e->kids.push_back(std::move(r));
            } else {
                e->kids.push_back(std::move(a));
            }
        } while (Accept(TTok::Comma));
    }
    Expect(TTok::RBrack);
    // The constructor's final type (set or array) is decided by Convert against its target;
    // on its own it is a set of its first element's type.
    e->type = NewType(TKind::Set);
    e->type->elem = elemType ? elemType : m_Byte;
    // Convert and Binary read this flag to give the constructor the type of the other side or the
    // target.
    e->ival = 1;  // marks "constructor, type open"
    return e;
}

PExpr TParser::ParseDesignator() {
    int pos = m_Tok.pos;
    uint32_t hash = m_Tok.hash;
    std::string name = ExpectIdent();
    PExpr e = ParseIdentifier(name, hash, pos);
    return ParseSelectors(std::move(e));
}

PExpr TParser::ParseIdentifier(const std::string& name, uint32_t hash, int pos) {
    // Fields of enclosing `with` records come first.
    for (size_t i = m_With.size(); i-- > 0;) {
        // The innermost `with` is searched first, and before any symbol, so a field hides a
        // variable of the same name. Each use gets its own clone of the target tree.
        TType* rt = m_With[i].target->type;
        for (size_t f = 0; f < rt->fields.size(); ++f) {
            if (rt->fields[f].name != name) continue;
            auto e = NewExpr();
            e->kind = EK::Field;
            e->ival = static_cast<int64_t>(f);
            e->type = rt->fields[f].type;
            e->pos = pos;
            e->kids.push_back(Clone(m_Arena, *m_With[i].target));
            return e;
        }
    }
    // The order of lookup is scope symbols, then builtins and library routines, then host
    // functions, so a script name hides a builtin of the same name.
    TSym* s = Lookup(name, hash);
    if (s) {
        switch (s->kind) {
            case SymK::Var: {
                auto e = NewExpr();
                e->type = s->type;
                e->pos = pos;
                e->ref = s->index;
                e->byRef = s->byRef;
                e->kind = s->global ? EK::Global : EK::Slot;
                return e;
            }
            case SymK::Const: {
                auto e = ConstExpr(s->type, pos);
                e->ival = s->ival;
                e->rval = s->rval;
                e->sval = s->sval;
                return e;
            }
            // A type name used like a function is an explicit cast, so Convert is called with cast
            // set.
            case SymK::Type: {
                // A type cast: Type(expr).
                Expect(TTok::LParen);
                int epos = m_Tok.pos;
                PExpr v = ParseExpr();
                Expect(TTok::RParen);
                return Convert(std::move(v), s->type, epos, true);
            }
            // The routine call parses its own argument list.
            case SymK::Func:
                return CallScript(s->index, pos);
            case SymK::Host:
                return CallHost(s->index, pos);
            // A label name is not an expression.
            case SymK::Label:
                Fail("Syntax error", pos);
        }
    }
    bool handled = false;
    PExpr b = CallBuiltin(name, hash, pos, handled);
    if (handled) return b;
    if (const int* h = m_Hosts->Find(name, hash)) return CallHost(*h, pos);
    Fail("Unknown identifier '" + name + "'", pos);
}

PExpr TParser::ParseSelectors(PExpr e) {
    for (;;) {
        int pos = m_Tok.pos;
        if (Accept(TTok::Dot)) {
            // When names repeat, the search keeps the last matching field, since the loop does not
            // stop at the first.
            if (e->type->kind != TKind::Record) Fail("Record expected", pos);
            int fpos = m_Tok.pos;
            std::string f = ExpectIdent();
            int idx = -1;
            for (size_t i = 0; i < e->type->fields.size(); ++i)
                if (e->type->fields[i].name == f) idx = static_cast<int>(i);
            if (idx < 0) Fail("Unknown identifier '" + f + "'", fpos);
            auto n = NewExpr();
            n->kind = EK::Field;
            n->ival = idx;
            n->type = e->type->fields[idx].type;
            n->pos = pos;
            n->kids.push_back(std::move(e));
            e = std::move(n);
        } else if (Accept(TTok::LBrack)) {
            // `a[i, j]` builds the same nodes as `a[i][j]`.
            do {
                int ipos = m_Tok.pos;
                PExpr idx = ParseExpr();
                TType* t = e->type;
                auto n = NewExpr();
                n->pos = pos;
                // String characters are read with an Integer index that is not rebased here.
                if (t->kind == TKind::String) {
                    n->kind = EK::StrIndex;
                    n->type = m_Char;
                    idx = Convert(std::move(idx), m_Integer, ipos);
                } else if (t->kind == TKind::SArray || t->kind == TKind::DArray) {
                    n->kind = EK::Index;
                    n->type = t->elem;
                    // A Variant index is accepted, because it converts to Int64.
                    if (!IsOrdinal(idx->type) && idx->type->kind != TKind::Variant)
                        Fail("Ordinal expression expected", ipos);
                    idx = Convert(std::move(idx), m_Int64, ipos, true);
                    // Static arrays are rebased to zero: for array[5..9], index 7 becomes 7 - 5 =
                    // 2.
                    if (t->kind == TKind::SArray && t->low != 0)
                        idx =
                            Binary(Op::Sub, std::move(idx), IntConst(t->low, ipos, m_Int64), ipos);
                } else if (t->kind == TKind::Variant) {
                    Fail("Variant arrays are not supported", pos);
                } else {
                    Fail("Array expected", pos);
                }
                n->kids.push_back(std::move(e));
                n->kids.push_back(Fold(std::move(idx)));
                e = std::move(n);
            } while (Accept(TTok::Comma));
            Expect(TTok::RBrack);
        } else if (Accept(TTok::Caret)) {
            // pointers do not exist; tolerate a dereference of what already is a value
        } else if (Is(TTok::LParen) && e->type->kind == TKind::ProcT) {
            // A procedure variable is called only when '(' follows; without it the variable itself
            // is the value.
            e = CallProcVar(std::move(e), pos);
        } else {
            return e;
        }
    }
}

TArgs TParser::ParseArgs() {
    // The argument list is allocated in the parser's arena.
    TArgs args(&m_Arena);
    if (!Accept(TTok::LParen)) return args;
    if (Accept(TTok::RParen)) return args;
    do {
        args.push_back(ParseExpr());
    } while (Accept(TTok::Comma));
    Expect(TTok::RParen);
    return args;
}

void TParser::BindArgs(TExpr& call, TArgs args, const TSig& sig, int pos) {
    // The count must match exactly; parameters have no default values.
    if (args.size() != sig.params.size()) Fail("Invalid number of parameters", pos);
    for (size_t i = 0; i < args.size(); ++i) {
        const TParam& p = sig.params[i];
        PExpr a = std::move(args[i]);
        if (p.byRef) {
            if (!IsLValue(*a) || a->kind == EK::StrIndex) Fail("Variable expected", a->pos);
            // For a var parameter the types must match: either the identical type, or the same
            // kind, where integers must also have the same width and signedness. Enums, records
            // and static arrays must be the identical type. So a var Byte parameter rejects an
            // Integer variable.
            bool ok = a->type == p.type ||
                      (a->type->kind == p.type->kind &&
                       (a->type->kind == TKind::Int
                            ? a->type->sub == p.type->sub
                            : a->type->kind != TKind::Enum && a->type->kind != TKind::Record &&
                                  a->type->kind != TKind::SArray));
            // An open array passed by reference accepts any static or dynamic array, whatever its
            // element type.
            if (p.open && (a->type->kind == TKind::DArray || a->type->kind == TKind::SArray))
                ok = true;
            // A var Variant parameter accepts only Variant variables.
            if (p.type->kind == TKind::Variant) ok = false || a->type->kind == TKind::Variant;
            if (!ok) Fail("Type mismatch", a->pos);
            call.argByRef.push_back(true);
        } else if (p.open && (a->type->kind == TKind::SArray || a->type->kind == TKind::DArray)) {
            // Open array parameters take static and dynamic arrays of the element type alike.
            if (!Compatible(a->type->elem, p.type->elem) ||
                !Compatible(p.type->elem, a->type->elem))
                Fail("Type mismatch", a->pos);
            call.argByRef.push_back(false);
        } else {
            int apos = a->pos;
            // By-value arguments are converted to the parameter type, which may narrow them.
            a = Convert(std::move(a), p.type, apos);
            call.argByRef.push_back(false);
        }
        call.kids.push_back(std::move(a));
    }
}

PExpr TParser::CallScript(int func, int pos) {
    auto e = NewExpr();
    e->kind = EK::Call;
    e->ref = func;
    e->pos = pos;
    const TSig& sig = m_Unit.funcs[func]->sig;
    e->type = sig.result ? sig.result : m_Error;
    BindArgs(*e, ParseArgs(), sig, pos);
    return e;
}

PExpr TParser::CallProcVar(PExpr proc, int pos) {
    auto e = NewExpr();
    e->kind = EK::CallPtr;
    e->pos = pos;
    const TSig& sig = proc->type->sig;
    e->type = sig.result ? sig.result : m_Error;
    e->kids.push_back(std::move(proc));
    // Kid 0 is the procedure value. Its false argByRef entry keeps argByRef lined up with the
    // kids.
    e->argByRef.push_back(false);
    BindArgs(*e, ParseArgs(), sig, pos);
    return e;
}

PExpr TParser::CallHost(int host, int pos) {
    const THostDecl& d = (*m_Env.hosts)[host];
    // Each host function is imported once per unit. Its import index is its position in
    // m_Unit.hosts, and m_ImportSigs and hostEngineIndex run parallel to that list. The first host
    // called gets 0, whatever its index in the environment.
    auto [it, fresh] = m_HostImport.try_emplace(host, static_cast<int>(m_Unit.hosts.size()));
    int import = it->second;
    if (fresh) {
        m_Unit.hosts.push_back({d.name, d.signature});
        m_Unit.hostEngineIndex.push_back(host);
        TSig& sig = m_ImportSigs.emplace_back();
        for (uint8_t p : d.params) {
            TParam prm;
            prm.type = TypeOfKind(p);
            // The high bit of a parameter kind marks a var parameter.
            prm.byRef = (p & 0x80) != 0;
            sig.params.push_back(prm);
        }
    }
    auto e = NewExpr();
    e->kind = EK::HostCall;
    e->ref = import;
    e->pos = pos;
    // A host function without a result is typed m_Error, so it cannot be used as a value.
    e->type = d.hasResult ? TypeOfKind(d.resultKind) : m_Error;
    TArgs args = ParseArgs();
    const TSig& declared = m_ImportSigs[static_cast<size_t>(import)];
    // Integer var parameters of host functions accept any integer variable.
    bool widened = false;
    // Widened means a var parameter is given a variable of the same kind but another type, for
    // example an Int64 variable for an Integer var parameter.
    for (size_t i = 0; i < args.size() && i < declared.params.size(); ++i)
        widened |= declared.params[i].byRef && declared.params[i].type != args[i]->type &&
                   declared.params[i].type->kind == args[i]->type->kind;
    if (!widened) {
        BindArgs(*e, std::move(args), declared, pos);
        return e;
    }
    // A copy of the signature takes each such argument's own type, so that BindArgs' exact check
    // passes. The stored import signature stays as declared for later calls.
    TSig sig = declared;
    for (size_t i = 0; i < args.size() && i < sig.params.size(); ++i)
        if (sig.params[i].byRef && sig.params[i].type->kind == args[i]->type->kind)
            sig.params[i].type = args[i]->type;
    BindArgs(*e, std::move(args), sig, pos);
    return e;
}

// ---------------------------------------------------------------- conversions and operators

bool TParser::Compatible(const TType* from, const TType* to) const {
    if (from == to) return true;
    if (from->kind == TKind::Variant || to->kind == TKind::Variant)
        return from->kind != TKind::Nil || to->kind == TKind::Variant;
    // This is reached only when neither side is Variant, because every pairing with a Variant side
    // returns true above.
    switch (to->kind) {
        case TKind::Int:
            return from->kind == TKind::Int;
        case TKind::Real:
            return from->kind == TKind::Int || from->kind == TKind::Real;
        case TKind::String:
            return from->kind == TKind::String || from->kind == TKind::Char;
        case TKind::Char:
            return from->kind == TKind::Char;
        case TKind::Bool:
            return from->kind == TKind::Bool;
        // Enums are compatible only when the type is identical, which the first check already
        // accepts.
        case TKind::Enum:
            return false;
        case TKind::Set:
            // Sets match by element kind, so a set of Byte accepts a set of any other integer
            // subtype.
            return from->kind == TKind::Set &&
                   (from->elem == to->elem || from->elem->kind == to->elem->kind);
        case TKind::DArray:
            // Dynamic arrays need elements compatible in both directions; nil is also accepted.
            return (from->kind == TKind::DArray && Compatible(from->elem, to->elem) &&
                    Compatible(to->elem, from->elem)) ||
                   from->kind == TKind::Nil;
        case TKind::SArray:
            // Static arrays need the same length and the identical element type, but not the same
            // bounds: [1..3] matches [0..2].
            return from->kind == TKind::SArray && from->high - from->low == to->high - to->low &&
                   from->elem == to->elem;
        case TKind::ProcT:
            return from->kind == TKind::ProcT || from->kind == TKind::Nil;
        default:
            return false;
    }
}

// Returns the node retyped or wrapped in a Conv node. The cast flag allows conversions between
// ordinals and retyping within a kind. The checks run in order: untyped constructors, Variant
// targets and sources, cast rules, one-character string constants, Compatible, then the rules for
// each target kind.
PExpr TParser::Convert(PExpr e, TType* to, int pos, bool cast) {
    TType* from = e->type;
    if (from == to) return e;
    auto wrap = [&](Op op, TType* t) {
        auto c = NewExpr();
        c->kind = EK::Conv;
        c->op = op;
        c->type = t;
        c->pos = e->pos;
        c->kids.push_back(std::move(e));
        // Each wrapper is folded, so converting a constant yields a constant.
        return Fold(std::move(c));
    };
    // Set and array constructors take the type of their target.
    if (e->kind == EK::SetCons && e->ival == 1) {
        // In a set target, each element and each range bound is converted to the set's element
        // type.
        if (to->kind == TKind::Set) {
            for (auto& k : e->kids) {
                if (k->kind == EK::Binary) {
                    k->kids[0] = Convert(std::move(k->kids[0]), to->elem, pos);
                    k->kids[1] = Convert(std::move(k->kids[1]), to->elem, pos);
                } else {
                    k = Convert(std::move(k), to->elem, pos);
                }
            }
            e->type = to;
            return e;
        }
        // Into a dynamic array the constructor becomes ArrCons, and ranges are rejected. A Variant
        // target fails after its elements are converted.
        if (to->kind == TKind::DArray || to->kind == TKind::Variant) {
            TType* elem = to->kind == TKind::DArray ? to->elem : m_Variant;
            e->kind = EK::ArrCons;
            for (auto& k : e->kids) {
                if (k->kind == EK::Binary) Fail("Type mismatch", pos);
                k = Convert(std::move(k), elem, pos);
            }
            if (to->kind == TKind::Variant) Fail("Type mismatch", pos);
            e->type = to;
            return e;
        }
    }
    if (to->kind == TKind::Variant) {
        if (from->kind == TKind::Variant) return e;
        // A Char goes to Variant through String.
        if (from->kind == TKind::Char) {
            // A character held by a variant is a one-character string.
            return Convert(Convert(std::move(e), m_String, pos), to, pos);
        }
        if (from->kind == TKind::Error || from->kind == TKind::Record ||
            from->kind == TKind::SArray || from->kind == TKind::DArray ||
            from->kind == TKind::Set || from->kind == TKind::ProcT)
            Fail("Type mismatch", pos);
        return wrap(Op::ToVariant, to);
    }
    if (from->kind == TKind::Variant) {
        if (to->kind == TKind::Int || to->kind == TKind::Real || to->kind == TKind::String ||
            to->kind == TKind::Bool || to->kind == TKind::Char || to->kind == TKind::Enum) {
            e = wrap(Op::FromVariant, to);
            // A narrow integer read from a Variant is narrowed again after FromVariant, so it
            // wraps to its width.
            if (to->kind == TKind::Int && to->sub != NR_S32 && to->sub != INT_S64)
                return wrap(Op::Narrow, to);
            return e;
        }
        Fail("Type mismatch", pos);
    }
    if (cast && IsOrdinal(from) && IsOrdinal(to)) {
        // An enum, Char or Boolean cast to Integer or Int64 is only retyped, keeping its ordinal
        // value. Other ordinal casts narrow, so Byte(300) wraps.
        if (to->kind == TKind::Int && (to->sub == INT_S64 || to->sub == NR_S32) &&
            from->kind != TKind::Int) {
            e->type = to;
            return Fold(std::move(e));
        }
        return wrap(Op::Narrow, to);
    }
    if (cast && to->kind == TKind::String && from->kind == TKind::Char)
        return wrap(Op::CharToStr, to);
    // A cast within one non-numeric kind, for example between two enum or record types, only
    // retypes the node.
    if (cast && from->kind == to->kind && from->kind != TKind::Int && from->kind != TKind::Real) {
        e->type = to;
        return e;
    }
    // A constant string of one character, such as a string constant symbol, becomes a Char
    // constant.
    if (to->kind == TKind::Char && from->kind == TKind::String && e->kind == EK::Const &&
        e->sval.size() == 1) {
        return IntConst(static_cast<unsigned char>(e->sval[0]), e->pos, m_Char);
    }
    if (!Compatible(from, to)) {
        if (e->kind == EK::Call || e->kind == EK::HostCall || e->kind == EK::Builtin ||
            e->kind == EK::CallPtr) {
            if (from->kind == TKind::Error) Fail("Type mismatch", pos);
        }
        Fail("Type mismatch", pos);
    }
    switch (to->kind) {
        case TKind::Int:
            // A Narrow node widened to Int64, or to Integer from anything but Cardinal, is wrapped
            // in a no-op Conv rather than retyped, so the narrowed node keeps its own type.
            if (e->kind == EK::Conv && e->op == Op::Narrow && to->sub != from->sub &&
                (to->sub == INT_S64 || (to->sub == NR_S32 && from->sub != NR_U32)))
                return wrap(Op::None, to);  // widening keeps the value the narrowing made
            // An Int64 target only retypes the node, and the same subtype leaves it unchanged.
            if (to->sub == INT_S64 || to->sub == from->sub) {
                if (to->sub == INT_S64) {
                    e->type = to;
                    return e;
                }
                return e;
            }
            // Every narrower subtype fits Integer, so it is only retyped; Cardinal and Int64
            // values need a Narrow.
            if (to->sub == NR_S32 && from->sub != INT_S64 && from->sub != NR_U32) {
                e->type = to;
                return e;
            }
            // Every other integer pair narrows, for example Integer to Byte or Int64 to Integer.
            return wrap(Op::Narrow, to);
        case TKind::Real:
            if (from->kind == TKind::Int) {
                // Integer to Single goes through Double.
                if (to->sub == REAL_SINGLE) {
                    e = wrap(Op::IntToReal, m_Double);
                    return wrap(Op::RealToSingle, to);
                }
                return wrap(Op::IntToReal, to);
            }
            // Single and Double are both held as doubles; Extended has its own form.
            if (to->sub == REAL_SINGLE && from->sub != REAL_SINGLE)
                return wrap(Op::RealToSingle, to);
            if (to->sub == REAL_EXTENDED && from->sub != REAL_EXTENDED)
                return wrap(Op::RealToExtended, to);
            if (to->sub == REAL_DOUBLE && from->sub == REAL_EXTENDED)
                return wrap(Op::RealToDouble, to);
            e->type = to;
            return e;
        case TKind::String:
            if (from->kind == TKind::Char) return wrap(Op::CharToStr, to);
            return e;
        case TKind::DArray:
            // nil as a dynamic array is a Default node of the array type.
            if (from->kind == TKind::Nil) {
                auto d = NewExpr();
                d->kind = EK::Default;
                d->type = to;
                d->pos = e->pos;
                return d;
            }
            e->type = to;
            return e;
        case TKind::ProcT:
            // A nil procedure value is the constant 0, typed as the procedure type.
            if (from->kind == TKind::Nil) {
                auto z = IntConst(0, e->pos);
                z->type = to;
                return z;
            }
            // Procedure types match on parameter count and on whether there is a result; parameter
            // types are not compared.
            if (from->sig.params.size() != to->sig.params.size() ||
                (from->sig.result == nullptr) != (to->sig.result == nullptr))
                Fail("Type mismatch", pos);
            e->type = to;
            return e;
        default:
            e->type = to;
            return e;
    }
}

PExpr TParser::Unary(Op op, PExpr e, int pos) {
    TType* t = e->type;
    auto u = NewExpr();
    u->kind = EK::Unary;
    u->op = op;
    u->pos = pos;
    if (op == Op::Neg) {
        // Negation takes Int, Real and Variant; `not` takes Int, Boolean and Variant.
        if (t->kind != TKind::Int && t->kind != TKind::Real && t->kind != TKind::Variant)
            Fail("Type mismatch", pos);
    } else {
        if (t->kind != TKind::Int && t->kind != TKind::Bool && t->kind != TKind::Variant)
            Fail("Type mismatch", pos);
    }
    // For example, `not` of a Byte holding 0 gives -1 here, typed Integer; assigning it to a Byte
    // narrows it to 255.
    u->type = t;
    // `not` and `-` of a narrow integer are worked out in the type of what receives them: the
    // node stays 32-bit here, and an assignment or a parameter narrows it to its own type.
    if (t->kind == TKind::Int && t->sub != NR_S32 && t->sub != INT_S64) u->type = m_Integer;
    u->kids.push_back(std::move(e));
    return Fold(std::move(u));
}

// A comparison sees its right operand as a 32-bit value of the left operand's signedness (not of
// its width); an Int64 stays whole against a signed left operand.
PExpr TParser::CompareOperand(PExpr r, const TType* left, int pos) {
    const TType* rt = r->type;
    // Nothing changes when the left side is Int64, the right side is not an integer, or both sides
    // have the same subtype.
    if (left->sub == INT_S64 || rt->kind != TKind::Int || rt->sub == left->sub) return r;
    bool leftUnsigned = left->sub == NR_U8 || left->sub == NR_U16 || left->sub == NR_U32;
    bool rightUnsigned = rt->sub == NR_U8 || rt->sub == NR_U16 || rt->sub == NR_U32;
    // With an unsigned left side, a signed right side is cast to Cardinal, so -1 is seen as
    // 4294967295. With a signed left side, a Cardinal right side is cast to Integer, so 4294967295
    // is seen as -1.
    if (leftUnsigned && !rightUnsigned) return Convert(std::move(r), m_Cardinal, pos, true);
    if (!leftUnsigned && rt->sub == NR_U32) return Convert(std::move(r), m_Integer, pos, true);
    return r;
}

// Inside a larger expression, `not` and `-` of a narrow integer wrap at the operand's width.
PExpr TParser::SettleUnary(PExpr e) {
    // Only a negation or `not` that Unary widened from a narrow integer is changed.
    if (e->kind != EK::Unary || (e->op != Op::Neg && e->op != Op::Not)) return e;
    TType* kt = e->kids[0]->type;
    if (kt->kind != TKind::Int || kt == e->type || kt->sub == NR_S32 || kt->sub == INT_S64)
        return e;
    int pos = e->pos;
    // The cast narrows back to the operand's type: `not` of a Byte 0 becomes 255, not -1.
    return Convert(std::move(e), kt, pos, true);
}

PExpr TParser::Binary(Op op, PExpr l, PExpr r, int pos) {
    l = SettleUnary(std::move(l));
    r = SettleUnary(std::move(r));
    TType* lt = l->type;
    TType* rt = r->type;
    auto b = NewExpr();
    b->kind = EK::Binary;
    b->op = op;
    b->pos = pos;
    // Attaches both operands, folds, and narrows integer results below 32 bits. For Byte operands
    // 200 + 100, the Narrow gives 44.
    auto finish = [&](TType* type) {
        b->type = type;
        b->kids.push_back(std::move(l));
        b->kids.push_back(std::move(r));
        PExpr f = Fold(std::move(b));
        // Results narrower than 32 bits wrap to the left operand's type.
        if (f->kind == EK::Binary && f->type->kind == TKind::Int && f->type->sub != NR_S32 &&
            f->type->sub != INT_S64) {
            auto c = NewExpr();
            c->kind = EK::Conv;
            c->op = Op::Narrow;
            c->type = f->type;
            c->pos = pos;
            c->kids.push_back(std::move(f));
            return c;
        }
        return f;
    };
    bool isCmp = op == Op::Eq || op == Op::Ne || op == Op::Lt || op == Op::Le || op == Op::Gt ||
                 op == Op::Ge;
    if (op == Op::In) {
        // In `x in [1, 2]` the constructor becomes a set of x's type, and x itself is then
        // compared as an Int64.
        if (r->kind == EK::SetCons && r->ival == 1 && IsOrdinal(lt)) {
            TType* st = NewType(TKind::Set);
            st->elem = lt;
            r = Convert(std::move(r), st, pos);
            rt = r->type;
        }
        if (rt->kind != TKind::Set || !IsOrdinal(lt)) Fail("Type mismatch", pos);
        l = Convert(std::move(l), m_Int64, pos, true);
        return finish(m_Bool);
    }
    // With any Variant operand both sides become Variant. The result is Boolean for comparisons
    // and Variant otherwise.
    if (lt->kind == TKind::Variant || rt->kind == TKind::Variant) {
        l = Convert(std::move(l), m_Variant, pos);
        r = Convert(std::move(r), m_Variant, pos);
        return finish(isCmp ? m_Bool : m_Variant);
    }
    // An untyped set constructor takes the set type of the other side before both sides are
    // checked.
    if (lt->kind == TKind::Set || rt->kind == TKind::Set) {
        if (l->kind == EK::SetCons && l->ival == 1 && rt->kind == TKind::Set)
            l = Convert(std::move(l), rt, pos);
        if (r->kind == EK::SetCons && r->ival == 1 && l->type->kind == TKind::Set)
            r = Convert(std::move(r), l->type, pos);
        lt = l->type;
        rt = r->type;
        if (lt->kind != TKind::Set || rt->kind != TKind::Set) Fail("Type mismatch", pos);
        // `+`, `-` and `*` give the left side's set type; `=`, `<>`, `<=` and `>=` compare. `<`
        // and `>` are rejected.
        if (op == Op::Add || op == Op::Sub || op == Op::Mul) return finish(lt);
        if (op == Op::Eq || op == Op::Ne || op == Op::Le || op == Op::Ge) return finish(m_Bool);
        Fail("Type mismatch", pos);
    }
    bool lnum = lt->kind == TKind::Int || lt->kind == TKind::Real;
    bool rnum = rt->kind == TKind::Int || rt->kind == TKind::Real;
    if ((lt->kind == TKind::String || lt->kind == TKind::Char) &&
        (rt->kind == TKind::String || rt->kind == TKind::Char)) {
        if (op == Op::Add) {
            l = Convert(std::move(l), m_String, pos);
            r = Convert(std::move(r), m_String, pos);
            return finish(m_String);
        }
        if (isCmp) {
            // Two chars are compared directly, without conversion to String.
            if (lt->kind == TKind::Char && rt->kind == TKind::Char) return finish(m_Bool);
            l = Convert(std::move(l), m_String, pos);
            r = Convert(std::move(r), m_String, pos);
            return finish(m_Bool);
        }
        Fail("Type mismatch", pos);
    }
    if (lnum && rnum) {
        bool real = lt->kind == TKind::Real || rt->kind == TKind::Real;
        if (real) {
            if (op == Op::IDiv || op == Op::Mod || op == Op::And || op == Op::Or || op == Op::Xor ||
                op == Op::Shl || op == Op::Shr)
                Fail("Type mismatch", pos);
            // Extended when either side is (a real literal is), otherwise Double: Single and
            // Double arithmetic keeps to doubles, Extended arithmetic takes 80 bits.
            // A literal a Double holds exactly (0.5, 1.0) meets a Single or Double variable at
            // Double width: the operation is then the same at either width but for rounding
            // at the last bit, and keeps Double arithmetic from paying for the wider form.
            auto extended = [](const TType* t) {
                return t->kind == TKind::Real && t->sub == REAL_EXTENDED;
            };
            auto narrowReal = [](const PExpr& x) {
                return x->kind != EK::Const && x->type->kind == TKind::Real &&
                       x->type->sub != REAL_EXTENDED;
            };
            auto exactDouble = [](const PExpr& x) {
                return x->kind == EK::Const &&
                       static_cast<long double>(static_cast<double>(x->rval)) == x->rval;
            };
            // A Double variable times 0.5 stays at Double width, because 0.5 is exact in a double.
            // A Double variable times 0.1 goes to Extended, because 0.1 is not.
            bool wide = extended(lt) || extended(rt);
            if (wide && ((narrowReal(l) && exactDouble(r)) || (narrowReal(r) && exactDouble(l))))
                wide = false;
            TType* at = wide ? m_Real : m_Double;
            l = Convert(std::move(l), at, pos);
            r = Convert(std::move(r), at, pos);
            return finish(isCmp ? m_Bool : at);
        }
        if (isCmp) {
            r = CompareOperand(std::move(r), lt, pos);
            return finish(m_Bool);
        }
        // The result takes the left operand's type.
        TType* res = lt;
        // Integer results take the left side's type, and an Int64 left side widens the right side.
        // So Byte + Integer gives a narrowed Byte, and Integer + Int64 stays Integer.
        if (res->sub == INT_S64) r = Convert(std::move(r), m_Int64, pos);
        return finish(res);
    }
    if (lt->kind == TKind::Bool && rt->kind == TKind::Bool) {
        if (op == Op::And || op == Op::Or || op == Op::Xor) return finish(m_Bool);
        if (isCmp) return finish(m_Bool);
        Fail("Type mismatch", pos);
    }
    // Enums, chars and procedure values compare with their own kind or with nil, and nil becomes
    // 0.
    if ((lt->kind == TKind::Enum || lt->kind == TKind::Char || lt->kind == TKind::ProcT) && isCmp &&
        (lt == rt || lt->kind == rt->kind || rt->kind == TKind::Nil)) {
        if (rt->kind == TKind::Nil) r = IntConst(0, pos);
        return finish(m_Bool);
    }
    if (lt->kind == TKind::DArray && rt->kind == TKind::Nil && isCmp) Fail("Type mismatch", pos);
    Fail("Type mismatch", pos);
}

}  // namespace lumora::script::parse
