// Parser and checker: reads the source once, resolves every name, types every expression and
// builds the tree the generator walks. The first error ends the compilation.

#include <charconv>
#include <cmath>
#include <unordered_map>

#include "script/compiler.h"
#include "script/lexer.h"
#include "script/name_table.h"
#include "script/stdlib.h"

namespace lumora::script {
namespace {

struct TCompileError {
    std::string text;
    int pos;
};

enum class SymK : uint8_t { Var, Const, Type, Func, Host, Label };

struct TSym {
    SymK kind = SymK::Var;
    TType* type = nullptr;
    int index = 0;
    bool global = false;
    bool byRef = false;
    int64_t ival = 0;
    double rval = 0.0;
    std::string_view sval;  // held by the arena
};

using TArgs = std::pmr::vector<PExpr>;

// Builtins the parser expands in place instead of calling the library.
bool IsExpandedBuiltin(std::string_view name, uint32_t hash) {
    static const TNameTable<bool> names = [] {
        TNameTable<bool> table;
        for (const char* n :
             {"LENGTH", "GETARRAYLENGTH", "HIGH", "LOW", "SETLENGTH", "SETARRAYLENGTH", "ORD",
              "CHR", "SUCC", "PRED", "ASSIGNED", "VARGETTYPE", "VARTYPE", "COPY"})
            table.Insert(n, true);
        return table;
    }();
    return names.Find(name, hash) != nullptr;
}

struct TWith {
    TExpr* target;  // template, cloned at each use
};

PExpr Clone(TAstArena& arena, const TExpr& e) {
    PExpr c(arena.Make<TExpr>());
    c->kind = e.kind;
    c->op = e.op;
    c->type = e.type;
    c->pos = e.pos;
    c->ref = e.ref;
    c->byRef = e.byRef;
    c->ival = e.ival;
    c->rval = e.rval;
    c->sval = e.sval;
    c->argByRef = e.argByRef;
    for (const auto& k : e.kids) c->kids.push_back(Clone(arena, *k));
    return c;
}

class TParser {
  public:
    TParser(std::string_view src, const TCompileEnv& env, TUnit& unit)
        : m_Lex(src), m_Env(env), m_Unit(unit), m_Arena(*env.arena) {}

    void ParseProgram();

  private:
    // --- tokens
    void Advance() {
        m_Lex.Next(m_Tok);
        if (m_Tok.kind == TTok::Bad) Fail(m_Lex.error, m_Tok.pos);
    }
    bool Is(TTok k) const { return m_Tok.kind == k; }
    bool Accept(TTok k) {
        if (!Is(k)) return false;
        Advance();
        return true;
    }
    void Expect(TTok k) {
        if (!Is(k)) Fail(std::string(TokenName(k)) + " expected", m_Tok.pos);
        Advance();
    }
    std::string ExpectIdent() {
        if (!Is(TTok::Ident)) Fail("Identifier expected", m_Tok.pos);
        std::string name(m_Tok.text);
        Advance();
        return name;
    }
    [[noreturn]] void Fail(const std::string& text, int pos) { throw TCompileError{text, pos}; }

    PExpr NewExpr() { return PExpr(m_Arena.Make<TExpr>()); }
    PStmt NewStmt() { return PStmt(m_Arena.Make<TStmt>()); }

    // --- types and symbols
    TType* NewType(TKind kind, int sub = 0, std::string name = {}) {
        auto t = std::make_unique<TType>();
        t->kind = kind;
        t->sub = sub;
        t->name = std::move(name);
        m_Unit.types.push_back(std::move(t));
        return m_Unit.types.back().get();
    }
    void InitBuiltinTypes();
    void Declare(const std::string& name, TSym sym, int pos);
    TSym* Lookup(std::string_view name, uint32_t hash);
    TSym* Lookup(std::string_view name) { return Lookup(name, NameHash(name)); }
    // The symbol the current identifier token names, if any.
    TSym* LookupToken() { return Is(TTok::Ident) ? Lookup(m_Tok.text, m_Tok.hash) : nullptr; }
    // Binds `name` in the global scope, replacing what was there (the built-in names).
    void SetGlobal(std::string_view name, const TSym& sym) {
        m_Globals.Set(m_Arena.Copy(name), m_Arena.Make<TSym>(sym));
    }
    TType* ParseType();
    TType* ParseTypeName();
    TType* ParseArrayType();
    TType* ParseRecordType();
    TType* ParseEnumType();

    // --- declarations
    void ParseUses();
    void ParseConstSection();
    void ParseTypeSection();
    void ParseVarSection(bool global);
    void ParseLabelSection();
    void ParseRoutine(bool isFunction);
    void ParseParams(TSig& sig);

    // --- statements
    PStmt ParseStatement();
    PStmt ParseBlock();
    PStmt ParseAssignOrCall();
    PStmt ParseIf();
    PStmt ParseCase();
    PStmt ParseFor();
    PStmt ParseWhile();
    PStmt ParseRepeat();
    PStmt ParseTry();
    PStmt ParseWith();
    void StatementList(TStmt& block, TTok end1, TTok end2 = TTok::Eof);

    // --- expressions
    PExpr ParseExpr();
    PExpr ParseSimple();
    PExpr ParseTerm();
    PExpr ParseFactor();
    PExpr ParseDesignator();
    PExpr ParseIdentifier(const std::string& name, uint32_t hash, int pos);
    PExpr ParseSelectors(PExpr e);
    PExpr ParseSetCons(int pos);
    PExpr CallScript(int func, int pos);
    PExpr CallHost(int host, int pos);
    PExpr CallBuiltin(const std::string& name, uint32_t hash, int pos, bool& handled);
    PExpr CallLibrary(const std::string& name, uint32_t hash, int pos, bool& handled);
    PExpr BindLibrary(int id, TArgs args, int pos);
    PExpr CallCopy(int pos);
    PExpr CallProcVar(PExpr proc, int pos);
    TArgs ParseArgs();
    void BindArgs(TExpr& call, TArgs args, const TSig& sig, int pos);
    PExpr Binary(Op op, PExpr l, PExpr r, int pos);
    PExpr Unary(Op op, PExpr e, int pos);
    PExpr Convert(PExpr e, TType* to, int pos, bool explicitCast = false);
    bool Compatible(const TType* from, const TType* to) const;
    PExpr Fold(PExpr e);
    PExpr ConstExpr(TType* t, int pos) {
        auto e = NewExpr();
        e->kind = EK::Const;
        e->type = t;
        e->pos = pos;
        return e;
    }
    PExpr IntConst(int64_t v, int pos, TType* t = nullptr) {
        auto e = ConstExpr(t ? t : (v >= INT32_MIN && v <= INT32_MAX ? m_Integer : m_Int64), pos);
        e->ival = v;
        return e;
    }
    int64_t ConstInt(PExpr e, int pos) {
        e = Fold(std::move(e));
        if (e->kind != EK::Const || !IsOrdinal(e->type)) Fail("Constant expression expected", pos);
        return e->ival;
    }
    bool IsLValue(const TExpr& e) const {
        return e.kind == EK::Slot || e.kind == EK::Global || e.kind == EK::Index ||
               e.kind == EK::Field || e.kind == EK::StrIndex;
    }
    TType* TypeOfKind(uint8_t pk);
    TType* CommonIntType(TType* l) { return l; }
    void Enter() {
        if (++m_Depth > 400) Fail("Nesting too deep", m_Tok.pos);
    }

