#pragma once
// The fixed argument list the Format fuzz target and its seed test format against: integers of
// both widths and signs, reals from tiny to huge, and strings.

#include <vector>

#include "script/format.h"

namespace lumora::script::fuzz {

inline std::vector<TFormatArg> FormatFuzzArgs() {
    std::vector<TFormatArg> args;
    auto integer = [&](int64_t v, bool wide) {
        TFormatArg& a = args.emplace_back();
        a.kind = TFormatArg::TKind::Int;
        a.i = v;
        a.wide = wide;
    };
    auto real = [&](double v) {
        TFormatArg& a = args.emplace_back();
        a.kind = TFormatArg::TKind::Real;
        a.d = v;
    };
    auto text = [&](const char* v) {
        TFormatArg& a = args.emplace_back();
        a.kind = TFormatArg::TKind::Str;
        a.s = v;
    };
    integer(42, false);
    integer(-7, false);
    integer(5000000000, true);
    real(2.675);
    real(-0.5);
    real(1234567.891);
    text("text");
    text("");
    real(1e20);
    real(0.000001);
    integer(3, false);
    integer(5, false);
    real(2.675);
    return args;
}

}  // namespace lumora::script::fuzz
