#pragma once
// The syntax tree of a BASIC program as the parser builds it: expressions and statements,
// each with the source line it came from.

#include "compiler/cMergedFile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tvc {

enum class TExprKind {
    Number, ///< value
    String, ///< text (never valid in an expression; kept for a clear message)
    Name,   ///< text
    Member, ///< a "." member: text is the member ("0", "RP0", "HIGHBYTE"), a the base
    Index,  ///< text is the array name, a the index
    Unary,  ///< text is the operator ("-", "~", "NOT"), a the operand
    Binary, ///< text is the operator, a and b the operands
};

struct TExpr {
    TExprKind kind = TExprKind::Number;
    TSourcePos pos;
    int64_t value = 0;
    std::string text;
    std::unique_ptr<TExpr> a;
    std::unique_ptr<TExpr> b;
};
using TExprPtr = std::unique_ptr<TExpr>;

enum class TStmtKind {
    Label,        ///< name
    Assign,       ///< target = value
    Goto,         ///< name
    Gosub,        ///< name
    Return,
    End,
    Stop,
    If,           ///< value: condition; body; elseBody
    For,          ///< target: variable; value: from; value2: to; value3: step (may be null)
    While,        ///< value: condition; body
    Repeat,       ///< body; value: condition
    Pin,          ///< name: HIGH, LOW, TOGGLE, INPUT or OUTPUT; target: the pin
    Delay,        ///< name: DELAYMS or DELAYUS; value
    Asm,          ///< asmLines
    Dim,          ///< items
    Symbol,       ///< items
    Device,       ///< name
    Xtal,         ///< number
    Config,       ///< config
    Include,      ///< name: the file name as written; resolved: the front end inserted it
};

struct TDeclItem {
    std::string name;
    TSourcePos pos;
    TExprPtr arrayLength;  ///< DIM name[n]
    std::string typeName;  ///< BYTE, WORD or BIT, upper case; empty when value is set
    TExprPtr value;        ///< DIM name AS <alias or constant>, SYMBOL name = <value>
};

struct TStmt;
using TStmtPtr = std::unique_ptr<TStmt>;

struct TStmt {
    TStmtKind kind = TStmtKind::End;
    TSourcePos pos;
    std::string name;
    TExprPtr target;
    TExprPtr value;
    TExprPtr value2;
    TExprPtr value3;
    std::vector<TStmtPtr> body;
    std::vector<TStmtPtr> elseBody;
    std::vector<TDeclItem> items;
    std::vector<std::pair<TSourcePos, std::string>> asmLines;
    std::vector<std::pair<std::string, std::string>> config;
    double number = 0;
    bool resolved = false;
};

} // namespace tvc
