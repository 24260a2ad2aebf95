/*
 * Implements the library's Format over typed arguments. FormatText builds a TFormatter that walks
 * the format string, copies plain text and hands each specifier to Specifier. Specifier parses the
 * index, justification, width and precision, takes the next argument and has Convert turn it into
 * text. Reals go through TDecimal, a decimal form of up to 18 significant digits built by
 * ToDecimal and rounded by RoundTo, and the fixed, exponent, general and currency texts are
 * assembled from it digit by digit. Integers go through Digits. The formatter appends straight to
 * the caller's string, so on failure `out` keeps whatever was produced before the bad specifier.
 */
#include "script/format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace lumora::script {
namespace {

constexpr int MAX_DIGITS = 18;          // significant digits a real carries into the text
constexpr int MAX_NUMBER = 1 << 20;     // widths and precisions beyond this are refused
constexpr size_t MAX_OUTPUT = 1 << 24;  // a result longer than this is refused
constexpr const char* CURRENCY = "$";   // %m: "$1,234.50", negative "($1,234.50)"

// A real as decimal digits: value = 0.d1d2d3... x 10^exp, rounded to MAX_DIGITS digits.
struct TDecimal {
    bool negative = false;
    std::string digits;  // no leading zeros; empty for zero
    int exp = 0;
};

TDecimal ToDecimal(double v) {
    TDecimal d;
    d.negative = std::signbit(v);
    v = std::fabs(v);
    if (v == 0) return d;
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, MAX_DIGITS - 1);
    std::string_view sci(buf, static_cast<size_t>(r.ptr - buf));  // d.ddd...e[+-]xx
    size_t e = sci.find('e');
    for (char c : sci.substr(0, e))
        if (c != '.') d.digits.push_back(c);
    int exp10 = 0;
    std::string_view ex = sci.substr(e + 1);
    if (!ex.empty() && ex[0] == '+') ex.remove_prefix(1);
    // The '+' is stripped first because from_chars does not accept a leading plus sign on
    // integers.
    std::from_chars(ex.data(), ex.data() + ex.size(), exp10);
    d.exp = exp10 + 1;
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    return d;
}

