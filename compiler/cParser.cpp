#include "compiler/cParser.h"

#include "platform/TextUtil.h"

#include <algorithm>
#include <array>

namespace tvc {

namespace {

constexpr std::array kReserved = {
    "AND",    "AS",      "ASM",    "BIT",    "BYTE",  "CONFIG", "DELAYMS", "DELAYUS",
    "DEVICE", "DIM",     "ELSE",   "ELSEIF", "END",   "ENDASM", "ENDIF",   "FOR",
    "GOSUB",  "GOTO",    "HIGH",   "IF",     "INCLUDE", "INPUT", "LET",    "LOW",
    "NEXT",   "NOT",     "OR",     "OUTPUT", "REM",   "REPEAT", "RETURN",  "STEP",
    "STOP",   "SYMBOL",  "THEN",   "TO",     "TOGGLE", "UNTIL", "WEND",    "WHILE",
    "WORD",   "XTAL",
};

TStmtPtr makeStmt(TStmtKind kind, TSourcePos pos) {
    auto s = std::make_unique<TStmt>();
    s->kind = kind;
    s->pos = pos;
    return s;
}

} // namespace

bool TParser::isReservedWord(std::string_view word) {
    std::string up = plat::toUpperAscii(word);
    return std::find(kReserved.begin(), kReserved.end(), up) != kReserved.end();
}

TParser::TParser(const std::vector<TToken>& tokens, TDiagnostics& diags)
    : m_tokens(tokens), m_diags(diags) {}

const TToken& TParser::peek(size_t n) const {
    return m_tokens[std::min(m_pos + n, m_tokens.size() - 1)];
}

void TParser::advance() {
    if (m_pos + 1 < m_tokens.size())
        ++m_pos;
}

void TParser::fail(const std::string& text) const {
    throw TParseError{cur().pos, text};
}

std::string TParser::tokenText(const TToken& t) const {
    switch (t.kind) {
    case TTok::Eol:
        return "the end of the line";
    case TTok::End:
        return "the end of the file";
    case TTok::String:
        return "the string \"" + t.text + "\"";
    default:
        return "'" + t.text + "'";
    }
}

void TParser::expectOp(std::string_view op, const char* context) {
    if (!cur().isOp(op))
        fail("'" + std::string(op) + "' expected " + context + ", found " + tokenText(cur()));
    advance();
}

void TParser::expectWord(std::string_view word, const char* context) {
    if (!cur().isWord(word))
        fail(std::string(word) + " expected " + context + ", found " + tokenText(cur()));
    advance();
}

bool TParser::atStatementEnd(bool inlineIf) const {
    const TToken& t = cur();
    return t.kind == TTok::Eol || t.kind == TTok::End || t.isOp(":") ||
           (inlineIf && t.isWord("ELSE"));
}

void TParser::skipLine() {
    while (cur().kind != TTok::Eol && cur().kind != TTok::End)
        advance();
    if (cur().kind == TTok::Eol)
        advance();
}

bool TParser::isEnderWord(const TToken& t, std::string_view ender) const {
    if (t.isWord(ender))
        return true;
    // "END IF" is the same as ENDIF.
    return ender == "ENDIF" && &t == &cur() && t.isWord("END") && peek().isWord("IF");
}

std::string TParser::currentEnder() const {
    for (auto level = m_enders.rbegin(); level != m_enders.rend(); ++level)
        for (const auto& e : *level)
            if (isEnderWord(cur(), e))
                return e;
    return {};
}

std::vector<TStmtPtr> TParser::parseProgram() {
    std::vector<TStmtPtr> out;
    m_pos = 0;
    parseBlock(out, {});
    return out;
}

void TParser::parseBlock(std::vector<TStmtPtr>& out, std::vector<std::string> enders) {
    if (static_cast<int>(m_enders.size()) > kMaxBlockDepth)
        fail("Blocks are nested too deeply (more than " + std::to_string(kMaxBlockDepth) + ")");
    m_enders.push_back(std::move(enders));
    for (;;) {
        // A block may go on after a ':' on its first line (FOR i = 1 TO 3 : x = i : NEXT).
        while (cur().kind == TTok::Eol || cur().isOp(":"))
            advance();
        if (cur().kind == TTok::End || !currentEnder().empty())
            break;
        parseLine(out);
    }
    m_enders.pop_back();
}

void TParser::parseLine(std::vector<TStmtPtr>& out) {
    try {
        if (cur().kind == TTok::Ident && cur().firstOnLine && peek().isOp(":") &&
            !isReservedWord(cur().text)) {
            auto s = makeStmt(TStmtKind::Label, cur().pos);
            s->name = cur().text;
            out.push_back(std::move(s));
            advance();
            advance();
        }
        for (;;) {
            if (cur().kind == TTok::Eol) {
                advance();
                return;
            }
            if (cur().kind == TTok::End || !currentEnder().empty())
                return;
            parseStatement(out, false);
            if (cur().isOp(":")) {
                advance();
                continue;
            }
            if (cur().kind == TTok::Eol || cur().kind == TTok::End || !currentEnder().empty())
                continue;
            fail("Unexpected " + tokenText(cur()) + " after the statement");
        }
    } catch (const TParseError& e) {
        m_diags.error(e.pos, e.text);
        skipLine();
    }
}

std::string TParser::parseLabelName(const char* context) {
    if (cur().kind != TTok::Ident || isReservedWord(cur().text))
        fail(std::string("A label name is expected after ") + context + ", found " +
             tokenText(cur()));
    std::string name = cur().text;
    advance();
    return name;
}

void TParser::parseStatement(std::vector<TStmtPtr>& out, bool inlineIf) {
    m_operators = 0;
    const TToken t = cur();
    if (t.kind == TTok::RawAsm) {
        auto s = makeStmt(TStmtKind::Asm, t.pos);
        s->asmLines.emplace_back(t.pos, t.text);
        advance();
        out.push_back(std::move(s));
        return;
    }
    if (t.kind != TTok::Ident)
        fail("A statement cannot start with " + tokenText(t));
    const std::string w = plat::toUpperAscii(t.text);
    auto noInline = [&] {
        if (inlineIf)
            fail(w + " cannot be used in a one-line IF; use the IF ... ENDIF block form");
    };
    if (w == "IF") {
        noInline();
        out.push_back(parseIf(t));
        return;
    }
    if (w == "FOR") {
        noInline();
        out.push_back(parseFor(t));
        return;
    }
    if (w == "WHILE") {
        noInline();
        out.push_back(parseWhile(t));
        return;
    }
    if (w == "REPEAT") {
        noInline();
        out.push_back(parseRepeat(t));
        return;
    }
    if (w == "ASM") {
        noInline();
        out.push_back(parseAsm(t));
        return;
    }
    if (w == "GOTO" || w == "GOSUB") {
        advance();
        auto s = makeStmt(w == "GOTO" ? TStmtKind::Goto : TStmtKind::Gosub, t.pos);
        s->name = parseLabelName(w.c_str());
        out.push_back(std::move(s));
        return;
    }
    if (w == "END" && peek().isWord("IF"))
        fail("ENDIF without IF");
    if (w == "RETURN" || w == "END" || w == "STOP") {
        advance();
        out.push_back(makeStmt(w == "RETURN" ? TStmtKind::Return
                               : w == "END"  ? TStmtKind::End
                                             : TStmtKind::Stop,
                               t.pos));
        return;
    }
    if (w == "HIGH" || w == "LOW" || w == "TOGGLE" || w == "INPUT" || w == "OUTPUT") {
        advance();
        auto s = makeStmt(TStmtKind::Pin, t.pos);
        s->name = w;
        s->target = parsePlace();
        out.push_back(std::move(s));
        return;
    }
    if (w == "DELAYMS" || w == "DELAYUS") {
        advance();
        auto s = makeStmt(TStmtKind::Delay, t.pos);
        s->name = w;
        s->value = parseExpr();
        out.push_back(std::move(s));
        return;
    }
    if (w == "DIM" || w == "SYMBOL") {
        out.push_back(parseDeclarations(t, w == "DIM" ? TStmtKind::Dim : TStmtKind::Symbol));
        return;
    }
    if (w == "DEVICE") {
        advance();
        if (cur().isOp("="))
            advance();
        auto s = makeStmt(TStmtKind::Device, t.pos);
        if (cur().kind != TTok::Ident && cur().kind != TTok::NumWord &&
            cur().kind != TTok::Number)
            fail("A device name is expected after DEVICE, found " + tokenText(cur()));
        s->name = cur().text;
        advance();
        out.push_back(std::move(s));
        return;
    }
    if (w == "XTAL") {
        advance();
        if (cur().isOp("="))
            advance();
        auto s = makeStmt(TStmtKind::Xtal, t.pos);
        if (cur().kind == TTok::Number)
            s->number = static_cast<double>(cur().value);
        else if (cur().kind == TTok::Float)
            s->number = cur().fvalue;
        else
            fail("The oscillator frequency in MHz is expected after XTAL, found " +
                 tokenText(cur()));
        advance();
        out.push_back(std::move(s));
        return;
    }
    if (w == "CONFIG") {
        advance();
        auto s = makeStmt(TStmtKind::Config, t.pos);
        for (;;) {
            if (cur().kind != TTok::Ident)
                fail("A configuration setting such as FOSC = HS is expected after CONFIG, "
                     "found " +
                     tokenText(cur()));
            std::string name = cur().text;
            advance();
            expectOp("=", "after the configuration setting");
            if (cur().kind != TTok::Ident && cur().kind != TTok::Number &&
                cur().kind != TTok::NumWord)
                fail("A value is expected for " + name + ", found " + tokenText(cur()));
            s->config.emplace_back(name, cur().text);
            advance();
            if (!cur().isOp(","))
                break;
            advance();
        }
        out.push_back(std::move(s));
        return;
    }
    if (w == "INCLUDE") {
        advance();
        if (cur().kind != TTok::String)
            fail("A file name in double quotes is expected after INCLUDE");
        auto s = makeStmt(TStmtKind::Include, t.pos);
        s->name = cur().text;
        s->resolved = t.lineFollowedByFile;
        advance();
        out.push_back(std::move(s));
        return;
    }
    if (w == "LET") {
        advance();
        out.push_back(parseAssignment());
        return;
    }
    if (w == "NEXT")
        fail("NEXT without FOR");
    if (w == "WEND")
        fail("WEND without WHILE");
    if (w == "UNTIL")
        fail("UNTIL without REPEAT");
    if (w == "ENDIF" || w == "ELSE" || w == "ELSEIF")
        fail(w + " without IF");
    if (w == "ENDASM")
        fail("ENDASM without ASM");
    if (!isReservedWord(w) && (peek().isOp("=") || peek().isOp("[") || peek().isOp("."))) {
        out.push_back(parseAssignment());
        return;
    }
    fail("The statement " + t.text + " is not supported by this compiler");
}

void TParser::parseInlineStatements(std::vector<TStmtPtr>& out) {
    bool first = true;
    for (;;) {
        const TToken& t = cur();
        const TToken& next = peek();
        bool nextEnds = next.kind == TTok::Eol || next.kind == TTok::End || next.isOp(":") ||
                        next.isWord("ELSE");
        if (first && t.kind == TTok::Ident && !isReservedWord(t.text) && nextEnds) {
            // IF x THEN label: a jump.
            auto s = makeStmt(TStmtKind::Goto, t.pos);
            s->name = t.text;
            out.push_back(std::move(s));
            advance();
        } else {
            parseStatement(out, true);
        }
        first = false;
        if (cur().isOp(":")) {
            advance();
            if (atStatementEnd(true))
                break;
            continue;
        }
        break;
    }
    if (!atStatementEnd(true))
        fail("Unexpected " + tokenText(cur()) + " after the statement");
}

TStmtPtr TParser::parseIf(const TToken& start) {
    auto s = makeStmt(TStmtKind::If, start.pos);
    advance();
    s->value = parseExpr();
    expectWord("THEN", "after the IF condition");
    if (cur().kind != TTok::Eol && cur().kind != TTok::End) {
        parseInlineStatements(s->body);
        if (cur().isWord("ELSE")) {
            advance();
            if (atStatementEnd(false))
                fail("A statement is expected after ELSE");
            parseInlineStatements(s->elseBody);
        }
        return s;
    }
    parseBlock(s->body, {"ELSE", "ELSEIF", "ENDIF"});
    TStmt* tail = s.get();
    for (;;) {
        if (cur().isWord("ELSEIF")) {
            auto nested = makeStmt(TStmtKind::If, cur().pos);
            advance();
            try {
                nested->value = parseExpr();
                expectWord("THEN", "after the ELSEIF condition");
                if (cur().kind != TTok::Eol && cur().kind != TTok::End)
                    fail("ELSEIF ... THEN must end its line");
            } catch (const TParseError& e) {
                m_diags.error(e.pos, e.text);
                while (cur().kind != TTok::Eol && cur().kind != TTok::End)
                    advance();
            }
            parseBlock(nested->body, {"ELSE", "ELSEIF", "ENDIF"});
            TStmt* n = nested.get();
            tail->elseBody.push_back(std::move(nested));
            tail = n;
            continue;
        }
        if (cur().isWord("ELSE")) {
            advance();
            parseBlock(tail->elseBody, {"ENDIF"});
        }
        if (cur().isWord("ENDIF")) {
            advance();
        } else if (cur().isWord("END") && peek().isWord("IF")) {
            advance();
            advance();
        } else {
            m_diags.error(start.pos, "IF without ENDIF");
        }
        return s;
    }
}

TStmtPtr TParser::parseFor(const TToken& start) {
    auto s = makeStmt(TStmtKind::For, start.pos);
    advance();
    try {
        if (cur().kind != TTok::Ident || isReservedWord(cur().text))
            fail("A variable is expected after FOR, found " + tokenText(cur()));
        s->target = parsePlace();
        expectOp("=", "after the FOR variable");
        s->value = parseExpr();
        expectWord("TO", "in the FOR statement");
        s->value2 = parseExpr();
        if (cur().isWord("STEP")) {
            advance();
            s->value3 = parseExpr();
        }
        if (!atStatementEnd(false))
            fail("Unexpected " + tokenText(cur()) + " in the FOR statement");
    } catch (const TParseError& e) {
        m_diags.error(e.pos, e.text);
        while (!atStatementEnd(false))
            advance();
    }
    parseBlock(s->body, {"NEXT"});
    if (cur().isWord("NEXT")) {
        TSourcePos nextPos = cur().pos;
        advance();
        if (cur().kind == TTok::Ident && !isReservedWord(cur().text)) {
            if (s->target && s->target->kind == TExprKind::Name &&
                !plat::iequals(s->target->text, cur().text))
                m_diags.error(nextPos, "NEXT " + cur().text + " does not match FOR " +
                                           s->target->text);
            advance();
        }
    } else {
        m_diags.error(start.pos, "FOR without NEXT");
    }
    return s;
}

TStmtPtr TParser::parseWhile(const TToken& start) {
    auto s = makeStmt(TStmtKind::While, start.pos);
    advance();
    try {
        s->value = parseExpr();
        if (!atStatementEnd(false))
            fail("Unexpected " + tokenText(cur()) + " after the WHILE condition");
    } catch (const TParseError& e) {
        m_diags.error(e.pos, e.text);
        while (!atStatementEnd(false))
            advance();
    }
    parseBlock(s->body, {"WEND"});
    if (cur().isWord("WEND"))
        advance();
    else
        m_diags.error(start.pos, "WHILE without WEND");
    return s;
}

TStmtPtr TParser::parseRepeat(const TToken& start) {
    auto s = makeStmt(TStmtKind::Repeat, start.pos);
    advance();
    parseBlock(s->body, {"UNTIL"});
    if (!cur().isWord("UNTIL")) {
        m_diags.error(start.pos, "REPEAT without UNTIL");
        return s;
    }
    advance();
    s->value = parseExpr();
    return s;
}

TStmtPtr TParser::parseAsm(const TToken& start) {
    auto s = makeStmt(TStmtKind::Asm, start.pos);
    advance();
    while (cur().kind == TTok::Eol || cur().kind == TTok::RawAsm) {
        if (cur().kind == TTok::RawAsm)
            s->asmLines.emplace_back(cur().pos, cur().text);
        advance();
    }
    if (cur().isWord("ENDASM"))
        advance();
    // A missing ENDASM was reported when the lines were read.
    return s;
}

TStmtPtr TParser::parseDeclarations(const TToken& start, TStmtKind kind) {
    auto s = makeStmt(kind, start.pos);
    advance();
    const char* what = kind == TStmtKind::Dim ? "DIM" : "SYMBOL";
    for (;;) {
        if (cur().kind != TTok::Ident)
            fail(std::string("A name is expected after ") + what + ", found " + tokenText(cur()));
        if (isReservedWord(cur().text))
            fail(cur().text + " is a reserved word and cannot be declared");
        TDeclItem item;
        item.name = cur().text;
        item.pos = cur().pos;
        advance();
        if (kind == TStmtKind::Dim) {
            if (cur().isOp("[")) {
                advance();
                item.arrayLength = parseExpr();
                expectOp("]", "after the array size");
            }
            if (cur().isWord("AS")) {
                advance();
                if (cur().isWord("BYTE") || cur().isWord("WORD") || cur().isWord("BIT")) {
                    item.typeName = plat::toUpperAscii(cur().text);
                    advance();
                } else if (cur().kind == TTok::Ident &&
                           (cur().isWord("STRING") || cur().isWord("DWORD") ||
                            cur().isWord("FLOAT") || cur().isWord("SBYTE") ||
                            cur().isWord("SWORD") || cur().isWord("SDWORD") ||
                            cur().isWord("LONG"))) {
                    fail(plat::toUpperAscii(cur().text) +
                         " variables are not supported by this compiler (only BYTE, WORD, BIT "
                         "and BYTE arrays)");
                } else {
                    if (item.arrayLength)
                        fail("An array must be declared AS BYTE");
                    item.value = parseExpr();
                }
            } else {
                item.typeName = "BYTE";
            }
        } else {
            if (cur().isOp("="))
                advance();
            item.value = parseExpr();
        }
        s->items.push_back(std::move(item));
        if (!cur().isOp(","))
            break;
        advance();
    }
    return s;
}

TStmtPtr TParser::parseAssignment() {
    auto s = makeStmt(TStmtKind::Assign, cur().pos);
    s->target = parsePlace();
    expectOp("=", "in the assignment");
    s->value = parseExpr();
    return s;
}

TExprPtr TParser::parsePlace() {
    if (cur().kind != TTok::Ident || isReservedWord(cur().text))
        fail("A variable, register or pin is expected, found " + tokenText(cur()));
    auto e = std::make_unique<TExpr>();
    e->kind = TExprKind::Name;
    e->pos = cur().pos;
    e->text = cur().text;
    advance();
    if (cur().isOp("[")) {
        advance();
        auto idx = std::make_unique<TExpr>();
        idx->kind = TExprKind::Index;
        idx->pos = e->pos;
        idx->text = e->text;
        idx->a = parseExpr();
        expectOp("]", "after the array index");
        e = std::move(idx);
    }
    if (cur().isOp(".")) {
        advance();
        auto m = std::make_unique<TExpr>();
        m->kind = TExprKind::Member;
        m->pos = e->pos;
        if (cur().kind == TTok::Number && cur().text.find_first_not_of("0123456789") ==
                                              std::string::npos) {
            m->text = cur().text;
        } else if (cur().kind == TTok::Ident) {
            m->text = plat::toUpperAscii(cur().text);
        } else {
            fail("A bit number or name is expected after '.', found " + tokenText(cur()));
        }
        advance();
        m->a = std::move(e);
        e = std::move(m);
    }
    return e;
}

TExprPtr TParser::parseExpressionOnly() {
    auto e = parseExpr();
    if (cur().kind != TTok::End && cur().kind != TTok::Eol)
        fail("Unexpected " + tokenText(cur()) + " after the expression");
    return e;
}

TExprPtr TParser::makeBinary(std::string op, TExprPtr a, TExprPtr b, TSourcePos pos) {
    if (++m_operators > kMaxOperators)
        fail("The statement has too many operators");
    auto e = std::make_unique<TExpr>();
    e->kind = TExprKind::Binary;
    e->pos = pos;
    e->text = std::move(op);
    e->a = std::move(a);
    e->b = std::move(b);
    return e;
}

template <class F>
TExprPtr TParser::parseExprLevel(F next) {
    if (m_exprDepth >= kMaxExpressionDepth)
        fail("The expression is nested too deeply");
    ++m_exprDepth;
    struct TLeave {
        int& depth;
        ~TLeave() { --depth; }
    } leave{m_exprDepth};
    return next();
}

TExprPtr TParser::parseExpr() {
    if (m_exprDepth >= kMaxExpressionDepth)
        fail("The expression is nested too deeply");
    ++m_exprDepth;
    struct TLeave {
        int& depth;
        ~TLeave() { --depth; }
    } leave{m_exprDepth};
    return parseOr();
}

TExprPtr TParser::parseOr() {
    auto e = parseAnd();
    while (cur().isWord("OR")) {
        TSourcePos pos = cur().pos;
        advance();
        e = makeBinary("OR", std::move(e), parseAnd(), pos);
    }
    return e;
}

TExprPtr TParser::parseAnd() {
    auto e = parseNot();
    while (cur().isWord("AND")) {
        TSourcePos pos = cur().pos;
        advance();
        e = makeBinary("AND", std::move(e), parseNot(), pos);
    }
    return e;
}

TExprPtr TParser::parseNot() {
    if (cur().isWord("NOT")) {
        auto e = std::make_unique<TExpr>();
        e->kind = TExprKind::Unary;
        e->pos = cur().pos;
        e->text = "NOT";
        advance();
        e->a = parseExprLevel([this] { return parseNot(); });
        return e;
    }
    return parseCompare();
}

TExprPtr TParser::parseCompare() {
    auto e = parseBitOr();
    for (;;) {
        const TToken& t = cur();
        if (t.kind != TTok::Op || !(t.text == "=" || t.text == "<>" || t.text == "<" ||
                                    t.text == ">" || t.text == "<=" || t.text == ">="))
            return e;
        std::string op = t.text;
        TSourcePos pos = t.pos;
        advance();
        e = makeBinary(op, std::move(e), parseBitOr(), pos);
    }
}

TExprPtr TParser::parseBitOr() {
    auto e = parseBitXor();
    while (cur().isOp("|")) {
        TSourcePos pos = cur().pos;
        advance();
        e = makeBinary("|", std::move(e), parseBitXor(), pos);
    }
    return e;
}

TExprPtr TParser::parseBitXor() {
    auto e = parseBitAnd();
    while (cur().isOp("^")) {
        TSourcePos pos = cur().pos;
        advance();
        e = makeBinary("^", std::move(e), parseBitAnd(), pos);
    }
    return e;
}

TExprPtr TParser::parseBitAnd() {
    auto e = parseShift();
    while (cur().isOp("&")) {
        TSourcePos pos = cur().pos;
        advance();
        e = makeBinary("&", std::move(e), parseShift(), pos);
    }
    return e;
}

TExprPtr TParser::parseShift() {
    auto e = parseAdditive();
    while (cur().isOp("<<") || cur().isOp(">>")) {
        std::string op = cur().text;
        TSourcePos pos = cur().pos;
        advance();
        e = makeBinary(op, std::move(e), parseAdditive(), pos);
    }
    return e;
}

TExprPtr TParser::parseAdditive() {
    auto e = parseMultiplicative();
    while (cur().isOp("+") || cur().isOp("-")) {
        std::string op = cur().text;
        TSourcePos pos = cur().pos;
        advance();
        e = makeBinary(op, std::move(e), parseMultiplicative(), pos);
    }
    return e;
}

TExprPtr TParser::parseMultiplicative() {
    auto e = parseUnary();
    while (cur().isOp("*") || cur().isOp("/") || cur().isOp("//")) {
        std::string op = cur().text;
        TSourcePos pos = cur().pos;
        advance();
        e = makeBinary(op, std::move(e), parseUnary(), pos);
    }
    return e;
}

TExprPtr TParser::parseUnary() {
    if (cur().isOp("-") || cur().isOp("~")) {
        auto e = std::make_unique<TExpr>();
        e->kind = TExprKind::Unary;
        e->pos = cur().pos;
        e->text = cur().text;
        advance();
        e->a = parseExprLevel([this] { return parseUnary(); });
        return e;
    }
    if (cur().isOp("+")) {
        advance();
        return parseExprLevel([this] { return parseUnary(); });
    }
    return parsePrimary();
}

TExprPtr TParser::parsePrimary() {
    const TToken& t = cur();
    switch (t.kind) {
    case TTok::Number: {
        auto e = std::make_unique<TExpr>();
        e->kind = TExprKind::Number;
        e->pos = t.pos;
        e->value = t.value;
        e->text = t.text;
        advance();
        return e;
    }
    case TTok::Float:
        fail("Fractional numbers such as " + t.text + " are only allowed after XTAL");
    case TTok::NumWord:
        fail("Invalid number " + t.text);
    case TTok::String: {
        auto e = std::make_unique<TExpr>();
        e->kind = TExprKind::String;
        e->pos = t.pos;
        e->text = t.text;
        advance();
        return e;
    }
    case TTok::Op:
        if (t.text == "(") {
            advance();
            auto e = parseExpr();
            expectOp(")", "to close the parenthesis");
            return e;
        }
        break;
    case TTok::Ident:
        if (!isReservedWord(t.text)) {
            if (peek().isOp("("))
                fail("The function " + t.text + " is not supported by this compiler");
            return parsePlace();
        }
        break;
    default:
        break;
    }
    fail("A value is expected, found " + tokenText(t));
}

} // namespace tvc
