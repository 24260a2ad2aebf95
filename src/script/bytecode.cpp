/*
 * Converts a TProgram to a flat little-endian blob and back, and checks a loaded blob before it is
 * returned. SerializeProgram writes a twelve-byte header of magic, version and checksum, then the
 * body through TWriter: globals, constants, type descriptors, host imports and functions. It then
 * patches the checksum over the body. DeserializeProgram checks the header and reads the body
 * through TReader, whose ok flag stays false after the first short read, and requires the input to
 * end exactly there. Only after that does it verify descriptors, global descriptors and each
 * function against the tables just read, since the operand checks index those tables.
 */
#include "script/bytecode.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace lumora::script {
namespace {

// The first four bytes of every blob; DeserializeProgram compares them before reading anything
// else.
constexpr char MAGIC[4] = {'L', 'P', 'S', 'B'};
// A blob whose version differs is refused outright, so any change to the layout written below
// needs a new value here.
constexpr uint32_t VERSION = 4;  // 2: word-wise checksum; 3: kept globals, for steps; 4: Extended
// Count rejects any larger count, which also keeps Count's n * minBytes far from overflowing (at
// most 2^24 * 20).
constexpr size_t MAX_ITEMS = 1u << 24;  // sanity bound on any count in a blob

// The operand kinds of one opcode, consulted by VerifyFunc for operands a, b and c.
struct TOpShape {
    TOpnd a, b, c;
};

// Indexed by opcode: the same macro expands the TOp enum in the same order, so OP_SHAPES[OP_MOV]
// describes MOV.
constexpr TOpShape OP_SHAPES[] = {
#define LUMORA_OP_SHAPE(name, a, b, c) {OP_##a, OP_##b, OP_##c},
    LUMORA_SCRIPT_OPS(LUMORA_OP_SHAPE)
#undef LUMORA_OP_SHAPE
};

// Checksum of the body: FNV-1a over little-endian 64-bit words, the tail bytes zero-padded. A
// word at a time keeps it cheap on large programs; it guards against damage, not against intent.
uint32_t Checksum(std::string_view data) {
    // The FNV-1a 64-bit offset basis; 1099511628211 below is its prime.
    uint64_t h = 14695981039346656037ull;
    size_t i = 0;
    auto word = [&](size_t at, size_t n) {
        uint64_t w = 0;
        for (size_t k = 0; k < n; ++k)
            w |= static_cast<uint64_t>(static_cast<unsigned char>(data[at + k])) << (8 * k);
        return w;
    };
    // Full words first; e.g. an 11-byte body gives one word from bytes 0..7 and a tail word from
    // bytes 8..10.
    for (; i + 8 <= data.size(); i += 8) {
        uint64_t w;
        std::memcpy(&w, data.data() + i, 8);
        // memcpy gives host byte order, so a big-endian host rebuilds the word byte by byte and
        // gets the same checksum as a little-endian one.
        if constexpr (std::endian::native == std::endian::big) w = word(i, 8);
        h = (h ^ w) * 1099511628211ull;
    }
    // The 1 to 7 tail bytes fill the low end of a word whose upper bytes stay zero.
    if (i < data.size()) h = (h ^ word(i, data.size() - i)) * 1099511628211ull;
    // Folds the 64-bit hash to the 32 bits stored in the header.
    return static_cast<uint32_t>(h ^ (h >> 32));
}

// Stores v little-endian whatever the host byte order, matching TReader::U32.
void PutU32(char* at, uint32_t v) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(at, &v, 4);
    } else {
        for (int i = 0; i < 4; ++i) at[i] = static_cast<char>(v >> (8 * i));
    }
}

