/*
 * Runs the "$" directive pass over a merged file and substitutes defined names inside lines. run
 * walks the lines, splits off each "[N,k]" prefix, passes file markers through, and applies
 * directives against a stack of TCondition entries. Lines in active branches go through
 * substitute, which calls the recursive expand. expand copies strings, line comments and "(* *)"
 * comments unchanged and replaces each defined name with its value, expanded again. The
 * block-comment flag is carried from line to line by run, so it is tracked on inactive lines too.
 */
#include "compiler/cPreprocessor.h"

#include "platform/TextUtil.h"

#include <algorithm>
#include <cctype>

namespace tvc {

namespace {

bool isIdentStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}

bool isIdentChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// True only for a non-empty word made entirely of hex digits, so "$FF" is read as a number rather
// than a directive.
bool isHexWord(std::string_view w) {
    return !w.empty() && std::all_of(w.begin(), w.end(), [](char c) {
        return std::isxdigit(static_cast<unsigned char>(c)) != 0;
    });
}

// The text up to a comment that starts outside a string ("'" or ";").
std::string_view stripComment(std::string_view s) {
    // A double quote toggles the string state, so "'" or ";" inside a string does not end the
    // text; for X "a'b" ' c the result is X "a'b" followed by a blank.
    bool inString = false;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"')
            inString = !inString;
        else if (!inString && (c == '\'' || c == ';'))
            return s.substr(0, i);
    }
    return s;
}

// Reads an identifier after blanks; returns "" when there is none and moves pos past it.
std::string readName(std::string_view s, size_t& pos) {
    // When the first non-blank is not an identifier start, the result is empty and pos is left
    // just after the blanks.
    while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t'))
        ++pos;
    size_t start = pos;
    if (pos < s.size() && isIdentStart(s[pos]))
        while (pos < s.size() && isIdentChar(s[pos]))
            ++pos;
    return std::string(s.substr(start, pos - start));
}

// One entry per open $IFDEF or $IFNDEF; the back of the stack decides whether a line is active.
struct TCondition {
    bool active = false;       // lines in the current branch are used
    bool parentActive = false; // the enclosing branch is used
    bool taken = false;        // the first branch was chosen
    bool elseSeen = false;
    TSourcePos pos;
    std::string keyword;
};

} // namespace

void TPreprocessor::define(std::string_view name, std::string_view value) {
    // The key is upper case so lookups ignore case; the spelling as given is kept for messages.
    m_defines[plat::toUpperAscii(name)] = {std::string(name), std::string(value)};
}

std::string TPreprocessor::expand(std::string_view text, bool& inBlock, int depth,
                                  std::vector<std::string>& hidden, bool& failed,
                                  bool& substituted) const {
    std::string out;
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        // The length is checked before each token, so out can pass the limit by one token before
        // the failure is noticed; the partial result is then discarded by substitute.
        if (out.size() > kMaxLineLength) {
            failed = true;
            return out;
        }
        // Inside a block comment, text is copied through "*)" and scanning resumes after it;
        // without a closing "*)" the rest of the line is copied and inBlock stays true for the
        // next line.
        if (inBlock) {
            size_t end = text.find("*)", i);
            if (end == std::string_view::npos) {
                out.append(text.substr(i));
                break;
            }
            out.append(text.substr(i, end + 2 - i));
            i = end + 2;
            inBlock = false;
            continue;
        }
        char c = text[i];
        // A doubled quote is an escaped quote, so "a""b" is copied as one string; a string with no
        // closing quote runs to the end of the line.
        if (c == '"') {
            size_t j = i + 1;
            while (j < n) {
                if (text[j] == '"') {
                    if (j + 1 < n && text[j + 1] == '"') {
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                ++j;
            }
            out.append(text.substr(i, j - i));
            i = j;
            continue;
        }
        // An apostrophe or semicolon starts a comment that runs to the end of the line, and it is
        // copied unchanged.
        if (c == '\'' || c == ';') {
            out.append(text.substr(i));
            break;
        }
        if (c == '(' && i + 1 < n && text[i + 1] == '*') {
            out.append("(*");
            i += 2;
            inBlock = true;
            continue;
        }
        // The token is consumed together with the identifier characters that follow it, so the
        // F877A in 16F877A or the FF in $FF is never looked up as a name.
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '$' || c == '%') {
            // Numbers (and device names such as 16F877A) are never names to replace.
            size_t j = i + 1;
            while (j < n && isIdentChar(text[j]))
                ++j;
            out.append(text.substr(i, j - i));
            i = j;
            continue;
        }
        if (isIdentStart(c)) {
            size_t j = i;
            while (j < n && isIdentChar(text[j]))
                ++j;
            std::string_view word = text.substr(i, j - i);
            std::string key = plat::toUpperAscii(word);
            // Only the whole word REM starts a comment; REMARK is an ordinary word.
            if (key == "REM") {
                out.append(text.substr(i));
                break;
            }
            auto it = m_defines.find(key);
            // A name defined with an empty value only marks something and stays as written. A name
            // already in hidden is being expanded further up, so it is left alone; this is why X
            // defined as "X" stops at one step instead of looping.
            bool usable = it != m_defines.end() && !it->second.value.empty() &&
                          std::find(hidden.begin(), hidden.end(), key) == hidden.end();
            // The value is expanded with its own block-comment flag, so a comment opened inside a
            // value does not carry over to the line.
            if (usable && depth < kMaxExpansionDepth) {
                hidden.push_back(key);
                bool innerBlock = false;
                substituted = true;
                out.append(
                    expand(it->second.value, innerBlock, depth + 1, hidden, failed, substituted));
                hidden.pop_back();
            } else {
                // A replaceable name met at the depth limit means a chain of more than
                // kMaxExpansionDepth distinct names, which is reported as a failure.
                if (usable)
                    failed = true;
                out.append(word);
            }
            i = j;
            continue;
        }
        out.push_back(c);
        ++i;
    }
    return out;
}

