// Code generator: walks the typed tree of each routine and emits register instructions. Locals
// and parameters have fixed slots; temporaries are taken above them, stack-like, and given back
// after each statement.

#include <algorithm>

#include "script/compiler.h"
#include "script/stdlib.h"

namespace lumora::script {
namespace {

// Thrown from anywhere in generation with a message and a source position; GenerateProgram turns
// it into one script message and stops.
struct TGenError {
    std::string text;
    int pos;
};

// Where code being emitted sits in a try: its protected body or its handler, for each form.
// LeaveTries chooses from this what to emit on an early exit: POPTRY for a body, the finally part
// as well for a finally body, ENDEXC for a handler.
enum class TryK : uint8_t { ExceptBody, FinallyBody, ExceptHandler, FinallyHandler };

// finallyBody is set only for FinallyBody entries, whose finally part LeaveTries copies. owner is
// compared with the label chains in GotoDepth.
struct TTryEntry {
    TryK kind;
    const TStmt* finallyBody;
    const TStmt* owner;  // the try statement
};

// Where a statement sits among try statements: each enclosing try, and whether in its handler.
using TTryChain = std::vector<std::pair<const TStmt*, bool>>;

// The operator of Extended arithmetic (+, -, * or / at 80 bits), or -1.
int ExtOpOf(const TExpr& e) {
    // Returns -1 unless the node is a binary whose own type is Extended, so Extended comparisons
    // (another result type) and all other operators fall out.
    if (e.kind != EK::Binary || e.type->kind != TKind::Real || e.type->sub != REAL_EXTENDED)
        return -1;
    switch (e.op) {
        case Op::Add:
            return XO_ADD;
        case Op::Sub:
            return XO_SUB;
        case Op::Mul:
            return XO_MUL;
        case Op::RDiv:
            return XO_DIV;
        default:
            return -1;
    }
}

// An operand of an Extended operation, which reads a Single, Double or integer as it is: the
// widening around it is left to the operation.
const TExpr& Unwidened(const TExpr& k) {
    // Strips one widening conversion only. E.g. in d * x, with d a Double and x an Extended, d is
    // read from its own slot instead of from a converted copy.
    return k.kind == EK::Conv && (k.op == Op::RealToExtended || k.op == Op::IntToReal) ? *k.kids[0]
                                                                                        : k;
}

// Integer literals count as well; NumConst stores them as kind-0 constants, which VerifyExtTree
// accepts for XCONST.
bool IsNumConst(const TExpr& e) {
    return e.kind == EK::Const && (e.type->kind == TKind::Real || e.type->kind == TKind::Int);
}

// Jumps of a loop still being generated, patched when it closes. tryDepth is m_Tries.size() at the
// loop's start, so break and continue leave exactly the tries opened inside it.
struct TLoop {
    std::vector<int> breaks, continues;
    size_t tryDepth;
};

// Run generates every routine of the unit into the program, reusing the per-routine members, which
// Func resets at the start of each routine.
class TGen {
  public:
    TGen(TUnit& unit, TProgram& program) : m_Unit(unit), m_Prog(program) {}
    void Run();

  private:
    int Desc(TType* t);
    void Func(size_t index);
    // Each instruction is stamped with the current m_Pos, so callers set m_Pos first. Returns the
    // new instruction's index for later patching.
    int Emit(TOp op, int a = 0, int b = 0, int c = 0) {
        m_F->code.push_back({static_cast<uint16_t>(op), a, b, c});
        m_F->pos.push_back(m_Pos);
        return static_cast<int>(m_F->code.size()) - 1;
    }
    int Here() const { return static_cast<int>(m_F->code.size()); }
    // The target goes in the operand that the opcode's shape marks J: a for JMP and TRY, b for JT
    // and JF, c for every other jump, whose first two operands are registers or a constant.
    void Patch(int at, int target) {
        TIns& in = m_F->code[at];
        switch (in.op) {
            case OP_JMP:
            case OP_TRY:
                in.a = target;
                break;
            case OP_JT:
            case OP_JF:
                in.b = target;
                break;
            default:
                in.c = target;
                break;
        }
    }
    // Temporaries grow upward from the routine's base, and m_Max, the highest reached, becomes the
    // frame size. The 60000 cap keeps frames below the verifier's 1 << 16 limit.
    int Temp() {
        int t = m_Next++;
        if (m_Next > m_Max) m_Max = m_Next;
        if (m_Next > 60000) throw TGenError{"Routine too large", m_Pos};
        return t;
    }
    // Appends without looking for an equal constant, so two equal literals become two constants.
    int Const(const TConst& k) {
        m_Prog.consts.push_back(k);
        return static_cast<int>(m_Prog.consts.size()) - 1;
    }
    // The constant of a numeric literal, at the width of its type.
    int NumConst(const TExpr& e) {
        TConst k;
        if (e.type->kind != TKind::Real) {
            k.i = e.ival;
        } else if (e.type->sub == REAL_EXTENDED) {
            k.kind = 3;
            k.x = e.rval;
        } else {
            k.kind = 1;
            k.d = static_cast<double>(e.rval);
        }
        return Const(k);
    }
    // LDI carries a 32-bit operand, so a larger value goes through a kind-0 constant; e.g.
    // 5000000000 becomes LDK of a new constant.
    void LoadInt(int dst, int64_t v) {
        if (v >= INT32_MIN && v <= INT32_MAX)
            Emit(OP_LDI, dst, static_cast<int32_t>(v));
        else {
            TConst k;
            k.i = v;
            Emit(OP_LDK, dst, Const(k));
        }
    }
    // A variable held in a register of the frame: a local, a global of the main body, or a
    // global a routine keeps in a slot while it runs.
    bool Direct(const TExpr& e) const {
        // In the main body each global lives in the frame slot numbered by its index; in other
        // routines only globals KeepGlobals gave a slot are direct. By-reference parameters go
        // through DEREF and STREF and are never direct.
        return (e.kind == EK::Slot && !e.byRef) ||
               (e.kind == EK::Global && (m_Main || m_Kept[static_cast<size_t>(e.ref)] >= 0));
    }
    // Meaningful only when Direct(e) holds: a kept global maps to its slot, and otherwise ref
    // already is the slot.
    int Reg(const TExpr& e) const {
        return e.kind == EK::Global && !m_Main ? m_Kept[static_cast<size_t>(e.ref)] : e.ref;
    }
    void KeepGlobals();
    void FindLoopGlobals(const TStmt& s, int loops);
    void FindLoopGlobals(const TExpr& e, int loops);
    // Moves every kept global at once: at entry as GTAKE slot, global and at the end as GGIVE
    // global, slot, the operand order each opcode's shape takes.
    void MoveKept(TOp op) {
        for (auto [slot, global] : m_F->taken)
            op == OP_GTAKE ? Emit(op, slot, global) : Emit(op, global, slot);
    }
    // A negative target means the caller named no destination, so a fresh temporary is taken.
    int Dst(int target) { return target >= 0 ? target : Temp(); }
    int Expr(const TExpr& e, int target = -1);
    int Call(const TExpr& e, int target);
    int BinaryOp(const TExpr& e, int target);
    int ConvOp(const TExpr& e, int target);
    int ExtTree(const TExpr& e, int target, TExtRound round);
    int Ref(const TExpr& e, int target);
    int Loc(const TExpr& e);
    void Store(const TExpr& lhs, int value);
    void CondJump(const TExpr& e, bool when, std::vector<int>& patches);
    void Stmt(const TStmt& s);
    void ForStmt(const TStmt& s);
    void CaseStmt(const TStmt& s);
    void LeaveTries(size_t depth);
    void FindLabels(const TStmt& s, TTryChain& chain);
    void FinallyCopy(const TStmt& body);
    size_t GotoDepth(int label, int pos) const;