// Appends to one growing string; a pointer from Extend is only good until the next write, since
// later appends may reallocate.
class TWriter {
  public:
    // Room for `n` more bytes, to be filled through the returned pointer.
    char* Extend(size_t n) {
        size_t at = m_Out.size();
        m_Out.resize(at + n);
        return m_Out.data() + at;
    }
    void Reserve(size_t n) { m_Out.reserve(n); }
    void U8(uint8_t v) { m_Out.push_back(static_cast<char>(v)); }
    void U32(uint32_t v) { PutU32(Extend(4), v); }
    // Signed values are written as their 32-bit two's complement bits and cast back by
    // TReader::I32.
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    // Low 32 bits first, then the high 32 bits, as TReader::I64 reads them.
    void I64(int64_t v) {
        U32(static_cast<uint32_t>(static_cast<uint64_t>(v)));
        U32(static_cast<uint32_t>(static_cast<uint64_t>(v) >> 32));
    }
    void F64(double d) {
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        I64(static_cast<int64_t>(bits));
    }
    // An Extended as its ten bytes: significand, then sign and exponent.
    void F80(TExtended x) {
        char bytes[10];
        std::memcpy(bytes, &x, 10);
        m_Out.append(bytes, 10);
    }
    // A u32 length, then the raw bytes with no terminator.
    void Str(std::string_view s) {
        U32(static_cast<uint32_t>(s.size()));
        m_Out.append(s);
    }
    // Writes a u32 over bytes already written at `at`.
    void PatchU32(size_t at, uint32_t v) { PutU32(m_Out.data() + at, v); }
    // SerializeProgram moves the finished buffer out of this reference.
    std::string& Out() { return m_Out; }

  private:
    std::string m_Out;
};

// Reads the same encodings TWriter writes. A read past the end sets ok to false and yields zeros,
// so callers may read a whole section and test ok once.
class TReader {
  public:
    explicit TReader(std::string_view in) : m_In(in) {}
    bool ok = true;
    // The only place input is touched byte by byte; every wider read goes through it and inherits
    // its end check.
    uint8_t U8() {
        if (m_Pos >= m_In.size()) {
            ok = false;
            return 0;
        }
        return static_cast<uint8_t>(m_In[m_Pos++]);
    }
    uint32_t U32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(U8()) << (8 * i);
        return v;
    }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    int64_t I64() {
        uint64_t lo = U32();
        uint64_t hi = U32();
        return static_cast<int64_t>(lo | (hi << 32));
    }
    double F64() {
        uint64_t bits = static_cast<uint64_t>(I64());
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }
    TExtended F80() {
        // Zeroed so that a short read leaves defined bytes.
        char bytes[10] = {};
        for (char& b : bytes) b = static_cast<char>(U8());
        // Starts at zero so bytes of TExtended beyond the ten copied are defined.
        TExtended x = 0;
        std::memcpy(&x, bytes, 10);
        return x;
    }
    std::string Str() {
        uint32_t n = U32();
        // Compares with the bytes left before copying, so a huge length in damaged input fails
        // instead of allocating.
        if (!ok || n > m_In.size() - m_Pos) {
            ok = false;
            return {};
        }
        std::string s(m_In.substr(m_Pos, n));
        m_Pos += n;
        return s;
    }
    // A count of items that each take at least `minBytes` of the remaining input.
    size_t Count(size_t minBytes) {
        uint32_t n = U32();
        // E.g. a code count of 1000 with minBytes 20 needs at least 20000 bytes left, so a damaged
        // count fails here before any vector is resized to it.
        if (!ok || n > MAX_ITEMS || n * minBytes > m_In.size() - m_Pos) {
            ok = false;
            return 0;
        }
        return n;
    }
    // Used to reject trailing bytes after the last function.
    bool AtEnd() const { return m_Pos == m_In.size(); }

  private:
    std::string_view m_In;
    size_t m_Pos = 0;
};