// Keeps the first `keep` digits, rounding half away from zero as the library does on its decimal
// digits; a carry may add a digit in front.
void RoundTo(TDecimal& d, int keep) {
    // A keep at or beyond the stored digits has nothing to round. A negative keep means the whole
    // value lies below the kept position and becomes zero; 0.05 (digits "5", exp -1) kept to 0
    // decimals asks for -1 digits.
    if (keep >= static_cast<int>(d.digits.size())) return;
    if (keep < 0) {
        d.digits.clear();
        return;
    }
    // Only the first dropped digit decides. For 9.5 kept to one digit, the '5' rounds up, the '9'
    // carries to '0' and nothing is left to absorb it, so '1' is put in front and exp goes from 1
    // to 2, meaning 10. A keep of 0 takes the same path: 0.6 (exp 0) becomes digits "1", exp 1.
    bool up = d.digits[static_cast<size_t>(keep)] >= '5';
    d.digits.resize(static_cast<size_t>(keep));
    if (up) {
        int i = keep - 1;
        for (; i >= 0; --i) {
            char& c = d.digits[static_cast<size_t>(i)];
            if (c != '9') {
                ++c;
                break;
            }
            c = '0';
        }
        if (i < 0) {
            d.digits.insert(d.digits.begin(), '1');
            ++d.exp;
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
}

// Positions before or after the stored digits read as '0', which pads the integer part and the
// decimals.
char DigitAt(const TDecimal& d, int i) {
    return i >= 0 && i < static_cast<int>(d.digits.size()) ? d.digits[static_cast<size_t>(i)] : '0';
}

// "ddd.ddd" with `frac` decimals, optionally grouping the integer part by thousands.
std::string FixedDigits(const TDecimal& d, int frac, bool thousands) {
    std::string intPart;
    // Zero and values below 1 (exp <= 0) get integer part "0". Otherwise exp digits are taken and
    // padded with zeros past the stored ones, so digits "1" with exp 3 gives "100".
    if (d.digits.empty() || d.exp <= 0) {
        intPart = "0";
    } else {
        for (int i = 0; i < d.exp; ++i) intPart.push_back(DigitAt(d, i));
    }
    std::string out;
    if (thousands) {
        for (size_t i = 0; i < intPart.size(); ++i) {
            // A comma goes before each digit that has a multiple of three digits after it, so
            // "1234567" becomes "1,234,567".
            if (i > 0 && (intPart.size() - i) % 3 == 0) out.push_back(',');
            out.push_back(intPart[i]);
        }
    } else {
        out = intPart;
    }
    if (frac > 0) {
        out.push_back('.');
        for (int i = 0; i < frac; ++i)
            out.push_back(d.digits.empty() ? '0' : DigitAt(d, d.exp + i));
    }
    return out;
}

// Builds "E", a sign and the magnitude zero-padded to minDigits: Exponent(3, true, 3) is "E+003",
// and Exponent(-6, false, 0) is "E-6".
std::string Exponent(int e, bool alwaysSign, int minDigits) {
    std::string out = "E";
    if (e < 0)
        out.push_back('-');
    else if (alwaysSign)
        out.push_back('+');
    std::string n = std::to_string(e < 0 ? -e : e);
    if (static_cast<int>(n.size()) < minDigits)
        out.append(static_cast<size_t>(minDigits) - n.size(), '0');
    return out + n;
}

// A NaN prints "NAN" whatever its sign bit.
std::string NonFinite(double v) {
    if (std::isnan(v)) return "NAN";
    return v > 0 ? "INF" : "-INF";
}

// No minus sign once the rounded digits are empty, so -0.0 and negatives that round to zero print
// unsigned.
std::string Sign(const TDecimal& d) {
    return d.negative && !d.digits.empty() ? "-" : "";
}

std::string FormatFixed(double v, int frac, bool thousands) {
    if (!std::isfinite(v)) return NonFinite(v);
    TDecimal d = ToDecimal(v);
    // Keeping exp + frac digits rounds at the frac-th decimal: 1234.567 with frac 2 keeps 6
    // digits, "123457", and prints "1234.57".
    RoundTo(d, d.exp + frac);
    return Sign(d) + FixedDigits(d, frac, thousands);
}

// The text always has one digit before the point and precision - 1 after it, and the exponent is
// signed with at least three digits. So 1234.5 at precision 3 rounds to "123" and prints
// "1.23E+003", and zero prints "0.00E+000".
std::string FormatExponent(double v, int precision) {
    if (!std::isfinite(v)) return NonFinite(v);
    TDecimal d = ToDecimal(v);
    RoundTo(d, precision);
    std::string out = Sign(d);
    out.push_back(DigitAt(d, 0));
    if (precision > 1) {
        out.push_back('.');
        for (int i = 1; i < precision; ++i) out.push_back(DigitAt(d, i));
    }
    return out + Exponent(d.digits.empty() ? 0 : d.exp - 1, true, 3);
}

// Rounds to precision significant digits, then prints only the digits that remain, either fixed or
// with an unpadded exponent.
std::string FormatGeneral(double v, int precision) {
    if (!std::isfinite(v)) return NonFinite(v);
    TDecimal d = ToDecimal(v);
    RoundTo(d, precision);
    if (d.digits.empty()) return "0";
    std::string out = Sign(d);
    // Fixed while the integer digits fit the precision and the value is at least 0.00001.
    if (d.exp <= precision && d.exp >= -4) {
        // The decimals are only the digits past the point, or none when the digits end before it.
        // So 0.00012 (digits "12", exp -3) gets 5 decimals and prints "0.00012", while 1500
        // (digits "15", exp 4) gets none and prints "1500".
        int frac = std::max(0, static_cast<int>(d.digits.size()) - d.exp);
        return out + FixedDigits(d, frac, false);
    }
    // Otherwise the text is one leading digit, the rest after a point, and a bare exponent, so
    // 1e20 at precision 15 prints "1E20".
    out.push_back(d.digits[0]);
    if (d.digits.size() > 1) {
        out.push_back('.');
        out.append(d.digits, 1);
    }
    return out + Exponent(d.exp - 1, false, 0);
}

std::string FormatCurrency(double v, int frac) {
    if (!std::isfinite(v)) return NonFinite(v);
    // The absolute value is formatted so no minus sign lands inside the brackets. Brackets are
    // added only when a nonzero digit survives rounding, so -0.001 with 2 decimals prints "$0.00".
    std::string text = FormatFixed(std::fabs(v), frac, true);
    bool negative = v < 0 && text.find_first_not_of("0.,") != std::string::npos;
    std::string out = negative ? "(" : "";
    out += CURRENCY;
    out += text;
    if (negative) out.push_back(')');
    return out;
}

// Converts in the given base, raises hex letters to upper case, then left-pads with zeros to
// minDigits; a negative minDigits pads nothing.
std::string Digits(uint64_t v, int base, int minDigits) {
    // 72 bytes hold even the 64 digits of the largest value written in base 2.
    char buf[72];
    auto r = std::to_chars(buf, buf + sizeof buf, v, base);
    std::string s(buf, r.ptr);
    if (base == 16)
        std::transform(s.begin(), s.end(), s.begin(),
                       [](char c) { return c >= 'a' && c <= 'f' ? static_cast<char>(c - 32) : c; });
    if (static_cast<int>(s.size()) < minDigits)
        s.insert(0, static_cast<size_t>(minDigits) - s.size(), '0');
    return s;
}

// Narrow integers show only their low 32 bits, so -1 prints as 4294967295 with u and FFFFFFFF with
// x; wide ones keep all 64 bits.
uint64_t Unsigned(const TFormatArg& a) {
    return a.wide ? static_cast<uint64_t>(a.i) : static_cast<uint32_t>(a.i);
}

// Parses one format string against the argument list. m_Pos is the read position, m_Start is the
// '%' of the specifier being parsed (used for error text), and m_Arg is the next argument to
// consume.
class TFormatter {
  public:
    TFormatter(std::string_view format, std::span<const TFormatArg> args, std::string& out)
        : m_Fmt(format), m_Args(args), m_Out(out) {}

    bool Run(std::string& error) {
        while (m_Pos < m_Fmt.size()) {
            char c = m_Fmt[m_Pos++];
            if (c != '%') {
                m_Out.push_back(c);
                continue;
            }
            // m_Start is recorded before anything else is read, so error messages quote the
            // specifier from its '%'.
            m_Start = m_Pos - 1;
            if (At() == '%') {
                ++m_Pos;
                m_Out.push_back('%');
                continue;
            }
            if (!Specifier()) {
                error = m_Error;
                return false;
            }
        }
        return true;
    }

  private:
    // Reading past the end gives '\0', which no parse rule accepts, so a cut-off specifier fails
    // instead of reading out of range.
    char At() const { return m_Pos < m_Fmt.size() ? m_Fmt[m_Pos] : '\0'; }
    std::string SpecifierText() const {
        // m_Pos can sit one past the end after a missing type letter, hence the min.
        return std::string(m_Fmt.substr(m_Start, std::min(m_Pos, m_Fmt.size()) - m_Start));
    }
    bool Invalid() {
        m_Error = "Format '" + SpecifierText() + "' invalid or incompatible with argument";
        return false;
    }
    bool Missing() {
        m_Error = "No argument for format '" + SpecifierText() + "'";
        return false;
    }
    // Arguments are used in order; an index specifier resets m_Arg, and later specifiers continue
    // from there.
    const TFormatArg* Next() {
        if (m_Arg >= m_Args.size()) return nullptr;
        return &m_Args[m_Arg++];
    }

    // A number or "*" (taken from the arguments); -1 when there is neither.
    bool Number(int& value) {
        value = -1;
        if (At() == '*') {
            ++m_Pos;
            const TFormatArg* a = Next();
            if (!a) return Missing();
            if (a->kind != TFormatArg::TKind::Int) return Invalid();
            // A negative argument counts as no number. Large ones are pinned at MAX_NUMBER + 1 so
            // that the shared check below rejects them.
            value = a->i < 0 ? -1 : static_cast<int>(std::min<int64_t>(a->i, MAX_NUMBER + 1));
        } else if (At() >= '0' && At() <= '9') {
            value = 0;
            while (At() >= '0' && At() <= '9') {
                // Clamping at every step keeps value below about ten times MAX_NUMBER, so a long
                // run of digits cannot overflow int.
                value = std::min(value * 10 + (At() - '0'), MAX_NUMBER + 1);
                ++m_Pos;
            }
        }
        if (value > MAX_NUMBER) return Invalid();
        return true;
    }

    // The first number is an argument index when a ':' follows it, and the width otherwise.
    // "%1:-8s" takes argument index 1 (the second), left-justified to width 8, and "%:s" means
    // index 0.
    bool Specifier() {
        int width = -1, prec = -1;
        bool left = false;
        if (!Number(width)) return false;
        if (At() == ':') {
            ++m_Pos;
            m_Arg = static_cast<size_t>(std::max(width, 0));
            width = -1;
            if (At() == '-') {
                left = true;
                ++m_Pos;
            }
            if (!Number(width)) return false;
        } else if (width < 0 && At() == '-') {
            left = true;
            ++m_Pos;
            if (!Number(width)) return false;
        }
        if (At() == '.') {
            ++m_Pos;
            if (!Number(prec)) return false;
        }
        char type = At();
        // Type letters are case-insensitive.
        if (type >= 'a' && type <= 'z') type = static_cast<char>(type - 32);
        ++m_Pos;
        if (type == '\0' || std::string_view("DUXPSEFGNM").find(type) == std::string_view::npos)
            return Invalid();
        const TFormatArg* a = Next();
        if (!a) return Missing();
        std::string text;
        if (!Convert(type, *a, prec, text)) return Invalid();
        size_t w = width > 0 ? static_cast<size_t>(width) : 0;
        // The length limit is checked before anything from this specifier is appended, and it
        // counts the padding too.
        if (m_Out.size() + std::max(text.size(), w) > MAX_OUTPUT) {
            m_Error = "Format result too long";
            return false;
        }
        // Width is a minimum: longer text is never cut, and shorter text is padded with spaces on
        // the left, or on the right when '-' was given.
        if (text.size() < w && !left) m_Out.append(w - text.size(), ' ');
        m_Out += text;
        if (text.size() < w && left) m_Out.append(w - text.size(), ' ');
        return true;
    }

    // Checks the argument kind against the type and produces the unpadded text; a mismatch returns
    // false and is reported as invalid. For integers prec is a minimum digit count, for s a
    // maximum length, and for reals a digit count with its own default and cap.
    static bool Convert(char type, const TFormatArg& a, int prec, std::string& text) {
        using K = TFormatArg::TKind;
        switch (type) {
            case 'D':
                if (a.kind != K::Int) return false;
                text.clear();
                if (a.i < 0) text.push_back('-');
                text +=
                    Digits(a.i < 0 ? 0 - static_cast<uint64_t>(a.i) : static_cast<uint64_t>(a.i),
                           10, prec);
                return true;
            case 'U':
                if (a.kind != K::Int) return false;
                text = Digits(Unsigned(a), 10, prec);
                return true;
            case 'X':
                if (a.kind != K::Int) return false;
                text = Digits(Unsigned(a), 16, prec);
                return true;
            case 'P':
                // Scripts have no pointers; an integer stands for an address.
                if (a.kind != K::Int) return false;
                // Always the low 32 bits as eight hex digits; prec is ignored.
                text = Digits(static_cast<uint32_t>(a.i), 16, 8);
                return true;
            case 'S':
                if (a.kind != K::Str) return false;
                // prec cuts the string to that many bytes.
                text = std::string(prec >= 0 ? a.s.substr(0, static_cast<size_t>(prec)) : a.s);
                return true;
            default:
                break;
        }
        // Every remaining type is a real type and accepts only a Real argument.
        if (a.kind != K::Real) return false;
        switch (type) {
            case 'E':
                // The default is 15 significant digits, kept within 1 to 18.
                text = FormatExponent(a.d, std::clamp(prec < 0 ? 15 : prec, 1, MAX_DIGITS));
                return true;
            case 'F':
                // The default is 2 decimals, with at most 18.
                text = FormatFixed(a.d, std::min(prec < 0 ? 2 : prec, MAX_DIGITS), false);
                return true;
            case 'G':
                text = FormatGeneral(a.d, std::clamp(prec < 0 ? 15 : prec, 1, MAX_DIGITS));
                return true;
            case 'N':
                text = FormatFixed(a.d, std::min(prec < 0 ? 2 : prec, MAX_DIGITS), true);
                return true;
            default:  // 'M'
                text = FormatCurrency(a.d, std::min(prec < 0 ? 2 : prec, MAX_DIGITS));
                return true;
        }
    }

    std::string_view m_Fmt;
    std::span<const TFormatArg> m_Args;
    // The caller's string, appended to directly.
    std::string& m_Out;
    size_t m_Pos = 0;
    size_t m_Start = 0;
    size_t m_Arg = 0;
    std::string m_Error;
};

}  // namespace

// On false, error holds the message and out keeps the text produced before the failing specifier.
bool FormatText(std::string_view format, std::span<const TFormatArg> args, std::string& out,
                std::string& error) {
    return TFormatter(format, args, out).Run(error);
}

}  // namespace lumora::script
