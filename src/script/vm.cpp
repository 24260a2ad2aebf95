// The dispatch loop and the run-time support around it: frames, exception handlers, limits.

#include "script/vm.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <new>

#include "script/stdlib.h"

namespace lumora::script {
namespace {

// 2^18 = 262144 slots. Globals take the bottom, and every frame of a run sits above them in this
// one array.
constexpr size_t STACK_SLOTS = 1 << 18;

// A T_REF gives the slot it points at, and a T_REFE gives the array element it names. The result
// is null when the element index no longer fits the array, for example after the array shrank. Any
// other value resolves to itself, so callers spot "not a reference" by comparing the result with
// the slot's own address.
inline TValue* Resolve(TValue& v) {
    if (v.tag == T_REF) return v.ref;
    if (v.tag == T_REFE) {
        auto* a = static_cast<TArrObj*>(v.o);
        if (!a || v.aux < 0 || static_cast<size_t>(v.aux) >= a->items.size()) return nullptr;
        return &a->items[static_cast<size_t>(v.aux)];
    }
    return &v;
}

// Truncates to the width of a declared ordinal type: 300 under NR_U8 or NR_S8 gives 44, and 200
// under NR_S8 gives -56. Booleans become 0 or 1.
inline int64_t Narrow(int64_t v, int code) {
    switch (code) {
        case NR_S8:
            return static_cast<int8_t>(v);
        case NR_U8:
            return static_cast<uint8_t>(v);
        case NR_S16:
            return static_cast<int16_t>(v);
        case NR_U16:
            return static_cast<uint16_t>(v);
        case NR_S32:
            return static_cast<int32_t>(v);
        case NR_U32:
            return static_cast<uint32_t>(v);
        case NR_BOOL:
            return v != 0;
        default:
            return v;
    }
}

// The library's text for an index outside an array.
std::string BoundsText(const TArrObj* a, int64_t idx) {
    // A null object reports as an empty dynamic array of length 0.
    bool dynamic = !a || IsDynArr(a);
    size_t length = a ? a->items.size() : 0;
    return std::string(dynamic ? "Array" : "Static array") + " index out of bounds (" +
           std::to_string(idx) + "). Length is " + std::to_string(length) + ".";
}

// Moves a value between slots: `to` takes it over and `from` is left empty.
inline void MoveValue(TValue& to, TValue& from) {
    // A self-move must do nothing, or the Release below would free the value being moved. The raw
    // copy hands ownership over without touching counts.
    if (&to == &from) return;
    Release(to);
    to = from;
    from.i = 0;
    from.aux = 0;
    from.tag = T_NONE;
}

// Gives the globals a frame keeps back to their places (those still held by the frame).
void GiveBack(const TFunc& f, TValue* frame, TValue* stack) {
    // f.taken pairs a frame slot with a global index. A slot already T_NONE means that global is
    // back in place, so only the others are moved.
    for (auto [slot, global] : f.taken)
        if (frame[slot].tag != T_NONE) MoveValue(stack[global], frame[slot]);
}

// Takes the globals of a frame again after a call that an exception cut short.
void TakeAgain(const TFunc& f, TValue* frame, TValue* stack) {
    // Only empty frame slots are refilled, so globals the frame still holds are left alone.
    for (auto [slot, global] : f.taken)
        if (frame[slot].tag == T_NONE) MoveValue(frame[slot], stack[global]);
}

#if defined(__GNUC__)
#define LUMORA_INLINE inline __attribute__((always_inline))
#else
#define LUMORA_INLINE inline
#endif

// The operators of an Extended expression, on values the caller keeps in registers.
LUMORA_INLINE TExtended ExtApply(int32_t op, TExtended a, TExtended b) {
    // Every op other than add, subtract and multiply divides; callers rule out a zero divisor
    // first.
    switch (op) {
        case XO_ADD:
            return a + b;
        case XO_SUB:
            return a - b;
        case XO_MUL:
            return a * b;
        default:
            return a / b;
    }
}

// One side of an XTREE: false for a division by zero.
LUMORA_INLINE bool ExtOperand(const TProgram& P, const TIns& n, const TValue* R, TExtended& out) {
    if (n.op == OP_XCONST) {
        const TConst& k = P.consts[static_cast<size_t>(n.a)];
        // Constant kind 3 holds an Extended, kind 1 a double, and any other kind an integer.
        out = k.kind == 3 ? k.x : k.kind == 1 ? static_cast<TExtended>(k.d) : k.i;
        return true;
    }
    TExtended a = ExtIn(R[n.a]);
    // A leaf node reads one register; any other node combines two registers with its own operator.
    if (n.c == XO_LEAF) {
        out = a;
        return true;
    }
    TExtended b = ExtIn(R[n.b]);
    if (n.c == XO_DIV && b == 0) return false;
    out = ExtApply(n.c, a, b);
    return true;
}
#undef LUMORA_INLINE

// Keeps the low 32 bits as a signed value: 2147483647 + 1 gives -2147483648.
inline int32_t Wrap32(int64_t v) {
    return static_cast<int32_t>(static_cast<uint32_t>(v));
}

}  // namespace

// The whole value stack is allocated once; frames and handlers only move indexes within it.
TVm::TVm() : m_Stack(std::make_unique<TValue[]>(STACK_SLOTS)), m_StackSize(STACK_SLOTS) {
    m_Frames.reserve(256);
}

TVm::~TVm() {
    // Clearing every slot releases any objects a run left behind, including kept globals.
    Cleanup(0, m_StackSize);
}

// Only records the error. The dispatch loop checks m_Pending after builtins and variant operations
// and raises it there.
void TVm::Raise(int code, std::string param) {
    m_Pending = true;
    m_PendingCode = code;
    m_PendingParam = std::move(param);
}

// Releases the objects in slots from..used-1, capped at the stack size, and resets the high-water
// mark.
void TVm::Cleanup(size_t from, size_t used) {
    for (size_t i = from; i < used && i < m_StackSize; ++i) Clear(m_Stack[i]);
    m_HighWater = 0;
}

// Out-of-range descriptors, variants and unknown kinds clear the slot. Sets and dynamic arrays
// start as a null object under their tag, meaning empty. Static arrays and records get a fresh
// array whose elements are defaulted recursively from the element or field descriptors, so nested
// records are built in full.
void TVm::DefaultValue(TValue& v, int desc) {
    if (desc < 0 || static_cast<size_t>(desc) >= m_Prog->descs.size()) {
        Clear(v);
        return;
    }
    const TTypeDesc& d = m_Prog->descs[static_cast<size_t>(desc)];
    switch (d.kind) {
        case D_INT:
            SetInt(v, 0);
            break;
        case D_REAL:
            SetReal(v, 0.0);
            break;
        case D_EXT:
            SetExt(v, 0);
            break;
        case D_STR:
            SetStr(v, std::string());
            break;
        case D_SET:
            Clear(v);
            v.tag = T_SET;
            break;
        case D_DARR:
            Clear(v);
            v.tag = T_ARR;
            break;
        case D_VARIANT:
            Clear(v);
            break;
        case D_SARR:
        case D_REC: {
            size_t n = d.kind == D_SARR ? static_cast<size_t>(d.count) : d.fields.size();
            TArrObj* a = NewArr(n);
            for (size_t i = 0; i < n; ++i)
                DefaultValue(a->items[i], d.kind == D_SARR ? d.elem : d.fields[i]);
            Clear(v);
            v.tag = T_ARR;
            v.o = a;
            break;
        }
        default:
            Clear(v);
            break;
    }
}

bool TVm::Run(const TProgram& program, std::span<const THostEntry* const> hosts, int func,
              std::span<const TScriptValue> args, TScriptValue* result, const TScriptLimits& limits,
              bool keepGlobals, bool freshGlobals) {
    m_Prog = &program;
    m_Hosts = hosts;
    m_Error = TScriptRuntimeError{};
    m_Caught.clear();
    m_Handlers.clear();
    m_Frames.clear();
    m_Pending = false;
    // A limit of 0 means unlimited steps, and a depth of 0 or less means no practical bound on
    // depth.
    m_Steps = limits.maxSteps ? limits.maxSteps : UINT64_MAX;
    m_MaxDepth = limits.maxCallDepth > 0 ? limits.maxCallDepth : 1 << 30;
    size_t g = static_cast<size_t>(program.nglobals);
    // Globals are reset unless the caller keeps them from an earlier run without asking for fresh
    // ones.
    if (!keepGlobals || freshGlobals)
        for (size_t i = 0; i < g; ++i) DefaultValue(m_Stack[i], program.globalDescs[i]);
    m_HighWater = g;
    const TFunc& f = program.funcs[static_cast<size_t>(func)];
    // The main body runs at base 0. Any other routine runs above both the globals and the main
    // body's frame, with its result at base and its arguments from base + 1.
    int base = func == 0 ? 0 : static_cast<int>(std::max<size_t>(g, program.funcs[0].frameSize));
    bool ok = true;
    if (func != 0) {
        if (args.size() != f.params.size()) {
            Raise(erTypeMismatch, "");
        } else {
            // Host arguments convert only to by-value ordinal, real and string parameters. A var
            // parameter (bit 0x80) or any other pairing is a type mismatch. A Char accepts an
            // integer or a one-character string, and a Boolean is normalised to 0 or 1.
            for (size_t i = 0; i < args.size() && !m_Pending; ++i) {
                TValue& slot = m_Stack[static_cast<size_t>(base) + 1 + i];
                const TScriptValue& a = args[i];
                uint8_t pk = f.params[i];
                bool isInt =
                    a.kind == TScriptValueKind::Integer || a.kind == TScriptValueKind::Boolean;
                if (pk & 0x80) {
                    Raise(erTypeMismatch, "");
                } else if ((pk == PK_INT || pk == PK_BOOL || pk == PK_CHAR) && isInt) {
                    SetInt(slot, pk == PK_BOOL ? a.integer != 0 : a.integer);
                } else if (pk == PK_CHAR && a.kind == TScriptValueKind::String &&
                           a.text.size() == 1) {
                    SetInt(slot, static_cast<unsigned char>(a.text[0]));
                } else if ((pk == PK_REAL || pk == PK_SINGLE || pk == PK_EXT) &&
                           (isInt || a.kind == TScriptValueKind::Real)) {
                    double d =
                        a.kind == TScriptValueKind::Real ? a.real : static_cast<double>(a.integer);
                    if (pk == PK_EXT)
                        SetExt(slot, a.kind == TScriptValueKind::Real
                                         ? static_cast<TExtended>(a.real)
                                         : static_cast<TExtended>(a.integer));
                    else
                        SetReal(slot, pk == PK_SINGLE ? static_cast<float>(d) : d);
                } else if (pk == PK_STR && a.kind == TScriptValueKind::String) {
                    SetStr(slot, a.text);
                } else {
                    Raise(erTypeMismatch, "");
                }
            }
        }
    }
    // Argument errors are reported before any code runs, with position 0 and the called routine's
    // name.
    if (m_Pending) {
        m_Error.raised = true;
        m_Error.code = m_PendingCode;
        m_Error.param = m_PendingParam;
        m_Error.text = ExceptionToText(m_PendingCode, m_PendingParam);
        m_Error.procNo = func;
        m_Error.procName = f.name;
        m_Error.pos = 0;
        ok = false;
    } else {
        // Bounds the storage of this run; a nested run keeps the bound it was given.
        struct TStorageBound {
            int64_t saved = t_Storage.limit;
            explicit TStorageBound(int64_t max) {
                // The new limit is the lower of the outer limit and the bytes in use plus this
                // run's allowance: with 1000 bytes in use, an allowance of 500 and no outer limit,
                // the run may reach 1500.
                if (max > 0) t_Storage.limit = std::min(saved, t_Storage.bytes + max);
            }
            ~TStorageBound() { t_Storage.limit = saved; }
        } bound(limits.maxMemoryBytes);
        try {
            ok = Execute(func, base);
        } catch (const std::bad_alloc&) {
            // The system ran out first: the run ends as if its own bound had been reached.
            m_Error = TScriptRuntimeError{};
            m_Error.raised = true;
            m_Error.code = erOutOfMemory;
            m_Error.param = "Script memory limit exceeded";
            m_Error.text = ExceptionToText(erOutOfMemory, m_Error.param);
            m_Error.procNo = func;
            m_Error.procName = f.name;
            // Frames and handlers left by the interrupted dispatch loop are dropped, so the next
            // run starts clean.
            m_Frames.clear();
            m_Handlers.clear();
            ok = false;
        }
    }
    // The result slot is read by the declared result kind; a slot with a different tag yields
    // zero, 0.0 or False.
    if (ok && result && func != 0 && f.hasResult) {
        const TValue& r = m_Stack[static_cast<size_t>(base)];
        switch (f.resultKind) {
            case PK_STR:
                *result = TScriptValue::Str(StrOf(r));
                break;
            case PK_REAL:
            case PK_SINGLE:
            case PK_EXT:
                *result = TScriptValue::Real(
                    r.tag == T_REAL || r.tag == T_EXT ? static_cast<double>(AnyReal(r)) : 0.0);
                break;
            case PK_BOOL:
                *result = TScriptValue::Bool(r.tag == T_INT && r.i != 0);
                break;
            case PK_INT:
            case PK_CHAR:
                *result = TScriptValue::Int(r.tag == T_INT ? r.i : 0);
                break;
            default:
                *result = TScriptValue{};
                break;
        }
    }
    // Kept globals survive; every other slot up to the higher of the high-water mark and this
    // frame's end is released.
    Cleanup(keepGlobals ? g : 0,
            std::max(m_HighWater, static_cast<size_t>(base) + static_cast<size_t>(f.frameSize)));
    m_Caught.clear();
    return ok;
}

// Threaded dispatch where the compiler takes label addresses (GCC, clang): every handler ends in
// its own jump to the next handler, which predicts far better than the one shared jump of a
// switch. Elsewhere the same handlers run as a plain switch.
#if defined(__GNUC__)
#define LUMORA_THREADED_DISPATCH 1
// Threaded mode labels each handler and jumps through the handler table; without it, NEXT is a
// break out of the switch.
#define HANDLER(name) L_##name:
#define NEXT                    \
    do {                        \
        in = pc++;              \
        goto* handlers[in->op]; \
    } while (0)
#else
#define LUMORA_THREADED_DISPATCH 0
#define HANDLER(name)
#define NEXT break
#endif

// Runs `func` with its frame at `base` until it returns. False when an exception ended it.
bool TVm::Execute(int func, int base) {
    const TProgram& P = *m_Prog;
    const TFunc* F = &P.funcs[static_cast<size_t>(func)];
    const TIns* code = F->code.data();
    const TIns* pc = code;
    TValue* stack = m_Stack.get();
    TValue* R = stack + base;
    // Frames below this depth belong to an outer Execute; returning at this depth ends this call.
    size_t entryFrames = m_Frames.size();
    int curFunc = func;
    // Kept in a local: stores through value pointers could otherwise alias the member.
    uint64_t steps = m_Steps;
    // The depth limit is measured from entryFrames, so it bounds calls made inside this Execute.
    const int maxDepth = m_MaxDepth;
    int errCode = 0;
    std::string errParam;
    const std::vector<TBuiltinDef>& builtins = Builtins();

    // Sets the locals of a routine being entered; true when one of them took storage. Numbers,
    // the common case, are set in place.
    auto enter = [&](const TFunc& callee, TValue* frame) {
        bool stored = false;
        for (auto [slot, desc] : callee.inits) {
            uint8_t kind = P.descs[static_cast<size_t>(desc)].kind;
            if (kind == D_INT) {
                SetInt(frame[slot], 0);
            } else if (kind == D_REAL) {
                SetReal(frame[slot], 0.0);
            } else if (kind == D_EXT) {
                SetExt(frame[slot], 0);
            } else {
                DefaultValue(frame[slot], desc);
                stored = true;
            }
        }
        return stored;
    };
    // A frame that would reach past the stack ends the run before any slot is written.
    if (static_cast<size_t>(base) + static_cast<size_t>(F->frameSize) > m_StackSize) {
        m_Error.raised = true;
        m_Error.code = erOutOfStackRange;
        m_Error.text = ExceptionToText(erOutOfStackRange, "");
        return false;
    }
    // The main body's locals are not initialised here.
    if (func != 0) enter(*F, R);
    m_HighWater = std::max(m_HighWater, static_cast<size_t>(base + F->frameSize));

#if LUMORA_THREADED_DISPATCH
    // The table is indexed by opcode and built from the same op list as the enum; the
    // static_assert keeps the two the same length.
    static const void* const handlers[] = {
#define LUMORA_OP_LABEL(name, a, b, c) &&L_##name,
        LUMORA_SCRIPT_OPS(LUMORA_OP_LABEL)
#undef LUMORA_OP_LABEL
    };
    static_assert(std::size(handlers) == OP_COUNT);
#endif
    const TIns* in;
    // In threaded mode only the first instruction goes through the switch; after that, each NEXT
    // jumps straight to the next handler's label.
    for (;;) {
        in = pc++;
        switch (in->op) {
            case OP_NOP:
                HANDLER(NOP);
                NEXT;
            case OP_MOV:
                HANDLER(MOV);
                Assign(R[in->a], R[in->b]);
                NEXT;
            case OP_LDI:
                HANDLER(LDI);
                SetInt(R[in->a], in->b);
                NEXT;
            case OP_LDK: {
                HANDLER(LDK);
                const TConst& k = P.consts[static_cast<size_t>(in->b)];
                // Kinds 0, 1 and 3 are numbers built in place; any other constant is a prebuilt
                // value in constValues, and assigning it just adds an owner.
                if (k.kind == 0)
                    SetInt(R[in->a], k.i);
                else if (k.kind == 1)
                    SetReal(R[in->a], k.d);
                else if (k.kind == 3)
                    SetExt(R[in->a], k.x);
                else
                    Assign(R[in->a], P.constValues.items[static_cast<size_t>(in->b)]);
                NEXT;
            }
            case OP_LDNIL:
                HANDLER(LDNIL);
                Clear(R[in->a]);
                NEXT;
            case OP_DEF:
                HANDLER(DEF);
                DefaultValue(R[in->a], in->b);
                // Defaults for static arrays and records allocate, so the meter is checked right
                // away.
                if (t_Storage.Exceeded()) goto memory;
                NEXT;
            case OP_GETG:
                HANDLER(GETG);
                Assign(R[in->a], stack[in->b]);
                NEXT;
            case OP_SETG:
                HANDLER(SETG);
                Assign(stack[in->a], R[in->b]);
                NEXT;
            // The reference holds a raw slot address and takes no count, so it is meaningful only
            // while that slot lives.
            case OP_MKREF: {
                HANDLER(MKREF);
                TValue& d = R[in->a];
                TValue* target = &R[in->b];
                Release(d);
                d.ref = target;
                d.tag = T_REF;
                NEXT;
            }
            case OP_MKREFG: {
                HANDLER(MKREFG);
                TValue& d = R[in->a];
                Release(d);
                d.ref = &stack[in->b];
                d.tag = T_REF;
                NEXT;
            }
            case OP_DEREF: {
                HANDLER(DEREF);
                TValue* src = Resolve(R[in->b]);
                if (!src) {
                    errCode = erOutOfRange;
                    goto raise;
                }
                // When the source resolves to the destination slot itself, the value is already in
                // place.
                if (src != &R[in->a]) Assign(R[in->a], *src);
                NEXT;
            }
            case OP_STREF: {
                HANDLER(STREF);
                TValue* dst = Resolve(R[in->a]);
                // A plain value resolves to its own slot, so storing through a register that holds
                // no reference is rejected.
                if (!dst || dst == &R[in->a]) {
                    errCode = erNullPointerException;
                    goto raise;
                }
                Assign(*dst, R[in->b]);
                NEXT;
            }
            case OP_REFIDX:
                HANDLER(REFIDX);
            case OP_REFFLD: {
                HANDLER(REFFLD);
                TValue* loc = Resolve(R[in->b]);
                if (!loc || loc->tag != T_ARR) {
                    errCode = loc ? erInvalidType : erOutOfRange;
                    goto raise;
                }
                // REFIDX takes its index from a register, and REFFLD takes a constant field
                // number.
                int64_t idx = in->op == OP_REFIDX ? R[in->c].i : in->c;
                // The container is made writable before the reference is built, so writes through
                // it reach only this owner's storage.
                TArrObj* a = MutableArr(*loc);
                if (idx < 0 || static_cast<uint64_t>(idx) >= a->items.size()) {
                    errCode = erCustomError;
                    errParam = BoundsText(a, idx);
                    goto raise;
                }
                ++a->pins;  // the new reference pins the container
                TValue& d = R[in->a];
                Release(d);
                d.o = a;
                d.aux = static_cast<int32_t>(idx);
                d.tag = T_REFE;
                NEXT;
            }
            // Fast path: when neither the item nor the destination holds an object, a raw copy
            // needs no count changes. A negative index turns into a huge unsigned value, fails the
            // size check and falls through to the bounds error.
            case OP_GETIDX: {
                HANDLER(GETIDX);
                // A number read from an array into a slot that holds no object: a plain copy.
                const TValue& b = R[in->b];
                const uint64_t idx = static_cast<uint64_t>(R[in->c].i);
                if (b.tag == T_ARR && b.o) {
                    const auto* a = static_cast<const TArrObj*>(b.o);
                    if (idx < a->items.size()) {
                        const TValue& item = a->items[idx];
                        TValue& d = R[in->a];
                        if (!((item.tag | d.tag) & T_OBJ)) {
                            d = item;
                            NEXT;
                        }
                    }
                }
            }
                [[fallthrough]];
            case OP_GETFLD: {
                HANDLER(GETFLD);
                const TValue& b = R[in->b];
                // GETFLD reads a constant field number, and GETIDX reaching here reads its
                // register index.
                int64_t idx = in->op == OP_GETIDX ? R[in->c].i : in->c;
                if (b.tag != T_ARR) {
                    errCode = erInvalidType;
                    goto raise;
                }
                // A null array object, as in an empty dynamic array, reports a bounds error.
                const TArrObj* a = static_cast<const TArrObj*>(b.o);
                if (!a || idx < 0 || static_cast<uint64_t>(idx) >= a->items.size()) {
                    errCode = erCustomError;
                    errParam = BoundsText(a, idx);
                    goto raise;
                }
                const TValue& item = a->items[static_cast<size_t>(idx)];
                if (in->a != in->b) {
                    Assign(R[in->a], item);
                } else if (&item != &R[in->a]) {
                    // Reading may overwrite the container itself (a := a[i]); hold it meanwhile.
                    TValue hold;
                    Assign(hold, item);
                    Assign(R[in->a], hold);
                    Release(hold);
                }
                NEXT;
            }
            // Fast path only for a register holding an array it may write, with a number replacing
            // a number; references, shared static arrays and objects take the general path.
            case OP_SETIDX: {
                HANDLER(SETIDX);
                // A number written over a number in an array this slot may write: a plain copy.
                TValue& t = R[in->a];
                const uint64_t idx = static_cast<uint64_t>(R[in->b].i);
                const TValue& v = R[in->c];
                if (t.tag == T_ARR && t.o && (t.o->refs == 1 || IsDynArr(t.o))) {
                    auto* a = static_cast<TArrObj*>(t.o);
                    if (idx < a->items.size()) {
                        TValue& item = a->items[idx];
                        if (!((item.tag | v.tag) & T_OBJ)) {
                            item = v;
                            NEXT;
                        }
                    }
                }
            }
                [[fallthrough]];
            case OP_SETFLD: {
                HANDLER(SETFLD);
                // The general path writes through a reference as well as into a register's own
                // array.
                TValue* loc = Resolve(R[in->a]);
                int64_t idx = in->op == OP_SETIDX ? R[in->b].i : in->b;
                const TValue& v = R[in->op == OP_SETIDX ? in->c : in->c];
                if (!loc || loc->tag != T_ARR) {
                    errCode = loc ? erInvalidType : erOutOfRange;
                    goto raise;
                }
                TValue hold;
                Assign(hold, v);  // the value may live inside the container
                // MutableArr may swap the object for a private copy, so the value to store is held
                // first.
                TArrObj* a = MutableArr(*loc);
                if (idx < 0 || static_cast<uint64_t>(idx) >= a->items.size()) {
                    Release(hold);
                    errCode = erCustomError;
                    errParam = BoundsText(a, idx);
                    goto raise;
                }
                Assign(a->items[static_cast<size_t>(idx)], hold);
                Release(hold);
                NEXT;
            }
            case OP_ADD:
                HANDLER(ADD);
                // 32-bit integer arithmetic wraps to the low 32 bits; multiplication goes through
                // unsigned to avoid signed overflow.
                SetInt(R[in->a], Wrap32(R[in->b].i + R[in->c].i));
                NEXT;
            case OP_SUB:
                HANDLER(SUB);
                SetInt(R[in->a], Wrap32(R[in->b].i - R[in->c].i));
                NEXT;
            case OP_MUL:
                HANDLER(MUL);
                SetInt(R[in->a], Wrap32(static_cast<int64_t>(static_cast<uint64_t>(R[in->b].i) *
                                                             static_cast<uint64_t>(R[in->c].i))));
                NEXT;
            case OP_DIV: {
                HANDLER(DIV);
                int64_t d = R[in->c].i;
                if (d == 0) {
                    errCode = erDivideByZero;
                    goto raise;
                }
                int64_t n = R[in->b].i;
                // A divisor of -1 is negated instead of divided, so -2147483648 div -1 wraps back
                // to -2147483648.
                SetInt(R[in->a], (d == -1) ? Wrap32(-n) : Wrap32(n / d));
                NEXT;
            }
            case OP_MOD: {
                HANDLER(MOD);
                int64_t d = R[in->c].i;
                if (d == 0) {
                    errCode = erDivideByZero;
                    goto raise;
                }
                // x mod -1 is always 0, so no division is done.
                SetInt(R[in->a], d == -1 ? 0 : Wrap32(R[in->b].i % d));
                NEXT;
            }
            case OP_NEG:
                HANDLER(NEG);
                SetInt(R[in->a], Wrap32(-R[in->b].i));
                NEXT;
            case OP_ADDK:
                HANDLER(ADDK);
                SetInt(R[in->a], Wrap32(R[in->b].i + in->c));
                NEXT;
            case OP_MULK:
                HANDLER(MULK);
                SetInt(R[in->a], Wrap32(R[in->b].i * in->c));
                NEXT;
            case OP_ANDK:
                HANDLER(ANDK);
                SetInt(R[in->a], R[in->b].i & in->c);
                NEXT;
            case OP_DIVK:
                HANDLER(DIVK);
            case OP_MODK:
                HANDLER(MODK);
                // The compiler only emits these for divisors other than 0 and -1.
                if (in->c == 0 || in->c == -1) {
                    errCode = erDivideByZero;
                    goto raise;
                }
                SetInt(R[in->a],
                       Wrap32(in->op == OP_DIVK ? R[in->b].i / in->c : R[in->b].i % in->c));
                NEXT;
            case OP_ADDL:
                HANDLER(ADDL);
                // 64-bit arithmetic wraps modulo 2^64 through unsigned.
                SetInt(R[in->a], static_cast<int64_t>(static_cast<uint64_t>(R[in->b].i) +
                                                      static_cast<uint64_t>(R[in->c].i)));
                NEXT;
            case OP_SUBL:
                HANDLER(SUBL);
                SetInt(R[in->a], static_cast<int64_t>(static_cast<uint64_t>(R[in->b].i) -
                                                      static_cast<uint64_t>(R[in->c].i)));
                NEXT;
            case OP_MULL:
                HANDLER(MULL);
                SetInt(R[in->a], static_cast<int64_t>(static_cast<uint64_t>(R[in->b].i) *
                                                      static_cast<uint64_t>(R[in->c].i)));
                NEXT;
            case OP_DIVL:
                HANDLER(DIVL);
            case OP_MODL: {
                HANDLER(MODL);
                int64_t d = R[in->c].i, n = R[in->b].i;
                if (d == 0) {
                    errCode = erDivideByZero;
                    goto raise;
                }
                int64_t r;
                // A divisor of -1 is split out because INT64_MIN / -1 overflows; negation through
                // unsigned gives INT64_MIN back.
                if (d == -1)
                    r = in->op == OP_DIVL ? static_cast<int64_t>(0 - static_cast<uint64_t>(n)) : 0;
                else
                    r = in->op == OP_DIVL ? n / d : n % d;
                SetInt(R[in->a], r);
                NEXT;
            }
            case OP_NEGL:
                HANDLER(NEGL);
                SetInt(R[in->a], static_cast<int64_t>(0 - static_cast<uint64_t>(R[in->b].i)));
                NEXT;
            case OP_AND:
                HANDLER(AND);
                SetInt(R[in->a], R[in->b].i & R[in->c].i);
                NEXT;
            case OP_OR:
                HANDLER(OR);
                SetInt(R[in->a], R[in->b].i | R[in->c].i);
                NEXT;
            case OP_XOR:
                HANDLER(XOR);
                SetInt(R[in->a], R[in->b].i ^ R[in->c].i);
                NEXT;
            case OP_NOT:
                HANDLER(NOT);
                SetInt(R[in->a], ~R[in->b].i);
                NEXT;
            case OP_SHL:
                HANDLER(SHL);
                // The operand is taken as 32 bits and the count masked to 0..31: 1 shl 33 gives 2,
                // and -1 shr 28 gives 15 because the shift is logical.
                SetInt(R[in->a], Wrap32(static_cast<int64_t>(static_cast<uint32_t>(R[in->b].i)
                                                             << (R[in->c].i & 31))));
                NEXT;
            case OP_SHR:
                HANDLER(SHR);
                SetInt(R[in->a], Wrap32(static_cast<int64_t>(static_cast<uint32_t>(R[in->b].i) >>
                                                             (R[in->c].i & 31))));
                NEXT;
            case OP_SHLL:
                HANDLER(SHLL);
                // 64-bit shifts mask the count to 0..63 and shift logically.
                SetInt(R[in->a], static_cast<int64_t>(static_cast<uint64_t>(R[in->b].i)
                                                      << (R[in->c].i & 63)));
                NEXT;
            case OP_SHRL:
                HANDLER(SHRL);
                SetInt(R[in->a], static_cast<int64_t>(static_cast<uint64_t>(R[in->b].i) >>
                                                      (R[in->c].i & 63)));
                NEXT;
            case OP_BNOT:
                HANDLER(BNOT);
                // Boolean not: 0 gives 1, and any nonzero value gives 0.
                SetInt(R[in->a], R[in->b].i == 0);
                NEXT;
            case OP_NARROW:
                HANDLER(NARROW);
                // Narrows the register in place; b is the width code, not a register.
                SetInt(R[in->a], Narrow(R[in->a].i, in->b));
                NEXT;
            case OP_INC64:
                HANDLER(INC64);
                SetInt(R[in->a], R[in->a].i + in->b);
                NEXT;
            case OP_EQ:
                HANDLER(EQ);
                SetInt(R[in->a], R[in->b].i == R[in->c].i);
                NEXT;
            case OP_NE:
                HANDLER(NE);
                SetInt(R[in->a], R[in->b].i != R[in->c].i);
                NEXT;
            case OP_LT:
                HANDLER(LT);
                SetInt(R[in->a], R[in->b].i < R[in->c].i);
                NEXT;
            case OP_LE:
                HANDLER(LE);
                SetInt(R[in->a], R[in->b].i <= R[in->c].i);
                NEXT;
            case OP_GT:
                HANDLER(GT);
                SetInt(R[in->a], R[in->b].i > R[in->c].i);
                NEXT;
            case OP_GE:
                HANDLER(GE);
                SetInt(R[in->a], R[in->b].i >= R[in->c].i);
                NEXT;
            case OP_ADDR:
                HANDLER(ADDR);
                SetReal(R[in->a], R[in->b].d + R[in->c].d);
                NEXT;
            case OP_SUBR:
                HANDLER(SUBR);
                SetReal(R[in->a], R[in->b].d - R[in->c].d);
                NEXT;
            case OP_MULR:
                HANDLER(MULR);
                SetReal(R[in->a], R[in->b].d * R[in->c].d);
                NEXT;
            case OP_DIVR:
                HANDLER(DIVR);
                // A zero divisor raises rather than producing an infinity or NaN.
                if (R[in->c].d == 0.0) {
                    errCode = erDivideByZero;
                    goto raise;
                }
                SetReal(R[in->a], R[in->b].d / R[in->c].d);
                NEXT;
            case OP_NEGR:
                HANDLER(NEGR);
                SetReal(R[in->a], -R[in->b].d);
                NEXT;
            case OP_I2R:
                HANDLER(I2R);
                SetReal(R[in->a], static_cast<double>(R[in->b].i));
                NEXT;
            case OP_R2S:
                HANDLER(R2S);
                // Rounding through float gives the value Single precision, stored as a double.
                SetReal(R[in->a], static_cast<double>(static_cast<float>(R[in->b].d)));
                NEXT;
            // Extended arithmetic, in the 80 bits of long double. The slot that takes the
            // result gives up an object first, so that the result goes from the FPU straight
            // into it (across the call that may release an object, the compiler would park it in
            // memory).
#define LUMORA_EXT_RESULT(STORE, VALUE) \
    do {                                \
        TValue& to = R[in->a];          \
        DropObj(to);                    \
        STORE(to, VALUE);               \
    } while (0)
// Each expansion is a complete case: label, result computed from the FPU into the destination, and
// dispatch.
#define LUMORA_EXT_OP(NAME, STORE, VALUE)     \
    case OP_##NAME:                           \
        HANDLER(NAME);                        \
        LUMORA_EXT_RESULT(STORE, VALUE);      \
        NEXT;
                LUMORA_EXT_OP(ADDX, StoreExt, ExtIn(R[in->b]) + ExtIn(R[in->c]))
                LUMORA_EXT_OP(SUBX, StoreExt, ExtIn(R[in->b]) - ExtIn(R[in->c]))
                LUMORA_EXT_OP(MULX, StoreExt, ExtIn(R[in->b]) * ExtIn(R[in->c]))
                // The same, rounded to a Double as the result is stored.
                LUMORA_EXT_OP(ADDXR, StoreReal, ExtIn(R[in->b]) + ExtIn(R[in->c]))
                LUMORA_EXT_OP(SUBXR, StoreReal, ExtIn(R[in->b]) - ExtIn(R[in->c]))
                LUMORA_EXT_OP(MULXR, StoreReal, ExtIn(R[in->b]) * ExtIn(R[in->c]))
                LUMORA_EXT_OP(NEGX, StoreExt, -ExtIn(R[in->b]))
                LUMORA_EXT_OP(I2X, StoreExt, static_cast<TExtended>(R[in->b].i))
                LUMORA_EXT_OP(R2X, StoreExt, static_cast<TExtended>(R[in->b].d))
                LUMORA_EXT_OP(X2R, StoreReal, ExtIn(R[in->b]))
#undef LUMORA_EXT_OP
            case OP_DIVX:
                HANDLER(DIVX);
            case OP_DIVXR: {
                HANDLER(DIVXR);
                // The divisor is tested after widening, so a Double or integer zero is caught too.
                if (ExtIn(R[in->c]) == 0) {
                    errCode = erDivideByZero;
                    goto raise;
                }
                if (in->op == OP_DIVX)
                    LUMORA_EXT_RESULT(StoreExt, ExtIn(R[in->b]) / ExtIn(R[in->c]));
                else
                    LUMORA_EXT_RESULT(StoreReal, ExtIn(R[in->b]) / ExtIn(R[in->c]));
                NEXT;
            }
            // The two instructions after XTREE are operand nodes that ExtOperand reads, not
            // instructions that run. On success pc skips both. On a zero divisor pc is set one
            // past the failing instruction, so the raise code, which reports pc - 1, points at
            // that node or at XTREE itself.
            case OP_XTREE: {
                HANDLER(XTREE);
                // A division by zero is reported where the operation stands in the source.
                const TIns* at = in;
                DropObj(R[in->a]);
                TExtended l, r;
                if (!ExtOperand(P, pc[0], R, l))
                    at = pc;
                else if (!ExtOperand(P, pc[1], R, r))
                    at = pc + 1;
                else if (in->b == XO_DIV && r == 0)
                    at = in;
                else
                    at = nullptr;
                if (at) {
                    pc = at + 1;
                    errCode = erDivideByZero;
                    goto raise;
                }
                pc += 2;
                // XR_DOUBLE rounds the Extended result to a Double as it is stored.
                if (in->c == XR_DOUBLE)
                    StoreReal(R[in->a], ExtApply(in->b, l, r));
                else
                    StoreExt(R[in->a], ExtApply(in->b, l, r));
                NEXT;
            }
#undef LUMORA_EXT_RESULT
            // Operand nodes are only read by XTREE; reaching one as an instruction is an invalid
            // opcode.
            case OP_XNODE:
                HANDLER(XNODE);
            case OP_XCONST:
                HANDLER(XCONST);
                errCode = erInvalidOpcode;
                goto raise;
            case OP_X2S:
                HANDLER(X2S);
                SetReal(R[in->a], static_cast<double>(static_cast<float>(ExtIn(R[in->b]))));
                NEXT;
            case OP_EQX:
                HANDLER(EQX);
                SetInt(R[in->a], ExtIn(R[in->b]) == ExtIn(R[in->c]));
                NEXT;
            case OP_NEX:
                HANDLER(NEX);
                SetInt(R[in->a], ExtIn(R[in->b]) != ExtIn(R[in->c]));
                NEXT;
            case OP_LTX:
                HANDLER(LTX);
                SetInt(R[in->a], ExtIn(R[in->b]) < ExtIn(R[in->c]));
                NEXT;
            case OP_LEX:
                HANDLER(LEX);
                SetInt(R[in->a], ExtIn(R[in->b]) <= ExtIn(R[in->c]));
                NEXT;
            case OP_GTX:
                HANDLER(GTX);
                SetInt(R[in->a], ExtIn(R[in->b]) > ExtIn(R[in->c]));
                NEXT;
            case OP_GEX:
                HANDLER(GEX);
                SetInt(R[in->a], ExtIn(R[in->b]) >= ExtIn(R[in->c]));
                NEXT;
            case OP_EQR:
                HANDLER(EQR);
                SetInt(R[in->a], R[in->b].d == R[in->c].d);
                NEXT;
            case OP_NER:
                HANDLER(NER);
                SetInt(R[in->a], R[in->b].d != R[in->c].d);
                NEXT;
            case OP_LTR:
                HANDLER(LTR);
                SetInt(R[in->a], R[in->b].d < R[in->c].d);
                NEXT;
            case OP_LER:
                HANDLER(LER);
                SetInt(R[in->a], R[in->b].d <= R[in->c].d);
                NEXT;
            case OP_GTR:
                HANDLER(GTR);
                SetInt(R[in->a], R[in->b].d > R[in->c].d);
                NEXT;
            case OP_GER:
                HANDLER(GER);
                SetInt(R[in->a], R[in->b].d >= R[in->c].d);
                NEXT;
            case OP_CAT: {
                HANDLER(CAT);
                TValue& d = R[in->a];
                const std::string& right = StrOf(R[in->c]);
                // Appends in place only when the destination is also the left operand, holds an
                // unshared non-empty string and is not the right operand.
                if (&d == &R[in->b] && d.tag == T_STR && d.o && d.o->refs == 1 && &d != &R[in->c]) {
                    // s := s + x appends in place
                    static_cast<TStrObj*>(d.o)->s += right;
                    RechargeStr(d);
                } else {
                    std::string s;
                    const std::string& left = StrOf(R[in->b]);
                    // Otherwise a new string is built at its exact final length and replaces the
                    // destination.
                    s.reserve(left.size() + right.size());
                    s += left;
                    s += right;
                    SetStr(d, std::move(s));
                }
                if (t_Storage.Exceeded()) goto memory;
                NEXT;
            }
            case OP_CH2S:
                HANDLER(CH2S);
                // Only the low byte of the ordinal is kept.
                SetStr(R[in->a], std::string(1, static_cast<char>(R[in->b].i)));
                NEXT;
            // String comparisons are byte-wise through std::string.
            case OP_EQS:
                HANDLER(EQS);
                SetInt(R[in->a], StrOf(R[in->b]) == StrOf(R[in->c]));
                NEXT;
            case OP_NES:
                HANDLER(NES);
                SetInt(R[in->a], StrOf(R[in->b]) != StrOf(R[in->c]));
                NEXT;
            case OP_LTS:
                HANDLER(LTS);
                SetInt(R[in->a], StrOf(R[in->b]) < StrOf(R[in->c]));
                NEXT;
            case OP_LES:
                HANDLER(LES);
                SetInt(R[in->a], StrOf(R[in->b]) <= StrOf(R[in->c]));
                NEXT;
            case OP_GTS:
                HANDLER(GTS);
                SetInt(R[in->a], StrOf(R[in->b]) > StrOf(R[in->c]));
                NEXT;
            case OP_GES:
                HANDLER(GES);
                SetInt(R[in->a], StrOf(R[in->b]) >= StrOf(R[in->c]));
                NEXT;
            case OP_SLEN:
                HANDLER(SLEN);
                SetInt(R[in->a], static_cast<int64_t>(StrOf(R[in->b]).size()));
                NEXT;
            case OP_SGETCH: {
                HANDLER(SGETCH);
                const std::string& s = StrOf(R[in->b]);
                int64_t i = R[in->c].i;
                // Indexes are 1-based: 'abc'[3] gives 'c'. Index 0 or one past the end raises the
                // library's out-of-range text.
                if (i < 1 || static_cast<uint64_t>(i) > s.size()) {
                    errCode = erCustomError;
                    errParam = OUT_OF_STRING_RANGE;
                    goto raise;
                }
                SetInt(R[in->a], static_cast<unsigned char>(s[static_cast<size_t>(i - 1)]));
                NEXT;
            }
            case OP_SSETCH: {
                HANDLER(SSETCH);
                TValue* loc = Resolve(R[in->a]);
                int64_t i = R[in->b].i;
                // The target must be a string reached directly or through a reference; an empty
                // string has no index in range.
                if (!loc || loc->tag != T_STR || i < 1 ||
                    static_cast<uint64_t>(i) > StrOf(*loc).size()) {
                    errCode = erCustomError;
                    errParam = OUT_OF_STRING_RANGE;
                    goto raise;
                }
                char c = static_cast<char>(R[in->c].i);
                // MutableStr copies a shared string first. The length does not change, so no
                // recharge is needed.
                MutableStr(*loc)[static_cast<size_t>(i - 1)] = c;
                NEXT;
            }
            case OP_SNEW:
                HANDLER(SNEW);
                // The empty set is a null object under the set tag.
                Clear(R[in->a]);
                R[in->a].tag = T_SET;
                NEXT;
            case OP_SINCL:
                HANDLER(SINCL);
            case OP_SINCLR: {
                HANDLER(SINCLR);
                int64_t lo = R[in->b].i;
                int64_t hi = in->op == OP_SINCLR ? R[in->c].i : lo;
                TSetObj* s = MutableSet(R[in->a]);
                // The range is clipped to 0..255 and lo > hi adds nothing: [250..300] sets 250
                // through 255, and [5..3] sets none.
                for (int64_t v = std::max<int64_t>(lo, 0); v <= hi && v < 256; ++v)
                    s->bits.set(static_cast<size_t>(v));
                NEXT;
            }
            case OP_SUNION:
                HANDLER(SUNION);
            case OP_SDIFF:
                HANDLER(SDIFF);
            case OP_SINTER: {
                HANDLER(SINTER);
                std::bitset<256> x, y;
                // A null set object, the empty set, leaves the bits at zero.
                if (const TSetObj* s = SetOf(R[in->b])) x = s->bits;
                if (const TSetObj* s = SetOf(R[in->c])) y = s->bits;
                std::bitset<256> r = in->op == OP_SUNION  ? (x | y)
                                     : in->op == OP_SDIFF ? (x & ~y)
                                                          : (x & y);
                // The result is built in a temporary and then assigned, so the destination may
                // also be an operand.
                TValue tmp;
                tmp.tag = T_SET;
                MutableSet(tmp)->bits = r;
                Assign(R[in->a], tmp);
                Release(tmp);
                NEXT;
            }
            case OP_SIN: {
                HANDLER(SIN);
                int64_t v = R[in->b].i;
                const TSetObj* s = SetOf(R[in->c]);
                // An ordinal outside 0..255 is never a member.
                SetInt(R[in->a], s && v >= 0 && v < 256 && s->bits.test(static_cast<size_t>(v)));
                NEXT;
            }
            case OP_SEQ:
                HANDLER(SEQ);
            case OP_SNE:
                HANDLER(SNE);
            case OP_SLE:
                HANDLER(SLE);
            case OP_SGE: {
                HANDLER(SGE);
                std::bitset<256> x, y;
                if (const TSetObj* s = SetOf(R[in->b])) x = s->bits;
                if (const TSetObj* s = SetOf(R[in->c])) y = s->bits;
                // SLE is subset, meaning no element of x lies outside y; SGE is superset.
                bool r = in->op == OP_SEQ   ? x == y
                         : in->op == OP_SNE ? x != y
                         : in->op == OP_SLE ? (x & ~y).none()
                                            : (y & ~x).none();
                SetInt(R[in->a], r);
                NEXT;
            }
            case OP_ALEN: {
                HANDLER(ALEN);
                const TArrObj* a = ArrOf(R[in->b]);
                // Any value that is not an array, and an array with a null object, has length 0.
                SetInt(R[in->a], a ? static_cast<int64_t>(a->items.size()) : 0);
                NEXT;
            }
            case OP_ACONS: {
                HANDLER(ACONS);
                // Builds a dynamic array from in->c consecutive registers starting at b.
                TArrObj* a = NewDynArr(static_cast<size_t>(in->c));
                for (int i = 0; i < in->c; ++i)
                    Assign(a->items[static_cast<size_t>(i)], R[in->b + i]);
                TValue tmp;
                tmp.tag = T_ARR;
                tmp.o = a;
                Assign(R[in->a], tmp);
                Release(tmp);
                if (t_Storage.Exceeded()) goto memory;
                NEXT;
            }
            case OP_TOVAR:
                HANDLER(TOVAR);
                if (&R[in->a] != &R[in->b]) Assign(R[in->a], R[in->b]);
                // The variant type code is stored only on numbers and strings; other tags keep
                // their aux.
                if (R[in->a].tag == T_INT || R[in->a].tag == T_REAL || R[in->a].tag == T_EXT ||
                    R[in->a].tag == T_STR)
                    R[in->a].aux = in->c;
                NEXT;
            case OP_FROMVAR:
                HANDLER(FROMVAR);
            case OP_VBIN:
                HANDLER(VBIN);
            case OP_VNEG:
                HANDLER(VNEG);
            case OP_VNOT: {
                HANDLER(VNOT);
                // On failure the error VariantOp left pending becomes this instruction's error and
                // is cleared.
                if (!VariantOp(*this, in->op, R[in->a], R[in->b], in->c, R)) {
                    errCode = m_PendingCode;
                    errParam = m_PendingParam;
                    m_Pending = false;
                    goto raise;
                }
                NEXT;
            }
            case OP_JMP:
                HANDLER(JMP);
                // pc - code - 1 is this jump's own index, so only backward or self jumps spend a
                // step; each loop iteration costs one while straight-line code costs none.
                if (in->a <= pc - code - 1 && --steps == 0) goto steps;
                pc = code + in->a;
                NEXT;
            case OP_JT:
                HANDLER(JT);
                if (R[in->a].i != 0) {
                    if (in->b <= pc - code - 1 && --steps == 0) goto steps;
                    pc = code + in->b;
                }
                NEXT;
            case OP_JF:
                HANDLER(JF);
                if (R[in->a].i == 0) {
                    if (in->b <= pc - code - 1 && --steps == 0) goto steps;
                    pc = code + in->b;
                }
                NEXT;
// Fused compare-and-jump on two registers; as with JMP, only backward targets spend a step.
#define LUMORA_FUSED_JUMP(NAME, CMP)                                \
    case OP_##NAME:                                                 \
        HANDLER(NAME);                                              \
        if (R[in->a].i CMP R[in->b].i) {                            \
            if (in->c <= pc - code - 1 && --steps == 0) goto steps; \
            pc = code + in->c;                                      \
        }                                                           \
        NEXT;
                LUMORA_FUSED_JUMP(JLT, <)
                LUMORA_FUSED_JUMP(JLE, <=)
                LUMORA_FUSED_JUMP(JGT, >)
                LUMORA_FUSED_JUMP(JGE, >=)
                LUMORA_FUSED_JUMP(JEQ, ==)
                LUMORA_FUSED_JUMP(JNE, !=)
#undef LUMORA_FUSED_JUMP
#define LUMORA_FUSED_JUMPK(NAME, CMP)                               \
    case OP_##NAME:                                                 \
        HANDLER(NAME);                                              \
        if (R[in->a].i CMP in->b) {                                 \
            if (in->c <= pc - code - 1 && --steps == 0) goto steps; \
            pc = code + in->c;                                      \
        }                                                           \
        NEXT;
                LUMORA_FUSED_JUMPK(JLTK, <)
                LUMORA_FUSED_JUMPK(JLEK, <=)
                LUMORA_FUSED_JUMPK(JGTK, >)
                LUMORA_FUSED_JUMPK(JGEK, >=)
                LUMORA_FUSED_JUMPK(JEQK, ==)
                LUMORA_FUSED_JUMPK(JNEK, !=)
#undef LUMORA_FUSED_JUMPK
// The step of a `for` loop: while the counter has not reached its bound, step it and go back.
#define LUMORA_FOR_STEP(NAME, CMP, BOUND, STEP) \
    case OP_##NAME:                             \
        HANDLER(NAME);                          \
        if (R[in->a].i CMP BOUND) {             \
            R[in->a].i += STEP;                 \
            if (--steps == 0) goto steps;       \
            pc = code + in->c;                  \
        }                                       \
        NEXT;
                LUMORA_FOR_STEP(FORUP, <, R[in->b].i, 1)
                LUMORA_FOR_STEP(FORUPK, <, in->b, 1)
                LUMORA_FOR_STEP(FORDN, >, R[in->b].i, -1)
                LUMORA_FOR_STEP(FORDNK, >, in->b, -1)
#undef LUMORA_FOR_STEP
            case OP_GTAKE:
                // Moves a global into the frame and leaves the global slot empty; GGIVE moves it
                // back, and GiveBack and TakeAgain restore it when an exception unwinds.
                HANDLER(GTAKE);
                MoveValue(R[in->a], stack[in->b]);
                NEXT;
            case OP_GGIVE:
                HANDLER(GGIVE);
                MoveValue(stack[in->a], R[in->b]);
                NEXT;
            case OP_CALL:
                HANDLER(CALL);
            case OP_CALLP: {
                HANDLER(CALLP);
                int target = in->b;
                // CALLP takes a routine number from a register, as made by PROCADDR. Zero, a
                // non-integer, an out-of-range number or a parameter count other than c counts as
                // calling a null procedure.
                if (in->op == OP_CALLP) {
                    int64_t f = R[in->b].i;
                    if (R[in->b].tag != T_INT || f <= 0 ||
                        static_cast<size_t>(f) >= P.funcs.size() ||
                        P.funcs[static_cast<size_t>(f)].params.size() !=
                            static_cast<size_t>(in->c)) {
                        errCode = erNullPointerException;
                        goto raise;
                    }
                    target = static_cast<int>(f);
                }
                if (--steps == 0) goto steps;
                const TFunc& callee = P.funcs[static_cast<size_t>(target)];
                // The callee's frame starts at register a of the caller, so slot a receives the
                // result and the arguments the caller placed at a + 1 onward become the callee's
                // parameters.
                TValue* frame = R + in->a;
                if (static_cast<int>(m_Frames.size() - entryFrames) >= maxDepth ||
                    static_cast<size_t>(frame - stack) + static_cast<size_t>(callee.frameSize) >
                        m_StackSize) {
                    errCode = erOutOfStackRange;
                    goto raise;
                }
                // The saved frame holds the caller's routine, base and the instruction after the
                // call.
                m_Frames.push_back({curFunc, static_cast<int>(R - stack), pc});
                curFunc = target;
                F = &callee;
                code = callee.code.data();
                pc = code;
                R = frame;
                size_t top = static_cast<size_t>(R - stack) + static_cast<size_t>(callee.frameSize);
                if (top > m_HighWater) m_HighWater = top;
                // The meter is checked only when a local took storage.
                if (enter(callee, R) && t_Storage.Exceeded()) goto memory;
                NEXT;
            }
            case OP_CALLB: {
                HANDLER(CALLB);
                const TBuiltinDef& builtin = builtins[static_cast<size_t>(in->b)];
                // The argument count must match the definition exactly; the builtin works on the
                // window starting at register a.
                if (static_cast<size_t>(in->c) != builtin.params.size()) {
                    errCode = erCouldNotCallProc;
                    goto raise;
                }
                builtin.fn(*this, R + in->a, in->c);
                if (t_Storage.Exceeded()) goto memory;
                if (m_Pending) {
                    m_Pending = false;
                    errCode = m_PendingCode;
                    errParam = std::move(m_PendingParam);
                    goto raise;
                }
                NEXT;
            }
            case OP_CALLH: {
                HANDLER(CALLH);
                // The call's state lives in its own block: the dispatch jump below must not
                // leave the scope of an object with a destructor.
                {
                    const THostEntry* h = m_Hosts[static_cast<size_t>(in->b)];
                    if (static_cast<size_t>(in->c) != h->decl.params.size()) {
                        errCode = erCouldNotCallProc;
                        goto raise;
                    }
                    THostCall::TImpl impl;
                    impl.base = R + in->a;
                    impl.nargs = in->c;
                    impl.decl = &h->decl;
                    THostCall call(impl);
                    TValue& res = R[in->a];
                    // The result slot starts as a zero of the declared kind, so the host sees a
                    // typed result even when it sets none.
                    if (h->decl.resultKind == PK_STR)
                        SetStr(res, std::string());
                    else if (h->decl.resultKind == PK_REAL || h->decl.resultKind == PK_SINGLE)
                        SetReal(res, 0.0);
                    else if (h->decl.resultKind == PK_EXT)
                        SetExt(res, 0);
                    else
                        SetInt(res, 0);
                    if (h->fn) {
                        try {
                            h->fn(call);
                        } catch (const std::exception& e) {
                            // A C++ exception from the host becomes a script error carrying its
                            // message.
                            impl.raised = true;
                            impl.text = e.what();
                        }
                    }
                    if (t_Storage.Exceeded()) goto memory;
                    if (impl.raised) {
                        errCode = erCustomError;
                        errParam = std::move(impl.text);
                        goto raise;
                    }
                }
                NEXT;
            }
            case OP_RET: {
                HANDLER(RET);
                // At this call's entry depth the routine returns to the caller of Execute, with
                // its result in slot 0.
                if (m_Frames.size() == entryFrames) return true;
                // Objects go back now; plain numbers may stay, as every slot is written before
                // it is read (locals are set at entry, temporaries by the code).
                for (int i = 1; i < F->frameSize; ++i)
                    if (R[i].tag & T_OBJ) Clear(R[i]);
                // The caller's routine, code, return point and registers come back from the saved
                // frame.
                TFrame fr = m_Frames.back();
                m_Frames.pop_back();
                curFunc = fr.func;
                F = &P.funcs[static_cast<size_t>(fr.func)];
                code = F->code.data();
                pc = fr.ret;
                R = stack + fr.base;
                NEXT;
            }
            case OP_TRY:
                HANDLER(TRY);
                // Records the frame depth and routine at the try, so a raise knows which frames to
                // unwind and where the handler lives.
                m_Handlers.push_back({m_Frames.size(), curFunc, in->a, in->b});
                NEXT;
            case OP_POPTRY:
                HANDLER(POPTRY);
                if (!m_Handlers.empty()) m_Handlers.pop_back();
                NEXT;
            case OP_ENDEXC:
                HANDLER(ENDEXC);
                // m_Caught holds the exceptions whose handlers are running, innermost last.
                if (!m_Caught.empty()) m_Caught.pop_back();
                NEXT;
            case OP_RERAISE: {
                HANDLER(RERAISE);
                // With no exception being handled, re-raising gives a plain erException.
                if (m_Caught.empty()) {
                    errCode = erException;
                    goto raise;
                }
                TScriptRuntimeError e = std::move(m_Caught.back());
                m_Caught.pop_back();
                errCode = e.code;
                errParam = std::move(e.param);
                goto raise;
            }
            case OP_RAISE:
                HANDLER(RAISE);
                // The code and message come from registers a and b.
                errCode = static_cast<int>(R[in->a].i);
                errParam = StrOf(R[in->b]);
                goto raise;
            case OP_PROCADDR:
                HANDLER(PROCADDR);
                // A procedure value is the routine number itself, as CALLP expects.
                SetInt(R[in->a], in->b);
                NEXT;
            case OP_CHKRANGE:
                HANDLER(CHKRANGE);
                // The bounds are inclusive: b <= value <= c passes.
                if (R[in->a].i < in->b || R[in->a].i > in->c) {
                    errCode = erOutOfRange;
                    goto raise;
                }
                NEXT;
            default:
                errCode = erInvalidOpcode;
                goto raise;
        }
        // Reached only in the switch build, where NEXT breaks out of the switch.
        continue;

    steps:
        errCode = erException;
        errParam = "Script work limit exceeded";
        // Clearing the handlers first lets the error pass every try and end the run.
        m_Handlers.clear();  // a runaway script may not catch its own limit
        goto raise;

    memory:
        errCode = erOutOfMemory;
        errParam = "Script memory limit exceeded";
        m_Handlers.clear();
        goto raise;

    raise : {
        TScriptRuntimeError e;
        e.raised = true;
        e.code = errCode;
        e.param = std::move(errParam);
        e.text = ExceptionToText(e.code, e.param);
        e.procNo = curFunc;
        e.procName = P.funcs[static_cast<size_t>(curFunc)].name;
        // pc - code - 1 is the instruction that raised; F->pos maps it to a source position, or 0
        // when it has none.
        size_t at = static_cast<size_t>(std::max<std::ptrdiff_t>(pc - code - 1, 0));
        e.pos = at < F->pos.size() ? F->pos[at] : 0;
        errCode = 0;
        errParam.clear();
        // Find the innermost handler that still belongs to a live frame.
        while (!m_Handlers.empty() && (m_Handlers.back().frames > m_Frames.size() ||
                                       m_Handlers.back().frames < entryFrames))
            m_Handlers.pop_back();
        // With no handler, every frame of this call returns its taken globals before the error
        // ends the run.
        if (m_Handlers.empty()) {
            GiveBack(*F, R, stack);
            for (size_t i = m_Frames.size(); i > entryFrames; --i) {
                const TFrame& fr = m_Frames[i - 1];
                GiveBack(P.funcs[static_cast<size_t>(fr.func)], stack + fr.base, stack);
            }
            m_Error = std::move(e);
            return false;
        }
        THandler h = m_Handlers.back();
        m_Handlers.pop_back();
        // Each frame above the handler's depth returns its globals and releases its slots except
        // the result, then gives way to its caller.
        while (m_Frames.size() > h.frames) {
            GiveBack(*F, R, stack);
            for (int i = 1; i < F->frameSize; ++i) Clear(R[i]);
            TFrame fr = m_Frames.back();
            m_Frames.pop_back();
            curFunc = fr.func;
            F = &P.funcs[static_cast<size_t>(fr.func)];
            R = stack + fr.base;
        }
        // A handler of another routine at the same depth does not catch the error; it ends this
        // call.
        if (curFunc != h.func) {
            GiveBack(*F, R, stack);
            m_Error = std::move(e);
            return false;
        }
        code = F->code.data();
        pc = code + h.pc;
        // Globals this frame had handed back before the interrupted call are taken again.
        TakeAgain(*F, R, stack);
        // The exception stays available to RERAISE until ENDEXC pops it.
        m_Caught.push_back(std::move(e));
        continue;
    }
    }
}

#undef HANDLER
#undef NEXT
#undef LUMORA_THREADED_DISPATCH

}  // namespace lumora::script