// Field order must match ReadFunc exactly. Each instruction takes five u32s (op, a, b, c, source
// position), so code and pos must have the same length.
void WriteFunc(TWriter& w, const TFunc& f) {
    w.Str(f.name);
    w.U8(f.exported ? 1 : 0);
    w.U8(f.hasResult ? 1 : 0);
    w.U8(f.resultKind);
    w.U32(static_cast<uint32_t>(f.params.size()));
    for (uint8_t p : f.params) w.U8(p);
    w.I32(f.frameSize);
    w.U32(static_cast<uint32_t>(f.inits.size()));
    for (auto [slot, desc] : f.inits) {
        w.I32(slot);
        w.I32(desc);
    }
    w.U32(static_cast<uint32_t>(f.taken.size()));
    for (auto [slot, global] : f.taken) {
        w.I32(slot);
        w.I32(global);
    }
    w.U32(static_cast<uint32_t>(f.code.size()));
    // One Extend for all instructions, filled in place: 20 bytes each.
    char* at = w.Extend(f.code.size() * 20);
    for (size_t i = 0; i < f.code.size(); ++i) {
        const TIns& in = f.code[i];
        for (uint32_t v :
             {uint32_t{in.op}, static_cast<uint32_t>(in.a), static_cast<uint32_t>(in.b),
              static_cast<uint32_t>(in.c), static_cast<uint32_t>(f.pos[i])}) {
            PutU32(at, v);
            at += 4;
        }
    }
}

// Returns r.ok. After a failed read every Count yields 0, so the remaining vectors of this
// function stay empty instead of being sized from garbage.
bool ReadFunc(TReader& r, TFunc& f) {
    f.name = r.Str();
    f.exported = r.U8() != 0;
    f.hasResult = r.U8() != 0;
    f.resultKind = r.U8();
    // Each parameter kind is one byte, hence a minimum of 1.
    f.params.resize(r.Count(1));
    for (auto& p : f.params) p = r.U8();
    f.frameSize = r.I32();
    f.inits.resize(r.Count(8));
    for (auto& [slot, desc] : f.inits) {
        slot = r.I32();
        desc = r.I32();
    }
    f.taken.resize(r.Count(8));
    for (auto& [slot, global] : f.taken) {
        slot = r.I32();
        global = r.I32();
    }
    // One count sizes both code and pos, keeping them the same length as WriteFunc requires.
    size_t n = r.Count(20);
    f.code.resize(n);
    f.pos.resize(n);
    for (size_t i = 0; i < n; ++i) {
        f.code[i].op = static_cast<uint16_t>(r.U32());
        f.code[i].a = r.I32();
        f.code[i].b = r.I32();
        f.code[i].c = r.I32();
        f.pos[i] = r.I32();
    }
    return r.ok;
}

// Checks one operand against the table its kind names; e.g. a K operand of 5 needs at least 6
// constants.
bool CheckOperand(TOpnd kind, int32_t v, const TFunc& f, const TProgram& p, int builtins) {
    switch (kind) {
        // Unused and plain integer operands take any value, so opcodes that need a bound on such
        // an operand get an extra check in VerifyFunc.
        case OP_N:
        case OP_I:
            return true;
        case OP_R:
            return v >= 0 && v < f.frameSize;
        case OP_G:
            return v >= 0 && v < p.nglobals;
        case OP_K:
            return v >= 0 && static_cast<size_t>(v) < p.consts.size();
        case OP_J:
            // A jump target can be any instruction of the same function, including the final RET.
            return v >= 0 && static_cast<size_t>(v) < f.code.size();
        case OP_F:
            return v >= 0 && static_cast<size_t>(v) < p.funcs.size();
        case OP_H:
            return v >= 0 && static_cast<size_t>(v) < p.hosts.size();
        case OP_B:
            return v >= 0 && v < builtins;
        case OP_D:
            return v >= 0 && static_cast<size_t>(v) < p.descs.size();
    }
    return false;
}

// An XTREE has a known operator and rounding and is followed by its two operands, each a
// slot, an operation on two slots or a numeric constant. Their own operands are checked when
// the loop reaches them.
bool VerifyExtTree(const TFunc& f, const TProgram& p, size_t at) {
    const TIns& in = f.code[at];
    // The operator must be one of the four arithmetic ones (XO_LEAF is excluded) and the rounding
    // one of the two known modes.
    if (in.b < XO_ADD || in.b > XO_DIV || (in.c != XR_EXT && in.c != XR_DOUBLE)) return false;
    for (size_t side = at + 1; side <= at + 2; ++side) {
        if (side >= f.code.size()) return false;
        const TIns& n = f.code[side];
        if (n.op == OP_XNODE && n.c >= XO_ADD && n.c <= XO_LEAF) continue;
        if (n.op != OP_XCONST || n.a < 0 || static_cast<size_t>(n.a) >= p.consts.size())
            return false;
        uint8_t kind = p.consts[static_cast<size_t>(n.a)].kind;
        // Only integer, Double and Extended constants are accepted; kind 2 (string) is rejected.
        if (kind != 0 && kind != 1 && kind != 3) return false;
    }
    return true;
}

