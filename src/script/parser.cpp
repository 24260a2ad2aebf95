// Parser and checker: reads the source once, resolves every name, types every expression and
// builds the tree the generator walks. The first error ends the compilation. This file holds the
// symbol tables, the type syntax and the entry points; the rest of the parser is split by grammar
// area (see parser_internal.h).

#include <charconv>
#include <cmath>

#include "script/parser_internal.h"
#include "script/stdlib.h"

namespace lumora::script {
namespace parse {

// Builtins the parser expands in place instead of calling the library.
bool IsExpandedBuiltin(std::string_view name, uint32_t hash) {
    // The table is built once, on the first call. Names are in upper case and only their presence
    // matters; the caller supplies the hash.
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

// Makes a deep copy in the arena, copying each listed field and cloning every kid recursively. A
// field added to TExpr must also be copied here or clones lose it.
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

// ---------------------------------------------------------------- symbols and types

void TParser::Declare(const std::string& name, TSym sym, int pos) {
    // Declarations go into the local scope while m_Locals is set, otherwise into globals. The
    // duplicate check covers only that scope, so a local may hide a global of the same name.
    TScope& scope = m_Locals ? *m_Locals : m_Globals;
    uint32_t hash = NameHash(name);
    if (scope.Find(name, hash)) Fail("Duplicate identifier '" + name + "'", pos);
    // Both the name and the symbol are copied into the arena, since the caller's string does not
    // outlive the scope.
    scope.Insert(m_Arena.Copy(name), hash, m_Arena.Make<TSym>(std::move(sym)));
}

// Locals are searched before globals, so a local hides a global; null when the name is in neither.
TSym* TParser::Lookup(std::string_view name, uint32_t hash) {
    if (m_Locals) {
        if (TSym** local = m_Locals->Find(name, hash)) return *local;
    }
    TSym** global = m_Globals.Find(name, hash);
    return global ? *global : nullptr;
}

// Creates the built-in types and registers their names, enum members and constants as global
// symbols. Aliases share one TType pointer: LONGINT is INTEGER, REAL and CURRENCY are DOUBLE, and
// all string names are one String type.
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
    // ParseArrayType reads high when a type name is used as a dimension, so Boolean ends at 1 and
    // Char at 255.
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
    m_Cardinal = NewType(TKind::Int, NR_U32, "CARDINAL");
    alias("CARDINAL", m_Cardinal);
    // LONGWORD and DWORD are looked up, so they resolve to the Cardinal type registered just
    // above.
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
    // Builds an enum type with high set to the member count less one, registers its name, and
    // declares each member as a global constant equal to its position, so VTNULL is 0 and VTSTRING
    // is 1. A user global of the same name then fails as a duplicate.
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
    // TPSEXCEPTION copies the TIFEXCEPTION symbol, so both names refer to the same enum type.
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
    // MAXLONGINT equals MAXINT because LONGINT is the Integer type here.
    constant("MAXLONGINT", m_Integer, INT32_MAX);
    // Delphi-style variant type codes for VarType.
    const std::pair<const char*, int> codes[] = {
        {"VAREMPTY", 0},     {"VARNULL", 1},     {"VARSMALLINT", 2},  {"VARINTEGER", 3},
        {"VARSINGLE", 4},    {"VARDOUBLE", 5},   {"VARBOOLEAN", 11},  {"VARVARIANT", 12},
        {"VARSHORTINT", 16}, {"VARBYTE", 17},    {"VARWORD", 18},     {"VARLONGWORD", 19},
        {"VARINT64", 20},    {"VARSTRING", 256}, {"VARARRAY", 0x2000}};
    for (auto [n, v] : codes) constant(n, m_Integer, v);
}

// Maps a host parameter kind byte to a parser type. The mask drops the 0x80 by-reference bit that
// ParseHostDeclaration sets. PK_INT gives Int64 whatever width was declared, and any unlisted kind
// gives Variant.
TType* TParser::TypeOfKind(uint8_t pk) {
    switch (pk & 0x7F) {
        case PK_INT:
            return m_Int64;
        case PK_REAL:
            return m_Double;
        case PK_EXT:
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
    // After String, a bracketed length expression is read and the plain String type is returned.
    if (s->type == m_String && Is(TTok::LBrack)) {  // string[N]
        Advance();
        ParseExpr();
        Expect(TTok::RBrack);
    }
    return s->type;
}

// Chooses the type form by its first token. An identifier naming a constant goes to the subrange
// branch instead of being read as a type name.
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

// "array of T" gives a dynamic array; a bracketed list of dimensions gives nested static arrays.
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
        // An ordinal type name as a dimension takes that type's low and high bounds.
        if (s && s->kind == SymK::Type && IsOrdinal(s->type)) {
            Advance();
            lo = s->type->low;
            hi = s->type->high;
        } else {
            lo = ConstInt(ParseSimple(), pos);
            Expect(TTok::DotDot);
            hi = ConstInt(ParseSimple(), pos);
        }
        // hi may equal lo less one for an empty array. At most 16777216 elements are allowed:
        // 0..16777215 passes, 0..16777216 fails, and 2..0 fails.
        if (hi < lo - 1 || hi - lo >= (1 << 24)) Fail("Invalid array bounds", pos);
        dims.push_back({lo, hi});
    } while (Accept(TTok::Comma));
    Expect(TTok::RBrack);
    Expect(TTok::KwOf);
    TType* elem = ParseType();
    // Built from the last dimension outward, so array[1..2, 0..3] of T becomes SArray 1..2 of
    // SArray 0..3 of T.
    for (size_t i = dims.size(); i-- > 0;) {
        TType* t = NewType(TKind::SArray);
        t->elem = elem;
        t->low = dims[i].first;
        t->high = dims[i].second;
        elem = t;
    }
    return elem;
}

// Names in one group share the type parsed after the colon. Each name is checked against all
// fields added so far, including its own group, and the semicolon before 'end' is optional.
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

// Each member is declared at once in the current scope as a constant equal to its position, so
// (Red, Green, Blue) gives 0, 1 and 2 with high 2, and a name already taken fails.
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

}  // namespace parse

