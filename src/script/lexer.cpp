/*
 * Turns Pascal-like source into tokens one at a time. Next skips blanks and comments, then
 * dispatches on the first character to Word, Number, String or the punctuation switch. Identifiers
 * and keywords are upper-cased into m_Upper at the same offsets as in the source, so m_Upper must
 * be at least as long as the source, and their token text views that buffer. String literals are
 * built in m_Literal, which each string token clears, so a string token's text stays valid only
 * until the next string token. Errors set the token to Bad and store a message in `error` rather
 * than stopping.
 */
#include "script/lexer.h"

#include <array>
#include <charconv>
#include <cstdlib>
#include <utility>

#include "script/name_table.h"

namespace lumora::script {
namespace {

struct TKeyword {
    std::string_view name;
    TTok kind;
};

// Names are upper case because Word looks them up with upper-cased text; the order of entries does
// not matter.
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

// Character classes by table: the lexer asks for every byte of the source.
enum : uint8_t { C_IDENT = 1, C_DIGIT = 2, C_BLANK = 4 };
// Built at compile time, with one class per byte. Bytes 128 and above have no class, so non-ASCII
// letters cannot start or continue an identifier.
constexpr std::array<uint8_t, 256> CHAR_CLASS = [] {
    std::array<uint8_t, 256> t{};
    for (int c = 'a'; c <= 'z'; ++c) t[static_cast<size_t>(c)] = C_IDENT;
    for (int c = 'A'; c <= 'Z'; ++c) t[static_cast<size_t>(c)] = C_IDENT;
    t['_'] = C_IDENT;
    for (int c = '0'; c <= '9'; ++c) t[static_cast<size_t>(c)] = C_DIGIT;
    for (char c : {' ', '\t', '\r', '\n', '\f', '\v'}) t[static_cast<unsigned char>(c)] = C_BLANK;
    return t;
}();
uint8_t ClassOf(char c) {
    return CHAR_CLASS[static_cast<unsigned char>(c)];
}
bool IsIdentStart(char c) {
    return ClassOf(c) == C_IDENT;
}
bool IsDigit(char c) {
    return ClassOf(c) == C_DIGIT;
}
bool IsIdentPart(char c) {
    // A mask test: letters, '_' and digits continue an identifier, while only letters and '_'
    // start one.
    return (ClassOf(c) & (C_IDENT | C_DIGIT)) != 0;
}
bool IsHex(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// ASCII only; every other byte passes through unchanged.
char Upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

}  // namespace

// Loops because blanks and comments may alternate any number of times; each branch advances m_Pos.
// A "//" comment stops before the line break, which the next pass skips as a blank.
void TLexer::SkipBlanks() {
    for (;;) {
        char c = At(m_Pos);
        if (ClassOf(c) == C_BLANK) {
            size_t i = m_Pos + 1;
            while (i < m_Src.size() && ClassOf(m_Src[i]) == C_BLANK) ++i;
            m_Pos = i;
        } else if (c == '/' && At(m_Pos + 1) == '/') {
            while (m_Pos < m_Src.size() && m_Src[m_Pos] != '\r' && m_Src[m_Pos] != '\n') ++m_Pos;
        } else if (c == '{') {
            // Brace comments end at the first '}' with no nesting. An unclosed brace comment runs
            // to the end of the source, as does an unclosed "(*".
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

void TLexer::Next(TToken& t) {
    SkipBlanks();
    t.kind = TTok::Eof;
    // pos is the token's start offset after the skipped blanks; at the end of the source the token
    // stays Eof.
    t.pos = static_cast<int>(m_Pos);
    t.text = {};
    if (m_Pos >= m_Src.size()) return;
    char c = m_Src[m_Pos];
    if (IsIdentStart(c)) return Word(t);
    // '$' starts a hex number and '#' a character code, so they go to Number and String.
    if (IsDigit(c) || c == '$') return Number(t);
    if (c == '\'' || c == '#') return String(t);
    ++m_Pos;
    // For two-character tokens the second character is consumed only when it matches.
    auto two = [&](char next, TTok yes, TTok no) {
        if (At(m_Pos) == next) {
            ++m_Pos;
            t.kind = yes;
        } else {
            t.kind = no;
        }
    };
    switch (c) {
        case '+':
            t.kind = TTok::Plus;
            return;
        case '-':
            t.kind = TTok::Minus;
            return;
        case '*':
            t.kind = TTok::Star;
            return;
        case '/':
            t.kind = TTok::Slash;
            return;
        case '=':
            t.kind = TTok::Eq;
            return;
        case '(':
            t.kind = TTok::LParen;
            return;
        case ')':
            t.kind = TTok::RParen;
            return;
        case '[':
            t.kind = TTok::LBrack;
            return;
        case ']':
            t.kind = TTok::RBrack;
            return;
        case ',':
            t.kind = TTok::Comma;
            return;
        case ';':
            t.kind = TTok::Semi;
            return;
        case '^':
            t.kind = TTok::Caret;
            return;
        case '@':
            t.kind = TTok::At;
            return;
        case '.':
            return two('.', TTok::DotDot, TTok::Dot);
        case ':':
            return two('=', TTok::Assign, TTok::Colon);
        case '>':
            return two('=', TTok::Ge, TTok::Gt);
        case '<':
            // '<>' is checked before '<=' and '<'.
            if (At(m_Pos) == '>') {
                ++m_Pos;
                t.kind = TTok::Ne;
                return;
            }
            return two('=', TTok::Le, TTok::Lt);
        default:
            break;
    }
    t.kind = TTok::Bad;
    // The bad byte has already been consumed, so the next call carries on after it.
    t.text = m_Src.substr(m_Pos - 1, 1);
    error = "Unknown character";
}

void TLexer::Word(TToken& t) {
    // Built once, on first use, sized to the keyword count.
    static const TNameTable<TTok> keywords = [] {
        TNameTable<TTok> table(std::size(KEYWORDS));
        for (const auto& k : KEYWORDS) table.Insert(k.name, k.kind);
        return table;
    }();
    // Locals, not members: stores to the upper-case buffer would otherwise reload them.
    const size_t start = m_Pos, size = m_Src.size();
    const char* src = m_Src.data();
    char* upper = m_Upper.data();
    // The hash is computed over the upper-cased characters in the same pass, passed with the text
    // to Find, and stored in the token.
    uint32_t h = NAME_HASH_SEED;
    size_t i = start;
    for (; i < size && IsIdentPart(src[i]); ++i) {
        char u = Upper(src[i]);
        upper[i] = u;
        h = NameHashStep(h, u);
    }
    m_Pos = i;
    // The text views m_Upper, so 'begin' and 'Begin' both read as BEGIN.
    t.text = std::string_view(upper + start, i - start);
    t.hash = h;
    const TTok* kw = keywords.Find(t.text, h);
    t.kind = kw ? *kw : TTok::Ident;
}

void TLexer::Number(TToken& t) {
    size_t start = m_Pos;
    // Hex literals need at least one digit, and from_chars fails past 64 bits, which gives Bad.
    // The value is converted to int64, so $FFFFFFFFFFFFFFFF becomes -1.
    if (m_Src[m_Pos] == '$') {
        ++m_Pos;
        size_t b = m_Pos;
        while (m_Pos < m_Src.size() && IsHex(m_Src[m_Pos])) ++m_Pos;
        uint64_t v = 0;
        auto r = std::from_chars(m_Src.data() + b, m_Src.data() + m_Pos, v, 16);
        if (b == m_Pos || r.ec != std::errc()) {
            t.kind = TTok::Bad;
            error = "Invalid number";
            return;
        }
        t.kind = TTok::IntLit;
        t.ival = static_cast<int64_t>(v);
        return;
    }
    while (IsDigit(At(m_Pos))) ++m_Pos;
    bool real = false;
    // A '.' starts a fraction only when a digit follows, so "1..5" lexes as 1, '..', 5.
    if (At(m_Pos) == '.' && IsDigit(At(m_Pos + 1))) {
        real = true;
        ++m_Pos;
        while (IsDigit(At(m_Pos))) ++m_Pos;
    }
    // An exponent is taken only when a digit follows the 'e' or its sign; otherwise the 'e' is
    // left to start the next token. m_Pos += 2 skips the 'e' and then the sign or the first digit.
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
        long double v = 0;
        auto r = std::from_chars(b, e, v);
        t.kind = TTok::RealLit;
        // A real that from_chars rejects, for example one out of range, becomes 0.
        t.rval = r.ec == std::errc() ? v : 0.0L;
        return;
    }
    uint64_t v = 0;
    auto r = std::from_chars(b, e, v);
    if (r.ec != std::errc()) {
        // Too big for an integer: Pascal treats it as a real constant.
        long double d = 0;
        std::from_chars(b, e, d);
        t.kind = TTok::RealLit;
        t.rval = d;
        return;
    }
    t.kind = TTok::IntLit;
    t.ival = static_cast<int64_t>(v);
    // Values that fit uint64 but not int64, such as 9223372036854775808, also become real
    // constants.
    if (v > static_cast<uint64_t>(INT64_MAX)) {
        t.kind = TTok::RealLit;
        t.rval = static_cast<long double>(v);
    }
}

// Joins adjacent quoted pieces and #codes into one literal, so 'ab'#13#10'cd' gives six
// characters, and '' gives an empty literal.
void TLexer::String(TToken& t) {
    t.kind = TTok::StrLit;
    m_Literal.clear();
    for (;;) {
        char c = At(m_Pos);
        if (c == '\'' && m_Pos < m_Src.size()) {
            ++m_Pos;
            for (;;) {
                // Quoted text may not cross a line break or the end of the source.
                if (m_Pos >= m_Src.size() || m_Src[m_Pos] == '\r' || m_Src[m_Pos] == '\n') {
                    t.kind = TTok::Bad;
                    error = "Unterminated string";
                    return;
                }
                char d = m_Src[m_Pos++];
                if (d == '\'') {
                    // A doubled quote is one apostrophe, so 'it''s' gives it's.
                    if (At(m_Pos) == '\'') {
                        m_Literal.push_back('\'');
                        ++m_Pos;
                        continue;
                    }
                    break;
                }
                m_Literal.push_back(d);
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
            // #65 and #$41 give the same byte; a code with no digits, or one above 255, gives Bad.
            if (b == m_Pos || r.ec != std::errc() || v > 255) {
                t.kind = TTok::Bad;
                error = "Invalid character code";
                return;
            }
            m_Literal.push_back(static_cast<char>(v));
        } else {
            // Any other character ends the literal, and the token text views m_Literal.
            t.text = m_Literal;
            return;
        }
    }
}

// Readable names for token kinds; a kind without its own case reads as "symbol".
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
