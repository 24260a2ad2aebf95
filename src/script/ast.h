#pragma once
// Types and the typed syntax tree the parser builds and the code generator walks. The parser
// resolves every name and inserts every conversion, so the generator never looks at names.

#include <cstdint>
#include <memory>
#include <memory_resource>
#include <string>
#include <string_view>
#include <vector>

#include "script/arena.h"
#include "script/bytecode.h"

namespace lumora::script {

enum class TKind : uint8_t {
    Error,
    Int,
    Real,
    Bool,
    Char,
    String,
    Enum,
    Set,
    SArray,
    DArray,
    Record,
    Variant,
    ProcT,
    Nil,
};

// Integer widths (NARROW codes) plus the 64-bit one; real widths.
constexpr int INT_S64 = 7;
constexpr int REAL_SINGLE = 0, REAL_DOUBLE = 1, REAL_EXTENDED = 2;

struct TType;

struct TParam {
    std::string name;
    TType* type = nullptr;
    bool byRef = false;  // var / out
    bool open = false;   // open array parameter: type is the element type's dynamic array
};

struct TSig {
    std::vector<TParam> params;
    TType* result = nullptr;
};

struct TField {
    std::string name;
    TType* type = nullptr;
};

struct TType {
    TKind kind = TKind::Error;
    int sub = NR_S32;  // integer width or real width
    std::string name;
    TType* elem = nullptr;       // arrays; base type of a set
    int64_t low = 0, high = -1;  // static arrays; enumerations
    std::vector<TField> fields;
    std::vector<std::string> names;  // enumeration values
    TSig sig;                        // procedural types
    int desc = -1;                   // runtime descriptor, filled by the generator
};

inline bool IsOrdinal(const TType* t) {
    return t->kind == TKind::Int || t->kind == TKind::Bool || t->kind == TKind::Char ||
           t->kind == TKind::Enum;
}
inline bool IsManaged(const TType* t) {
    return t->kind == TKind::String || t->kind == TKind::Set || t->kind == TKind::SArray ||
           t->kind == TKind::DArray || t->kind == TKind::Record || t->kind == TKind::Variant;
}

enum class EK : uint8_t {
    Const,     // ival / rval / sval by type
    Slot,      // local slot `ref` (byRef: holds a reference)
    Global,    // global `ref`
    Index,     // kids[0][kids[1]], kids[1] already zero-based
    StrIndex,  // kids[0][kids[1]] on a string, 1-based
    Field,     // kids[0].field ival
    Call,      // script function `ref`
    HostCall,  // host import `ref`
    Builtin,   // builtin `ref`
    CallPtr,   // kids[0] is the procedural value, the rest arguments
    Unary,     // op, kids[0]
    Binary,    // op, kids[0], kids[1]
    Conv,      // convert kids[0] to `type`
    SetCons,   // kids: elements; a Binary with op Range is a range
    ArrCons,   // kids: elements
    ProcAddr,  // function `ref`
    Nil,
    Default,  // fresh default value of `type`
    DescOf,   // the runtime descriptor index of `type` (an integer)
};

// Operators of Unary/Binary/Conv nodes.
enum class Op : uint8_t {
    Add,
    Sub,
    Mul,
    RDiv,
    IDiv,
    Mod,
    And,
    Or,
    Xor,
    Shl,
    Shr,
    Eq,
    Ne,
    Lt,
    Le,
    Gt,
    Ge,
    In,
    Neg,
    Not,
    Range,
    // conversions
    IntToReal,       // to the node's real type
    RealToSingle,    // from a Double or an Extended
    RealToDouble,    // from an Extended
    RealToExtended,  // from a Single or a Double
    CharToStr,
    Narrow,
    ToVariant,
    FromVariant,
    None,
    // intrinsics (Unary)
    StrLen,
    ArrLen,
};

// Tree nodes live in the compilation's TAstArena (TAstArena::Make); their containers draw from it
// too, and dropping a node frees nothing.
struct TExpr {
    explicit TExpr(std::pmr::memory_resource* arena) : kids(arena), argByRef(arena) {}

    EK kind = EK::Const;
    Op op = Op::None;
    TType* type = nullptr;
    int pos = 0;
    int ref = 0;
    bool byRef = false;  // Slot holding a reference (var parameter)
    int64_t ival = 0;
    long double rval = 0.0L;  // real constants are Extended
    std::string_view sval;    // held by the arena
    std::pmr::vector<std::unique_ptr<TExpr, TArenaRelease>> kids;
    std::pmr::vector<bool> argByRef;  // per call argument: pass a reference
};
using PExpr = std::unique_ptr<TExpr, TArenaRelease>;

enum class SK : uint8_t {
    Empty,
    Assign,
    Expr,
    Block,
    If,
    Case,
    For,
    While,
    Repeat,
    Break,
    Continue,
    Exit,
    Goto,
    Label,
    TryExcept,
    TryFinally,
    Raise,
    ReRaise,
};

struct TStmt;
using PStmt = std::unique_ptr<TStmt, TArenaRelease>;

struct TCaseArm {
    using allocator_type = std::pmr::polymorphic_allocator<>;
    explicit TCaseArm(const allocator_type& arena) : labels(arena) {}
    TCaseArm(TCaseArm&& other, const allocator_type& arena)
        : labels(std::move(other.labels), arena), body(std::move(other.body)) {}

    std::pmr::vector<PExpr> labels;  // constants, or Binary Range of constants
    PStmt body;
};

struct TStmt {
    explicit TStmt(std::pmr::memory_resource* arena) : e(arena), s(arena), arms(arena) {}

    SK kind = SK::Empty;
    int pos = 0;
    std::pmr::vector<PExpr> e;  // Assign: target, value; If/While/Repeat: cond; For: var, from, to
    std::pmr::vector<PStmt> s;  // Block: list; If: then, else; loops: body
    std::pmr::vector<TCaseArm> arms;  // Case (s[0] = else, may be null)
    bool down = false;                // For downto
    int label = -1;                   // Goto/Label
};

struct TFuncDef {
    std::string name;  // upper case
    TSig sig;
    bool defined = false;
    bool exported = false;
    int pos = 0;
    int nslots = 1;  // slot 0 is the result, then parameters, then locals
    std::vector<std::pair<int, TType*>> locals;  // (slot, type), result included
    int nlabels = 0;
    PStmt body;
};

struct TUnit {
    std::vector<std::unique_ptr<TType>> types;
    std::vector<std::unique_ptr<TFuncDef>> funcs;  // funcs[0]: main body
    std::vector<TType*> globals;
    std::vector<THostImport> hosts;
    std::vector<int> hostEngineIndex;  // for the generator: engine index of each import
};

}  // namespace lumora::script