    TLexer m_Lex;
    TToken m_Tok;
    const TCompileEnv& m_Env;
    TUnit& m_Unit;
    TAstArena& m_Arena;
    using TScope = TNameTable<TSym*>;  // symbols live in the arena
    TScope m_Globals{256};
    TScope m_RoutineScope{32};
    TScope* m_Locals = nullptr;  // m_RoutineScope inside a routine
    TFuncDef* m_Func = nullptr;  // routine being parsed (nullptr for the main body)
    std::vector<TWith> m_With;
    std::vector<PExpr> m_WithStore;
    int m_Depth = 0;
    int m_LoopDepth = 0;
    TNameTable<int, std::string> m_HostIndex;  // name -> engine index
    const TNameTable<int, std::string>* m_Hosts = nullptr;
    std::unordered_map<int, int> m_HostImport;  // engine index -> import index
    std::vector<TSig> m_ImportSigs;             // per import: its parameters as declared

    TType* m_Integer = nullptr;
    TType* m_Int64 = nullptr;
    TType* m_Real = nullptr;
    TType* m_Single = nullptr;
    TType* m_Double = nullptr;
    TType* m_Bool = nullptr;
    TType* m_Char = nullptr;
    TType* m_String = nullptr;
    TType* m_Variant = nullptr;
    TType* m_NilT = nullptr;
    TType* m_Error = nullptr;
    TType* m_VarType = nullptr;
    TType* m_ExcType = nullptr;
    TType* m_Byte = nullptr;
    TType* m_ConstArray = nullptr;  // array of const
};

// ---------------------------------------------------------------- symbols and types

void TParser::Declare(const std::string& name, TSym sym, int pos) {
    TScope& scope = m_Locals ? *m_Locals : m_Globals;
    uint32_t hash = NameHash(name);
    if (scope.Find(name, hash)) Fail("Duplicate identifier '" + name + "'", pos);
    scope.Insert(m_Arena.Copy(name), hash, m_Arena.Make<TSym>(std::move(sym)));
}

TSym* TParser::Lookup(std::string_view name, uint32_t hash) {
    if (m_Locals) {
        if (TSym** local = m_Locals->Find(name, hash)) return *local;
    }
    TSym** global = m_Globals.Find(name, hash);
    return global ? *global : nullptr;
}

void TParser::InitBuiltinTypes() {
    auto alias = [&](const char* n, TType* t) {
        TSym s;
        s.kind = SymK::Type;
        s.type = t;
        SetGlobal(n, s);
    };
    m_Integer = NewType(TKind::Int, NR_S32, "INTEGER");
    m_Int64 = NewType(TKind::Int, INT_S64, "INT64");
    m_Byte = NewType(TKind::Int, NR_U8, "BYTE");
    m_Single = NewType(TKind::Real, REAL_SINGLE, "SINGLE");
    m_Double = NewType(TKind::Real, REAL_DOUBLE, "DOUBLE");
    m_Real = NewType(TKind::Real, REAL_EXTENDED, "EXTENDED");
    m_Bool = NewType(TKind::Bool, NR_U8, "BOOLEAN");
    m_Bool->high = 1;
    m_Char = NewType(TKind::Char, NR_U8, "CHAR");
    m_Char->high = 255;
    m_String = NewType(TKind::String, 0, "STRING");
    m_Variant = NewType(TKind::Variant, 0, "VARIANT");
    m_NilT = NewType(TKind::Nil);
    m_Error = NewType(TKind::Error);
    m_ConstArray = NewType(TKind::DArray);
    m_ConstArray->elem = m_Variant;
    alias("INTEGER", m_Integer);
    alias("LONGINT", m_Integer);
    alias("INT64", m_Int64);
    alias("BYTE", m_Byte);
    alias("CARDINAL", NewType(TKind::Int, NR_U32, "CARDINAL"));
    alias("LONGWORD", Lookup("CARDINAL")->type);
    alias("DWORD", Lookup("CARDINAL")->type);
    alias("SHORTINT", NewType(TKind::Int, NR_S8, "SHORTINT"));
    alias("WORD", NewType(TKind::Int, NR_U16, "WORD"));
    alias("SMALLINT", NewType(TKind::Int, NR_S16, "SMALLINT"));
    alias("SINGLE", m_Single);
    alias("DOUBLE", m_Double);
    alias("EXTENDED", m_Real);
    alias("REAL", m_Double);
    alias("CURRENCY", m_Double);
    alias("BOOLEAN", m_Bool);
    alias("CHAR", m_Char);
    alias("ANSICHAR", m_Char);
    alias("STRING", m_String);
    alias("ANSISTRING", m_String);
    alias("WIDESTRING", m_String);
    alias("PCHAR", m_String);
    alias("VARIANT", m_Variant);
    auto enumType = [&](const char* name, std::vector<std::string> names) {
        TType* t = NewType(TKind::Enum, NR_U8, name);
        t->names = names;
        t->high = static_cast<int64_t>(names.size()) - 1;
        alias(name, t);
        for (size_t i = 0; i < names.size(); ++i) {
            TSym s;
            s.kind = SymK::Const;
            s.type = t;
            s.ival = static_cast<int64_t>(i);
            SetGlobal(names[i], s);
        }
        return t;
    };
    m_VarType = enumType("TVARTYPE", {"VTNULL", "VTSTRING", "VTU64", "VTS32", "VTU32", "VTS16",
                                      "VTU16", "VTS8", "VTU8", "VTSINGLE", "VTDOUBLE", "VTEXTENDED",
                                      "VTRESOURCEPOINTER", "VTARRAY", "VTRECORD"});
    m_ExcType = enumType("TIFEXCEPTION", {"ERNOERROR",
                                          "ERCANNOTIMPORT",
                                          "ERINVALIDTYPE",
                                          "ERINTERNALERROR",
                                          "ERINVALIDHEADER",
                                          "ERINVALIDOPCODE",
                                          "ERINVALIDOPCODEPARAMETER",
                                          "ERNOMAINPROC",
                                          "EROUTOFGLOBALVARSRANGE",
                                          "EROUTOFPROCRANGE",
                                          "EROUTOFRANGE",
                                          "EROUTOFSTACKRANGE",
                                          "ERTYPEMISMATCH",
                                          "ERUNEXPECTEDEOF",
                                          "ERVERSIONERROR",
                                          "ERDIVIDEBYZERO",
                                          "ERMATHERROR",
                                          "ERCOULDNOTCALLPROC",
                                          "EROUTOFRECORDRANGE",
                                          "EROUTOFMEMORY",
                                          "EREXCEPTION",
                                          "ERNULLPOINTEREXCEPTION",
                                          "ERNULLVARIANTERROR",
                                          "ERINTERFACENOTSUPPORTED",
                                          "ERCUSTOMERROR"});
    SetGlobal("TPSEXCEPTION", *Lookup("TIFEXCEPTION"));
    auto constant = [&](const char* n, TType* t, int64_t v) {
        TSym s;
        s.kind = SymK::Const;
        s.type = t;
        s.ival = v;
        SetGlobal(n, s);
    };
    constant("TRUE", m_Bool, 1);
    constant("FALSE", m_Bool, 0);
    constant("MAXINT", m_Integer, INT32_MAX);
    constant("MAXLONGINT", m_Integer, INT32_MAX);
    // Delphi-style variant type codes for VarType.
    const std::pair<const char*, int> codes[] = {
        {"VAREMPTY", 0},     {"VARNULL", 1},     {"VARSMALLINT", 2},  {"VARINTEGER", 3},
        {"VARSINGLE", 4},    {"VARDOUBLE", 5},   {"VARBOOLEAN", 11},  {"VARVARIANT", 12},
        {"VARSHORTINT", 16}, {"VARBYTE", 17},    {"VARWORD", 18},     {"VARLONGWORD", 19},
        {"VARINT64", 20},    {"VARSTRING", 256}, {"VARARRAY", 0x2000}};
    for (auto [n, v] : codes) constant(n, m_Integer, v);
}

TType* TParser::TypeOfKind(uint8_t pk) {
    switch (pk & 0x7F) {
        case PK_INT:
            return m_Int64;
        case PK_REAL:
            return m_Real;
        case PK_SINGLE:
            return m_Single;
        case PK_STR:
            return m_String;
        case PK_BOOL:
            return m_Bool;
        case PK_CHAR:
            return m_Char;
        default:
            return m_Variant;
    }
}

TType* TParser::ParseTypeName() {
    int pos = m_Tok.pos;
    std::string name = ExpectIdent();
    TSym* s = Lookup(name);
    if (!s || s->kind != SymK::Type) Fail("Unknown type '" + name + "'", pos);
    if (s->type == m_String && Is(TTok::LBrack)) {  // string[N]
        Advance();
        ParseExpr();
        Expect(TTok::RBrack);
    }
    return s->type;
}

TType* TParser::ParseType() {
    Enter();
    TType* t = nullptr;
    int pos = m_Tok.pos;
    if (Is(TTok::KwArray)) {
        t = ParseArrayType();
    } else if (Is(TTok::KwRecord)) {
        t = ParseRecordType();
    } else if (Is(TTok::LParen)) {
        t = ParseEnumType();
    } else if (Accept(TTok::KwSet)) {
        Expect(TTok::KwOf);
        TType* base = ParseType();
        if (!IsOrdinal(base)) Fail("Set base must be an ordinal type", pos);
        t = NewType(TKind::Set);
        t->elem = base;
    } else if (Is(TTok::KwProcedure) || Is(TTok::KwFunction)) {
        bool func = Is(TTok::KwFunction);
        Advance();
        t = NewType(TKind::ProcT);
        ParseParams(t->sig);
        if (func) {
            Expect(TTok::Colon);
            t->sig.result = ParseType();
        }
    } else if (Is(TTok::Ident) && !(LookupToken() && LookupToken()->kind == SymK::Const)) {
        t = ParseTypeName();
    } else {
        // subrange lo..hi
        int64_t lo = ConstInt(ParseSimple(), pos);
        Expect(TTok::DotDot);
        int64_t hi = ConstInt(ParseSimple(), pos);
        (void)lo;
        (void)hi;
        t = m_Integer;
    }
    --m_Depth;
    return t;
}

TType* TParser::ParseArrayType() {
    int pos = m_Tok.pos;
    Expect(TTok::KwArray);
    if (Accept(TTok::KwOf)) {
        TType* t = NewType(TKind::DArray);
        t->elem = ParseType();
        return t;
    }
    Expect(TTok::LBrack);
    std::vector<std::pair<int64_t, int64_t>> dims;
    do {
        int64_t lo, hi;
        TSym* s = LookupToken();
        if (s && s->kind == SymK::Type && IsOrdinal(s->type)) {
            Advance();
            lo = s->type->low;
            hi = s->type->high;
        } else {
            lo = ConstInt(ParseSimple(), pos);
            Expect(TTok::DotDot);
            hi = ConstInt(ParseSimple(), pos);
        }
        if (hi < lo - 1 || hi - lo >= (1 << 24)) Fail("Invalid array bounds", pos);
        dims.push_back({lo, hi});
    } while (Accept(TTok::Comma));
    Expect(TTok::RBrack);
    Expect(TTok::KwOf);
    TType* elem = ParseType();
    for (size_t i = dims.size(); i-- > 0;) {
        TType* t = NewType(TKind::SArray);
        t->elem = elem;
        t->low = dims[i].first;
        t->high = dims[i].second;
        elem = t;
    }
    return elem;
}

TType* TParser::ParseRecordType() {
    Expect(TTok::KwRecord);
    TType* t = NewType(TKind::Record);
    while (!Is(TTok::KwEnd)) {
        std::vector<std::pair<std::string, int>> names;
        do {
            int pos = m_Tok.pos;
            names.push_back({ExpectIdent(), pos});
        } while (Accept(TTok::Comma));
        Expect(TTok::Colon);
        TType* ft = ParseType();
        for (auto& [n, pos] : names) {
            for (auto& f : t->fields)
                if (f.name == n) Fail("Duplicate identifier '" + n + "'", pos);
            t->fields.push_back({n, ft});
        }
        if (!Accept(TTok::Semi)) break;
    }
    Expect(TTok::KwEnd);
    return t;
}

TType* TParser::ParseEnumType() {
    Expect(TTok::LParen);
    TType* t = NewType(TKind::Enum, NR_U8);
    do {
        int pos = m_Tok.pos;
        std::string n = ExpectIdent();
        TSym s;
        s.kind = SymK::Const;
        s.type = t;
        s.ival = static_cast<int64_t>(t->names.size());
        Declare(n, s, pos);
        t->names.push_back(n);
    } while (Accept(TTok::Comma));
    Expect(TTok::RParen);
    t->high = static_cast<int64_t>(t->names.size()) - 1;
    return t;
}

// ---------------------------------------------------------------- declarations

void TParser::ParseProgram() {
    InitBuiltinTypes();
    if (m_Env.hostIndex) {
        m_Hosts = m_Env.hostIndex;
    } else {
        for (size_t i = 0; i < m_Env.hosts->size(); ++i)
            m_HostIndex.Set((*m_Env.hosts)[i].name, static_cast<int>(i));
        m_Hosts = &m_HostIndex;
    }
    auto main = std::make_unique<TFuncDef>();
    main->nslots = 0;
    m_Unit.funcs.push_back(std::move(main));
    Advance();
    if (m_Env.uses && !m_Env.uses("SYSTEM")) Fail("Unknown identifier 'SYSTEM'", 0);
    if (Accept(TTok::KwProgram)) {
        ExpectIdent();
        Expect(TTok::Semi);
    }
    if (Is(TTok::KwUses)) ParseUses();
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
    for (auto& f : m_Unit.funcs)
        if (f->name.size() && !f->defined) Fail("Unsatisfied forward '" + f->name + "'", f->pos);
    int pos = m_Tok.pos;
    if (!Is(TTok::KwBegin)) Fail("'BEGIN' expected", pos);
    m_Func = nullptr;
    m_Unit.funcs[0]->body = ParseBlock();
    Expect(TTok::Dot);
}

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
    if (isFunction || Is(TTok::Colon)) {
        Expect(TTok::Colon);
        sig.result = ParseType();
    }
    Expect(TTok::Semi);
    TSym* existing = nullptr;
    if (TSym** found = m_Globals.Find(name)) existing = *found;
    TFuncDef* f = nullptr;
    if (existing && existing->kind == SymK::Func && !m_Unit.funcs[existing->index]->defined) {
        f = m_Unit.funcs[existing->index].get();
        if (f->sig.params.size() != sig.params.size())
            Fail("Declaration of '" + name + "' differs from the forward declaration", pos);
    } else {
        if (existing) Fail("Duplicate identifier '" + name + "'", pos);
        auto def = std::make_unique<TFuncDef>();
        def->name = name;
        def->pos = pos;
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
    m_RoutineScope.Clear();
    m_Locals = &m_RoutineScope;
    m_Func = f;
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
    Expect(TTok::Semi);
    m_Locals = nullptr;
    m_Func = nullptr;
}

// ---------------------------------------------------------------- statements

PStmt TParser::ParseBlock() {
    auto b = NewStmt();
    b->kind = SK::Block;
    b->pos = m_Tok.pos;
    Expect(TTok::KwBegin);
    StatementList(*b, TTok::KwEnd);
    Expect(TTok::KwEnd);
    return b;
}

void TParser::StatementList(TStmt& block, TTok end1, TTok end2) {
    for (;;) {
        if (Is(end1) || (end2 != TTok::Eof && Is(end2))) return;
        block.s.push_back(ParseStatement());
        if (Is(end1) || (end2 != TTok::Eof && Is(end2))) return;
        if (!Accept(TTok::Semi)) Fail("';' expected", m_Tok.pos);
    }
}

PStmt TParser::ParseStatement() {
    Enter();
    PStmt s;
    int pos = m_Tok.pos;
    // label: statement
    if (Is(TTok::IntLit) || Is(TTok::Ident)) {
        TSym* sym = Is(TTok::Ident) ? LookupToken() : Lookup(std::to_string(m_Tok.ival));
        if (sym && sym->kind == SymK::Label) {
            Advance();
            Expect(TTok::Colon);
            s = NewStmt();
            s->kind = SK::Block;
            s->pos = pos;
            auto l = NewStmt();
            l->kind = SK::Label;
            l->label = sym->index;
            l->pos = pos;
            s->s.push_back(std::move(l));
            if (!Is(TTok::Semi) && !Is(TTok::KwEnd)) s->s.push_back(ParseStatement());
            --m_Depth;
            return s;
        }
    }
    switch (m_Tok.kind) {
        case TTok::KwBegin:
            s = ParseBlock();
            break;
        case TTok::KwIf:
            s = ParseIf();
            break;
        case TTok::KwCase:
            s = ParseCase();
            break;
        case TTok::KwFor:
            s = ParseFor();
            break;
        case TTok::KwWhile:
            s = ParseWhile();
            break;
        case TTok::KwRepeat:
            s = ParseRepeat();
            break;
        case TTok::KwTry:
            s = ParseTry();
            break;
        case TTok::KwWith:
            s = ParseWith();
            break;
        case TTok::KwRaise:
            Advance();
            s = NewStmt();
            s->kind = SK::ReRaise;
            s->pos = pos;
            break;
        case TTok::KwGoto: {
            Advance();
            std::string n = Is(TTok::IntLit) ? std::to_string(m_Tok.ival) : std::string(m_Tok.text);
            TSym* sym = Lookup(n);
            if (!sym || sym->kind != SymK::Label) Fail("Unknown label '" + n + "'", m_Tok.pos);
            Advance();
            s = NewStmt();
            s->kind = SK::Goto;
            s->label = sym->index;
            s->pos = pos;
            break;
        }
        case TTok::Ident:
            s = ParseAssignOrCall();
            break;
        default:
            s = NewStmt();
            s->pos = pos;
            if (!Is(TTok::Semi) && !Is(TTok::KwEnd) && !Is(TTok::KwUntil) && !Is(TTok::KwElse) &&
                !Is(TTok::KwExcept) && !Is(TTok::KwFinally))
                Fail("Syntax error", pos);
            break;
    }
    --m_Depth;
    return s;
}

PStmt TParser::ParseAssignOrCall() {
    int pos = m_Tok.pos;
    auto s = NewStmt();
    s->pos = pos;
    TSym* sym = LookupToken();
    // Statement words that are not reserved: a declaration of the same name hides them.
    enum class TWord : uint8_t { None, Exit, Break, Continue, Inc, Dec, Include, Exclude };
    TWord word = TWord::None;
    if (!sym) {
        std::string_view name = m_Tok.text;
        word = name == "EXIT"       ? TWord::Exit
               : name == "BREAK"    ? TWord::Break
               : name == "CONTINUE" ? TWord::Continue
               : name == "INC"      ? TWord::Inc
               : name == "DEC"      ? TWord::Dec
               : name == "INCLUDE"  ? TWord::Include
               : name == "EXCLUDE"  ? TWord::Exclude
                                    : TWord::None;
    }
    if (word == TWord::Exit || word == TWord::Break || word == TWord::Continue) {
        Advance();
        if (word == TWord::Exit) {
            s->kind = SK::Exit;
            if (Accept(TTok::LParen)) Expect(TTok::RParen);
        } else {
            if (m_LoopDepth == 0)
                Fail(word == TWord::Break ? "BREAK outside a loop" : "CONTINUE outside a loop",
                     pos);
            s->kind = word == TWord::Break ? SK::Break : SK::Continue;
        }
        return s;
    }
    if (word == TWord::Include || word == TWord::Exclude) {
        // Include(s, e) is s := s + [e]; Exclude(s, e) is s := s - [e].
        Advance();
        Expect(TTok::LParen);
        PExpr target = ParseDesignator();
        if (!IsLValue(*target)) Fail("Variable expected", pos);
        if (target->type->kind != TKind::Set) Fail("Type mismatch", pos);
        Expect(TTok::Comma);
        int epos = m_Tok.pos;
        auto single = NewExpr();
        single->kind = EK::SetCons;
        single->pos = epos;
        single->ival = 1;  // constructor, type open
        single->type = target->type;
        single->kids.push_back(Convert(ParseExpr(), target->type->elem, epos));
        Expect(TTok::RParen);
        TType* t = target->type;
        PExpr set = Binary(word == TWord::Include ? Op::Add : Op::Sub, Clone(m_Arena, *target),
                           Convert(std::move(single), t, epos), pos);
        s->kind = SK::Assign;
        s->e.push_back(std::move(target));
        s->e.push_back(Convert(std::move(set), t, pos));
        return s;
    }
    if (word == TWord::Inc || word == TWord::Dec) {
        Advance();
        Expect(TTok::LParen);
        PExpr target = ParseDesignator();
        if (!IsLValue(*target) || !IsOrdinal(target->type)) Fail("Variable expected", pos);
        PExpr step = IntConst(1, pos);
        if (Accept(TTok::Comma)) step = Convert(ParseExpr(), m_Int64, pos, true);
        Expect(TTok::RParen);
        TType* t = target->type;
        PExpr cur = Clone(m_Arena, *target);
        if (t->kind != TKind::Int) cur = Convert(std::move(cur), m_Integer, pos, true);
        PExpr sum =
            Binary(word == TWord::Inc ? Op::Add : Op::Sub, std::move(cur), std::move(step), pos);
        s->kind = SK::Assign;
        s->e.push_back(std::move(target));
        s->e.push_back(Convert(std::move(sum), t, pos, true));
        return s;
    }
    PExpr target = ParseDesignator();
    if (Accept(TTok::Assign)) {
        if (!IsLValue(*target)) Fail("Variable expected", pos);
        if (target->kind == EK::Slot && target->ref == 0 && m_Func == nullptr && false) {
        }
        int vpos = m_Tok.pos;
        PExpr value;
        // Assigning a routine to a procedural variable.
        if (target->type->kind == TKind::ProcT && Is(TTok::Ident)) {
            TSym* f = Lookup(m_Tok.text);
            if (f && f->kind == SymK::Func) {
                Advance();
                value = NewExpr();
                value->kind = EK::ProcAddr;
                value->ref = f->index;
                value->type = target->type;
                value->pos = vpos;
            }
        }
        if (!value) value = Convert(ParseExpr(), target->type, vpos);
        s->kind = SK::Assign;
        s->e.push_back(std::move(target));
        s->e.push_back(std::move(value));
        return s;
    }
    if (target->kind == EK::Slot || target->kind == EK::Global || target->kind == EK::Index ||
        target->kind == EK::Field) {
        if (target->type->kind == TKind::ProcT) {
            target = CallProcVar(std::move(target), pos);
        } else {
            Fail("Syntax error", m_Tok.pos);
        }
    }
    if (target->kind == EK::Const) Fail("Syntax error", pos);
    s->kind = SK::Expr;
    s->e.push_back(std::move(target));
    return s;
}

PStmt TParser::ParseIf() {
    auto s = NewStmt();
    s->kind = SK::If;
    s->pos = m_Tok.pos;
    Advance();
    int pos = m_Tok.pos;
    s->e.push_back(Convert(ParseExpr(), m_Bool, pos));
    Expect(TTok::KwThen);
    s->s.push_back(ParseStatement());
    if (Accept(TTok::KwElse)) s->s.push_back(ParseStatement());
    return s;
}

PStmt TParser::ParseCase() {
    auto s = NewStmt();
    s->kind = SK::Case;
    s->pos = m_Tok.pos;
    Advance();
    int pos = m_Tok.pos;
    PExpr sel = ParseExpr();
    TType* st = sel->type;
    if (st->kind == TKind::Char) {
        // keep as char
    } else if (!IsOrdinal(st) && st->kind != TKind::String && st->kind != TKind::Real)
        Fail("Ordinal, string or real selector expected", pos);
    s->e.push_back(std::move(sel));
    Expect(TTok::KwOf);
    s->s.push_back(nullptr);
    while (!Is(TTok::KwElse) && !Is(TTok::KwEnd)) {
        TCaseArm& arm = s->arms.emplace_back();
        do {
            int lpos = m_Tok.pos;
            PExpr lo = Fold(Convert(ParseExpr(), st, lpos));
            if (lo->kind != EK::Const) Fail("Constant expression expected", lpos);
            if (Accept(TTok::DotDot)) {
                PExpr hi = Fold(Convert(ParseExpr(), st, lpos));
                if (hi->kind != EK::Const) Fail("Constant expression expected", lpos);
                auto r = NewExpr();
                r->kind = EK::Binary;
                r->op = Op::Range;
                r->type = st;
                r->kids.push_back(std::move(lo));
                r->kids.push_back(std::move(hi));
                arm.labels.push_back(std::move(r));
            } else {
                arm.labels.push_back(std::move(lo));
            }
        } while (Accept(TTok::Comma));
        Expect(TTok::Colon);
        arm.body = ParseStatement();
        if (!Accept(TTok::Semi)) break;
    }
    if (Accept(TTok::KwElse)) {
        auto b = NewStmt();
        b->kind = SK::Block;
        b->pos = m_Tok.pos;
        StatementList(*b, TTok::KwEnd);
        s->s[0] = std::move(b);
    }
    Expect(TTok::KwEnd);
    return s;
}

PStmt TParser::ParseFor() {
    auto s = NewStmt();
    s->kind = SK::For;
    s->pos = m_Tok.pos;
    Advance();
    int pos = m_Tok.pos;
    PExpr var = ParseDesignator();
    if ((var->kind != EK::Slot && var->kind != EK::Global) || !IsOrdinal(var->type))
        Fail("Ordinal variable expected", pos);
    Expect(TTok::Assign);
    TType* vt = var->type;
    PExpr from = Convert(ParseExpr(), vt, pos);
    if (Accept(TTok::KwDownto))
        s->down = true;
    else
        Expect(TTok::KwTo);
    PExpr to = Convert(ParseExpr(), vt, pos);
    Expect(TTok::KwDo);
    s->e.push_back(std::move(var));
    s->e.push_back(std::move(from));
    s->e.push_back(std::move(to));
    ++m_LoopDepth;
    s->s.push_back(ParseStatement());
    --m_LoopDepth;
    return s;
}

PStmt TParser::ParseWhile() {
    auto s = NewStmt();
    s->kind = SK::While;
    s->pos = m_Tok.pos;
    Advance();
    int pos = m_Tok.pos;
    s->e.push_back(Convert(ParseExpr(), m_Bool, pos));
    Expect(TTok::KwDo);
    ++m_LoopDepth;
    s->s.push_back(ParseStatement());
    --m_LoopDepth;
    return s;
}

PStmt TParser::ParseRepeat() {
    auto s = NewStmt();
    s->kind = SK::Repeat;
    s->pos = m_Tok.pos;
    Advance();
    auto body = NewStmt();
    body->kind = SK::Block;
    ++m_LoopDepth;
    StatementList(*body, TTok::KwUntil);
    --m_LoopDepth;
    Expect(TTok::KwUntil);
    int pos = m_Tok.pos;
    s->e.push_back(Convert(ParseExpr(), m_Bool, pos));
    s->s.push_back(std::move(body));
    return s;
}

PStmt TParser::ParseTry() {
    auto s = NewStmt();
    s->pos = m_Tok.pos;
    Advance();
    auto body = NewStmt();
    body->kind = SK::Block;
    StatementList(*body, TTok::KwExcept, TTok::KwFinally);
    s->s.push_back(std::move(body));
    auto handler = NewStmt();
    handler->kind = SK::Block;
    if (Accept(TTok::KwFinally)) {
        s->kind = SK::TryFinally;
        StatementList(*handler, TTok::KwEnd);
    } else {
        Expect(TTok::KwExcept);
        s->kind = SK::TryExcept;
        StatementList(*handler, TTok::KwEnd);
    }
    Expect(TTok::KwEnd);
    s->s.push_back(std::move(handler));
    return s;
}

PStmt TParser::ParseWith() {
    int pos = m_Tok.pos;
    Advance();
    size_t mark = m_With.size();
    do {
        int epos = m_Tok.pos;
        PExpr e = ParseDesignator();
        if (e->type->kind != TKind::Record) Fail("Record expected", epos);
        m_With.push_back({e.get()});
        m_WithStore.push_back(std::move(e));
    } while (Accept(TTok::Comma));
    Expect(TTok::KwDo);
    PStmt body = ParseStatement();
    m_With.resize(mark);
    (void)pos;
    return body;
}

// ---------------------------------------------------------------- expressions

PExpr TParser::ParseExpr() {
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
        l = Binary(op, std::move(l), ParseSimple(), pos);
    }
}

PExpr TParser::ParseSimple() {
    Enter();
    PExpr l;
    int pos = m_Tok.pos;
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
            e = IntConst(m_Tok.ival, pos);
            Advance();
            break;
        case TTok::RealLit:
            e = ConstExpr(m_Real, pos);
            e->rval = m_Tok.rval;
            Advance();
            break;
        case TTok::StrLit:
            if (m_Tok.text.size() == 1) {
                e = IntConst(static_cast<unsigned char>(m_Tok.text[0]), pos, m_Char);
            } else {
                e = ConstExpr(m_String, pos);
                e->sval = m_Arena.Copy(m_Tok.text);
            }
            Advance();
            break;
        case TTok::LParen:
            Advance();
            e = ParseExpr();
            Expect(TTok::RParen);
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
            if (!elemType) elemType = a->type;
            if (Accept(TTok::DotDot)) {
                PExpr b = Fold(ParseExpr());
                auto r = NewExpr();
                r->kind = EK::Binary;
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
            case SymK::Type: {
                // A type cast: Type(expr).
                Expect(TTok::LParen);
                int epos = m_Tok.pos;
                PExpr v = ParseExpr();
                Expect(TTok::RParen);
                return Convert(std::move(v), s->type, epos, true);
            }
            case SymK::Func:
                return CallScript(s->index, pos);
            case SymK::Host:
                return CallHost(s->index, pos);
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
            do {
                int ipos = m_Tok.pos;
                PExpr idx = ParseExpr();
                TType* t = e->type;
                auto n = NewExpr();
                n->pos = pos;
                if (t->kind == TKind::String) {
                    n->kind = EK::StrIndex;
                    n->type = m_Char;
                    idx = Convert(std::move(idx), m_Integer, ipos);
                } else if (t->kind == TKind::SArray || t->kind == TKind::DArray) {
                    n->kind = EK::Index;
                    n->type = t->elem;
                    if (!IsOrdinal(idx->type) && idx->type->kind != TKind::Variant)
                        Fail("Ordinal expression expected", ipos);
                    idx = Convert(std::move(idx), m_Int64, ipos, true);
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
            e = CallProcVar(std::move(e), pos);
        } else {
            return e;
        }
    }
}

TArgs TParser::ParseArgs() {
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
    if (args.size() != sig.params.size()) Fail("Invalid number of parameters", pos);
    for (size_t i = 0; i < args.size(); ++i) {
        const TParam& p = sig.params[i];
        PExpr a = std::move(args[i]);
        if (p.byRef) {
            if (!IsLValue(*a) || a->kind == EK::StrIndex) Fail("Variable expected", a->pos);
            bool ok = a->type == p.type ||
                      (a->type->kind == p.type->kind &&
                       (a->type->kind == TKind::Int
                            ? a->type->sub == p.type->sub
                            : a->type->kind != TKind::Enum && a->type->kind != TKind::Record &&
                                  a->type->kind != TKind::SArray));
            if (p.open && (a->type->kind == TKind::DArray || a->type->kind == TKind::SArray))
                ok = true;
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
    e->argByRef.push_back(false);
    BindArgs(*e, ParseArgs(), sig, pos);
    return e;
}

PExpr TParser::CallHost(int host, int pos) {
    const THostDecl& d = (*m_Env.hosts)[host];
    auto [it, fresh] = m_HostImport.try_emplace(host, static_cast<int>(m_Unit.hosts.size()));
    int import = it->second;
    if (fresh) {
        m_Unit.hosts.push_back({d.name, d.signature});
        m_Unit.hostEngineIndex.push_back(host);
        TSig& sig = m_ImportSigs.emplace_back();
        for (uint8_t p : d.params) {
            TParam prm;
            prm.type = TypeOfKind(p);
            prm.byRef = (p & 0x80) != 0;
            sig.params.push_back(prm);
        }
    }
    auto e = NewExpr();
    e->kind = EK::HostCall;
    e->ref = import;
    e->pos = pos;
    e->type = d.hasResult ? TypeOfKind(d.resultKind) : m_Error;
    TArgs args = ParseArgs();
    const TSig& declared = m_ImportSigs[static_cast<size_t>(import)];
    // Integer var parameters of host functions accept any integer variable.
    bool widened = false;
    for (size_t i = 0; i < args.size() && i < declared.params.size(); ++i)
        widened |= declared.params[i].byRef && declared.params[i].type != args[i]->type &&
                   declared.params[i].type->kind == args[i]->type->kind;
    if (!widened) {
        BindArgs(*e, std::move(args), declared, pos);
        return e;
    }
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
        case TKind::Enum:
            return false;
        case TKind::Set:
            return from->kind == TKind::Set &&
                   (from->elem == to->elem || from->elem->kind == to->elem->kind);
        case TKind::DArray:
            return (from->kind == TKind::DArray && Compatible(from->elem, to->elem) &&
                    Compatible(to->elem, from->elem)) ||
                   from->kind == TKind::Nil;
        case TKind::SArray:
            return from->kind == TKind::SArray && from->high - from->low == to->high - to->low &&
                   from->elem == to->elem;
        case TKind::ProcT:
            return from->kind == TKind::ProcT || from->kind == TKind::Nil;
        default:
            return false;
    }
}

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
        return Fold(std::move(c));
    };
    // Set and array constructors take the type of their target.
    if (e->kind == EK::SetCons && e->ival == 1) {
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
            if (to->kind == TKind::Int && to->sub != NR_S32 && to->sub != INT_S64)
                return wrap(Op::Narrow, to);
            return e;
        }
        Fail("Type mismatch", pos);
    }
    if (cast && IsOrdinal(from) && IsOrdinal(to)) {
        if (to->kind == TKind::Int && (to->sub == INT_S64 || to->sub == NR_S32) &&
            from->kind != TKind::Int) {
            e->type = to;
            return Fold(std::move(e));
        }
        return wrap(Op::Narrow, to);
    }
    if (cast && to->kind == TKind::String && from->kind == TKind::Char)
        return wrap(Op::CharToStr, to);
    if (cast && from->kind == to->kind && from->kind != TKind::Int && from->kind != TKind::Real) {
        e->type = to;
        return e;
    }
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
            if (to->sub == INT_S64 || to->sub == from->sub) {
                if (to->sub == INT_S64) {
                    e->type = to;
                    return e;
                }
                return e;
            }
            if (to->sub == NR_S32 && from->sub != INT_S64 && from->sub != NR_U32) {
                e->type = to;
                return e;
            }
            return wrap(Op::Narrow, to);
        case TKind::Real:
            if (from->kind == TKind::Int) {
                if (to->sub == REAL_SINGLE) {
                    e = wrap(Op::IntToReal, m_Real);
                    return wrap(Op::RealToSingle, to);
                }
                return wrap(Op::IntToReal, to);
            }
            if (to->sub == REAL_SINGLE && from->sub != REAL_SINGLE)
                return wrap(Op::RealToSingle, to);
            e->type = to;
            return e;
        case TKind::String:
            if (from->kind == TKind::Char) return wrap(Op::CharToStr, to);
            return e;
        case TKind::DArray:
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
            if (from->kind == TKind::Nil) {
                auto z = IntConst(0, e->pos);
                z->type = to;
                return z;
            }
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
        if (t->kind != TKind::Int && t->kind != TKind::Real && t->kind != TKind::Variant)
            Fail("Type mismatch", pos);
        u->type = t;
        if (t->kind == TKind::Int && t->sub != NR_S32 && t->sub != INT_S64) u->type = m_Integer;
    } else {
        if (t->kind != TKind::Int && t->kind != TKind::Bool && t->kind != TKind::Variant)
            Fail("Type mismatch", pos);
        u->type = t;
    }
    u->kids.push_back(std::move(e));
    PExpr r = Fold(std::move(u));
    if (r->kind == EK::Unary && r->type->kind == TKind::Int && r->type->sub != NR_S32 &&
        r->type->sub != INT_S64) {
        TType* narrow = r->type;  // read before `r` is moved into the call
        return Convert(std::move(r), narrow, pos, true);
    }
    return r;
}

