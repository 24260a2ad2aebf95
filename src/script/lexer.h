#pragma once
// Tokeniser for the script dialect: case-insensitive names, Pascal literals and all three comment
// forms. Positions are character offsets into the source.

#include <cstdint>
#include <string>
#include <string_view>

namespace lumora::script {

enum class TTok : uint8_t {
    Eof,
    Ident,
    IntLit,
    RealLit,
    StrLit,  // quoted and #nn pieces joined; a one-character literal is a Char
    // symbols
    Plus,
    Minus,
    Star,
    Slash,
    Eq,
    Ne,
    Lt,
    Le,
    Gt,
    Ge,
    LParen,
    RParen,
    LBrack,
    RBrack,
    Dot,
    DotDot,
    Comma,
    Colon,
    Semi,
    Assign,
    Caret,
    At,
    // keywords
    KwAnd,
    KwArray,
    KwBegin,
    KwCase,
    KwConst,
    KwDiv,
    KwDo,
    KwDownto,
    KwElse,
    KwEnd,
    KwExcept,
    KwFinally,
    KwFor,
    KwForward,
    KwFunction,
    KwGoto,
    KwIf,
    KwIn,
    KwLabel,
    KwMod,
    KwNil,
    KwNot,
    KwOf,
    KwOr,
    KwProcedure,
    KwProgram,
    KwRecord,
    KwRepeat,
    KwSet,
    KwShl,
    KwShr,
    KwThen,
    KwTo,
    KwTry,
    KwType,
    KwUntil,
    KwUses,
    KwVar,
    KwWhile,
    KwWith,
    KwXor,
    KwRaise,
    KwExit,
    KwBreak,
    KwContinue,
    KwOut,
    KwExternal,
    Bad,
};

struct TToken {
    TTok kind = TTok::Eof;
    int pos = 0;
    // Identifier (upper case), string literal bytes, or the bad character; held by the lexer
    // until its next token.
    std::string_view text;
    uint32_t hash = 0;  // NameHash of an identifier's text
    int64_t ival = 0;
    long double rval = 0.0L;  // real constants are Extended
};

class TLexer {
  public:
    explicit TLexer(std::string_view source) : m_Src(source), m_Upper(source.size(), '\0') {}
    // Reads the next token; a lexical error yields TTok::Bad with a message in `error`.
    TToken Next() {
        TToken t;
        Next(t);
        return t;
    }
    // The same into `t`.
    void Next(TToken& t);
    std::string error;

  private:
    void SkipBlanks();
    void Number(TToken& t);
    void String(TToken& t);
    void Word(TToken& t);
    char At(size_t i) const { return i < m_Src.size() ? m_Src[i] : '\0'; }

    std::string_view m_Src;
    std::string m_Upper;    // identifiers folded to upper case, at their source offsets
    std::string m_Literal;  // the bytes of the last string literal
    size_t m_Pos = 0;
};

const char* TokenName(TTok kind);

}  // namespace lumora::script
