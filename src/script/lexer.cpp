#include "script/lexer.h"

#include <array>
#include <charconv>
#include <cstdlib>
#include <unordered_map>
#include <utility>

namespace lumora::script {
namespace {

struct TKeyword {
    std::string_view name;
    TTok kind;
};

constexpr TKeyword KEYWORDS[] = {
    {"AND", TTok::KwAnd},
    {"ARRAY", TTok::KwArray},
    {"BEGIN", TTok::KwBegin},
    {"CASE", TTok::KwCase},
    {"CONST", TTok::KwConst},
    {"DIV", TTok::KwDiv},
    {"DO", TTok::KwDo},
    {"DOWNTO", TTok::KwDownto},
    {"ELSE", TTok::KwElse},
    {"END", TTok::KwEnd},
    {"EXCEPT", TTok::KwExcept},
    {"FINALLY", TTok::KwFinally},
    {"FOR", TTok::KwFor},
    {"FORWARD", TTok::KwForward},
    {"FUNCTION", TTok::KwFunction},
    {"GOTO", TTok::KwGoto},
    {"IF", TTok::KwIf},
    {"IN", TTok::KwIn},
    {"LABEL", TTok::KwLabel},
    {"MOD", TTok::KwMod},
    {"NIL", TTok::KwNil},
    {"NOT", TTok::KwNot},
    {"OF", TTok::KwOf},
    {"OR", TTok::KwOr},
    {"PROCEDURE", TTok::KwProcedure},
    {"PROGRAM", TTok::KwProgram},
    {"RECORD", TTok::KwRecord},
    {"REPEAT", TTok::KwRepeat},
    {"SET", TTok::KwSet},
    {"SHL", TTok::KwShl},
    {"SHR", TTok::KwShr},
    {"THEN", TTok::KwThen},
    {"TO", TTok::KwTo},
    {"TRY", TTok::KwTry},
    {"TYPE", TTok::KwType},
    {"UNTIL", TTok::KwUntil},
    {"USES", TTok::KwUses},
    {"VAR", TTok::KwVar},
    {"WHILE", TTok::KwWhile},
    {"WITH", TTok::KwWith},
    {"XOR", TTok::KwXor},
    {"RAISE", TTok::KwRaise},
    {"OUT", TTok::KwOut},
    {"EXTERNAL", TTok::KwExternal},
};

bool IsIdentStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsHex(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
char Upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

}  // namespace

void TLexer::SkipBlanks() {
    for (;;) {
        char c = At(m_Pos);
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
            ++m_Pos;
        } else if (c == '/' && At(m_Pos + 1) == '/') {
            while (m_Pos < m_Src.size() && m_Src[m_Pos] != '\r' && m_Src[m_Pos] != '\n') ++m_Pos;
        } else if (c == '{') {
            size_t end = m_Src.find('}', m_Pos + 1);
            m_Pos = end == std::string_view::npos ? m_Src.size() : end + 1;
        } else if (c == '(' && At(m_Pos + 1) == '*') {
            size_t end = m_Src.find("*)", m_Pos + 2);
            m_Pos = end == std::string_view::npos ? m_Src.size() : end + 2;
        } else {
            return;
        }
    }
}

TToken TLexer::Next() {
    SkipBlanks();
    TToken t;
    t.pos = static_cast<int>(m_Pos);
    if (m_Pos >= m_Src.size()) return t;
    char c = m_Src[m_Pos];
    int start = static_cast<int>(m_Pos);
    if (IsIdentStart(c)) return Word(start);
    if (IsDigit(c) || c == '$') return Number(start);
    if (c == '\'' || c == '#') return String(start);
    ++m_Pos;
    auto two = [&](char next, TTok yes, TTok no) {
        if (At(m_Pos) == next) {
            ++m_Pos;
            t.kind = yes;
        } else {
            t.kind = no;
        }
        return t;
    };
    switch (c) {
        case '+':
            t.kind = TTok::Plus;
            return t;
        case '-':
            t.kind = TTok::Minus;
            return t;
        case '*':
            t.kind = TTok::Star;
            return t;
        case '/':
            t.kind = TTok::Slash;
            return t;
        case '=':
            t.kind = TTok::Eq;
            return t;
        case '(':
            t.kind = TTok::LParen;
            return t;
        case ')':
            t.kind = TTok::RParen;
            return t;
        case '[':
            t.kind = TTok::LBrack;
            return t;
        case ']':
            t.kind = TTok::RBrack;
            return t;
        case ',':
            t.kind = TTok::Comma;
            return t;
        case ';':
            t.kind = TTok::Semi;
            return t;
        case '^':
            t.kind = TTok::Caret;
            return t;
        case '@':
            t.kind = TTok::At;
            return t;
        case '.':
            return two('.', TTok::DotDot, TTok::Dot);
        case ':':
            return two('=', TTok::Assign, TTok::Colon);
        case '>':
            return two('=', TTok::Ge, TTok::Gt);
        case '<':
            if (At(m_Pos) == '>') {
                ++m_Pos;
                t.kind = TTok::Ne;
                return t;
            }
            return two('=', TTok::Le, TTok::Lt);
        default:
            break;
    }
    t.kind = TTok::Bad;
    t.text = std::string(1, c);
    error = "Unknown character";
    return t;
}

TToken TLexer::Word(int start) {
    while (m_Pos < m_Src.size() && (IsIdentStart(m_Src[m_Pos]) || IsDigit(m_Src[m_Pos]))) ++m_Pos;
    TToken t;
    t.pos = start;
    t.raw = std::string(m_Src.substr(start, m_Pos - start));
    t.text.reserve(t.raw.size());
    for (char c : t.raw) t.text.push_back(Upper(c));
    static const std::unordered_map<std::string_view, TTok> keywords = [] {
        std::unordered_map<std::string_view, TTok> m;
        for (const auto& k : KEYWORDS) m.emplace(k.name, k.kind);
        return m;
    }();
    auto it = keywords.find(t.text);
    t.kind = it == keywords.end() ? TTok::Ident : it->second;
    return t;
}

TToken TLexer::Number(int start) {
    TToken t;
    t.pos = start;
    if (m_Src[m_Pos] == '$') {
        ++m_Pos;
        size_t b = m_Pos;
        while (m_Pos < m_Src.size() && IsHex(m_Src[m_Pos])) ++m_Pos;
        uint64_t v = 0;
        auto r = std::from_chars(m_Src.data() + b, m_Src.data() + m_Pos, v, 16);
        if (b == m_Pos || r.ec != std::errc()) {
            t.kind = TTok::Bad;
            error = "Invalid number";
            return t;
        }
        t.kind = TTok::IntLit;
        t.ival = static_cast<int64_t>(v);
        return t;
    }
    while (IsDigit(At(m_Pos))) ++m_Pos;
    bool real = false;
    if (At(m_Pos) == '.' && IsDigit(At(m_Pos + 1))) {
        real = true;
        ++m_Pos;
        while (IsDigit(At(m_Pos))) ++m_Pos;
    }
    if ((At(m_Pos) == 'e' || At(m_Pos) == 'E') &&
        (IsDigit(At(m_Pos + 1)) ||
         ((At(m_Pos + 1) == '+' || At(m_Pos + 1) == '-') && IsDigit(At(m_Pos + 2))))) {
        real = true;
        m_Pos += 2;
        while (IsDigit(At(m_Pos))) ++m_Pos;
    }
    const char* b = m_Src.data() + start;
    const char* e = m_Src.data() + m_Pos;
    if (real) {
        double v = 0;
        auto r = std::from_chars(b, e, v);
        t.kind = TTok::RealLit;
        t.rval = r.ec == std::errc() ? v : 0.0;
        return t;
    }
    uint64_t v = 0;
    auto r = std::from_chars(b, e, v);
    if (r.ec != std::errc()) {
        // Too big for an integer: Pascal treats it as a real constant.
        double d = 0;
        std::from_chars(b, e, d);
        t.kind = TTok::RealLit;
        t.rval = d;
        return t;
    }
    t.kind = TTok::IntLit;
    t.ival = static_cast<int64_t>(v);
    if (v > static_cast<uint64_t>(INT64_MAX)) {
        t.kind = TTok::RealLit;
        t.rval = static_cast<double>(v);
    }
    return t;
}

TToken TLexer::String(int start) {
    TToken t;
    t.pos = start;
    t.kind = TTok::StrLit;
    for (;;) {
        char c = At(m_Pos);
        if (c == '\'' && m_Pos < m_Src.size()) {
            ++m_Pos;
            for (;;) {
                if (m_Pos >= m_Src.size() || m_Src[m_Pos] == '\r' || m_Src[m_Pos] == '\n') {
                    t.kind = TTok::Bad;
                    error = "Unterminated string";
                    return t;
                }
                char d = m_Src[m_Pos++];
                if (d == '\'') {
                    if (At(m_Pos) == '\'') {
                        t.text.push_back('\'');
                        ++m_Pos;
                        continue;
                    }
                    break;
                }
                t.text.push_back(d);
            }
        } else if (c == '#' && m_Pos < m_Src.size()) {
            ++m_Pos;
            size_t b = m_Pos;
            int base = 10;
            if (At(m_Pos) == '$') {
                base = 16;
                b = ++m_Pos;
                while (IsHex(At(m_Pos))) ++m_Pos;
            } else {
                while (IsDigit(At(m_Pos))) ++m_Pos;
            }
            unsigned v = 0;
            auto r = std::from_chars(m_Src.data() + b, m_Src.data() + m_Pos, v, base);
            if (b == m_Pos || r.ec != std::errc() || v > 255) {
                t.kind = TTok::Bad;
                error = "Invalid character code";
                return t;
            }
            t.text.push_back(static_cast<char>(v));
        } else {
            return t;
        }
    }
}

const char* TokenName(TTok kind) {
    switch (kind) {
        case TTok::Eof:
            return "end of file";
        case TTok::Ident:
            return "identifier";
        case TTok::IntLit:
            return "integer";
        case TTok::RealLit:
            return "real";
        case TTok::StrLit:
            return "string";
        case TTok::Semi:
            return "';'";
        case TTok::Colon:
            return "':'";
        case TTok::Comma:
            return "','";
        case TTok::Dot:
            return "'.'";
        case TTok::DotDot:
            return "'..'";
        case TTok::LParen:
            return "'('";
        case TTok::RParen:
            return "')'";
        case TTok::LBrack:
            return "'['";
        case TTok::RBrack:
            return "']'";
        case TTok::Assign:
            return "':='";
        case TTok::Eq:
            return "'='";
        case TTok::KwBegin:
            return "'BEGIN'";
        case TTok::KwEnd:
            return "'END'";
        case TTok::KwOf:
            return "'OF'";
        case TTok::KwThen:
            return "'THEN'";
        case TTok::KwDo:
            return "'DO'";
        case TTok::KwTo:
            return "'TO'";
        case TTok::KwUntil:
            return "'UNTIL'";
        case TTok::KwExcept:
            return "'EXCEPT'";
        default:
            return "symbol";
    }
}

}  // namespace lumora::script