PExpr TParser::Binary(Op op, PExpr l, PExpr r, int pos) {
    TType* lt = l->type;
    TType* rt = r->type;
    auto b = NewExpr();
    b->kind = EK::Binary;
    b->op = op;
    b->pos = pos;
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
    if (lt->kind == TKind::Variant || rt->kind == TKind::Variant) {
        l = Convert(std::move(l), m_Variant, pos);
        r = Convert(std::move(r), m_Variant, pos);
        return finish(isCmp ? m_Bool : m_Variant);
    }
    if (lt->kind == TKind::Set || rt->kind == TKind::Set) {
        if (l->kind == EK::SetCons && l->ival == 1 && rt->kind == TKind::Set)
            l = Convert(std::move(l), rt, pos);
        if (r->kind == EK::SetCons && r->ival == 1 && l->type->kind == TKind::Set)
            r = Convert(std::move(r), l->type, pos);
        lt = l->type;
        rt = r->type;
        if (lt->kind != TKind::Set || rt->kind != TKind::Set) Fail("Type mismatch", pos);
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
            l = Convert(std::move(l), m_Real, pos);
            r = Convert(std::move(r), m_Real, pos);
            return finish(isCmp ? m_Bool : m_Real);
        }
        if (isCmp) return finish(m_Bool);
        // The result takes the left operand's type.
        TType* res = lt;
        if (res->sub == INT_S64) r = Convert(std::move(r), m_Int64, pos);
        return finish(res);
    }
    if (lt->kind == TKind::Bool && rt->kind == TKind::Bool) {
        if (op == Op::And || op == Op::Or || op == Op::Xor) return finish(m_Bool);
        if (isCmp) return finish(m_Bool);
        Fail("Type mismatch", pos);
    }
    if ((lt->kind == TKind::Enum || lt->kind == TKind::Char || lt->kind == TKind::ProcT) && isCmp &&
        (lt == rt || lt->kind == rt->kind || rt->kind == TKind::Nil)) {
        if (rt->kind == TKind::Nil) r = IntConst(0, pos);
        return finish(m_Bool);
    }
    if (lt->kind == TKind::DArray && rt->kind == TKind::Nil && isCmp) Fail("Type mismatch", pos);
    Fail("Type mismatch", pos);
}