using parse::TCompileError;
using parse::TParser;

// Returns true on success. On failure it adds exactly one message: a compile error keeps its
// position, and any other std::exception becomes an internal error with no position set.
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

// Exact, case-sensitive match against the upper-case names listed; any other type name is refused.
bool HostKind(std::string_view type, uint8_t& kind) {
    static const std::pair<const char*, uint8_t> kinds[] = {
        {"STRING", PK_STR},   {"ANSISTRING", PK_STR}, {"INTEGER", PK_INT}, {"LONGINT", PK_INT},
        {"CARDINAL", PK_INT}, {"LONGWORD", PK_INT},   {"BYTE", PK_INT},    {"WORD", PK_INT},
        {"SMALLINT", PK_INT}, {"SHORTINT", PK_INT},   {"INT64", PK_INT},   {"SINGLE", PK_SINGLE},
        {"DOUBLE", PK_REAL},  {"EXTENDED", PK_EXT},   {"REAL", PK_REAL},   {"BOOLEAN", PK_BOOL},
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

// Parses a stand-alone host declaration like "function F(var a, b: Integer): String;". out is
// reset first and may hold partial fields after an error. Each parameter name gets its group's
// kind byte, with 0x80 added for var or out, and 'const' adds nothing.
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
        // Reaching the end of the text inside the list fails: Eof is neither an identifier nor
        // ')', so the group is reported malformed.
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
            // A semicolon separates groups; any token other than ';' or ')' after a type fails.
            if (t.kind == TTok::Semi)
                t = lex.Next();
            else if (t.kind != TTok::RParen) {
                error = "')' expected";
                return false;
            }
        }
        t = lex.Next();
    }
    // A result type is also accepted after 'procedure', and hasResult is set either way.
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
    // The signature mixes the name's bytes as written, each parameter kind byte, then the result
    // kind, or 0xFE when there is none. Each byte is xored in and the value multiplied, so equal
    // name, parameters and result give equal signatures.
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

// Uses the caller's arena when env has one, otherwise a copy of env pointing at a private arena.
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
    // Generation runs only after a successful parse, through the short-circuit &&.
    bool ok = ParseUnit(source, *use, unit, result.messages) &&
              GenerateProgram(unit, program, result.messages);
    for (auto& m : result.messages) GetLineNumber(m.pos, source, m.line, m.col);
    // Past the cap, the first MAX_SCRIPT_MESSAGES entries are kept and the last one's text is
    // replaced by a notice; its position stays.
    if (result.messages.size() > MAX_SCRIPT_MESSAGES) {
        result.messages.resize(MAX_SCRIPT_MESSAGES);
        result.messages.back().text = "Too many messages; the rest are not shown";
    }
    if (!ok) return result;
    result.success = true;
    result.bytecode = SerializeProgram(program);
    return result;
}

// LF, CR LF and a lone CR each end a line, so a file saved on any system reports true lines.
void GetLineNumber(int pos, std::string_view source, int& line, int& col) {
    line = 1;
    col = 1;
    size_t n = pos < 0 ? 0 : std::min(static_cast<size_t>(pos), source.size());
    for (size_t i = 0; i < n; ++i) {
        char c = source[i];
        if (c == '\n' || (c == '\r' && (i + 1 >= source.size() || source[i + 1] != '\n'))) {
            ++line;
            col = 1;
        } else if (c != '\r') {
            ++col;
        }
    }
}

}  // namespace lumora::script
