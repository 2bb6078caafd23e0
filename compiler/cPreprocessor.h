#pragma once
// TvPrc's work on the merged file: the dialect's "$" directives ($DEFINE, $UNDEF, $IFDEF,
// $IFNDEF, $ELSE, $ENDIF) and substitution of defined names. Every line keeps its "[N,k]"
// prefix; directive lines and lines of inactive branches keep only the prefix, so line numbers
// never shift.

#include "compiler/cDiagnostics.h"

#include <map>
#include <string>
#include <string_view>

namespace tvc {

class TPreprocessor {
public:
    /// Longest text a substitution may grow a line to, and deepest nesting of names inside
    /// values; both stop runaway definitions (a name defined in terms of itself through others).
    static constexpr size_t kMaxLineLength = 16384;
    static constexpr int kMaxExpansionDepth = 32;

    /// A name defined before the first line (with an empty value when it only marks something).
    void define(std::string_view name, std::string_view value = {});

    /// Processes a whole merged file; messages go to diags.
    std::string run(std::string_view binText, TDiagnostics& diags);

    /// Substitutes the defined names with values in one line of source text (strings and
    /// comments are left alone). inBlockComment carries a "(* *)" comment across lines.
    std::string substitute(std::string_view text, bool& inBlockComment, TSourcePos pos,
                           TDiagnostics& diags) const;

private:
    struct TDefine {
        std::string name;
        std::string value;
    };
    std::map<std::string, TDefine> m_defines; // key: upper-case name

    /// failed: the line grew past kMaxLineLength or names nested too deeply; substituted: a
    /// name was replaced somewhere in it.
    std::string expand(std::string_view text, bool& inBlockComment, int depth,
                       std::vector<std::string>& hidden, bool& failed, bool& substituted) const;
};

} // namespace tvc
