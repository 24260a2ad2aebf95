#pragma once
// The compiled form of a script: a table of functions, each a vector of three-operand register
// instructions over its frame slots, with constants, type descriptors for default values and
// the names of the host functions it calls (resolved to indices when loaded). Operand kinds
// are fixed per opcode so that a loaded blob can be verified before it runs.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "script/value.h"

namespace lumora::script {

// Operand kinds, used by the verifier. R: frame slot; G: global; K: constant; J: jump target;
// F: function; H: host import; B: builtin; D: type descriptor; I: any integer; N: unused.
enum TOpnd : uint8_t { OP_N, OP_R, OP_G, OP_K, OP_J, OP_F, OP_H, OP_B, OP_D, OP_I };

// X(name, a, b, c)
// clang-format off
#define LUMORA_SCRIPT_OPS(X)                                                                   \
    X(NOP, N, N, N) X(MOV, R, R, N) X(LDI, R, I, N) X(LDK, R, K, N) X(LDNIL, R, N, N)          \
    X(DEF, R, D, N) X(GETG, R, G, N) X(SETG, G, R, N) X(MKREF, R, R, N) X(MKREFG, R, G, N)     \
    X(DEREF, R, R, N) X(STREF, R, R, N) X(REFIDX, R, R, R) X(REFFLD, R, R, I)                  \
    X(GETIDX, R, R, R) X(GETFLD, R, R, I) X(SETIDX, R, R, R) X(SETFLD, R, I, R)                \
    X(ADD, R, R, R) X(SUB, R, R, R) X(MUL, R, R, R) X(DIV, R, R, R) X(MOD, R, R, R)            \
    X(NEG, R, R, N) X(ADDK, R, R, I) X(ADDL, R, R, R) X(SUBL, R, R, R) X(MULL, R, R, R)        \
    X(DIVL, R, R, R) X(MODL, R, R, R) X(NEGL, R, R, N) X(AND, R, R, R) X(OR, R, R, R)          \
    X(XOR, R, R, R) X(NOT, R, R, N) X(SHL, R, R, R) X(SHR, R, R, R) X(SHLL, R, R, R)           \
    X(SHRL, R, R, R) X(BNOT, R, R, N) X(NARROW, R, I, N) X(INC64, R, I, N)                     \
    X(EQ, R, R, R) X(NE, R, R, R) X(LT, R, R, R) X(LE, R, R, R) X(GT, R, R, R) X(GE, R, R, R)  \
    X(ADDR, R, R, R) X(SUBR, R, R, R) X(MULR, R, R, R) X(DIVR, R, R, R) X(NEGR, R, R, N)       \
    X(I2R, R, R, N) X(R2S, R, R, N) X(EQR, R, R, R) X(NER, R, R, R) X(LTR, R, R, R)            \
    X(LER, R, R, R) X(GTR, R, R, R) X(GER, R, R, R) X(CAT, R, R, R) X(CH2S, R, R, N)           \
    X(EQS, R, R, R) X(NES, R, R, R) X(LTS, R, R, R) X(LES, R, R, R) X(GTS, R, R, R)            \
    X(GES, R, R, R) X(SLEN, R, R, N) X(SGETCH, R, R, R) X(SSETCH, R, R, R) X(SNEW, R, N, N)    \
    X(SINCL, R, R, N) X(SINCLR, R, R, R) X(SUNION, R, R, R) X(SDIFF, R, R, R)                  \
    X(SINTER, R, R, R) X(SIN, R, R, R) X(SEQ, R, R, R) X(SNE, R, R, R) X(SLE, R, R, R)         \
    X(SGE, R, R, R) X(ALEN, R, R, N) X(ACONS, R, R, I) X(TOVAR, R, R, I) X(FROMVAR, R, R, I)   \
    X(VBIN, R, R, I) X(VNEG, R, R, N) X(VNOT, R, R, N) X(JMP, J, N, N) X(JT, R, J, N)          \
    X(JF, R, J, N) X(JLT, R, R, J) X(JLE, R, R, J) X(JGT, R, R, J) X(JGE, R, R, J)             \
    X(JEQ, R, R, J) X(JNE, R, R, J) X(CALL, R, F, N) X(CALLH, R, H, I) X(CALLB, R, B, I)       \
    X(CALLP, R, R, I) X(RET, N, N, N) X(TRY, J, I, N) X(POPTRY, N, N, N) X(RERAISE, N, N, N)   \
    X(ENDEXC, N, N, N) X(RAISE, R, R, N) X(PROCADDR, R, F, N) X(CHKRANGE, R, I, I)             \
    X(MULK, R, R, I) X(DIVK, R, R, I) X(MODK, R, R, I) X(ANDK, R, R, I) X(JLTK, R, I, J)       \
    X(JLEK, R, I, J) X(JGTK, R, I, J) X(JGEK, R, I, J) X(JEQK, R, I, J) X(JNEK, R, I, J)          \
    X(FORUP, R, R, J) X(FORUPK, R, I, J) X(FORDN, R, R, J) X(FORDNK, R, I, J)                  \
    X(GTAKE, R, G, N) X(GGIVE, G, R, N)                                                        \
    X(ADDX, R, R, R) X(SUBX, R, R, R) X(MULX, R, R, R) X(DIVX, R, R, R) X(NEGX, R, R, N)       \
    X(I2X, R, R, N) X(R2X, R, R, N) X(X2R, R, R, N) X(X2S, R, R, N) X(EQX, R, R, R)            \
    X(NEX, R, R, R) X(LTX, R, R, R) X(LEX, R, R, R) X(GTX, R, R, R) X(GEX, R, R, R)            \
    X(ADDXR, R, R, R) X(SUBXR, R, R, R) X(MULXR, R, R, R) X(DIVXR, R, R, R)                   \
    X(XTREE, R, I, I) X(XNODE, R, R, I) X(XCONST, K, N, N)
// clang-format on

enum TOp : uint16_t {
#define LUMORA_OP_ENUM(name, a, b, c) OP_##name,
    LUMORA_SCRIPT_OPS(LUMORA_OP_ENUM)
#undef LUMORA_OP_ENUM
        OP_COUNT
};

struct TIns {
    uint16_t op = OP_NOP;
    int32_t a = 0, b = 0, c = 0;
};

// Narrowing targets of OP_NARROW and kinds of OP_FROMVAR.
enum TNarrow : int32_t { NR_S8, NR_U8, NR_S16, NR_U16, NR_S32, NR_U32, NR_BOOL };

// The values a narrow integer type holds (32-bit signed for every other sub-type).
inline void NarrowRange(int sub, int64_t& lo, int64_t& hi) {
    switch (sub) {
        case NR_S8:
            lo = INT8_MIN, hi = INT8_MAX;
            return;
        case NR_U8:
            lo = 0, hi = UINT8_MAX;
            return;
        case NR_S16:
            lo = INT16_MIN, hi = INT16_MAX;
            return;
        case NR_U16:
            lo = 0, hi = UINT16_MAX;
            return;
        case NR_U32:
            lo = 0, hi = UINT32_MAX;
            return;
        default:
            lo = INT32_MIN, hi = INT32_MAX;
            return;
    }
}
// An Extended expression worked out in one instruction, its intermediates kept in registers:
// XTREE d, operator, rounding is followed by one operand instruction for each side, which the
// dispatch skips (reached by a jump, they fail as invalid). XNODE a, b, operator is a slot
// (operator XO_LEAF, slot a) or the operation on slots a and b; XCONST k is a constant.
// Rounding XR_DOUBLE stores the result as a Double, XR_EXT as an Extended.
enum TExtOp : int32_t { XO_ADD, XO_SUB, XO_MUL, XO_DIV, XO_LEAF };
enum TExtRound : int32_t { XR_EXT, XR_DOUBLE };
enum TVarTarget : int32_t { VT_INT, VT_REAL, VT_STR, VT_BOOL, VT_SINGLE, VT_EXT };
// The type mark a variant keeps for a Boolean (OP_TOVAR's code; the others follow the kinds).
constexpr int32_t VAR_BOOLEAN = 15;
// Operators of OP_VBIN (operands in slots b and b+1).
enum TVarOp : int32_t {
    VO_ADD,
    VO_SUB,
    VO_MUL,
    VO_DIV,
    VO_IDIV,
    VO_MOD,
    VO_AND,
    VO_OR,
    VO_XOR,
    VO_EQ,
    VO_NE,
    VO_LT,
    VO_LE,
    VO_GT,
    VO_GE,
    VO_SHL,
    VO_SHR
};

// Default-value descriptors: how a fresh variable of a type looks.
enum TDescKind : uint8_t { D_INT, D_REAL, D_STR, D_SARR, D_REC, D_DARR, D_SET, D_VARIANT, D_EXT };
// Bounds on types: values in one default value, and nesting.
constexpr int64_t MAX_DEFAULT_VALUES = 1 << 22;
constexpr int MAX_TYPE_DEPTH = 256;

struct TTypeDesc {
    uint8_t kind = D_INT;
    int32_t count = 0;            // D_SARR element count
    int32_t elem = -1;            // D_SARR/D_DARR element descriptor
    std::vector<int32_t> fields;  // D_REC field descriptors
};

struct TConst {
    uint8_t kind = 0;  // 0 integer, 1 real (Double), 2 string, 3 Extended
    int64_t i = 0;
    double d = 0.0;
    std::string s;
    TExtended x = 0;
};

// Kinds of a procedure's parameters, so that RunProcedure can convert host arguments.
// PK_REAL is a Double, PK_EXT an Extended.
enum TParamKind : uint8_t {
    PK_INT,
    PK_REAL,
    PK_STR,
    PK_BOOL,
    PK_OTHER,
    PK_CHAR,
    PK_SINGLE,
    PK_EXT
};

struct TFunc {
    std::string name;  // upper case; "" for the main body
    bool exported = false;
    bool hasResult = false;
    uint8_t resultKind = PK_OTHER;
    std::vector<uint8_t> params;  // TParamKind, | 0x80 for var parameters
    int32_t frameSize = 1;
    std::vector<std::pair<int32_t, int32_t>> inits;  // (slot, descriptor) set at entry
    // Globals a procedure keeps in frame slots while it runs: (slot, global). A written one
    // moves into its slot (GTAKE) and back (GGIVE) around calls and at the end; a slot left
    // empty means its value is in the global. Unwinding on an exception gives them back too.
    std::vector<std::pair<int32_t, int32_t>> taken;
    std::vector<TIns> code;
    std::vector<int32_t> pos;  // source position of each instruction
};

struct THostImport {
    std::string name;        // upper case
    uint32_t signature = 0;  // hash of the declaration the script was compiled against
};

struct TProgram {
    std::vector<TFunc> funcs;  // funcs[0] is the main body; its frame holds the globals
    int32_t nglobals = 0;
    std::vector<int32_t> globalDescs;
    std::vector<TConst> consts;
    // The string constants as values, made once when the program is read, so that loading one
    // shares it instead of copying it (empty for every other kind).
    TValueList constValues;
    std::vector<TTypeDesc> descs;
    std::vector<THostImport> hosts;
};

std::string SerializeProgram(const TProgram& program);
// Parses and verifies a blob. `builtinCount` bounds builtin ids. False with a reason on error.
bool DeserializeProgram(std::string_view blob, int builtinCount, TProgram& out, std::string& error);

}  // namespace lumora::script