// Folds a comparison of two constants into 0 or 1; false when `op` compares nothing.
template <class T>
bool FoldComparison(Op op, const T& x, const T& y, int64_t& result) {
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

PExpr TParser::Fold(PExpr e) {
    auto allConst = [&]() {
        for (auto& k : e->kids)
            if (k->kind != EK::Const) return false;
        return !e->kids.empty();
    };
    if ((e->kind != EK::Binary && e->kind != EK::Unary && e->kind != EK::Conv) || !allConst())
        return e;
    TType* t = e->type;
    auto out = ConstExpr(t, e->pos);
    const TExpr& a = *e->kids[0];
    if (e->kind == EK::Conv) {
        switch (e->op) {
            case Op::IntToReal:
                out->rval = static_cast<double>(a.ival);
                return out;
            case Op::RealToSingle:
                out->rval = static_cast<float>(a.rval);
                return out;
            case Op::CharToStr: {
                char c = static_cast<char>(a.ival);
                out->sval = m_Arena.Copy(std::string_view(&c, 1));
            }
                return out;
            case Op::Narrow: {
                int64_t v = a.ival;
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
                if (t->kind == TKind::Char) v = static_cast<uint8_t>(v);
                out->ival = v;
                return out;
            }
            default:
                return e;
        }
    }
    if (e->kind == EK::Unary) {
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
    if (e->op == Op::Range || e->op == Op::In) return e;
    if (at->kind == TKind::Set || at->kind == TKind::Variant) return e;
    if (at->kind == TKind::String || at->kind == TKind::Char) {
        auto text = [](const TExpr& x) {
            return x.type->kind == TKind::Char ? std::string(1, static_cast<char>(x.ival))
                                               : std::string(x.sval);
        };
        std::string x = text(a), y = text(b);
        if (FoldComparison(e->op, x, y, out->ival)) return out;
        if (e->op != Op::Add) return e;
        out->sval = m_Arena.Copy(x + y);
        return out;
    }
    if (at->kind == TKind::Real) {
        double x = a.rval, y = b.rval;
        if (FoldComparison(e->op, x, y, out->ival)) return out;
        switch (e->op) {
            case Op::Add:
                out->rval = x + y;
                return out;
            case Op::Sub:
                out->rval = x - y;
                return out;
            case Op::Mul:
                out->rval = x * y;
                return out;
            case Op::RDiv:
                if (y == 0) return e;
                out->rval = x / y;
                return out;
            default:
                return e;
        }
    }
    int64_t x = a.ival, y = b.ival, v;
    if (FoldComparison(e->op, x, y, out->ival)) return out;
    switch (e->op) {
        case Op::Add:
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
            if (y == 0 || (y == -1 && x == INT64_MIN)) return e;
            v = x / y;
            break;
        case Op::Mod:
            if (y == 0 || (y == -1 && x == INT64_MIN)) return e;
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
            v = static_cast<int64_t>(static_cast<uint64_t>(x) << (y & 63));
            break;
        case Op::Shr:
            v = t->sub == INT_S64 ? static_cast<int64_t>(static_cast<uint64_t>(x) >> (y & 63))
                                  : static_cast<int64_t>(static_cast<uint32_t>(x) >> (y & 31));
            break;
        default:
            return e;
    }
    if (t->kind == TKind::Int && t->sub != INT_S64) v = static_cast<int32_t>(v);
    if (t->kind == TKind::Int && t->sub == NR_U32) v = static_cast<uint32_t>(v);
    out->ival = v;
    return out;
}

}  // namespace

namespace {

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
    auto one = [&]() {
        TArgs args = ParseArgs();
        if (args.size() != 1) Fail("Invalid number of parameters", pos);
        return std::move(args[0]);
    };
    auto arrayLen = [&](PExpr a) -> PExpr {
        if (a->type->kind == TKind::SArray) return IntConst(a->type->high - a->type->low + 1, pos);
        return unary(Op::ArrLen, std::move(a), m_Integer);
    };
    if (name == "LENGTH" || name == "GETARRAYLENGTH") {
        PExpr a = one();
        if (a->type->kind == TKind::String || a->type->kind == TKind::Char) {
            if (name == "GETARRAYLENGTH") Fail("Type mismatch", pos);
            return unary(Op::StrLen, Convert(std::move(a), m_String, pos), m_Integer);
        }
        if (a->type->kind == TKind::SArray || a->type->kind == TKind::DArray)
            return arrayLen(std::move(a));
        if (a->type->kind == TKind::Variant)
            return unary(Op::StrLen, Convert(std::move(a), m_String, pos), m_Integer);
        Fail("Type mismatch", pos);
    }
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
        if (t->kind == TKind::DArray) {
            if (!a) Fail("Type mismatch", pos);
            if (!high) return IntConst(0, pos);
            return Binary(Op::Sub, arrayLen(std::move(a)), IntConst(1, pos), pos);
        }
        if (t->kind == TKind::String) {
            if (!high) return IntConst(1, pos);
            return unary(Op::StrLen, std::move(a), m_Integer);
        }
        if (t->kind == TKind::SArray) return IntConst(high ? t->high : t->low, pos);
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
        if (IsOrdinal(t)) return IntConst(high ? t->high : t->low, pos, t);
        Fail("Type mismatch", pos);
    }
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
        PExpr r = Binary(name == "SUCC" ? Op::Add : Op::Sub,
                         Convert(std::move(a), m_Integer, pos, true), IntConst(1, pos), pos);
        return Convert(std::move(r), t, pos, true);
    }
    if (name == "ASSIGNED") {
        PExpr a = one();
        if (a->type->kind == TKind::ProcT) {
            a->type = m_Integer;
            return Binary(Op::Ne, std::move(a), IntConst(0, pos), pos);
        }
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
    return CallLibrary(name, hash, pos, handled);
}

