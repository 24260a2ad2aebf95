#pragma once
// The standard library scripts may call: conversions, strings, arithmetic, arrays, variants and
// exceptions. Each routine works on a call window: base[0] is the result, base[1..n] the
// arguments (a `var` argument is a reference).

#include <cstdint>
#include <string_view>
#include <vector>

#include "script/value.h"

namespace lumora::script {

// The library's text for a string index outside its string (raised as a custom error).
inline constexpr const char* OUT_OF_STRING_RANGE = "Out of string range";

class TVm;
using TBuiltinFn = void (*)(TVm& vm, TValue* base, int nargs);

constexpr uint8_t PK_NONE = 0xFF;  // no result
constexpr uint8_t PK_VAR = 0x80;
constexpr uint8_t PK_ANY = 0x7F;     // any value (passed as is)
constexpr uint8_t PK_CONSTS = 0x7E;  // array of const: an array of variants

struct TBuiltinDef {
    const char* name;  // upper case
    std::vector<uint8_t> params;
    uint8_t result;
    TBuiltinFn fn;
};

const std::vector<TBuiltinDef>& Builtins();
int FindBuiltin(std::string_view upperName);
int FindBuiltin(std::string_view upperName, uint32_t hash);  // hash: NameHash(upperName)

// Builtins the compiler calls for generic operations.
enum TFixedBuiltin : int {
    BI_ARRAY_SETLENGTH = 0,  // (var arr, len, descriptor)
    BI_ARRAY_COPY,           // (arr, from, count)
    BI_VARTYPE,              // (value) -> TVarType ordinal
    BI_VARTYPE_CODE,         // (value) -> variant type code
    BI_ORD_CHECK,            // unused slot kept for stable ids
    BI_FIXED_COUNT
};

}  // namespace lumora::script