// Returns an empty string if the function passes, otherwise the reason. Runs after VerifyDescs,
// and p must be fully read, because operands index p's tables.
std::string VerifyFunc(const TFunc& f, const TProgram& p, int builtins, bool isMain) {
    // The same 1 << 16 bound that TGen::Temp keeps below.
    if (f.frameSize < 1 || f.frameSize > (1 << 16)) return "bad frame size";
    // The main body's frame holds the globals in its first nglobals slots.
    if (isMain && f.frameSize < p.nglobals) return "main frame smaller than globals";
    // One slot more than the parameters.
    if (f.params.size() + 1 > static_cast<size_t>(f.frameSize)) return "bad parameter count";
    // A non-empty body ending in RET, so sequential execution cannot run past the last
    // instruction.
    if (f.code.empty() || f.code.back().op != OP_RET) return "function does not end in RET";
    for (auto [slot, desc] : f.inits) {
        if (slot < 0 || slot >= f.frameSize || desc < 0 ||
            static_cast<size_t>(desc) >= p.descs.size())
            return "bad local initialiser";
    }
    for (auto [slot, global] : f.taken) {
        // Slot 0 is never a kept slot, and only non-main functions keep globals.
        if (isMain || slot <= 0 || slot >= f.frameSize || global < 0 || global >= p.nglobals)
            return "bad kept global";
    }
    for (size_t at = 0; at < f.code.size(); ++at) {
        const TIns& in = f.code[at];
        // Checked before OP_SHAPES is indexed, as OP_SHAPES has exactly OP_COUNT entries.
        if (in.op >= OP_COUNT) return "bad opcode";
        const TOpShape& s = OP_SHAPES[in.op];
        if (!CheckOperand(s.a, in.a, f, p, builtins) || !CheckOperand(s.b, in.b, f, p, builtins) ||
            !CheckOperand(s.c, in.c, f, p, builtins))
            return "bad operand";
        // Calls and multi-slot operands must stay inside the frame window they address.
        if ((in.op == OP_CALLH || in.op == OP_CALLB || in.op == OP_CALLP) &&
            (in.c < 0 || in.a + in.c >= f.frameSize))
            return "bad argument count";
        if (in.op == OP_ACONS && in.c < 0) return "bad constructor";
        // in.b has already passed the F operand check, so p.funcs[in.b] exists here.
        if (in.op == OP_CALL &&
            in.a + static_cast<int32_t>(p.funcs[in.b].params.size()) >= f.frameSize)
            return "bad call window";
        if (in.op == OP_CALL && in.b == 0) return "call of the main body";
        // ACONS reads c consecutive slots starting at b.
        if (in.op == OP_ACONS && (in.b + in.c > f.frameSize)) return "bad constructor";
        // VBIN reads its operands from slots b and b + 1.
        if (in.op == OP_VBIN && in.b + 1 >= f.frameSize) return "bad variant operands";
        if (in.op == OP_XTREE && !VerifyExtTree(f, p, at)) return "bad Extended expression";
    }
    return {};
}