// A call of a standard library routine; `handled` is false when `name` is none.
PExpr TParser::CallLibrary(const std::string& name, uint32_t hash, int pos, bool& handled) {
    int id = FindBuiltin(name, hash);
    handled = id >= 0;
    if (!handled) return nullptr;
    return BindLibrary(id, ParseArgs(), pos);
}

// Copy of a string, or of part of a dynamic array (from a zero-based index).
PExpr TParser::CallCopy(int pos) {
    TArgs args = ParseArgs();
    if (args.size() != 3 || args[0]->type->kind != TKind::DArray)
        return BindLibrary(FindBuiltin("COPY"), std::move(args), pos);
    auto e = NewExpr();
    e->kind = EK::Builtin;
    e->ref = BI_ARRAY_COPY;
    e->type = args[0]->type;
    e->pos = pos;
    e->kids.push_back(std::move(args[0]));
    e->kids.push_back(Convert(std::move(args[1]), m_Int64, pos));
    e->kids.push_back(Convert(std::move(args[2]), m_Int64, pos));
    e->argByRef.assign(3, false);
    return e;
}

PExpr TParser::BindLibrary(int id, TArgs args, int pos) {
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
            if (!IsLValue(*a) || a->kind == EK::StrIndex || a->type->kind != TypeOfKind(pk)->kind)
                Fail("Variable expected", a->pos);
            e->argByRef.push_back(true);
        } else {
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

}  // namespace