    TUnit& m_Unit;
    TProgram& m_Prog;
    TFunc* m_F = nullptr;
    TFuncDef* m_D = nullptr;
    bool m_Main = false;
    std::vector<int> m_Kept;        // per global: the slot it is kept in, or -1
    std::vector<char> m_InLoop;     // per global: used inside a loop of the routine
    std::vector<char> m_Reachable;  // per global: passed as a var parameter of a call
    // Per routine: the globals it or any routine it calls may use (calls through procedural
    // values may reach every routine), so that a call gives back only what the callee can see.
    std::vector<std::vector<char>> m_Uses;
    void FindUses();
    void CollectUses(const TStmt& s, std::vector<char>& uses, std::vector<int>& callees, bool& any);
    void CollectUses(const TExpr& e, std::vector<char>& uses, std::vector<int>& callees, bool& any);
    // For a direct call only the kept globals the callee may use move; through a procedural value
    // uses is null and all of them move. E.g. a routine keeping g1 and g2 that calls one using
    // only g2 emits one GGIVE before and one GTAKE after.
    void GiveForCall(const TExpr& call, TOp op) {
        const std::vector<char>* uses =
            call.kind == EK::Call ? &m_Uses[static_cast<size_t>(call.ref)] : nullptr;
        for (auto [slot, global] : m_F->taken) {
            if (uses && !(*uses)[static_cast<size_t>(global)]) continue;
            op == OP_GTAKE ? Emit(op, slot, global) : Emit(op, global, slot);
        }
    }
    // m_Next is the next free temporary, m_Max the highest m_Next so far, and m_Pos the source
    // position stamped on emitted code.
    int m_Next = 0, m_Max = 0, m_Pos = 0;
    std::vector<TLoop> m_Loops;
    std::vector<TTryEntry> m_Tries;
    // JMPs from exit statements, patched to the epilogue that gives back kept globals before RET.
    std::vector<int> m_Exits;
    // Per label: its instruction index (-1 until set) and the number of tries open where it is
    // set.
    std::vector<int> m_LabelPc, m_LabelTry;
    std::vector<std::pair<int, int>> m_Gotos;  // (jump, label)
    // Parallel to m_Gotos: how many tries each goto stayed inside; Func refuses a label set deeper
    // than that.
    std::vector<size_t> m_GotoTry;
    std::vector<TTryChain> m_LabelChain;  // per label: the tries around it
    // Per finally part being emitted: the labels inside it, and the gotos to them so far.
    std::vector<std::vector<int>> m_CopyLabels;
    std::vector<std::vector<std::pair<int, int>>> m_CopyGotos;
    std::vector<int64_t> m_Size;  // per descriptor: values in a default value
    std::vector<int> m_Depth;     // per descriptor: nesting
};

// One descriptor per type, cached in t->desc. Elements and fields are made first by the recursive
// calls, so they always get lower indices than the descriptor naming them, as VerifyDescs
// requires.
int TGen::Desc(TType* t) {
    if (t->desc >= 0) return t->desc;
    TTypeDesc d;
    switch (t->kind) {
        case TKind::Real:
            d.kind = t->sub == REAL_EXTENDED ? D_EXT : D_REAL;
            break;
        case TKind::String:
            d.kind = D_STR;
            break;
        case TKind::Set:
            d.kind = D_SET;
            break;
        case TKind::Variant:
            d.kind = D_VARIANT;
            break;
        case TKind::SArray:
            d.kind = D_SARR;
            d.elem = Desc(t->elem);
            // E.g. an array indexed 1..10 gives 10.
            d.count = static_cast<int32_t>(t->high - t->low + 1);
            break;
        case TKind::DArray:
            d.kind = D_DARR;
            d.elem = Desc(t->elem);
            break;
        case TKind::Record:
            d.kind = D_REC;
            for (auto& f : t->fields) d.fields.push_back(Desc(f.type));
            break;
        default:
            d.kind = D_INT;
            break;
    }
    // The loader bounds the size and nesting of default values; refuse such types here first.
    int64_t size = 1;
    int depth = 1;
    if (d.kind == D_SARR) {
        // m_Size and m_Depth run parallel to m_Prog.descs. E.g. a record of three integers is 1 +
        // 3 = 4 values at depth 2; an array of 10 of them is 1 + 10 * 4 = 41 at depth 3.
        size = 1 + static_cast<int64_t>(d.count) * m_Size[static_cast<size_t>(d.elem)];
        depth = 1 + m_Depth[static_cast<size_t>(d.elem)];
    } else if (d.kind == D_DARR) {
        depth = 1 + m_Depth[static_cast<size_t>(d.elem)];
    }
    for (int32_t f : d.fields) {
        size += m_Size[static_cast<size_t>(f)];
        depth = std::max(depth, 1 + m_Depth[static_cast<size_t>(f)]);
    }
    if (size > MAX_DEFAULT_VALUES || depth > MAX_TYPE_DEPTH)
        throw TGenError{"Type too large", m_Pos};
    m_Size.push_back(size);
    m_Depth.push_back(depth);
    m_Prog.descs.push_back(std::move(d));
    t->desc = static_cast<int>(m_Prog.descs.size()) - 1;
    return t->desc;
}

// The parameter and result kinds stored in TFunc. Enums share PK_INT, and any kind not listed is
// PK_OTHER.
uint8_t KindOf(const TType* t) {
    switch (t->kind) {
        case TKind::Int:
        case TKind::Enum:
            return PK_INT;
        case TKind::Real:
            return t->sub == REAL_SINGLE ? PK_SINGLE : t->sub == REAL_EXTENDED ? PK_EXT : PK_REAL;
        case TKind::String:
            return PK_STR;
        case TKind::Bool:
            return PK_BOOL;
        case TKind::Char:
            return PK_CHAR;
        default:
            return PK_OTHER;
    }
}

// Global descriptors are made before any routine, so globalDescs matches nglobals. FindUses runs
// before generation because a call may name a routine generated later.
void TGen::Run() {
    for (TType* g : m_Unit.globals) m_Prog.globalDescs.push_back(Desc(g));
    m_Prog.nglobals = static_cast<int32_t>(m_Unit.globals.size());
    m_Prog.hosts = m_Unit.hosts;
    m_Prog.funcs.resize(m_Unit.funcs.size());
    FindUses();
    for (size_t i = 0; i < m_Unit.funcs.size(); ++i) Func(i);
}

void TGen::Func(size_t index) {
    m_D = m_Unit.funcs[index].get();
    m_F = &m_Prog.funcs[index];
    m_F->code.reserve(64);  // an item handler's size; spares the first few regrowths
    m_F->pos.reserve(64);
    m_Main = index == 0;
    m_F->name = m_D->name;
    m_F->exported = m_D->exported;
    m_F->hasResult = m_D->sig.result != nullptr;
    m_F->resultKind = m_D->sig.result ? KindOf(m_D->sig.result) : static_cast<uint8_t>(PK_OTHER);
    for (auto& p : m_D->sig.params)
        m_F->params.push_back(static_cast<uint8_t>(KindOf(p.type) | (p.byRef ? 0x80 : 0)));
    // The main body's globals fill slots 0..nglobals-1, so its temporaries start after them; other
    // routines start after their own variable slots.
    int base = m_Main ? m_Prog.nglobals : m_D->nslots;
    m_Next = m_Max = base;
    // KeepGlobals takes its slots through Temp, so kept globals sit just above the base, below
    // every temporary of the body.
    KeepGlobals();
    for (auto& [slot, type] : m_D->locals) m_F->inits.push_back({slot, Desc(type)});
    m_Loops.clear();
    m_Tries.clear();
    m_Exits.clear();
    m_LabelPc.assign(m_D->nlabels, -1);
    m_LabelTry.assign(m_D->nlabels, 0);
    m_Gotos.clear();
    m_GotoTry.clear();
    m_LabelChain.assign(m_D->nlabels, {});
    m_Pos = m_D->pos;
    if (m_D->body) {
        TTryChain chain;
        // Labels are found before any code so that a forward goto can compare try chains.
        FindLabels(*m_D->body, chain);
    }
    MoveKept(OP_GTAKE);
    if (m_D->body) Stmt(*m_D->body);
    // Exits land on the GGIVE sequence, not on RET, so they give back kept globals; with two kept
    // globals, end is the first of two GGIVEs.
    int end = Here();
    MoveKept(OP_GGIVE);
    Emit(OP_RET);
    for (int at : m_Exits) Patch(at, end);
    // Gotos are patched only now, when every label's address and try depth is known.
    for (size_t i = 0; i < m_Gotos.size(); ++i) {
        auto [at, label] = m_Gotos[i];
        if (m_LabelPc[label] < 0) throw TGenError{"Label declared but not set", m_F->pos[at]};
        if (static_cast<size_t>(m_LabelTry[label]) > m_GotoTry[i])
            throw TGenError{"Jump into a try block", m_F->pos[at]};
        Patch(at, m_LabelPc[label]);
    }
    // At least one slot, the verifier's minimum.
    m_F->frameSize = std::max(m_Max, 1);
}

// ---------------------------------------------------------------- statements

// Records the try statements around every label, so that a goto knows, even before its label is
// generated, which tries it leaves.
void TGen::FindLabels(const TStmt& s, TTryChain& chain) {
    if (s.kind == SK::Label && s.label >= 0 && static_cast<size_t>(s.label) < m_LabelChain.size())
        m_LabelChain[static_cast<size_t>(s.label)] = chain;
    bool isTry = s.kind == SK::TryExcept || s.kind == SK::TryFinally;
    for (size_t i = 0; i < s.s.size(); ++i) {
        if (!s.s[i]) continue;
        // The second child of a try is its handler (except part or finally part) and is recorded
        // as true, matching the handler kinds GotoDepth compares.
        if (isTry) chain.push_back({&s, i == 1});
        FindLabels(*s.s[i], chain);
        if (isTry) chain.pop_back();
    }
    // Case arms add no try, so they share the current chain.
    for (const TCaseArm& arm : s.arms)
        if (arm.body) FindLabels(*arm.body, chain);
}

// How many of the current tries a goto to `label` stays inside; a label inside a try the goto
// is not in cannot be reached.
size_t TGen::GotoDepth(int label, int pos) const {
    const TTryChain& target = m_LabelChain[static_cast<size_t>(label)];
    size_t shared = 0;
    // Counts the common prefix of the label's chain and the tries open now, needing the same try
    // and the same side. E.g. a goto in try T's body to a label after T: chain empty, 0, so T is
    // left. From outside T to a label in its body: chain of 1, 0 shared, error.
    while (shared < target.size() && shared < m_Tries.size() &&
           target[shared].first == m_Tries[shared].owner &&
           target[shared].second == (m_Tries[shared].kind == TryK::ExceptHandler ||
                                     m_Tries[shared].kind == TryK::FinallyHandler))
        ++shared;
    if (shared < target.size()) throw TGenError{"Jump into a try block", pos};
    return shared;
}

// Every label set anywhere inside a statement, case arms included.
void CollectLabels(const TStmt& s, std::vector<int>& labels) {
    if (s.kind == SK::Label) labels.push_back(s.label);
    for (const auto& c : s.s)
        if (c) CollectLabels(*c, labels);
    for (const TCaseArm& arm : s.arms)
        if (arm.body) CollectLabels(*arm.body, labels);
}

// Emits a finally part. It is emitted once for every way out of its try, so a goto inside it to a
// label inside it must land in the same copy.
void TGen::FinallyCopy(const TStmt& body) {
    // Stacked, so a finally part inside another tracks its own labels; Goto consults only the
    // innermost set.
    m_CopyLabels.emplace_back();
    CollectLabels(body, m_CopyLabels.back());
    m_CopyGotos.emplace_back();
    Stmt(body);
    // Patched within this copy because m_LabelPc now holds this copy's addresses; the next copy
    // overwrites them.
    for (auto [at, label] : m_CopyGotos.back()) {
        if (m_LabelPc[static_cast<size_t>(label)] < 0)
            throw TGenError{"Label declared but not set", m_F->pos[static_cast<size_t>(at)]};
        Patch(at, m_LabelPc[static_cast<size_t>(label)]);
    }
    m_CopyGotos.pop_back();
    m_CopyLabels.pop_back();
}

void TGen::LeaveTries(size_t depth) {
    // Innermost first, down to depth; the tries below depth stay open.
    for (size_t i = m_Tries.size(); i-- > depth;) {
        const TTryEntry& t = m_Tries[i];
        switch (t.kind) {
            case TryK::ExceptBody:
                Emit(OP_POPTRY);
                break;
            case TryK::FinallyBody: {
                Emit(OP_POPTRY);
                // Run the finally block on the way out; it sits outside this try.
                std::vector<TTryEntry> saved(m_Tries.begin() + static_cast<long>(i), m_Tries.end());
                // While the copy is generated, m_Tries holds only the tries outside this one, so
                // an exit inside the finally part leaves only those. The saved entries are
                // restored afterwards.
                m_Tries.resize(i);
                FinallyCopy(*t.finallyBody);
                m_Tries.insert(m_Tries.end(), saved.begin(), saved.end());
                break;
            }
            case TryK::ExceptHandler:
            case TryK::FinallyHandler:
                Emit(OP_ENDEXC);
                break;
        }
    }
}

void TGen::Stmt(const TStmt& s) {
    m_Pos = s.pos;
    // Temporaries the statement takes are freed at its end, so the next statement reuses the same
    // slots.
    int mark = m_Next;
    switch (s.kind) {
        case SK::Empty:
            break;
        case SK::Block:
            for (auto& c : s.s) Stmt(*c);
            break;
        case SK::Assign: {
            const TExpr& lhs = *s.e[0];
            if (Direct(lhs)) {
                // The value is computed straight into the variable's register, with no MOV.
                Expr(*s.e[1], Reg(lhs));
            } else {
                int v = Expr(*s.e[1]);
                Store(lhs, v);
            }
            break;
        }
        case SK::Expr:
            Expr(*s.e[0]);
            break;
        case SK::If: {
            std::vector<int> toElse;
            CondJump(*s.e[0], false, toElse);
            // The condition's temporaries are freed before the then part.
            m_Next = mark;
            Stmt(*s.s[0]);
            if (s.s.size() > 1 && s.s[1]) {
                int skip = Emit(OP_JMP);
                for (int at : toElse) Patch(at, Here());
                Stmt(*s.s[1]);
                Patch(skip, Here());
            } else {
                for (int at : toElse) Patch(at, Here());
            }
            break;
        }
        case SK::While: {
            // The test sits after the body, so each pass takes one jump.
            int toTest = Emit(OP_JMP);
            int top = Here();
            m_Loops.push_back({{}, {}, m_Tries.size()});
            Stmt(*s.s[0]);
            TLoop loop = std::move(m_Loops.back());
            m_Loops.pop_back();
            // The body changed m_Pos; the test is stamped with the loop's own position.
            m_Pos = s.pos;
            int test = Here();
            Patch(toTest, test);
            std::vector<int> back;
            CondJump(*s.e[0], true, back);
            for (int at : back) Patch(at, top);
            for (int at : loop.continues) Patch(at, test);
            for (int at : loop.breaks) Patch(at, Here());
            break;
        }
        case SK::Repeat: {
            // The condition jumps back to top while it is false; continue goes to the condition,
            // not to top.
            int top = Here();
            m_Loops.push_back({{}, {}, m_Tries.size()});
            Stmt(*s.s[0]);
            TLoop loop = std::move(m_Loops.back());
            m_Loops.pop_back();
            int cond = Here();
            for (int at : loop.continues) Patch(at, cond);
            m_Pos = s.pos;
            std::vector<int> back;
            CondJump(*s.e[0], false, back);
            for (int at : back) Patch(at, top);
            for (int at : loop.breaks) Patch(at, Here());
            break;
        }
        case SK::For:
            ForStmt(s);
            break;
        case SK::Case:
            CaseStmt(s);
            break;
        case SK::Break:
        case SK::Continue: {
            if (m_Loops.empty()) throw TGenError{"BREAK outside a loop", s.pos};
            // Tries opened inside the loop are left before the jump that leaves them.
            LeaveTries(m_Loops.back().tryDepth);
            int at = Emit(OP_JMP);
            (s.kind == SK::Break ? m_Loops.back().breaks : m_Loops.back().continues).push_back(at);
            break;
        }
        case SK::Exit:
            // Leaves every open try, running their finally parts, then jumps to the epilogue.
            LeaveTries(0);
            m_Exits.push_back(Emit(OP_JMP));
            break;
        case SK::Label:
            m_LabelPc[s.label] = Here();
            m_LabelTry[s.label] = static_cast<int>(m_Tries.size());
            break;
        case SK::Goto: {
            // A goto to a label in the finally part now being copied stays in this copy, leaves no
            // try, and is patched by FinallyCopy.
            if (!m_CopyLabels.empty() &&
                std::find(m_CopyLabels.back().begin(), m_CopyLabels.back().end(), s.label) !=
                    m_CopyLabels.back().end()) {
                m_CopyGotos.back().push_back({Emit(OP_JMP), s.label});
                break;
            }
            // Leaving try blocks by goto pops their handlers and runs their finally blocks.
            size_t depth = GotoDepth(s.label, s.pos);
            LeaveTries(depth);
            int at = Emit(OP_JMP);
            m_Gotos.push_back({at, s.label});
            m_GotoTry.push_back(depth);
            break;
        }
        case SK::TryExcept:
        case SK::TryFinally: {
            bool fin = s.kind == SK::TryFinally;
            // a is the handler address, patched below; b is 1 for a finally form and 0 for an
            // except form.
            int tryAt = Emit(OP_TRY, 0, fin ? 1 : 0);
            m_Tries.push_back({fin ? TryK::FinallyBody : TryK::ExceptBody, s.s[1].get(), &s});
            Stmt(*s.s[0]);
            m_Tries.pop_back();
            Emit(OP_POPTRY);
            // Normal completion runs its own copy of the finally part after the handler is popped.
            if (fin) FinallyCopy(*s.s[1]);
            int skip = Emit(OP_JMP);
            Patch(tryAt, Here());
            // While the handler is generated, an early exit from it emits ENDEXC through this
            // entry.
            m_Tries.push_back({fin ? TryK::FinallyHandler : TryK::ExceptHandler, nullptr, &s});
            if (fin)
                FinallyCopy(*s.s[1]);
            else
                Stmt(*s.s[1]);
            m_Tries.pop_back();
            m_Pos = s.pos;
            // A finally handler re-raises after its copy; an except handler ends the exception and
            // falls through to skip.
            Emit(fin ? OP_RERAISE : OP_ENDEXC);
            Patch(skip, Here());
            break;
        }
        case SK::ReRaise:
            Emit(OP_RERAISE);
            break;
        case SK::Raise:
            break;
    }
    m_Next = mark;
}

void TGen::FindUses() {
    size_t n = m_Unit.funcs.size(), g = m_Unit.globals.size();
    m_Uses.assign(n, std::vector<char>(g, 0));
    std::vector<std::vector<int>> callees(n);
    for (size_t f = 0; f < n; ++f) {
        bool any = false;
        if (m_Unit.funcs[f]->body) CollectUses(*m_Unit.funcs[f]->body, m_Uses[f], callees[f], any);
        // A routine that calls through a procedural value or takes a routine's address may reach
        // any routine, so it is counted as using every global.
        if (any) m_Uses[f].assign(g, 1);
    }
    // Closure over the call graph, repeated until a pass adds nothing. With A calling B, B calling
    // C and C using g, g reaches B and then A; bits only ever turn on, so it ends.
    for (bool changed = true; changed;) {
        changed = false;
        for (size_t f = 0; f < n; ++f)
            for (int c : callees[f])
                for (size_t k = 0; k < g; ++k)
                    if (m_Uses[static_cast<size_t>(c)][k] && !m_Uses[f][k]) {
                        m_Uses[f][k] = 1;
                        changed = true;
                    }
    }
}

void TGen::CollectUses(const TStmt& s, std::vector<char>& uses, std::vector<int>& callees,
                       bool& any) {
    for (const auto& e : s.e)
        if (e) CollectUses(*e, uses, callees, any);
    for (const auto& c : s.s)
        if (c) CollectUses(*c, uses, callees, any);
    for (const auto& arm : s.arms) {
        for (const auto& l : arm.labels)
            if (l) CollectUses(*l, uses, callees, any);
        if (arm.body) CollectUses(*arm.body, uses, callees, any);
    }
}

void TGen::CollectUses(const TExpr& e, std::vector<char>& uses, std::vector<int>& callees,
                       bool& any) {
    if (e.kind == EK::Global) uses[static_cast<size_t>(e.ref)] = 1;
    // e.ref of a direct call is the routine's index in m_Uses and callees.
    if (e.kind == EK::Call) callees.push_back(e.ref);
    if (e.kind == EK::CallPtr || e.kind == EK::ProcAddr) any = true;
    for (const auto& k : e.kids) CollectUses(*k, uses, callees, any);
}

// A routine keeps in frame slots the globals it uses inside its loops, so that they cost what
// locals cost there. Left out: globals a call may reach through a var parameter (the callee
// would write the given-back place), and variants (an empty one looks like a given-back slot).
void TGen::KeepGlobals() {
    // The main body keeps none: its globals already live in its own frame.
    m_Kept.assign(static_cast<size_t>(m_Prog.nglobals), -1);
    if (m_Main || !m_D->body) return;
    m_InLoop.assign(static_cast<size_t>(m_Prog.nglobals), 0);
    m_Reachable.assign(static_cast<size_t>(m_Prog.nglobals), 0);
    FindLoopGlobals(*m_D->body, 0);
    for (size_t g = 0; g < m_Kept.size(); ++g) {
        // Kept: used inside a loop, never passed as a var argument, and not a variant.
        if (!m_InLoop[g] || m_Reachable[g] || m_Unit.globals[g]->kind == TKind::Variant) continue;
        m_Kept[g] = Temp();
        m_F->taken.push_back({m_Kept[g], static_cast<int32_t>(g)});
    }
}

void TGen::FindLoopGlobals(const TStmt& s, int loops) {
    bool loop = s.kind == SK::For || s.kind == SK::While || s.kind == SK::Repeat;
    // A loop's expressions and children all count as inside it, its condition and bounds included.
    int inner = loops + (loop ? 1 : 0);
    for (const auto& e : s.e)
        if (e) FindLoopGlobals(*e, inner);
    for (const auto& c : s.s)
        if (c) FindLoopGlobals(*c, inner);
    for (const auto& arm : s.arms) {
        for (const auto& l : arm.labels)
            if (l) FindLoopGlobals(*l, loops);
        if (arm.body) FindLoopGlobals(*arm.body, loops);
    }
}

void TGen::FindLoopGlobals(const TExpr& e, int loops) {
    if (e.kind == EK::Global && loops > 0) m_InLoop[static_cast<size_t>(e.ref)] = 1;
    bool call = e.kind == EK::Call || e.kind == EK::CallPtr || e.kind == EK::HostCall;
    for (size_t i = 0; i < e.kids.size(); ++i) {
        const TExpr& k = *e.kids[i];
        // A global passed to a var parameter of any call is marked, whether or not the call is
        // inside a loop.
        if (call && i < e.argByRef.size() && e.argByRef[i] && k.kind == EK::Global)
            m_Reachable[static_cast<size_t>(k.ref)] = 1;
        FindLoopGlobals(k, loops);
    }
}

// The counter ends at its last value: the bound is tested before each step, and evaluated
// again before every pass. A narrow counter also stops at the end of its type's range.
void TGen::ForStmt(const TStmt& s) {
    const TExpr& var = *s.e[0];
    const TExpr& bound = *s.e[2];
    int mark = m_Next;
    // The start value goes straight into the counter when it is a register.
    if (Direct(var)) {
        Expr(*s.e[1], Reg(var));
    } else {
        Store(var, Expr(*s.e[1]));
    }
    m_Next = mark;
    const bool constBound =
        bound.kind == EK::Const && bound.ival >= INT32_MIN && bound.ival <= INT32_MAX;
    const TType* vt = var.type;
    // Narrow: any integer sub-type but 64-bit, and a 32-bit counter only when the bound is 64-bit.
    const bool narrow = vt->kind == TKind::Int && vt->sub != INT_S64 &&
                        (vt->sub != NR_S32 || bound.type->sub == INT_S64);
    // jumps out when the counter is past (enter) or at (step) its bound
    auto test = [&](bool enter, std::vector<int>& exits) {
        int cur = Expr(var);
        // Entering, the loop is skipped when the start is past the bound (JGT up, JLT down).
        // Stepping, it ends before the increment once the counter reaches the bound, so for i := 1
        // to 3 the counter ends at 3.
        TOp op = enter ? (s.down ? OP_JLT : OP_JGT) : (s.down ? OP_JLE : OP_JGE);
        if (constBound) {
            // JLTK..JNEK come in the same order as JLT..JNE, so the offset picks the matching one:
            // JGE becomes JGEK.
            exits.push_back(Emit(static_cast<TOp>(op - OP_JLT + OP_JLTK), cur,
                                 static_cast<int32_t>(bound.ival)));
        } else {
            exits.push_back(Emit(op, cur, Expr(bound)));
        }
        // E.g. a byte counter up to a variable bound of 300: at 255 JGE does not exit, since 255 <
        // 300, but JEQK 255 does, before an increment past the type's range.
        if (!enter && narrow && !constBound) {
            int64_t lo = 0, hi = 0;
            NarrowRange(vt->sub, lo, hi);
            int64_t end = s.down ? lo : hi;
            // The U32 end 4294967295 does not fit a 32-bit operand and goes through a loaded
            // constant and JEQ.
            if (end >= INT32_MIN && end <= INT32_MAX) {
                exits.push_back(Emit(OP_JEQK, cur, static_cast<int32_t>(end)));
            } else {
                int k = Temp();
                LoadInt(k, end);
                exits.push_back(Emit(OP_JEQ, cur, k));
            }
        }
        m_Next = mark;
    };
    std::vector<int> exits;
    test(true, exits);
    int top = Here();
    m_Loops.push_back({{}, {}, m_Tries.size()});
    Stmt(*s.s[0]);
    TLoop loop = std::move(m_Loops.back());
    m_Loops.pop_back();
    int cont = Here();
    m_Pos = s.pos;
    // When the counter is a register and no range stop is needed, one FORUP/FORDN (or K form) does
    // the step, test and jump back together.
    if (Direct(var) && (constBound || !narrow)) {
        if (constBound) {
            Emit(s.down ? OP_FORDNK : OP_FORUPK, Reg(var), static_cast<int32_t>(bound.ival), top);
        } else {
            int hi = Expr(bound);
            Emit(s.down ? OP_FORDN : OP_FORUP, Reg(var), hi, top);
        }
        m_Next = mark;
    } else {
        test(false, exits);
        if (Direct(var)) {
            Emit(OP_INC64, Reg(var), s.down ? -1 : 1);
        } else {
            int v = Expr(var);
            int t = Temp();
            Emit(OP_MOV, t, v);
            Emit(OP_INC64, t, s.down ? -1 : 1);
            Store(var, t);
        }
        m_Next = mark;
        Emit(OP_JMP, top);
    }
    // Continue goes to the step, so it still tests and increments.
    for (int at : loop.continues) Patch(at, cont);
    for (int at : exits) Patch(at, Here());
    for (int at : loop.breaks) Patch(at, Here());
}

void TGen::CaseStmt(const TStmt& s) {
    int mark = m_Next;
    const TExpr& selE = *s.e[0];
    // The selector is evaluated once into its own temporary and compared for each label.
    int sel = Temp();
    Expr(selE, sel);
    TKind k = selE.type->kind;
    bool ext = k == TKind::Real && selE.type->sub == REAL_EXTENDED;
    TOp eq = k == TKind::String ? OP_EQS : ext ? OP_EQX : k == TKind::Real ? OP_EQR : OP_EQ;
    TOp le = k == TKind::String ? OP_LES : ext ? OP_LEX : k == TKind::Real ? OP_LER : OP_LE;
    TOp ge = k == TKind::String ? OP_GES : ext ? OP_GEX : k == TKind::Real ? OP_GER : OP_GE;
    std::vector<int> toEnd;
    // Two scratch registers shared by all labels of all arms.
    int t = Temp();
    int t2 = Temp();
    for (const TCaseArm& arm : s.arms) {
        std::vector<int> toBody;
        for (const auto& label : arm.labels) {
            if (label->kind == EK::Binary) {
                // A range label: t = sel >= low, t2 = sel <= high, then both together.
                Expr(*label->kids[0], t);
                Expr(*label->kids[1], t2);
                Emit(ge, t, sel, t);
                Emit(le, t2, sel, t2);
                Emit(OP_AND, t, t, t2);
                toBody.push_back(Emit(OP_JT, t));
            } else if (eq == OP_EQ) {
                Expr(*label, t);
                toBody.push_back(Emit(OP_JEQ, sel, t));
            } else {
                Expr(*label, t);
                Emit(eq, t, sel, t);
                toBody.push_back(Emit(OP_JT, t));
            }
        }
        // No label matched: skip this arm's body to the next arm's tests.
        int skip = Emit(OP_JMP);
        for (int at : toBody) Patch(at, Here());
        Stmt(*arm.body);
        toEnd.push_back(Emit(OP_JMP));
        Patch(skip, Here());
    }
    // The else part runs after every arm's tests have failed.
    if (s.s[0]) Stmt(*s.s[0]);
    for (int at : toEnd) Patch(at, Here());
    m_Next = mark;
}

void TGen::CondJump(const TExpr& e, bool when, std::vector<int>& patches) {
    int mark = m_Next;
    if (e.kind == EK::Const) {
        // A constant condition either jumps always or emits nothing; e.g. True with when false
        // falls through into the then part.
        if ((e.ival != 0) == when) patches.push_back(Emit(OP_JMP));
        return;
    }
    // Only operands that are not real, string, set or variant get a fused compare-and-jump; the
    // rest compute a Boolean first.
    if (e.kind == EK::Binary && e.kids[0]->type->kind != TKind::Real &&
        e.kids[0]->type->kind != TKind::String && e.kids[0]->type->kind != TKind::Set &&
        e.kids[0]->type->kind != TKind::Variant) {
        TOp op = OP_NOP;
        switch (e.op) {
            case Op::Eq:
                op = when ? OP_JEQ : OP_JNE;
                break;
            case Op::Ne:
                op = when ? OP_JNE : OP_JEQ;
                break;
            case Op::Lt:
                op = when ? OP_JLT : OP_JGE;
                break;
            case Op::Le:
                op = when ? OP_JLE : OP_JGT;
                break;
            case Op::Gt:
                op = when ? OP_JGT : OP_JLE;
                break;
            case Op::Ge:
                op = when ? OP_JGE : OP_JLT;
                break;
            default:
                break;
        }
        const TExpr& rk = *e.kids[1];
        // A right operand that fits int32 becomes the K form, using the same order offset as in
        // ForStmt.
        if (op != OP_NOP && rk.kind == EK::Const && rk.ival >= INT32_MIN && rk.ival <= INT32_MAX) {
            int a = Expr(*e.kids[0]);
            patches.push_back(
                Emit(static_cast<TOp>(op - OP_JLT + OP_JLTK), a, static_cast<int32_t>(rk.ival)));
            m_Next = mark;
            return;
        }
        if (op != OP_NOP) {
            int a = Expr(*e.kids[0]);
            int b = Expr(*e.kids[1]);
            patches.push_back(Emit(op, a, b));
            m_Next = mark;
            return;
        }
    }
    // Any other condition: compute it, then jump on its truth.
    int v = Expr(e);
    patches.push_back(Emit(when ? OP_JT : OP_JF, v));
    m_Next = mark;
}

// ---------------------------------------------------------------- locations

int TGen::Loc(const TExpr& e) {
    if (Direct(e)) return Reg(e);
    return Ref(e, -1);
}

int TGen::Ref(const TExpr& e, int target) {
    int mark = m_Next;
    switch (e.kind) {
        case EK::Slot:
            if (e.byRef) {
                // A by-reference slot already holds a reference, so it is only copied.
                if (target >= 0 && target != e.ref) Emit(OP_MOV, target, e.ref);
                return target >= 0 ? target : e.ref;
            } else {
                // A plain slot gets a new reference to it.
                int d = Dst(target);
                Emit(OP_MKREF, d, e.ref);
                return d;
            }
        case EK::Global: {
            int d = Dst(target);
            // A kept global is referenced in its slot, because while the routine runs the slot
            // holds its current value.
            if (Direct(e))
                Emit(OP_MKREF, d, Reg(e));
            else
                Emit(OP_MKREFG, d, e.ref);
            return d;
        }
        case EK::Index:
        case EK::Field: {
            int loc = Loc(*e.kids[0]);
            int idx = e.kind == EK::Index ? Expr(*e.kids[1]) : static_cast<int>(e.ival);
            m_Next = std::max(mark, target >= 0 ? mark : mark);
            if (target < 0) {
                // Keep the operands alive until the instruction reads them.
                m_Next = std::max(m_Next, std::max(loc, e.kind == EK::Index ? idx : 0) + 1);
            }
            int d = Dst(target);
            Emit(e.kind == EK::Index ? OP_REFIDX : OP_REFFLD, d, loc, idx);
            return d;
        }
        default:
            throw TGenError{"Variable expected", e.pos};
    }
}

void TGen::Store(const TExpr& lhs, int value) {
    int mark = m_Next;
    switch (lhs.kind) {
        case EK::Slot:
            // Through a by-reference parameter the value goes to the referenced place; a plain
            // slot is skipped when the value is already there.
            if (lhs.byRef)
                Emit(OP_STREF, lhs.ref, value);
            else if (lhs.ref != value)
                Emit(OP_MOV, lhs.ref, value);
            break;
        case EK::Global:
            if (Direct(lhs)) {
                if (Reg(lhs) != value) Emit(OP_MOV, Reg(lhs), value);
            } else {
                Emit(OP_SETG, lhs.ref, value);
            }
            break;
        case EK::Index: {
            // The container is addressed as a location, so the element is written in place.
            int loc = Loc(*lhs.kids[0]);
            int idx = Expr(*lhs.kids[1]);
            Emit(OP_SETIDX, loc, idx, value);
            break;
        }
        case EK::Field: {
            int loc = Loc(*lhs.kids[0]);
            Emit(OP_SETFLD, loc, static_cast<int>(lhs.ival), value);
            break;
        }
        case EK::StrIndex: {
            int loc = Loc(*lhs.kids[0]);
            int idx = Expr(*lhs.kids[1]);
            Emit(OP_SSETCH, loc, idx, value);
            break;
        }
        default:
            throw TGenError{"Variable expected", lhs.pos};
    }
    m_Next = mark;
}

// ---------------------------------------------------------------- expressions

int TGen::Expr(const TExpr& e, int target) {
    int saved = m_Pos;
    m_Pos = e.pos;
    int mark = m_Next;
    int result = -1;
    // Moves a value already held in a variable's register into the requested target; with no
    // target the variable's own slot is the result.
    auto finish = [&](int slot) {
        if (target >= 0 && slot != target) {
            Emit(OP_MOV, target, slot);
            slot = target;
        }
        return slot;
    };
    switch (e.kind) {
        case EK::Const: {
            int d = Dst(target);
            switch (e.type->kind) {
                case TKind::Real:
                    Emit(OP_LDK, d, NumConst(e));
                    break;
                case TKind::String: {
                    TConst k;
                    k.kind = 2;
                    // Each string literal becomes its own kind-2 constant.
                    k.s = std::string(e.sval);
                    Emit(OP_LDK, d, Const(k));
                    break;
                }
                default:
                    LoadInt(d, e.ival);
                    break;
            }
            result = d;
            break;
        }
        case EK::Slot:
            if (e.byRef) {
                result = Dst(target);
                Emit(OP_DEREF, result, e.ref);
            } else {
                result = finish(e.ref);
            }
            break;
        case EK::Global:
            if (Direct(e)) {
                result = finish(Reg(e));
            } else {
                result = Dst(target);
                Emit(OP_GETG, result, e.ref);
            }
            break;
        case EK::Index:
        case EK::StrIndex: {
            int b = Expr(*e.kids[0]);
            int i = Expr(*e.kids[1]);
            m_Next = mark;
            // Temporaries were freed first, so the result may reuse the slot of b or i.
            result = target >= 0 ? target : Temp();
            if (result == b || result == i) {
                // fine: the instruction reads its operands first
            }
            Emit(e.kind == EK::Index ? OP_GETIDX : OP_SGETCH, result, b, i);
            break;
        }
        case EK::Field: {
            int b = Expr(*e.kids[0]);
            m_Next = mark;
            result = Dst(target);
            Emit(OP_GETFLD, result, b, static_cast<int>(e.ival));
            break;
        }
        case EK::Call:
        case EK::HostCall:
        case EK::Builtin:
        case EK::CallPtr:
            result = Call(e, target);
            break;
        case EK::Unary: {
            int v = Expr(*e.kids[0]);
            m_Next = mark;
            result = Dst(target);
            TType* t = e.kids[0]->type;
            TOp op = OP_NOP;
            switch (e.op) {
                case Op::Neg:
                    op = t->kind == TKind::Real      ? (t->sub == REAL_EXTENDED ? OP_NEGX : OP_NEGR)
                         : t->kind == TKind::Variant ? OP_VNEG
                         : t->sub == INT_S64         ? OP_NEGL
                                                     : OP_NEG;
                    break;
                case Op::Not:
                    op = t->kind == TKind::Bool      ? OP_BNOT
                         : t->kind == TKind::Variant ? OP_VNOT
                                                     : OP_NOT;
                    break;
                case Op::StrLen:
                    op = OP_SLEN;
                    break;
                case Op::ArrLen:
                    op = OP_ALEN;
                    break;
                default:
                    throw TGenError{"Internal error: unary", e.pos};
            }
            Emit(op, result, v);
            break;
        }
        case EK::Binary:
            result = BinaryOp(e, target);
            break;
        case EK::Conv:
            result = ConvOp(e, target);
            break;
        case EK::SetCons: {
            result = Dst(target);
            // With a target the set is built in a separate temporary and moved at the end, so the
            // target keeps its old value while the elements are evaluated.
            int s = result == target ? Temp() : result;
            Emit(OP_SNEW, s);
            for (auto& k : e.kids) {
                int m2 = m_Next;
                if (k->kind == EK::Binary && k->op == Op::Range) {
                    int lo = Expr(*k->kids[0]);
                    int hi = Expr(*k->kids[1]);
                    Emit(OP_SINCLR, s, lo, hi);
                } else {
                    Emit(OP_SINCL, s, Expr(*k));
                }
                m_Next = m2;
            }
            if (s != result) Emit(OP_MOV, result, s);
            break;
        }
        case EK::ArrCons: {
            int first = m_Next;
            // n consecutive slots are taken first, so each element is evaluated straight into its
            // place in the window ACONS reads.
            for (size_t i = 0; i < e.kids.size(); ++i) Temp();
            for (size_t i = 0; i < e.kids.size(); ++i)
                Expr(*e.kids[i], first + static_cast<int>(i));
            result = Dst(target);
            Emit(OP_ACONS, result, first, static_cast<int>(e.kids.size()));
            break;
        }
        case EK::ProcAddr:
            result = Dst(target);
            // A procedural value is the routine's index, loaded as an integer; nil is 0.
            Emit(OP_LDI, result, e.ref);
            break;
        case EK::Nil:
            result = Dst(target);
            Emit(OP_LDI, result, 0);
            break;
        case EK::Default:
            result = Dst(target);
            Emit(OP_DEF, result, Desc(e.type));
            break;
        case EK::DescOf:
            result = Dst(target);
            // The value is the descriptor's index in the program.
            Emit(OP_LDI, result, Desc(e.type));
            break;
    }
    // With no target, m_Next stays above the result when it is a temporary, so the caller's next
    // Temp does not overwrite it; a variable's slot below mark leaves mark as it was.
    if (target < 0) m_Next = std::max(mark, result + 1);
    m_Pos = saved;
    return result;
}

int TGen::Call(const TExpr& e, int target) {
    int procSlot = -1;
    size_t first = 0;
    if (e.kind == EK::CallPtr) {
        // A procedural value is evaluated first, into its own slot below the window.
        procSlot = Temp();
        Expr(*e.kids[0], procSlot);
        first = 1;
    }
    // Window: base receives the result and slots base + 1..base + n hold the arguments, the layout
    // the verifier bounds.
    int base = Temp();
    int n = static_cast<int>(e.kids.size() - first);
    for (int i = 0; i < n; ++i) Temp();
    // Arguments are evaluated right to left.
    for (int i = n - 1; i >= 0; --i) {
        const TExpr* a = e.kids[first + i].get();
        // The library reads a Single or Double where it takes an Extended without a widening copy.
        if (e.kind == EK::Builtin && a->kind == EK::Conv && a->op == Op::RealToExtended)
            a = a->kids[0].get();
        int m = m_Next;
        // A var argument passes a reference to its location instead of its value.
        if (e.argByRef[first + i])
            Ref(*a, base + 1 + i);
        else
            Expr(*a, base + 1 + i);
        // Each argument's scratch temporaries are freed, so they reuse the slots above the window.
        m_Next = m;
    }
    m_Pos = e.pos;
    // The callee may reach the globals this routine keeps: they go back for the call.
    bool script = e.kind == EK::Call || e.kind == EK::CallPtr;
    // Host and builtin calls move no kept globals; only script calls do.
    if (script) GiveForCall(e, OP_GGIVE);
    switch (e.kind) {
        case EK::Call:
            Emit(OP_CALL, base, e.ref);
            break;
        case EK::HostCall:
            Emit(OP_CALLH, base, e.ref, n);
            break;
        case EK::Builtin:
            Emit(OP_CALLB, base, e.ref, n);
            break;
        default:
            Emit(OP_CALLP, base, procSlot, n);
            break;
    }
    if (script) GiveForCall(e, OP_GTAKE);
    // Only the result slot stays taken after the call.
    m_Next = base + 1;
    if (target >= 0 && target != base) {
        Emit(OP_MOV, target, base);
        return target;
    }
    return base;
}

int TGen::BinaryOp(const TExpr& e, int target) {
    // Extended arithmetic with a literal or nested operation is handled whole by ExtTree first.
    if (int d = ExtTree(e, target, XR_EXT); d >= 0) return d;
    int mark = m_Next;
    TType* t = e.kids[0]->type;
    if (t->kind == TKind::Variant) {
        // Two adjacent slots, since VBIN reads its operands from a and a + 1.
        int a = Temp();
        Temp();
        Expr(*e.kids[0], a);
        Expr(*e.kids[1], a + 1);
        static const std::pair<Op, TVarOp> map[] = {
            {Op::Add, VO_ADD},   {Op::Sub, VO_SUB}, {Op::Mul, VO_MUL}, {Op::RDiv, VO_DIV},
            {Op::IDiv, VO_IDIV}, {Op::Mod, VO_MOD}, {Op::And, VO_AND}, {Op::Or, VO_OR},
            {Op::Xor, VO_XOR},   {Op::Eq, VO_EQ},   {Op::Ne, VO_NE},   {Op::Lt, VO_LT},
            {Op::Le, VO_LE},     {Op::Gt, VO_GT},   {Op::Ge, VO_GE},   {Op::Shl, VO_SHL},
            {Op::Shr, VO_SHR}};
        int vop = -1;
        for (auto [o, v] : map)
            if (o == e.op) vop = v;
        if (vop < 0) throw TGenError{"Type mismatch", e.pos};
        m_Next = mark;
        int d = Dst(target);
        Emit(OP_VBIN, d, a, vop);
        return d;
    }
    bool wideInt = t->kind == TKind::Int && t->sub == INT_S64;
    const TExpr& rk = *e.kids[1];
    // A constant of INT32_MIN is left out so that negating it for subtraction cannot overflow;
    // e.g. x - 5 becomes ADDK d, x, -5.
    if ((t->kind == TKind::Int || t->kind == TKind::Bool) && !wideInt && rk.kind == EK::Const &&
        rk.ival > INT32_MIN && rk.ival <= INT32_MAX) {
        int32_t k = static_cast<int32_t>(rk.ival);
        TOp kop = OP_NOP;
        switch (e.op) {
            case Op::Add:
                kop = OP_ADDK;
                break;
            case Op::Sub:
                kop = OP_ADDK;
                k = -k;
                break;
            case Op::Mul:
                kop = OP_MULK;
                break;
            case Op::RDiv:
            case Op::IDiv:
                // A constant divisor of 0 or -1 takes the general DIV or MOD, so the K forms never
                // see one.
                kop = (k != 0 && k != -1) ? OP_DIVK : OP_NOP;
                break;
            case Op::Mod:
                kop = (k != 0 && k != -1) ? OP_MODK : OP_NOP;
                break;
            case Op::And:
                kop = OP_ANDK;
                break;
            default:
                break;
        }
        if (kop != OP_NOP) {
            int a = Expr(*e.kids[0]);
            m_Next = mark;
            int d = Dst(target);
            Emit(kop, d, a, k);
            return d;
        }
    }
    // An Extended operation reads a Single or Double operand as it is, without a widening copy.
    auto operand = [&](const TExpr& k) -> const TExpr& {
        return t->kind == TKind::Real && t->sub == REAL_EXTENDED ? Unwidened(k) : k;
    };
    int a = Expr(operand(*e.kids[0]));
    int b = Expr(operand(*e.kids[1]));
    m_Next = mark;
    int d = Dst(target);
    // For in, a is the element and b the set.
    if (e.op == Op::In) {
        Emit(OP_SIN, d, a, b);
        return d;
    }
    TOp op = OP_NOP;
    bool wide = t->kind == TKind::Int && t->sub == INT_S64;
    switch (t->kind) {
        case TKind::Real: {
            // Both operands have the operation's width (the parser converted them).
            const bool x = t->sub == REAL_EXTENDED;
            switch (e.op) {
                case Op::Add:
                    op = x ? OP_ADDX : OP_ADDR;
                    break;
                case Op::Sub:
                    op = x ? OP_SUBX : OP_SUBR;
                    break;
                case Op::Mul:
                    op = x ? OP_MULX : OP_MULR;
                    break;
                case Op::RDiv:
                    op = x ? OP_DIVX : OP_DIVR;
                    break;
                case Op::Eq:
                    op = x ? OP_EQX : OP_EQR;
                    break;
                case Op::Ne:
                    op = x ? OP_NEX : OP_NER;
                    break;
                case Op::Lt:
                    op = x ? OP_LTX : OP_LTR;
                    break;
                case Op::Le:
                    op = x ? OP_LEX : OP_LER;
                    break;
                case Op::Gt:
                    op = x ? OP_GTX : OP_GTR;
                    break;
                case Op::Ge:
                    op = x ? OP_GEX : OP_GER;
                    break;
                default:
                    break;
            }
            break;
        }
        case TKind::String:
            switch (e.op) {
                case Op::Add:
                    op = OP_CAT;
                    break;
                case Op::Eq:
                    op = OP_EQS;
                    break;
                case Op::Ne:
                    op = OP_NES;
                    break;
                case Op::Lt:
                    op = OP_LTS;
                    break;
                case Op::Le:
                    op = OP_LES;
                    break;
                case Op::Gt:
                    op = OP_GTS;
                    break;
                case Op::Ge:
                    op = OP_GES;
                    break;
                default:
                    break;
            }
            break;
        case TKind::Set:
            switch (e.op) {
                case Op::Add:
                    op = OP_SUNION;
                    break;
                case Op::Sub:
                    op = OP_SDIFF;
                    break;
                case Op::Mul:
                    op = OP_SINTER;
                    break;
                case Op::Eq:
                    op = OP_SEQ;
                    break;
                case Op::Ne:
                    op = OP_SNE;
                    break;
                case Op::Le:
                    op = OP_SLE;
                    break;
                case Op::Ge:
                    op = OP_SGE;
                    break;
                default:
                    break;
            }
            break;
        default:
            switch (e.op) {
                case Op::Add:
                    op = wide ? OP_ADDL : OP_ADD;
                    break;
                case Op::Sub:
                    op = wide ? OP_SUBL : OP_SUB;
                    break;
                case Op::Mul:
                    op = wide ? OP_MULL : OP_MUL;
                    break;
                case Op::RDiv:
                case Op::IDiv:
                    op = wide ? OP_DIVL : OP_DIV;
                    break;
                case Op::Mod:
                    op = wide ? OP_MODL : OP_MOD;
                    break;
                case Op::And:
                    op = OP_AND;
                    break;
                case Op::Or:
                    op = OP_OR;
                    break;
                case Op::Xor:
                    op = OP_XOR;
                    break;
                case Op::Shl:
                    op = wide ? OP_SHLL : OP_SHL;
                    break;
                case Op::Shr:
                    op = wide ? OP_SHRL : OP_SHR;
                    break;
                case Op::Eq:
                    op = OP_EQ;
                    break;
                case Op::Ne:
                    op = OP_NE;
                    break;
                case Op::Lt:
                    op = OP_LT;
                    break;
                case Op::Le:
                    op = OP_LE;
                    break;
                case Op::Gt:
                    op = OP_GT;
                    break;
                case Op::Ge:
                    op = OP_GE;
                    break;
                default:
                    break;
            }
            break;
    }
    if (op == OP_NOP) throw TGenError{"Type mismatch", e.pos};
    Emit(op, d, a, b);
    return d;
}

// Extended arithmetic with a literal or another Extended operation as an operand, worked out in
// one XTREE so that its intermediates stay in registers (a value that goes through a slot costs
// an 80-bit store and load). -1, with nothing emitted, for any other expression.
int TGen::ExtTree(const TExpr& e, int target, TExtRound round) {
    int top = ExtOpOf(e);
    if (top < 0) return -1;
    // The widening conversions around each side are stripped, as the XTREE operation reads
    // narrower values itself.
    const TExpr* sides[2] = {&Unwidened(*e.kids[0]), &Unwidened(*e.kids[1])};
    auto node = [](const TExpr& s) { return ExtOpOf(s) >= 0; };
    // Two plain variables get no tree; the ordinary instruction does as well.
    if (!node(*sides[0]) && !node(*sides[1]) && !IsNumConst(*sides[0]) &&
        !IsNumConst(*sides[1]))
        return -1;
    // Reading a variable or a literal later than its place in the source changes nothing.
    auto plain = [&](const TExpr& s) { return IsNumConst(s) || Direct(s); };
    auto plainSide = [&](const TExpr& s) {
        return plain(s) ||
               (node(s) && plain(Unwidened(*s.kids[0])) && plain(Unwidened(*s.kids[1])));
    };
    // The left operation runs after the right side's code. That is the same when that code
    // cannot fail or change anything, or when the left operation cannot fail and reads only
    // values computed into temporaries before.
    const TExpr& left = *sides[0];
    // Fusing the left operation moves it after the right side's code, so it is done only when the
    // right side is plain, or the left operation is not a division and neither of its operands is
    // a variable.
    bool fuseLeft =
        node(left) && (plainSide(*sides[1]) || (ExtOpOf(left) != XO_DIV &&
                                                !Direct(Unwidened(*left.kids[0])) &&
                                                !Direct(Unwidened(*left.kids[1]))));
    int mark = m_Next;
    struct TSide {
        TOp op = OP_XNODE;
        int a = 0, b = 0, c = XO_LEAF, pos = 0;
    } parts[2];
    for (int i = 0; i < 2; ++i) {
        const TExpr& s = *sides[i];
        TSide& p = parts[i];
        p.pos = m_Pos;
        // A literal side is XCONST k; its b and c are written as 0.
        if (IsNumConst(s)) {
            p.op = OP_XCONST;
            p.a = NumConst(s);
            p.c = 0;
        } else if (node(s) && (i == 1 || fuseLeft)) {
            p.a = Expr(Unwidened(*s.kids[0]));
            p.b = Expr(Unwidened(*s.kids[1]));
            p.c = ExtOpOf(s);
            p.pos = s.pos;
        } else {
            // Any other side is computed into a register and read as XNODE slot, slot, XO_LEAF.
            p.a = p.b = Expr(s);
        }
    }
    m_Next = mark;
    int d = Dst(target);
    // E.g. (a + b) * 2.0 with Extended a and b: XTREE d, XO_MUL, round; XNODE ra, rb, XO_ADD;
    // XCONST k.
    Emit(OP_XTREE, d, top, round);
    int saved = m_Pos;
    for (const TSide& p : parts) {
        m_Pos = p.pos;
        Emit(p.op, p.a, p.b, p.c);
    }
    m_Pos = saved;
    return d;
}

int TGen::ConvOp(const TExpr& e, int target) {
    const TExpr& k = *e.kids[0];
    int mark = m_Next;
    // A no-op conversion generates its operand directly into the target.
    if (e.op == Op::None) return Expr(k, target);
    if (e.op == Op::RealToDouble && k.kind == EK::Binary && k.kids[0]->type->kind == TKind::Real) {
        // An Extended operation whose result goes straight to a Double rounds it as it stores
        // it, in one instruction.
        TOp fused = k.op == Op::Add    ? OP_ADDXR
                    : k.op == Op::Sub  ? OP_SUBXR
                    : k.op == Op::Mul  ? OP_MULXR
                    : k.op == Op::RDiv ? OP_DIVXR
                                       : OP_NOP;
        // ExtTree is tried first with Double rounding; otherwise an arithmetic operand uses the
        // fused XR instruction.
        if (int d = ExtTree(k, target, XR_DOUBLE); d >= 0) return d;
        if (fused != OP_NOP) {
            int a = Expr(Unwidened(*k.kids[0]));
            int b = Expr(Unwidened(*k.kids[1]));
            m_Next = mark;
            int d = Dst(target);
            Emit(fused, d, a, b);
            return d;
        }
    }
    // A 64-bit target has nothing to narrow.
    if (e.op == Op::Narrow && e.type->kind == TKind::Int && e.type->sub == INT_S64)
        return Expr(k, target);  // nothing to narrow
    if (e.op == Op::Narrow) {
        int d = Expr(k, target);
        // A result below mark is a variable's own slot; narrowing it in place would change the
        // variable, so a copy is narrowed.
        if (target < 0 && (d < mark)) {
            // the operand is a variable: narrow a copy
            m_Next = mark;
            int t = Temp();
            Emit(OP_MOV, t, d);
            d = t;
        }
        int code = NR_S32;
        switch (e.type->kind) {
            case TKind::Int:
                code = e.type->sub == INT_S64 ? -1 : e.type->sub;
                break;
            case TKind::Char:
                code = NR_U8;
                break;
            case TKind::Bool:
                code = NR_BOOL;
                break;
            case TKind::Enum:
                // Enums with at most 256 values use the unsigned byte range, larger ones the
                // 16-bit range.
                code = e.type->high < 256 ? NR_U8 : NR_U16;
                break;
            default:
                code = -1;
                break;
        }
        // Code -1, for 64-bit and non-ordinal targets, emits nothing.
        if (code >= 0) Emit(OP_NARROW, d, code);
        return d;
    }
    int v = Expr(k);
    m_Next = mark;
    int d = Dst(target);
    switch (e.op) {
        case Op::IntToReal:
            Emit(e.type->sub == REAL_EXTENDED ? OP_I2X : OP_I2R, d, v);
            break;
        case Op::RealToSingle:
            Emit(k.type->sub == REAL_EXTENDED ? OP_X2S : OP_R2S, d, v);
            break;
        case Op::RealToDouble:
            Emit(OP_X2R, d, v);
            break;
        case Op::RealToExtended:
            Emit(OP_R2X, d, v);
            break;
        case Op::CharToStr:
            Emit(OP_CH2S, d, v);
            break;
        case Op::ToVariant: {
            TType* t = k.type;
            int code = 0;
            switch (t->kind) {
                case TKind::Int:
                    switch (t->sub) {
                        case NR_S8:
                            code = 7;
                            break;
                        case NR_U8:
                            code = 8;
                            break;
                        case NR_S16:
                            code = 5;
                            break;
                        case NR_U16:
                            code = 6;
                            break;
                        case NR_U32:
                            code = 4;
                            break;
                        case INT_S64:
                            code = 2;
                            break;
                        default:
                            code = 3;
                            break;
                    }
                    break;
                case TKind::Bool:
                    code = VAR_BOOLEAN;
                    break;
                case TKind::Enum:
                case TKind::Char:
                    code = 8;
                    break;
                case TKind::Real:
                    code = t->sub == REAL_SINGLE ? 9 : t->sub == REAL_DOUBLE ? 10 : 11;
                    break;
                case TKind::String:
                    code = 1;
                    break;
                default:
                    code = 0;
                    break;
            }
            // c is the type mark the variant keeps, chosen from the source type above; Boolean
            // uses VAR_BOOLEAN.
            Emit(OP_TOVAR, d, v, code);
            break;
        }
        case Op::FromVariant: {
            int code = VT_INT;
            switch (e.type->kind) {
                case TKind::Real:
                    code = e.type->sub == REAL_SINGLE     ? VT_SINGLE
                           : e.type->sub == REAL_EXTENDED ? VT_EXT
                                                          : VT_REAL;
                    break;
                case TKind::String:
                    code = VT_STR;
                    break;
                case TKind::Bool:
                    code = VT_BOOL;
                    break;
                default:
                    code = VT_INT;
                    break;
            }
            // c selects the result form from the target type.
            Emit(OP_FROMVAR, d, v, code);
            break;
        }
        default:
            throw TGenError{"Internal error: conversion", e.pos};
    }
    return d;
}

}  // namespace

// Any TGenError ends generation with one message and false; program is left filled as far as
// generation got.
bool GenerateProgram(TUnit& unit, TProgram& program, std::vector<TScriptMessage>& messages) {
    try {
        TGen gen(unit, program);
        gen.Run();
        return true;
    } catch (const TGenError& e) {
        TScriptMessage m;
        m.text = e.text;
        m.pos = e.pos;
        messages.push_back(std::move(m));
        return false;
    }
}

}  // namespace lumora::script
