#pragma once
// Splits the lines of a merged BASIC source into tokens. Comments ("'", ";", REM and "(* *)")
// vanish, ASM ... ENDASM blocks and "@" lines become raw assembler tokens, and every line ends
// with an end-of-line token, so the parser sees statements line by line.

#include "compiler/cDiagnostics.h"
#include "compiler/cMergedFile.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tvc {

enum class TTok {
    End,     ///< after the last line
    Eol,     ///< end of one source line
    Ident,   ///< name or keyword (text as written)
    Number,  ///< integer: decimal, $hex or %binary
    Float,   ///< decimal with a fraction (XTAL 3.58)
    NumWord, ///< digits run into letters, such as 16F877A
    String,  ///< text is the value without quotes
    Op,      ///< operator or punctuation
    RawAsm,  ///< one line of inline assembler, text as written
};

struct TToken {
    TTok kind = TTok::End;
    std::string text;
    int64_t value = 0;
    double fvalue = 0;
    TSourcePos pos;
    int col = 0;
    bool firstOnLine = false;
    /// The source line was an INCLUDE whose file the front end inserted after it.
    bool lineFollowedByFile = false;

    bool isOp(std::string_view op) const { return kind == TTok::Op && text == op; }
    /// A name equal to the keyword in any letter case.
    bool isWord(std::string_view kw) const;
};

class TLexer {
public:
    std::vector<TToken> tokenize(const std::vector<TSourceLine>& lines, TDiagnostics& diags);

    /// Tokens of one line (no raw-assembler handling); used for tests and fuzzing.
    void tokenizeLine(const TSourceLine& line, std::vector<TToken>& out, TDiagnostics& diags);

private:
    bool m_inBlockComment = false;
};

} // namespace tvc