bool ParseUnit(std::string_view source, const TCompileEnv& env, TUnit& unit,
               std::vector<TScriptMessage>& messages) {
    TParser parser(source, env, unit);
    try {
        parser.ParseProgram();
        return true;
    } catch (const TCompileError& e) {
        TScriptMessage m;
        m.text = e.text;
        m.pos = e.pos;
        messages.push_back(std::move(m));
    } catch (const std::exception& e) {
        TScriptMessage m;
        m.text = std::string("Internal error: ") + e.what();
        messages.push_back(std::move(m));
    }
    return false;
}

namespace {

bool HostKind(std::string_view type, uint8_t& kind) {
    static const std::pair<const char*, uint8_t> kinds[] = {
        {"STRING", PK_STR},   {"ANSISTRING", PK_STR}, {"INTEGER", PK_INT}, {"LONGINT", PK_INT},
        {"CARDINAL", PK_INT}, {"LONGWORD", PK_INT},   {"BYTE", PK_INT},    {"WORD", PK_INT},
        {"SMALLINT", PK_INT}, {"SHORTINT", PK_INT},   {"INT64", PK_INT},   {"SINGLE", PK_SINGLE},
        {"DOUBLE", PK_REAL},  {"EXTENDED", PK_REAL},  {"REAL", PK_REAL},   {"BOOLEAN", PK_BOOL},
        {"CHAR", PK_CHAR},    {"VARIANT", PK_OTHER}};
    for (auto [n, k] : kinds) {
        if (type == n) {
            kind = k;
            return true;
        }
    }
    return false;
}

}  // namespace

