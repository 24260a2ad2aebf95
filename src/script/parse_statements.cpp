// Parser: statements.

#include <algorithm>

#include "script/parser_internal.h"

namespace lumora::script::parse {

// ---------------------------------------------------------------- statements

PStmt TParser::ParseBlock() {
    auto b = NewStmt();
    b->kind = SK::Block;
    b->pos = m_Tok.pos;
    Expect(TTok::KwBegin);
    StatementList(*b, TTok::KwEnd);
    Expect(TTok::KwEnd);
    return b;
}

// Parses statements into block.s until the current token is end1 or, when end2 is not Eof, end2.
// The terminator is left for the caller to consume, so every caller follows this with Expect or
// Accept of that token.
void TParser::StatementList(TStmt& block, TTok end1, TTok end2) {
    for (;;) {
        // Checked before each statement, so an empty list or a semicolon directly before the
        // terminator adds no extra statement; "begin a; end" yields one statement.
        if (Is(end1) || (end2 != TTok::Eof && Is(end2))) return;
        block.s.push_back(ParseStatement());
        // Checked again after the statement, so the last statement before the terminator needs no
        // semicolon.
        if (Is(end1) || (end2 != TTok::Eof && Is(end2))) return;
        if (Accept(TTok::Semi)) continue;
        // A call may be followed by the next statement without a semicolon; nothing else may.
        if (block.s.back()->kind == SK::Expr && StartsStatement()) continue;
        // Any other token after a statement ends parsing with an error reported at that token.
        Fail("';' expected", m_Tok.pos);
    }
}

// Tokens that can begin a non-empty statement, used by StatementList to let an expression
// statement run on without a semicolon. An integer literal is not in the list, so a numeric label
// after a call still needs a semicolon.
bool TParser::StartsStatement() const {
    switch (m_Tok.kind) {
        case TTok::Ident:
        case TTok::KwBegin:
        case TTok::KwIf:
        case TTok::KwCase:
        case TTok::KwFor:
        case TTok::KwWhile:
        case TTok::KwRepeat:
        case TTok::KwTry:
        case TTok::KwWith:
        case TTok::KwRaise:
        case TTok::KwGoto:
            return true;
        default:
            return false;
    }
}

// Every return path decrements m_Depth to balance Enter(); a new early return must do the same.
PStmt TParser::ParseStatement() {
    Enter();
    PStmt s;
    int pos = m_Tok.pos;
    // label: statement
    if (Is(TTok::IntLit) || Is(TTok::Ident)) {
        // An identifier is looked up by its token, an integer literal by its decimal text, so
        // label 10 is found under the name "10".
        TSym* sym = Is(TTok::Ident) ? LookupToken() : Lookup(std::to_string(m_Tok.ival));
        // Only a declared label takes this path. Any other identifier goes to the switch, and a
        // bare integer literal there reaches the default case and fails.
        if (sym && sym->kind == SymK::Label) {
            Advance();
            Expect(TTok::Colon);
            // The label and the statement it marks are wrapped in one Block, so the caller still
            // receives a single statement. The Label node keeps sym->index, the same value Goto
            // nodes store.
            s = NewStmt();
            s->kind = SK::Block;
            s->pos = pos;
            auto l = NewStmt();
            l->kind = SK::Label;
            l->label = sym->index;
            l->pos = pos;
            s->s.push_back(std::move(l));
            // A label directly before ';' or 'end' marks an empty statement, and the block then
            // holds only the Label node.
            if (!Is(TTok::Semi) && !Is(TTok::KwEnd)) s->s.push_back(ParseStatement());
            // This early return decrements m_Depth itself because it skips the common exit below.
            --m_Depth;
            return s;
        }
    }
    switch (m_Tok.kind) {
        case TTok::KwBegin:
            s = ParseBlock();
            break;
        case TTok::KwIf:
            s = ParseIf();
            break;
        case TTok::KwCase:
            s = ParseCase();
            break;
        case TTok::KwFor:
            s = ParseFor();
            break;
        case TTok::KwWhile:
            s = ParseWhile();
            break;
        case TTok::KwRepeat:
            s = ParseRepeat();
            break;
        case TTok::KwTry:
            s = ParseTry();
            break;
        case TTok::KwWith:
            s = ParseWith();
            break;
        case TTok::KwRaise:
            // A bare 'raise' becomes ReRaise; no exception expression is read after it.
            Advance();
            s = NewStmt();
            s->kind = SK::ReRaise;
            s->pos = pos;
            break;
        case TTok::KwGoto: {
            Advance();
            // The target is read as text, or as decimal text for an integer literal, matching how
            // labels are looked up above.
            std::string n = Is(TTok::IntLit) ? std::to_string(m_Tok.ival) : std::string(m_Tok.text);
            TSym* sym = Lookup(n);
            // Fail ends the compilation, so sym is non-null and a label past this point.
            if (!sym || sym->kind != SymK::Label) Fail("Unknown label '" + n + "'", m_Tok.pos);
            Advance();
            s = NewStmt();
            s->kind = SK::Goto;
            s->label = sym->index;
            s->pos = pos;
            break;
        }
        case TTok::Ident:
            s = ParseAssignOrCall();
            break;
        default:
            // Any other token gives an empty statement, accepted only before a token that closes a
            // statement. This is what lets "if c then else x" or an empty try body parse. The
            // closing token is not consumed here.
            s = NewStmt();
            s->pos = pos;
            if (!Is(TTok::Semi) && !Is(TTok::KwEnd) && !Is(TTok::KwUntil) && !Is(TTok::KwElse) &&
                !Is(TTok::KwExcept) && !Is(TTok::KwFinally))
                Fail("Syntax error", pos);
            break;
    }
    --m_Depth;
    return s;
}

// Handles every statement that begins with an identifier: the unreserved statement words,
// assignments, and calls through a routine or a procedural variable.
PStmt TParser::ParseAssignOrCall() {
    int pos = m_Tok.pos;
    auto s = NewStmt();
    s->pos = pos;
    TSym* sym = LookupToken();
    // Statement words that are not reserved: a declaration of the same name hides them.
    enum class TWord : uint8_t { None, Exit, Break, Continue, Inc, Dec, Include, Exclude };
    TWord word = TWord::None;
    if (!sym) {
        std::string_view name = m_Tok.text;
        word = name == "EXIT"       ? TWord::Exit
               : name == "BREAK"    ? TWord::Break
               : name == "CONTINUE" ? TWord::Continue
               : name == "INC"      ? TWord::Inc
               : name == "DEC"      ? TWord::Dec
               : name == "INCLUDE"  ? TWord::Include
               : name == "EXCLUDE"  ? TWord::Exclude
                                    : TWord::None;
    }
    if (word == TWord::Exit || word == TWord::Break || word == TWord::Continue) {
        Advance();
        if (word == TWord::Exit) {
            s->kind = SK::Exit;
            // Exit takes at most an empty pair of parentheses; "Exit(x)" fails at the closing
            // parenthesis.
            if (Accept(TTok::LParen)) Expect(TTok::RParen);
        } else {
            // ParseFor, ParseWhile and ParseRepeat raise m_LoopDepth only while their body is
            // parsed, so zero here means no loop body encloses this statement.
            if (m_LoopDepth == 0)
                Fail(word == TWord::Break ? "BREAK outside a loop" : "CONTINUE outside a loop",
                     pos);
            s->kind = word == TWord::Break ? SK::Break : SK::Continue;
        }
        return s;
    }
    if (word == TWord::Include || word == TWord::Exclude) {
        // Include(s, e) is s := s + [e]; Exclude(s, e) is s := s - [e].
        Advance();
        Expect(TTok::LParen);
        PExpr target = ParseDesignator();
        if (!IsLValue(*target)) Fail("Variable expected", pos);
        if (target->type->kind != TKind::Set) Fail("Type mismatch", pos);
        Expect(TTok::Comma);
        int epos = m_Tok.pos;
        auto single = NewExpr();
        single->kind = EK::SetCons;
        single->pos = epos;
        single->ival = 1;  // constructor, type open
        single->type = target->type;
        // The element is converted to the set's element type, then wrapped in a one-element
        // constructor typed as the set itself.
        single->kids.push_back(Convert(ParseExpr(), target->type->elem, epos));
        Expect(TTok::RParen);
        TType* t = target->type;
        // The target is cloned because the tree needs it twice, as the assigned variable and as
        // the left operand, and each PExpr is moved into a single parent.
        PExpr set = Binary(word == TWord::Include ? Op::Add : Op::Sub, Clone(m_Arena, *target),
                           Convert(std::move(single), t, epos), pos);
        s->kind = SK::Assign;
        s->e.push_back(std::move(target));
        s->e.push_back(Convert(std::move(set), t, pos));
        return s;
    }
    if (word == TWord::Inc || word == TWord::Dec) {
        Advance();
        Expect(TTok::LParen);
        PExpr target = ParseDesignator();
        // Any ordinal variable qualifies, as IsOrdinal decides, not only integers.
        if (!IsLValue(*target) || !IsOrdinal(target->type)) Fail("Variable expected", pos);
        PExpr step = IntConst(1, pos);
        // The step defaults to the constant 1; an explicit step is converted to Int64.
        if (Accept(TTok::Comma)) step = Convert(ParseExpr(), m_Int64, pos, true);
        Expect(TTok::RParen);
        TType* t = target->type;
        PExpr cur = Clone(m_Arena, *target);
        // A non-integer ordinal such as a Char or an enum is first converted to Integer, so the
        // sum is integer arithmetic; the result is converted back to the target's type below.
        if (t->kind != TKind::Int) cur = Convert(std::move(cur), m_Integer, pos, true);
        PExpr sum =
            Binary(word == TWord::Inc ? Op::Add : Op::Sub, std::move(cur), std::move(step), pos);
        s->kind = SK::Assign;
        s->e.push_back(std::move(target));
        s->e.push_back(Convert(std::move(sum), t, pos, true));
        return s;
    }
    PExpr target = ParseDesignator();
    if (Accept(TTok::Assign)) {
        if (!IsLValue(*target)) Fail("Variable expected", pos);
        if (target->kind == EK::Slot && target->ref == 0 && m_Func == nullptr && false) {
        }
        int vpos = m_Tok.pos;
        PExpr value;
        // Assigning a routine to a procedural variable.
        if (target->type->kind == TKind::ProcT && Is(TTok::Ident)) {
            TSym* f = Lookup(m_Tok.text);
            if (f && f->kind == SymK::Func) {
                Advance();
                value = NewExpr();
                value->kind = EK::ProcAddr;
                value->ref = f->index;
                value->type = target->type;
                value->pos = vpos;
            }
        }
        if (!value) value = Convert(ParseExpr(), target->type, vpos);
        s->kind = SK::Assign;
        s->e.push_back(std::move(target));
        s->e.push_back(std::move(value));
        return s;
    }
    // A bare variable, element or field as a statement is accepted only when its type is
    // procedural; CallProcVar turns it into a call. An integer variable alone, "x;", fails here.
    if (target->kind == EK::Slot || target->kind == EK::Global || target->kind == EK::Index ||
        target->kind == EK::Field) {
        if (target->type->kind == TKind::ProcT) {
            target = CallProcVar(std::move(target), pos);
        } else {
            Fail("Syntax error", m_Tok.pos);
        }
    }
    // A constant alone, such as an enum member, is rejected; what remains is an expression
    // statement.
    if (target->kind == EK::Const) Fail("Syntax error", pos);
    s->kind = SK::Expr;
    s->e.push_back(std::move(target));
    return s;
}

PStmt TParser::ParseIf() {
    auto s = NewStmt();
    s->kind = SK::If;
    s->pos = m_Tok.pos;
    Advance();
    int pos = m_Tok.pos;
    // The condition is converted to Boolean, and its position is that of the expression, not of
    // 'if'.
    s->e.push_back(Convert(ParseExpr(), m_Bool, pos));
    Expect(TTok::KwThen);
    s->s.push_back(ParseStatement());
    // The optional else branch becomes s->s[1]. The inner ParseStatement consumes an 'else' first,
    // so an else binds to the nearest if.
    if (Accept(TTok::KwElse)) s->s.push_back(ParseStatement());
    return s;
}

PStmt TParser::ParseCase() {
    auto s = NewStmt();
    s->kind = SK::Case;
    s->pos = m_Tok.pos;
    Advance();
    int pos = m_Tok.pos;
    PExpr sel = ParseExpr();
    TType* st = sel->type;
    // Char selectors are kept as they are; other ordinals, strings and reals are accepted;
    // anything else fails.
    if (st->kind == TKind::Char) {
        // keep as char
    } else if (!IsOrdinal(st) && st->kind != TKind::String && st->kind != TKind::Real) {
        Fail("Ordinal, string or real selector expected", pos);
    } else if (st->kind == TKind::Real) {
        // Labels are Extended constants; the selector meets them at that width, as `=` does.
        sel = Convert(std::move(sel), m_Real, pos);
        st = sel->type;
    }
    s->e.push_back(std::move(sel));
    Expect(TTok::KwOf);
    // Slot s->s[0] is reserved for the else part and stays null when there is none, so later
    // passes must accept a null there.
    s->s.push_back(nullptr);
    while (!Is(TTok::KwElse) && !Is(TTok::KwEnd)) {
        TCaseArm& arm = s->arms.emplace_back();
        do {
            int lpos = m_Tok.pos;
            // Each label is converted to the selector's type and folded, and must fold to a
            // constant. A range becomes a Binary node with Op::Range and the two bounds as kids,
            // so "1..5, 9:" gives the labels Range(1,5) and Const 9.
            PExpr lo = Fold(Convert(ParseExpr(), st, lpos));
            if (lo->kind != EK::Const) Fail("Constant expression expected", lpos);
            if (Accept(TTok::DotDot)) {
                PExpr hi = Fold(Convert(ParseExpr(), st, lpos));
                if (hi->kind != EK::Const) Fail("Constant expression expected", lpos);
                auto r = NewExpr();
                r->kind = EK::Binary;
                r->op = Op::Range;
                r->type = st;
                r->kids.push_back(std::move(lo));
                r->kids.push_back(std::move(hi));
                arm.labels.push_back(std::move(r));
            } else {
                arm.labels.push_back(std::move(lo));
            }
        } while (Accept(TTok::Comma));
        Expect(TTok::Colon);
        arm.body = ParseStatement();
        // A semicolon after an arm is optional before 'else' or 'end'; without one, the arm list
        // ends and one of those two must follow.
        if (!Accept(TTok::Semi)) break;
    }
    // The else part is a statement list up to 'end', so "else A; B end" needs no begin.
    if (Accept(TTok::KwElse)) {
        auto b = NewStmt();
        b->kind = SK::Block;
        b->pos = m_Tok.pos;
        StatementList(*b, TTok::KwEnd);
        s->s[0] = std::move(b);
    }
    Expect(TTok::KwEnd);
    return s;
}

// Builds a For node with e holding the counter, start and bound, s[0] the body, and down set for
// 'downto'.
PStmt TParser::ParseFor() {
    auto s = NewStmt();
    s->kind = SK::For;
    s->pos = m_Tok.pos;
    Advance();
    int pos = m_Tok.pos;
    PExpr var = ParseDesignator();
    // The counter must be a plain local slot or global of ordinal type; an array element or field
    // is rejected.
    if ((var->kind != EK::Slot && var->kind != EK::Global) || !IsOrdinal(var->type))
        Fail("Ordinal variable expected", pos);
    Expect(TTok::Assign);
    TType* vt = var->type;
    PExpr from = Convert(ParseExpr(), vt, pos);
    if (Accept(TTok::KwDownto))
        s->down = true;
    else
        Expect(TTok::KwTo);
    PExpr to = ParseExpr();
    if (vt->kind == TKind::Int && to->type->kind == TKind::Int) {
        // The bound is compared as a comparison sees it; a constant one is held to the
        // counter's range, which the counter never leaves.
        to = CompareOperand(std::move(to), vt, pos);
        // Int64 counters are left unclamped, having no narrower range; for a Byte counter, a
        // constant bound of 300 is clamped to the top of the Byte range.
        if (to->kind == EK::Const && vt->sub != INT_S64) {
            int64_t lo = 0, hi = 0;
            NarrowRange(vt->sub, lo, hi);
            to = IntConst(std::clamp(to->ival, lo, hi), to->pos, vt);
        }
    } else {
        to = Convert(std::move(to), vt, pos);
    }
    Expect(TTok::KwDo);
    s->e.push_back(std::move(var));
    s->e.push_back(std::move(from));
    s->e.push_back(std::move(to));
    ++m_LoopDepth;
    s->s.push_back(ParseStatement());
    --m_LoopDepth;
    return s;
}

PStmt TParser::ParseWhile() {
    auto s = NewStmt();
    s->kind = SK::While;
    s->pos = m_Tok.pos;
    Advance();
    int pos = m_Tok.pos;
    s->e.push_back(Convert(ParseExpr(), m_Bool, pos));
    Expect(TTok::KwDo);
    ++m_LoopDepth;
    s->s.push_back(ParseStatement());
    --m_LoopDepth;
    return s;
}

// Builds a Repeat node: s[0] is the body block, e[0] the Boolean condition after 'until'.
PStmt TParser::ParseRepeat() {
    auto s = NewStmt();
    s->kind = SK::Repeat;
    s->pos = m_Tok.pos;
    Advance();
    auto body = NewStmt();
    body->kind = SK::Block;
    ++m_LoopDepth;
    // The body is a statement list ending at 'until', so it needs no begin.
    StatementList(*body, TTok::KwUntil);
    --m_LoopDepth;
    Expect(TTok::KwUntil);
    int pos = m_Tok.pos;
    s->e.push_back(Convert(ParseExpr(), m_Bool, pos));
    s->s.push_back(std::move(body));
    return s;
}

// Builds a TryFinally or TryExcept node by which keyword ends the protected part; s[0] is that
// part and s[1] the handler. Both handler forms are a plain statement list up to 'end'.
PStmt TParser::ParseTry() {
    auto s = NewStmt();
    s->pos = m_Tok.pos;
    Advance();
    auto body = NewStmt();
    body->kind = SK::Block;
    StatementList(*body, TTok::KwExcept, TTok::KwFinally);
    s->s.push_back(std::move(body));
    auto handler = NewStmt();
    handler->kind = SK::Block;
    if (Accept(TTok::KwFinally)) {
        s->kind = SK::TryFinally;
        StatementList(*handler, TTok::KwEnd);
    } else {
        Expect(TTok::KwExcept);
        s->kind = SK::TryExcept;
        StatementList(*handler, TTok::KwEnd);
    }
    Expect(TTok::KwEnd);
    s->s.push_back(std::move(handler));
    return s;
}

// Pushes each record designator onto m_With, parses the body, then cuts m_With back, returning the
// body itself with no node of its own for the with.
PStmt TParser::ParseWith() {
    int pos = m_Tok.pos;
    Advance();
    size_t mark = m_With.size();
    do {
        int epos = m_Tok.pos;
        PExpr e = ParseDesignator();
        if (e->type->kind != TKind::Record) Fail("Record expected", epos);
        // m_With holds a raw pointer while m_WithStore takes ownership, so that pointer stays
        // valid; m_WithStore is not cut back afterwards.
        m_With.push_back({e.get()});
        m_WithStore.push_back(std::move(e));
    } while (Accept(TTok::Comma));
    Expect(TTok::KwDo);
    PStmt body = ParseStatement();
    // Restoring the saved size pops exactly the entries this statement pushed, so with "with a, b
    // do" both are removed and an outer with keeps its own.
    m_With.resize(mark);
    (void)pos;
    return body;
}

}  // namespace lumora::script::parse
