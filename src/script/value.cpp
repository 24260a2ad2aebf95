/*
 * Creates, copies and frees the heap objects behind string, array and set values, and keeps the
 * thread's storage meter in step with them. Each new object is adopted with one owner and a kind
 * tag, which DestroyObj later uses to delete it as the right type. Every charge is recorded on its
 * object, so destruction subtracts exactly what was counted. The Mutable helpers give write access
 * to a slot: an empty or wrong-typed slot gets a fresh object, and a shared one is swapped for a
 * private copy while the original loses one owner.
 */
#include "script/value.h"

namespace lumora::script {
namespace {

// IsDynArr in value.h tests the literal 4, so OBJ_DARR must keep that value.
enum TObjKind : uint8_t { OBJ_STR = 1, OBJ_ARR = 2, OBJ_SET = 3, OBJ_DARR = 4 };

// Adopts a freshly made object as a raw counted pointer (count 1).
template <typename T>
T* Adopt(std::unique_ptr<T> p, uint8_t kind) {
    p->kind = kind;
    return p.release();
}

}  // namespace

// Each thread meters its own runs, so values made on one thread never count against another
// thread's limit.
thread_local TStorageMeter t_Storage;

// Capacity rather than size is charged, so storage reserved by appends counts too; a null object
// (the empty string) charges nothing.
void RechargeStr(TValue& v) {
    if (v.tag == T_STR && v.o)
        Charge(v.o, static_cast<int64_t>(static_cast<TStrObj*>(v.o)->s.capacity()));
}

void RechargeArr(TArrObj* a) {
    Charge(a, static_cast<int64_t>(a->items.capacity() * sizeof(TValue)));
}

// The charge comes off before deletion; releasing array elements can destroy nested objects in
// turn.
void DestroyObj(TObj* o) {
    t_Storage.bytes -= o->charged;
    switch (o->kind) {
        case OBJ_STR:
            std::unique_ptr<TStrObj>(static_cast<TStrObj*>(o));
            break;
        case OBJ_ARR:
        case OBJ_DARR: {
            std::unique_ptr<TArrObj> a(static_cast<TArrObj*>(o));
            for (auto& item : a->items) Release(item);
            break;
        }
        case OBJ_SET:
            std::unique_ptr<TSetObj>(static_cast<TSetObj*>(o));
            break;
        default:
            break;
    }
}

void SetStr(TValue& v, std::string s) {
    Release(v);
    v.aux = 0;
    v.tag = T_STR;
    // The empty string is a null object, so it needs no heap allocation and no charge.
    if (s.empty()) {
        v.o = nullptr;
        return;
    }
    auto obj = std::make_unique<TStrObj>();
    obj->s = std::move(s);
    v.o = Adopt(std::move(obj), OBJ_STR);
    RechargeStr(v);
}

TValue ProgramStr(std::string s) {
    TValue v;
    SetStr(v, std::move(s));
    // SetStr charged the text; charging 0 takes that back, so destroying it later subtracts
    // nothing from the meter.
    if (v.o) Charge(v.o, 0);
    return v;
}

std::string& MutableStr(TValue& v) {
    if (v.tag != T_STR || !v.o) {
        Release(v);
        v.tag = T_STR;
        v.aux = 0;
        auto obj = std::make_unique<TStrObj>();
        v.o = Adopt(std::move(obj), OBJ_STR);
        return static_cast<TStrObj*>(v.o)->s;
    }
    auto* s = static_cast<TStrObj*>(v.o);
    // Only a sole owner writes in place; pins are not counted, so a var reference into the string
    // does not force a copy.
    if (s->refs == 1) return s->s;
    auto copy = std::make_unique<TStrObj>();
    copy->s = s->s;
    // The original had more than one owner, so dropping one leaves it alive for the others.
    --s->refs;
    v.o = Adopt(std::move(copy), OBJ_STR);
    RechargeStr(v);
    return static_cast<TStrObj*>(v.o)->s;
}

TArrObj* NewArr(size_t n) {
    auto a = std::make_unique<TArrObj>();
    a->items.resize(n);
    TArrObj* made = Adopt(std::move(a), OBJ_ARR);
    RechargeArr(made);
    return made;
}

TArrObj* NewDynArr(size_t n) {
    TArrObj* a = NewArr(n);
    a->kind = OBJ_DARR;
    return a;
}

namespace {

// Replaces the slot's object with a private copy. Each item is retained because the copy now owns
// it too, and the copy is charged again because NewArr(0) charged an empty vector.
TArrObj* CopyArr(TValue& v, TArrObj* a) {
    TArrObj* copy = NewArr(0);
    copy->kind = a->kind;
    copy->items = a->items;
    for (auto& item : copy->items) Retain(item);
    RechargeArr(copy);
    --a->refs;
    v.o = copy;
    return copy;
}

}  // namespace

TArrObj* MutableArr(TValue& v) {
    if (v.tag != T_ARR || !v.o) {
        Release(v);
        v.tag = T_ARR;
        v.aux = 0;
        v.o = NewDynArr(0);  // static arrays and records always have storage
        return static_cast<TArrObj*>(v.o);
    }
    auto* a = static_cast<TArrObj*>(v.o);
    // A dynamic array is returned even while shared, because every name holding it must see the
    // write.
    if (a->refs == 1 || a->kind == OBJ_DARR) return a;
    return CopyArr(v, a);
}

// Unlike MutableArr, this copies a shared dynamic array as well, so a resize leaves the other
// holders' storage alone.
TArrObj* UniqueDynArr(TValue& v) {
    TArrObj* a = MutableArr(v);
    return a->refs == 1 ? a : CopyArr(v, a);
}

// Sets have a fixed 256-bit size and are never charged to the meter.
TSetObj* MutableSet(TValue& v) {
    if (v.tag != T_SET || !v.o) {
        Release(v);
        v.tag = T_SET;
        v.aux = 0;
        v.o = Adopt(std::make_unique<TSetObj>(), OBJ_SET);
        return static_cast<TSetObj*>(v.o);
    }
    auto* s = static_cast<TSetObj*>(v.o);
    if (s->refs == 1) return s;
    auto copy = std::make_unique<TSetObj>();
    copy->bits = s->bits;
    --s->refs;
    v.o = Adopt(std::move(copy), OBJ_SET);
    return static_cast<TSetObj*>(v.o);
}

}  // namespace lumora::script
