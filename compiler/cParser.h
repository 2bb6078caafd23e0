#pragma once
// Builds the syntax tree of a program from its tokens: one statement after another, with the
// block statements (IF, FOR, WHILE, REPEAT, ASM) holding their bodies. A statement that
// cannot be read is reported at its line and skipped, and parsing goes on with the next line.

#include "compiler/cAst.h"
#include "compiler/cDiagnostics.h"
#include "compiler/cLexer.h"

#include <string>
#include <string_view>
#include <vector>

namespace tvc {

class TParser {
public:
    TParser(const std::vector<TToken>& tokens, TDiagnostics& diags);

    std::vector<TStmtPtr> parseProgram();
    /// One expression up to the end of the tokens (tests).
    TExprPtr parseExpressionOnly();

    /// Words that start statements or belong to them and so can never name anything.
    static bool isReservedWord(std::string_view word);

    /// Deepest nesting of parentheses in an expression, and of blocks in blocks; deeper
    /// nesting is reported rather than followed (it would only exhaust the stack).
    static constexpr int kMaxExpressionDepth = 100;
    static constexpr int kMaxBlockDepth = 64;
    /// Operators in one statement: longer chains make trees too deep to walk safely.
    static constexpr int kMaxOperators = 1000;

private:
    struct TParseError {
        TSourcePos pos;
        std::string text;
    };

    const TToken& cur() const { return m_tokens[m_pos]; }
    const TToken& peek(size_t n = 1) const;
    void advance();
    [[noreturn]] void fail(const std::string& text) const;
    void expectOp(std::string_view op, const char* context);
    void expectWord(std::string_view word, const char* context);
    bool atStatementEnd(bool inlineIf) const;
    void skipLine();
    std::string tokenText(const TToken& t) const;
    bool isEnderWord(const TToken& t, std::string_view ender) const;
    std::string currentEnder() const;

    void parseBlock(std::vector<TStmtPtr>& out, std::vector<std::string> enders);
    void parseLine(std::vector<TStmtPtr>& out);
    void parseStatement(std::vector<TStmtPtr>& out, bool inlineIf);
    void parseInlineStatements(std::vector<TStmtPtr>& out);

    TStmtPtr parseIf(const TToken& start);
    TStmtPtr parseFor(const TToken& start);
    TStmtPtr parseWhile(const TToken& start);
    TStmtPtr parseRepeat(const TToken& start);
    TStmtPtr parseAsm(const TToken& start);
    TStmtPtr parseDeclarations(const TToken& start, TStmtKind kind);
    TStmtPtr parseAssignment();
    TExprPtr parsePlace();
    std::string parseLabelName(const char* context);

    template <class F>
    TExprPtr parseExprLevel(F next);
    TExprPtr parseExpr();
    TExprPtr parseOr();
    TExprPtr parseAnd();
    TExprPtr parseNot();
    TExprPtr parseCompare();
    TExprPtr parseBitOr();
    TExprPtr parseBitXor();
    TExprPtr parseBitAnd();
    TExprPtr parseShift();
    TExprPtr parseAdditive();
    TExprPtr parseMultiplicative();
    TExprPtr parseUnary();
    TExprPtr parsePrimary();
    TExprPtr makeBinary(std::string op, TExprPtr a, TExprPtr b, TSourcePos pos);

    const std::vector<TToken>& m_tokens;
    TDiagnostics& m_diags;
    size_t m_pos = 0;
    /// The closing words of the blocks being read, innermost last.
    std::vector<std::vector<std::string>> m_enders;
    int m_exprDepth = 0;
    int m_operators = 0;
};

} // namespace tvc