std::string TPreprocessor::substitute(std::string_view text, bool& inBlockComment, TSourcePos pos,
                                      TDiagnostics& diags) const {
    std::vector<std::string> hidden;
    bool failed = false;
    bool substituted = false;
    std::string out = expand(text, inBlockComment, 0, hidden, failed, substituted);
    // inBlockComment has already been updated by expand even when the original text is returned.
    if (failed && !substituted) {
        // Nothing was replaced: the line was that long in the source (comments and strings,
        // which are never searched, may be longer).
        diags.error(pos, "The line is too long: " + std::to_string(text.size()) +
                             " characters, at most " + std::to_string(kMaxLineLength) +
                             " outside comments and strings");
        return std::string(text);
    }
    if (failed) {
        diags.error(pos, "Substitution of $DEFINE names does not end, or makes the line longer "
                         "than " +
                             std::to_string(kMaxLineLength) +
                             " characters (a name defined through itself?)");
        return std::string(text);
    }
    return out;
}

std::string TPreprocessor::run(std::string_view binText, TDiagnostics& diags) {
    std::vector<std::string> out;
    std::vector<TCondition> conds;
    bool inBlock = false;
    TSourcePos last{1, -1};

    // Pops conditions from the top of the stack, with an error for each, until keep accepts the
    // top one or the stack is empty.
    auto closeConditions = [&](auto keep) {
        while (!conds.empty() && !keep(conds.back())) {
            diags.error(conds.back().pos, "$" + conds.back().keyword + " without $ENDIF");
            conds.pop_back();
        }
    };

    for (const auto& line : plat::splitLines(binText)) {
        TLinePrefix p = parseLinePrefix(line);
        std::string prefix = line.substr(0, p.length);
        std::string_view text = std::string_view(line).substr(p.length);
        TSourcePos pos =
            p.length > 0 ? TSourcePos{p.file, p.index} : TSourcePos{last.file, last.line + 1};
        last = pos;
        if (p.length > 0) {
            TFileMarker m = parseFileMarker(text);
            // File markers are kept as they are. At an End marker, conditions opened in the file
            // that ends are reported, popping from the top down to the first one opened in another
            // file.
            if (m.kind != TMarkerKind::None) {
                // A conditional must end in the file that opened it.
                if (m.kind == TMarkerKind::End)
                    closeConditions([&](const TCondition& c) { return c.pos.file != m.file; });
                out.push_back(line);
                continue;
            }
        }
        const bool active = conds.empty() || conds.back().active;

        // Inside an open block comment a "$" line is comment text, not a directive.
        if (!inBlock) {
            size_t s = 0;
            while (s < text.size() && (text[s] == ' ' || text[s] == '\t'))
                ++s;
            if (s + 1 < text.size() && text[s] == '$' && isIdentStart(text[s + 1])) {
                size_t e = s + 1;
                while (e < text.size() && isIdentChar(text[e]))
                    ++e;
                std::string word = plat::toUpperAscii(text.substr(s + 1, e - s - 1));
                std::string_view rest = text.substr(e);
                bool isDirective = word == "DEFINE" || word == "UNDEF" || word == "IFDEF" ||
                                   word == "IFNDEF" || word == "ELSE" || word == "ENDIF";
                // An unknown word such as "$ADD" that is all hex digits is also treated as text
                // instead of an unknown directive.
                if (!isDirective && isHexWord(word)) {
                    // "$FF ..." is a number, not a directive: ordinary text.
                } else {
                    // A directive line keeps only its prefix, so the output has the same number of
                    // lines as the input.
                    out.push_back(prefix);
                    if (!isDirective) {
                        if (active)
                            diags.error(pos, "Unknown preprocessor directive $" + word);
                        continue;
                    }
                    size_t rp = 0;
                    std::string name;
                    if (word != "ELSE" && word != "ENDIF") {
                        name = readName(rest, rp);
                        if (name.empty() && active)
                            diags.error(pos, "$" + word + " needs a name");
                    }
                    std::string after = plat::trim(stripComment(rest.substr(rp)));
                    std::string key = plat::toUpperAscii(name);
                    if (word == "DEFINE") {
                        if (active && !name.empty()) {
                            // An optional "=" may follow the name: "$DEFINE X = 5" stores the
                            // value "5".
                            if (!after.empty() && after[0] == '=')
                                after = plat::trim(after.substr(1));
                            auto it = m_defines.find(key);
                            // Redefining a name with the same value gives no warning; only a
                            // changed value does.
                            if (it != m_defines.end() && it->second.value != after)
                                diags.warning(pos, name + " is already defined; the new value "
                                                          "replaces the old one");
                            m_defines[key] = {name, after};
                        }
                    } else if (word == "UNDEF") {
                        if (active && !name.empty()) {
                            if (m_defines.erase(key) == 0)
                                diags.warning(pos, name + " was not defined");
                            if (!after.empty())
                                diags.warning(pos, "Text after $UNDEF " + name + " is ignored");
                        }
                    } else if (word == "IFDEF" || word == "IFNDEF") {
                        TCondition c;
                        c.parentActive = active;
                        c.pos = pos;
                        c.keyword = word;
                        bool defined = m_defines.count(key) > 0;
                        // A missing name makes the first branch not taken, whichever directive it
                        // is.
                        c.taken = !name.empty() && (word == "IFDEF" ? defined : !defined);
                        // A branch nested inside an inactive region stays inactive whatever its
                        // test gives.
                        c.active = active && c.taken;
                        if (active && !after.empty())
                            diags.warning(pos, "Text after $" + word + " " + name + " is ignored");
                        conds.push_back(c);
                    } else if (word == "ELSE") {
                        if (conds.empty()) {
                            diags.error(pos, "$ELSE without $IFDEF");
                        } else if (conds.back().elseSeen) {
                            // A second $ELSE is reported and turns the branch off, so the lines
                            // after it are dropped.
                            diags.error(pos, "A second $ELSE for the $" + conds.back().keyword +
                                                 " in line " +
                                                 std::to_string(conds.back().pos.line + 1));
                            conds.back().active = false;
                        } else {
                            conds.back().elseSeen = true;
                            // The $ELSE branch is used only when the enclosing branch is used and
                            // the first branch was not taken.
                            conds.back().active = conds.back().parentActive && !conds.back().taken;
                        }
                    } else { // ENDIF
                        if (conds.empty())
                            diags.error(pos, "$ENDIF without $IFDEF");
                        else
                            conds.pop_back();
                    }
                    // active is the state from before this directive, so the warning only comes
                    // from a branch that was in use.
                    if ((word == "ELSE" || word == "ENDIF") && active && !after.empty())
                        diags.warning(pos, "Text after $" + word + " is ignored");
                    continue;
                }
            }
        }

        if (active) {
            out.push_back(prefix + substitute(text, inBlock, pos, diags));
        } else {
            // Inactive lines vanish, but a comment opened in them still has to be followed.
            std::vector<std::string> hidden;
            bool failed = false;
            bool substituted = false;
            // An empty preprocessor replaces nothing and reports nothing, so this call only
            // advances the block-comment flag.
            TPreprocessor none;
            none.expand(text, inBlock, 0, hidden, failed, substituted);
            out.push_back(prefix);
        }
    }
    // Every condition still open at the end of the input is reported.
    closeConditions([](const TCondition&) { return false; });
    return plat::joinLinesCRLF(out);
}

} // namespace tvc