bool VerifyDescs(const TProgram& p) {
    // Descriptors may only refer to earlier ones, so default construction always terminates;
    // nesting and the number of values a default holds are bounded.
    std::vector<int64_t> size(p.descs.size(), 1);
    // Every descriptor starts as one value at depth 1; only arrays and records grow from there.
    std::vector<int> depth(p.descs.size(), 1);
    // First pass: sizes and depths, using only elements that are already earlier; any other
    // reference is left at 1 and rejected by the second pass.
    for (size_t i = 0; i < p.descs.size(); ++i) {
        const TTypeDesc& d = p.descs[i];
        if (d.kind == D_SARR && d.elem >= 0 && static_cast<size_t>(d.elem) < i) {
            // E.g. a static array of 10 of a record with three integers: the record is 1 + 3 = 4
            // values, the array 1 + 10 * 4 = 41. count is at most 2^31 and the element's size at
            // most 2^22, so the product fits in int64.
            size[i] = 1 + static_cast<int64_t>(d.count) * size[static_cast<size_t>(d.elem)];
            depth[i] = 1 + depth[static_cast<size_t>(d.elem)];
        }
        if (d.kind == D_DARR && d.elem >= 0 && static_cast<size_t>(d.elem) < i)
            depth[i] = 1 + depth[static_cast<size_t>(d.elem)];
        if (d.kind == D_REC) {
            for (int32_t e : d.fields) {
                if (e < 0 || static_cast<size_t>(e) >= i) return false;
                size[i] += size[static_cast<size_t>(e)];
                depth[i] = std::max(depth[i], 1 + depth[static_cast<size_t>(e)]);
                // Checked after each field so the running sum stays bounded.
                if (size[i] > MAX_DEFAULT_VALUES) return false;
            }
        }
        if (size[i] > MAX_DEFAULT_VALUES || depth[i] > MAX_TYPE_DEPTH) return false;
    }
    // Second pass: kinds, element counts and references to earlier descriptors only.
    for (size_t i = 0; i < p.descs.size(); ++i) {
        const TTypeDesc& d = p.descs[i];
        if (d.kind > D_EXT) return false;
        auto earlier = [&](int32_t e) { return e >= 0 && static_cast<size_t>(e) < i; };
        if ((d.kind == D_SARR || d.kind == D_DARR) && !earlier(d.elem)) return false;
        if (d.kind == D_SARR && (d.count < 0 || d.count > (1 << 24))) return false;
        for (int32_t e : d.fields)
            if (!earlier(e)) return false;
    }
    return true;
}

// Bytes the blob will take, close enough to write it without growing the buffer.
size_t EstimateSize(const TProgram& p) {
    // Per-item constants cover each item's fixed bytes: a constant is at most a kind byte, a
    // length prefix and ten bytes, and a descriptor is exactly 13 bytes plus its fields.
    size_t n = 64 + p.globalDescs.size() * 4 + p.consts.size() * 13 + p.descs.size() * 13 +
               p.hosts.size() * 8;
    for (const TConst& k : p.consts) n += k.s.size();
    for (const TTypeDesc& d : p.descs) n += d.fields.size() * 4;
    for (const THostImport& h : p.hosts) n += h.name.size();
    for (const TFunc& f : p.funcs)
        n += 32 + f.name.size() + f.params.size() + f.inits.size() * 8 + f.code.size() * 20;
    return n;
}

}  // namespace

std::string SerializeProgram(const TProgram& p) {
    // The checksum at offset 8 covers every byte after these twelve.
    constexpr size_t HEADER = 12;  // magic, version, checksum of the rest
    TWriter w;
    w.Reserve(EstimateSize(p));
    for (char c : MAGIC) w.U8(static_cast<uint8_t>(c));
    w.U32(VERSION);
    // Placeholder for the checksum, overwritten once the body is complete.
    w.U32(0);
    w.I32(p.nglobals);
    w.U32(static_cast<uint32_t>(p.globalDescs.size()));
    for (int32_t d : p.globalDescs) w.I32(d);
    w.U32(static_cast<uint32_t>(p.consts.size()));
    for (const TConst& k : p.consts) {
        // Exactly one value follows the kind byte, chosen by the kind; DeserializeProgram rejects
        // any other kind.
        w.U8(k.kind);
        if (k.kind == 0) w.I64(k.i);
        if (k.kind == 1) w.F64(k.d);
        if (k.kind == 2) w.Str(k.s);
        if (k.kind == 3) w.F80(k.x);
    }
    w.U32(static_cast<uint32_t>(p.descs.size()));
    for (const TTypeDesc& d : p.descs) {
        w.U8(d.kind);
        w.I32(d.count);
        w.I32(d.elem);
        w.U32(static_cast<uint32_t>(d.fields.size()));
        for (int32_t f : d.fields) w.I32(f);
    }
    w.U32(static_cast<uint32_t>(p.hosts.size()));
    for (const THostImport& h : p.hosts) {
        w.Str(h.name);
        w.U32(h.signature);
    }
    w.U32(static_cast<uint32_t>(p.funcs.size()));
    for (const TFunc& f : p.funcs) WriteFunc(w, f);
    // Patched last because the checksum covers the whole body written above.
    w.PatchU32(8, Checksum(std::string_view(w.Out()).substr(HEADER)));
    return std::move(w.Out());
}

