// The parser's shared declarations, for the files that make it up (parser.cpp: symbols, types and
// the entry points; parse_declarations.cpp; parse_statements.cpp; parse_expressions.cpp: operands,
// calls, conversions and operators; parse_builtins.cpp; parse_fold.cpp: constant folding).
// Private to the compiler.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "script/compiler.h"
#include "script/lexer.h"
#include "script/name_table.h"

namespace lumora::script::parse {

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
    long double rval = 0.0L;  // real constants are Extended
    std::string_view sval;    // held by the arena
};

using TArgs = std::pmr::vector<PExpr>;

// Builtins the parser expands in place instead of calling the library.
bool IsExpandedBuiltin(std::string_view name, uint32_t hash);

struct TWith {
    TExpr* target;  // template, cloned at each use
};

// Deep copy of an expression tree (a `with` target or an `Inc` operand used twice).
PExpr Clone(TAstArena& arena, const TExpr& e);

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
    bool StartsStatement() const;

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
    PExpr SettleUnary(PExpr e);
    PExpr CompareOperand(PExpr r, const TType* left, int pos);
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
    TType* m_Cardinal = nullptr;
    TType* m_ConstArray = nullptr;  // array of const
};

}  // namespace lumora::script::parse