bool ParseHostDeclaration(std::string_view text, THostDecl& out, std::string& error) {
    TLexer lex(text);
    TToken t = lex.Next();
    out = THostDecl{};
    bool func = t.kind == TTok::KwFunction;
    if (!func && t.kind != TTok::KwProcedure) {
        error = "'procedure' or 'function' expected";
        return false;
    }
    t = lex.Next();
    if (t.kind != TTok::Ident) {
        error = "name expected";
        return false;
    }
    out.name = t.text;
    t = lex.Next();
    if (t.kind == TTok::LParen) {
        t = lex.Next();
        while (t.kind != TTok::RParen) {
            bool byRef = false;
            if (t.kind == TTok::KwVar || t.kind == TTok::KwOut) {
                byRef = true;
                t = lex.Next();
            } else if (t.kind == TTok::KwConst) {
                t = lex.Next();
            }
            int count = 0;
            while (t.kind == TTok::Ident) {
                ++count;
                t = lex.Next();
                if (t.kind != TTok::Comma) break;
                t = lex.Next();
            }
            if (count == 0 || t.kind != TTok::Colon) {
                error = "parameter list malformed";
                return false;
            }
            t = lex.Next();
            uint8_t kind;
            if (t.kind != TTok::Ident || !HostKind(t.text, kind)) {
                error = "unsupported parameter type";
                return false;
            }
            for (int i = 0; i < count; ++i) out.params.push_back(kind | (byRef ? 0x80 : 0));
            t = lex.Next();
            if (t.kind == TTok::Semi)
                t = lex.Next();
            else if (t.kind != TTok::RParen) {
                error = "')' expected";
                return false;
            }
        }
        t = lex.Next();
    }
    if (t.kind == TTok::Colon) {
        t = lex.Next();
        if (t.kind != TTok::Ident || !HostKind(t.text, out.resultKind)) {
            error = "unsupported result type";
            return false;
        }
        out.hasResult = true;
        t = lex.Next();
    } else if (func) {
        error = "result type expected";
        return false;
    }
    if (t.kind == TTok::Semi) t = lex.Next();
    if (t.kind != TTok::Eof) {
        error = "unexpected text after the declaration";
        return false;
    }
    uint32_t h = 2166136261u;
    auto mix = [&](uint8_t b) {
        h ^= b;
        h *= 16777619u;
    };
    for (char c : out.name) mix(static_cast<uint8_t>(c));
    for (uint8_t p : out.params) mix(p);
    mix(out.hasResult ? out.resultKind : 0xFE);
    out.signature = h;
    return true;
}

