#pragma once
// Run-time values of the interpreter. A value is 16 bytes: a payload (integer, real, object or
// reference) and a tag. An Extended real is the 80-bit x87 format: its 64-bit significand in the
// payload and its sign and exponent in the next 16 bits, so that the first ten bytes of the value
// are the number itself. Strings, arrays, records and sets live in reference-counted heap objects
// that are copied when written while shared, so Pascal's value semantics hold while assignment
// stays cheap. The heap objects are managed by hand here because the dispatch loop copies values
// constantly and needs the count inline; nothing outside this file and the VM touches them.

#include <bitset>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace lumora::script {

enum TTag : uint8_t {
    T_NONE = 0,
    T_INT = 1,
    T_REAL = 2,
    T_REF = 3,     // pointer to a stack or global slot
    T_EXT = 4,     // Extended real (Single and Double values are T_REAL)
    T_OBJ = 0x80,  // bit set: payload is a counted object (may be null for empty)
    T_STR = 0x81,
    T_ARR = 0x82,  // static array, dynamic array or record
    T_SET = 0x83,
    T_REFE = 0x84,  // element `aux` of the array object
};

// `refs` counts owners (a shared object is copied before it is written); `pins` counts
// references to one of its elements held by var parameters, which keep it alive without
// making it shared.
struct TObj {
    int32_t refs = 1;
    int32_t pins = 0;
    uint8_t kind = 0;
    int64_t charged = 0;  // bytes counted in the storage meter for this object
};

// The string and array storage alive on this thread, so that a run can be bounded (the value
// helpers run inside the dispatch loop, which does not hand them the machine). A run sets the
// limit; the machine checks Exceeded() where storage grows and ends the run with an error.
struct TStorageMeter {
    int64_t bytes = 0;
    int64_t limit = INT64_MAX;
    bool Exceeded() const { return bytes > limit; }
    int64_t Room() const { return limit - bytes; }
};
extern thread_local TStorageMeter t_Storage;

// Counts the storage `o` now holds.
inline void Charge(TObj* o, int64_t bytes) {
    t_Storage.bytes += bytes - o->charged;
    o->charged = bytes;
}

struct TStrObj : TObj {
    std::string s;
};

struct TValue;

struct TArrObj : TObj {
    std::vector<TValue> items;
};

struct TSetObj : TObj {
    std::bitset<256> bits;
};

struct TValue {
    union {
        int64_t i;
        double d;
        TObj* o;
        TValue* ref;
    };
    uint16_t high;  // sign and exponent of a T_EXT
    uint8_t tag;
    int32_t aux;  // element index of T_REFE; variant type of a Variant

    TValue() : i(0), high(0), tag(T_NONE), aux(0) {}
};
static_assert(sizeof(TValue) == 16);

// Extended reals are x87 80-bit numbers, which `long double` is where this runs.
using TExtended = long double;
static_assert(sizeof(TExtended) >= 10 && std::numeric_limits<TExtended>::digits == 64,
              "Extended needs the 80-bit long double of x86");

void DestroyObj(TObj* o);

inline void Release(TValue& v) {
    if (!(v.tag & T_OBJ) || !v.o) return;
    TObj* o = v.o;
    if (v.tag == T_REFE)
        --o->pins;
    else
        --o->refs;
    if (o->refs <= 0 && o->pins <= 0) DestroyObj(o);
}
inline void Retain(const TValue& v) {
    if (!(v.tag & T_OBJ) || !v.o) return;
    if (v.tag == T_REFE)
        ++v.o->pins;
    else
        ++v.o->refs;
}