bool DeserializeProgram(std::string_view blob, int builtinCount, TProgram& p, std::string& error) {
    // Twelve bytes are the minimum: magic, version and checksum.
    if (blob.size() < 12 || std::memcmp(blob.data(), MAGIC, 4) != 0) {
        error = "not compiled script code";
        return false;
    }
    // Reads the version and checksum from bytes 4 to 11.
    TReader head(blob.substr(4, 8));
    if (head.U32() != VERSION) {
        error = "compiled by another version";
        return false;
    }
    std::string_view body = blob.substr(12);
    if (head.U32() != Checksum(body)) {
        error = "checksum mismatch";
        return false;
    }
    TReader r(body);
    // Cleared first, so nothing from a previous program survives into this one.
    p = TProgram{};
    p.nglobals = r.I32();
    p.globalDescs.resize(r.Count(4));
    for (auto& d : p.globalDescs) d = r.I32();
    // The minimum of 1 byte is the kind; the payload is read by each kind's own reader.
    p.consts.resize(r.Count(1));
    for (auto& k : p.consts) {
        k.kind = r.U8();
        if (k.kind == 0)
            k.i = r.I64();
        else if (k.kind == 1)
            k.d = r.F64();
        else if (k.kind == 2)
            k.s = r.Str();
        else if (k.kind == 3)
            k.x = r.F80();
        else
            r.ok = false;
    }
    // constValues has one entry per constant; only strings get a value, made once here.
    p.constValues.items.resize(p.consts.size());
    for (size_t i = 0; i < p.consts.size(); ++i)
        if (p.consts[i].kind == 2) p.constValues.items[i] = ProgramStr(p.consts[i].s);
    // 13 bytes is the fixed part of a descriptor: kind, count, elem and field count.
    p.descs.resize(r.Count(13));
    for (auto& d : p.descs) {
        d.kind = r.U8();
        d.count = r.I32();
        d.elem = r.I32();
        d.fields.resize(r.Count(4));
        for (auto& f : d.fields) f = r.I32();
    }
    p.hosts.resize(r.Count(8));
    for (auto& h : p.hosts) {
        h.name = r.Str();
        h.signature = r.U32();
    }
    // 16 bytes is a lower bound on one encoded function.
    p.funcs.resize(r.Count(16));
    for (auto& f : p.funcs) {
        // Stops at the first function that fails; r.ok stays false and the check below reports it.
        if (!ReadFunc(r, f)) break;
    }
    // The whole body must be used: short reads and trailing bytes both fail here.
    if (!r.ok || !r.AtEnd()) {
        error = "truncated or malformed code";
        return false;
    }
    // main must exist, and each global needs exactly one descriptor.
    if (p.funcs.empty() || p.nglobals < 0 || p.nglobals > (1 << 16) ||
        p.globalDescs.size() != static_cast<size_t>(p.nglobals)) {
        error = "malformed program header";
        return false;
    }
    // Descriptors are checked before the global descriptors and functions that refer to them.
    if (!VerifyDescs(p)) {
        error = "malformed type descriptors";
        return false;
    }
    for (int32_t d : p.globalDescs) {
        if (d < 0 || static_cast<size_t>(d) >= p.descs.size()) {
            error = "malformed global descriptors";
            return false;
        }
    }
    // Function 0 is checked as the main body.
    for (size_t i = 0; i < p.funcs.size(); ++i) {
        std::string why = VerifyFunc(p.funcs[i], p, builtinCount, i == 0);
        if (!why.empty()) {
            error = "function " + std::to_string(i) + ": " + why;
            return false;
        }
    }
    return true;
}

}  // namespace lumora::script