TCompileResult CompileSource(std::string_view source, const TCompileEnv& env) {
    TAstArena privateArena;
    TCompileEnv local;
    const TCompileEnv* use = &env;
    if (!env.arena) {
        local = env;
        local.arena = &privateArena;
        use = &local;
    }
    // The tree dies with the arena's contents; the unit must go first.
    struct TArenaReset {
        TAstArena& arena;
        ~TArenaReset() { arena.Reset(); }
    } reset{*use->arena};
    TCompileResult result;
    TUnit unit;
    TProgram program;
    bool ok = ParseUnit(source, *use, unit, result.messages) &&
              GenerateProgram(unit, program, result.messages);
    for (auto& m : result.messages) GetLineNumber(m.pos, source, m.line, m.col);
    if (result.messages.size() > MAX_SCRIPT_MESSAGES) {
        result.messages.resize(MAX_SCRIPT_MESSAGES);
        result.messages.back().text = "Too many messages; the rest are not shown";
    }
    if (!ok) return result;
    result.success = true;
    result.bytecode = SerializeProgram(program);
    return result;
}

void GetLineNumber(int pos, std::string_view source, int& line, int& col) {
    line = 1;
    col = 1;
    size_t n = pos < 0 ? 0 : std::min(static_cast<size_t>(pos), source.size());
    for (size_t i = 0; i < n; ++i) {
        if (source[i] == '\r') {
            ++line;
            col = 1;
        } else if (source[i] != '\n') {
            ++col;
        }
    }
}

}  // namespace lumora::script
