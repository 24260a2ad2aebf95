// Parser: the program header, uses, const, type, var and label sections, and routines.

#include "script/parser_internal.h"

namespace lumora::script::parse {

// ---------------------------------------------------------------- declarations

void TParser::ParseProgram() {
    // Builtin types must exist before any declaration is parsed. The host index comes from the
    // environment if it has one; otherwise it is built here, mapping each host name to its
    // position in the host list.
    InitBuiltinTypes();
    if (m_Env.hostIndex) {
        m_Hosts = m_Env.hostIndex;
    } else {
        for (size_t i = 0; i < m_Env.hosts->size(); ++i)
            m_HostIndex.Set((*m_Env.hosts)[i].name, static_cast<int>(i));
        m_Hosts = &m_HostIndex;
    }
    // funcs[0] is the main block. Its name is empty, which keeps it out of the forward check
    // below; routines take indices from 1.
    auto main = std::make_unique<TFuncDef>();
    main->nslots = 0;
    m_Unit.funcs.push_back(std::move(main));
    Advance();
    // Without a uses clause the SYSTEM unit is still required, so a uses callback must accept it.
    if (m_Env.uses && !m_Env.uses("SYSTEM")) Fail("Unknown identifier 'SYSTEM'", 0);
    if (Accept(TTok::KwProgram)) {
        ExpectIdent();
        Expect(TTok::Semi);
    }
    if (Is(TTok::KwUses)) ParseUses();
    // Sections may come in any order and may repeat, until a token that starts none of them.
    for (;;) {
        if (Is(TTok::KwConst))
            ParseConstSection();
        else if (Is(TTok::KwType))
            ParseTypeSection();
        else if (Is(TTok::KwVar))
            ParseVarSection(true);
        else if (Is(TTok::KwLabel))
            ParseLabelSection();
        else if (Is(TTok::KwProcedure))
            ParseRoutine(false);
        else if (Is(TTok::KwFunction))
            ParseRoutine(true);
        else
            break;
    }
    // Every routine declared forward must have a body before the main block.
    for (auto& f : m_Unit.funcs)
        if (f->name.size() && !f->defined) Fail("Unsatisfied forward '" + f->name + "'", f->pos);
    int pos = m_Tok.pos;
    if (!Is(TTok::KwBegin)) Fail("'BEGIN' expected", pos);
    // A null m_Func marks the main block's scope for the declarations and statements below.
    m_Func = nullptr;
    m_Unit.funcs[0]->body = ParseBlock();
    // Whatever follows the final full stop is not read.
    if (!Is(TTok::Dot)) Fail(std::string(TokenName(TTok::Dot)) + " expected", m_Tok.pos);
}

// With no uses callback, SYSTEM is the only unit accepted.
void TParser::ParseUses() {
    Expect(TTok::KwUses);
    do {
        int pos = m_Tok.pos;
        std::string unit = ExpectIdent();
        if (m_Env.uses && !m_Env.uses(unit)) Fail("Unknown unit '" + unit + "'", pos);
        if (!m_Env.uses && unit != "SYSTEM") Fail("Unknown unit '" + unit + "'", pos);
    } while (Accept(TTok::Comma));
    Expect(TTok::Semi);
}

// Program-level constants. The dialect has no typed constants and no constants local to a routine.
void TParser::ParseConstSection() {
    Expect(TTok::KwConst);
    while (Is(TTok::Ident)) {
        int pos = m_Tok.pos;
        std::string name = ExpectIdent();
        if (Is(TTok::Colon)) Fail("Typed constants are not supported", m_Tok.pos);
        Expect(TTok::Eq);
        // Fold must reduce the expression to a constant; the symbol then keeps copies of its type
        // and value fields.
        PExpr e = Fold(ParseExpr());
        if (e->kind != EK::Const) Fail("Constant expression expected", pos);
        TSym s;
        s.kind = SymK::Const;
        s.type = e->type;
        s.ival = e->ival;
        s.rval = e->rval;
        s.sval = e->sval;
        Declare(name, s, pos);
        Expect(TTok::Semi);
    }
}

void TParser::ParseTypeSection() {
    Expect(TTok::KwType);
    while (Is(TTok::Ident)) {
        int pos = m_Tok.pos;
        std::string name = ExpectIdent();
        Expect(TTok::Eq);
        TType* t = ParseType();
        TSym s;
        s.kind = SymK::Type;
        s.type = t;
        Declare(name, s, pos);
        Expect(TTok::Semi);
    }
}

void TParser::ParseVarSection(bool global) {
    Expect(TTok::KwVar);
    while (Is(TTok::Ident)) {
        // All names are collected before the type is parsed, so `a, b: Integer` gives both names
        // one TType.
        std::vector<std::pair<std::string, int>> names;
        do {
            int pos = m_Tok.pos;
            names.push_back({ExpectIdent(), pos});
        } while (Accept(TTok::Comma));
        Expect(TTok::Colon);
        TType* t = ParseType();
        if (Is(TTok::Eq)) Fail("Initialised variables are not supported", m_Tok.pos);
        for (auto& [n, pos] : names) {
            TSym s;
            s.kind = SymK::Var;
            s.type = t;
            // A global's index is its position in m_Unit.globals. A local takes the current
            // routine's next slot.
            if (global) {
                s.global = true;
                s.index = static_cast<int>(m_Unit.globals.size());
                m_Unit.globals.push_back(t);
            } else {
                s.index = m_Func->nslots++;
                m_Func->locals.push_back({s.index, t});
            }
            Declare(n, s, pos);
        }
        Expect(TTok::Semi);
    }
}

void TParser::ParseLabelSection() {
    Expect(TTok::KwLabel);
    do {
        int pos = m_Tok.pos;
        std::string n;
        if (Is(TTok::IntLit)) {
            n = std::to_string(m_Tok.ival);
            Advance();
        } else {
            n = ExpectIdent();
        }
        TSym s;
        s.kind = SymK::Label;
        // Labels declared at program level are counted on the main block.
        TFuncDef* owner = m_Func ? m_Func : m_Unit.funcs[0].get();
        s.index = owner->nlabels++;
        Declare(n, s, pos);
    } while (Accept(TTok::Comma));
    Expect(TTok::Semi);
}

void TParser::ParseParams(TSig& sig) {
    if (!Accept(TTok::LParen)) return;
    if (Accept(TTok::RParen)) return;
    do {
        bool byRef = false;
        // `var` and `out` make by-reference parameters; `const` is consumed and the parameter is
        // passed by value.
        if (Accept(TTok::KwVar) || Accept(TTok::KwOut))
            byRef = true;
        else
            Accept(TTok::KwConst);
        std::vector<std::string> names;
        do {
            names.push_back(ExpectIdent());
        } while (Accept(TTok::Comma));
        Expect(TTok::Colon);
        TType* t;
        bool open = false;
        // `array of T` makes a fresh DArray type marked open, so static and dynamic arrays both
        // match it; `array of const` has Variant elements.
        if (Is(TTok::KwArray)) {
            Advance();
            Expect(TTok::KwOf);
            t = NewType(TKind::DArray);
            if (Is(TTok::KwConst)) {
                Advance();
                t->elem = m_Variant;
            } else {
                t->elem = ParseType();
            }
            open = true;
        } else {
            t = ParseType();
        }
        for (auto& n : names) sig.params.push_back({n, t, byRef, open});
    } while (Accept(TTok::Semi));
    Expect(TTok::RParen);
}

void TParser::ParseRoutine(bool isFunction) {
    Advance();
    int pos = m_Tok.pos;
    std::string name = ExpectIdent();
    TSig sig;
    ParseParams(sig);
    // A procedure that is given a `: Type` result is treated as a function.
    if (isFunction || Is(TTok::Colon)) {
        Expect(TTok::Colon);
        sig.result = ParseType();
    }
    Expect(TTok::Semi);
    TSym* existing = nullptr;
    if (TSym** found = m_Globals.Find(name)) existing = *found;
    TFuncDef* f = nullptr;
    // An undefined Func symbol of the same name means this is the body for a forward declaration.
    // Only the parameter count is compared, and the new signature replaces the old one below.
    if (existing && existing->kind == SymK::Func && !m_Unit.funcs[existing->index]->defined) {
        f = m_Unit.funcs[existing->index].get();
        if (f->sig.params.size() != sig.params.size())
            Fail("Declaration of '" + name + "' differs from the forward declaration", pos);
    } else {
        // Any other global of the same name is a duplicate.
        if (existing) Fail("Duplicate identifier '" + name + "'", pos);
        auto def = std::make_unique<TFuncDef>();
        def->name = name;
        def->pos = pos;
        // A routine is exported when the environment has no exports filter or the filter accepts
        // its name.
        def->exported = !m_Env.exports || m_Env.exports(name);
        TSym s;
        s.kind = SymK::Func;
        s.index = static_cast<int>(m_Unit.funcs.size());
        SetGlobal(name, s);
        m_Unit.funcs.push_back(std::move(def));
        f = m_Unit.funcs.back().get();
    }
    f->sig = std::move(sig);
    if (Accept(TTok::KwForward)) {
        Expect(TTok::Semi);
        return;
    }
    if (Is(TTok::KwExternal)) Fail("External routines are not supported", m_Tok.pos);
    f->defined = true;
    // The routine scope is emptied for each routine, and m_Locals points at it only while this
    // routine is parsed.
    m_RoutineScope.Clear();
    m_Locals = &m_RoutineScope;
    m_Func = f;
    // Slot 0 is reserved for Result, even in a procedure, and parameters follow. For f(a, b):
    // Result is 0, a is 1, b is 2, and the first local var is 3.
    f->nslots = 1;
    f->locals.clear();
    if (f->sig.result) {
        f->locals.push_back({0, f->sig.result});
        TSym r;
        r.kind = SymK::Var;
        r.type = f->sig.result;
        r.index = 0;
        m_RoutineScope.Set("RESULT", m_Arena.Make<TSym>(r));
    }
    for (auto& p : f->sig.params) {
        TSym s;
        s.kind = SymK::Var;
        s.type = p.type;
        s.index = f->nslots++;
        s.byRef = p.byRef;
        Declare(p.name, s, pos);
    }
    for (;;) {
        if (Is(TTok::KwVar))
            ParseVarSection(false);
        else if (Is(TTok::KwLabel))
            ParseLabelSection();
        else if (Is(TTok::KwConst) || Is(TTok::KwType))
            Fail("Local constants and types are not supported", m_Tok.pos);
        else if (Is(TTok::KwProcedure) || Is(TTok::KwFunction))
            Fail("Nested routines are not supported", m_Tok.pos);
        else
            break;
    }
    if (!Is(TTok::KwBegin)) Fail("'BEGIN' expected", m_Tok.pos);
    f->body = ParseBlock();
    // A routine body ends with ';', whereas the main block ends with '.'.
    Expect(TTok::Semi);
    m_Locals = nullptr;
    m_Func = nullptr;
}

}  // namespace lumora::script::parse