inline void SetInt(TValue& v, int64_t x) {
    if (v.tag & T_OBJ) Release(v);
    v.i = x;
    v.tag = T_INT;
}
inline void SetReal(TValue& v, double x) {
    if (v.tag & T_OBJ) Release(v);
    v.d = x;
    v.tag = T_REAL;
}
// The ten bytes of an Extended value. A compiler assembles a copied long double in a stack
// temporary from two stores, and the 80-bit load that follows waits for both; so on x86 the x87
// load and store reach the value's bytes directly.
using TExtBytes = unsigned char[10];
inline TExtended ExtOf(const TValue& v) {
    TExtended x;
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    asm("fldt %1" : "=t"(x) : "m"(*reinterpret_cast<const TExtBytes*>(&v)));
#else
    x = 0;
    auto* bytes = reinterpret_cast<unsigned char*>(&x);
    std::memcpy(bytes, &v.i, 8);
    std::memcpy(bytes + 8, &v.high, 2);
#endif
    return x;
}
// Numbers written into a slot that holds no object.
inline void StoreReal(TValue& v, double x) {
    v.d = x;
    v.tag = T_REAL;
}
inline void StoreExt(TValue& v, TExtended x) {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    asm("fstpt %0" : "=m"(*reinterpret_cast<TExtBytes*>(&v)) : "t"(x) : "st");
#else
    const auto* bytes = reinterpret_cast<const unsigned char*>(&x);
    std::memcpy(&v.i, bytes, 8);
    std::memcpy(&v.high, bytes + 8, 2);
#endif
    v.tag = T_EXT;
}
inline void SetExt(TValue& v, TExtended x) {
    if (v.tag & T_OBJ) Release(v);
    StoreExt(v, x);
}
// An operand of an Extended operation: an Extended, or a Single, Double or integer the operation
// widens as it reads it. On x86 a Double or integer goes into the FPU straight from the slot;
// left to itself the compiler reads the payload once and passes it through a temporary.
inline TExtended ExtIn(const TValue& v) {
    if (v.tag == T_EXT) return ExtOf(v);
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    TExtended x;
    if (v.tag == T_REAL)
        asm("fldl %1" : "=t"(x) : "m"(v.d));
    else
        asm("fildll %1" : "=t"(x) : "m"(v.i));
    return x;
#else
    return v.tag == T_REAL ? static_cast<TExtended>(v.d) : static_cast<TExtended>(v.i);
#endif
}
// Any real as an Extended (Single and Double widen exactly), integers converted.
inline TExtended AnyReal(const TValue& v) {
    if (v.tag == T_EXT) return ExtOf(v);
    if (v.tag == T_REAL) return v.d;
    return static_cast<TExtended>(v.i);
}

// Copy with sharing. Safe when dst and src are the same slot.
inline void Assign(TValue& dst, const TValue& src) {
    Retain(src);
    Release(dst);
    dst = src;
}
inline void Clear(TValue& v) {
    Release(v);
    v.i = 0;
    v.aux = 0;
    v.tag = T_NONE;
}
// Readies a slot to take a number in place: an object it holds goes.
inline void DropObj(TValue& v) {
    if (v.tag & T_OBJ) Clear(v);
}

// Values owned by a holder and released with it; a copy shares them.
struct TValueList {
    std::vector<TValue> items;

    TValueList() = default;
    TValueList(const TValueList& other) : items(other.items) {
        for (const TValue& v : items) Retain(v);
    }
    TValueList(TValueList&& other) noexcept : items(std::move(other.items)) {}
    TValueList& operator=(TValueList other) noexcept {
        std::swap(items, other.items);
        return *this;
    }
    ~TValueList() {
        for (TValue& v : items) Release(v);
    }
};

// Strings: a null object is the empty string.
inline const std::string& StrOf(const TValue& v) {
    static const std::string empty;
    if (v.tag != T_STR || !v.o) return empty;
    return static_cast<TStrObj*>(v.o)->s;
}
void SetStr(TValue& v, std::string s);
// A string value that belongs to a program rather than to a run: not counted in the storage
// meter.
TValue ProgramStr(std::string s);
// Gives write access to the string of a slot, copying it first if it is shared. Call
// RechargeStr after changing its length.
std::string& MutableStr(TValue& v);
void RechargeStr(TValue& v);
// Counts an array's storage again after it was resized.
void RechargeArr(TArrObj* a);

// Static arrays and records are values: shared until written, then copied. Dynamic arrays are
// references: every name that holds one reaches the same storage.
TArrObj* NewArr(size_t n);
TArrObj* NewDynArr(size_t n);
inline bool IsDynArr(const TObj* o) {
    return o->kind == 4;  // OBJ_DARR
}
// The array object of a slot, ready to be written: a shared static array or record is copied
// first, a dynamic array never is (null makes an empty dynamic array).
TArrObj* MutableArr(TValue& v);
// The dynamic array of a slot, unshared so that it can be resized on its own (the other names
// keep the storage they had).
TArrObj* UniqueDynArr(TValue& v);
TSetObj* MutableSet(TValue& v);

inline const TArrObj* ArrOf(const TValue& v) {
    return v.tag == T_ARR ? static_cast<const TArrObj*>(v.o) : nullptr;
}
inline const TSetObj* SetOf(const TValue& v) {
    return v.tag == T_SET ? static_cast<const TSetObj*>(v.o) : nullptr;
}

}  // namespace lumora::script
