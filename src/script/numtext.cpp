/*
 * Converts between numbers and the script's text forms. Integers are printed directly with
 * std::to_chars. Reals are first printed in scientific form with 15 significant digits; that text
 * is then split into digits and exponent and laid out as plain or exponent notation. TextToInt and
 * TextToInt64 share ReadInteger, which handles blanks, sign and hex prefix and yields an unsigned
 * magnitude, and then apply their own range rules. Both TextToFloat overloads share ReadFloat, so
 * each width is rounded straight from the text.
 */
#include "script/numtext.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace lumora::script {

std::string IntToText(int64_t v) {
    // 24 bytes hold the longest int64 text, "-9223372036854775808", which has 20 characters.
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string FloatToText(long double v) {
    if (std::isnan(v)) return "NAN";
    if (std::isinf(v)) return v > 0 ? "INF" : "-INF";
    if (v == 0) return "0";
    char buf[64];
    // Precision 14 after the point gives 15 significant digits, rounded from the full long double.
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
    std::string sci(buf, r.ptr);  // d.ddddddddddddddde[+-]xx
    size_t e = sci.find('e');
    int exp = 0;
    // from_chars does not accept a leading '+', so it is skipped; for "1.25e+05" this reads 5.
    std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exp);
    bool neg = sci[0] == '-';
    // The mantissa digits without sign or point; trailing zeros are then dropped, keeping at least
    // one digit, so 1.5 gives "15".
    std::string digits;
    for (size_t i = neg ? 1 : 0; i < e; ++i)
        if (sci[i] != '.') digits.push_back(sci[i]);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    std::string out = neg ? "-" : "";
    // Exponent form for 1E15 and above and for below 0.00001: 1.5e20 gives "1.5E20" and 0.000001
    // gives "1E-6", while 0.00001 (exponent -5) stays plain.
    if (exp >= 15 || exp < -5) {
        out += digits[0];
        if (digits.size() > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += 'E';
        if (exp < 0) out += '-';
        out += std::to_string(exp < 0 ? -exp : exp);
        return out;
    }
    if (exp < 0) {
        out += "0.";
        // For 0.00123, exp is -3 and digits are "123": "0." plus two zeros plus "123" gives
        // "0.00123".
        out.append(static_cast<size_t>(-exp - 1), '0');
        out += digits;
        return out;
    }
    size_t intDigits = static_cast<size_t>(exp) + 1;
    // For 1500, exp is 3, so intDigits is 4 and digits "15" are padded to "1500" with no point.
    if (digits.size() <= intDigits) {
        out += digits;
        out.append(intDigits - digits.size(), '0');
        return out;
    }
    // For 12.5, exp is 1 and digits are "125": "12" then "." then "5".
    out += digits.substr(0, intDigits);
    out += '.';
    out += digits.substr(intDigits);
    return out;
}

namespace {

// Sign, "$" or "0x" prefix and digits; the magnitude read, false when it is not a number.
bool ReadInteger(std::string_view s, bool& neg, int& base, uint64_t& v) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    neg = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
    base = 10;
    if (i < s.size() && s[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // A bare sign or prefix with no digits is rejected; trailing blanks also fail, because the
    // parse must reach the end of the text.
    if (i >= s.size()) return false;
    v = 0;
    auto r = std::from_chars(s.data() + i, s.data() + s.size(), v, base);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

}  // namespace

bool TextToInt(std::string_view s, int64_t& out) {
    bool neg = false;
    int base = 10;
    uint64_t v = 0;
    if (!ReadInteger(s, neg, base, v)) return false;
    // Hex up to 32 bits is reinterpreted as a signed Integer, so "$FFFFFFFF" gives -1.
    if (base == 16 && !neg && v <= 0xFFFFFFFFull) {
        out = static_cast<int32_t>(static_cast<uint32_t>(v));
        return true;
    }
    // Decimal and negative hex must fit Integer; a magnitude of 2147483648 is accepted only with a
    // minus sign.
    if (v > (neg ? 2147483648ull : 2147483647ull)) return false;
    out = neg ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
    return true;
}

bool TextToInt64(std::string_view s, int64_t& out) {
    bool neg = false;
    int base = 10;
    uint64_t v = 0;
    if (!ReadInteger(s, neg, base, v)) return false;
    // Any 64-bit hex is reinterpreted as signed, so "$FFFFFFFFFFFFFFFF" gives -1.
    if (base == 16 && !neg) {
        out = static_cast<int64_t>(v);
        return true;
    }
    if (v > (neg ? 9223372036854775808ull : 9223372036854775807ull)) return false;
    // Negating in unsigned arithmetic lets a magnitude of 2^63 become INT64_MIN without signed
    // overflow.
    out = static_cast<int64_t>(neg ? 0 - v : v);
    return true;
}

namespace {

// Both widths read the text themselves, so that a Double is rounded from the text once.
template <typename T>
bool ReadFloat(std::string_view s, T& out) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    // A leading '+' is dropped because from_chars rejects it; a leading '-' is left for
    // from_chars.
    if (b < e && s[b] == '+') ++b;
    if (b == e) return false;
    auto r = std::from_chars(s.data() + b, s.data() + e, out);
    return r.ec == std::errc() && r.ptr == s.data() + e;
}

}  // namespace

bool TextToFloat(std::string_view s, double& out) {
    return ReadFloat(s, out);
}

bool TextToFloat(std::string_view s, long double& out) {
    return ReadFloat(s, out);
}

}  // namespace lumora::script
