#include "shell/cEditRules.h"

#include <algorithm>

namespace {

constexpr char kCommentSign = '\'';

/// Characters of UTF-8 text: every byte that does not continue a sequence starts one.
int charCount(std::string_view s) {
    return int(std::count_if(
        s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

bool isLower(char c) {
    return c >= 'a' && c <= 'z';
}
bool isUpper(char c) {
    return c >= 'A' && c <= 'Z';
}
char toUpper(char c) {
    return isLower(c) ? char(c - 'a' + 'A') : c;
}
char toLower(char c) {
    return isUpper(c) ? char(c - 'A' + 'a') : c;
}

/// Positions inside a block of lines: characters from the block's first character (0), with
/// two for each line break, as the selection moves of the line commands count them.
class BlockPositions {
public:
    explicit BlockPositions(std::vector<int> lengths) : m_lengths(std::move(lengths)) {}

    int lengthOf(int index) const { return m_lengths[size_t(index)]; }

    /// A point of the block's line `index`; a column past the line's end counts as its end.
    int positionOf(int index, int column) const {
        int pos = 0;
        for (int i = 0; i < index; ++i)
            pos += m_lengths[size_t(i)] + 2;
        return pos + std::clamp(column, 1, m_lengths[size_t(index)] + 1) - 1;
    }

    /// The point of a position, as (block line index, column). A position between the two
    /// characters of a line break is the end of its line; positions outside the block are
    /// clamped to its start or end.
    std::pair<int, int> pointOf(int pos) const {
        if (pos <= 0)
            return {0, 1};
        int start = 0;
        for (int i = 0; i < int(m_lengths.size()); ++i) {
            const int n = m_lengths[size_t(i)];
            if (pos <= start + n)
                return {i, pos - start + 1};
            if (pos == start + n + 1)
                return {i, n + 1};
            start += n + 2;
        }
        const int last = int(m_lengths.size()) - 1;
        return {last, m_lengths[size_t(last)] + 1};
    }

private:
    std::vector<int> m_lengths;
};

/// The block's selection with columns clamped to the lines, or nothing when the selection lies
/// outside the block's lines.
struct ClampedSelection {
    int startIndex = 0;
    int endIndex = 0;
    int startColumn = 1;
    int endColumn = 1;
    bool selected = false;
};

ClampedSelection clampSelection(const TLineBlock& block, const BlockPositions& before) {
    ClampedSelection s;
    const int last = int(block.Lines.size()) - 1;
    s.startIndex = std::clamp(block.SelStart.Line - block.FirstLine, 0, last);
    s.endIndex = std::clamp(block.SelEnd.Line - block.FirstLine, 0, last);
    s.startColumn = std::clamp(block.SelStart.Column, 1, before.lengthOf(s.startIndex) + 1);
    s.endColumn = std::clamp(block.SelEnd.Column, 1, before.lengthOf(s.endIndex) + 1);
    s.selected = s.startIndex != s.endIndex || s.startColumn != s.endColumn;
    return s;
}

std::vector<int> lineLengths(const TLineBlock& block) {
    std::vector<int> lengths;
    lengths.reserve(block.Lines.size());
    for (std::string_view line : block.Lines)
        lengths.push_back(charCount(line));
    return lengths;
}

/// The selection after a line command that changed `changes` lines by `delta` characters each
/// (+1 comment, -1 uncomment).
void moveSelection(const TLineBlock& block, const std::vector<TLineChange>& changes, int delta,
                   TLineCommandResult& r) {
    std::vector<int> lengths = lineLengths(block);
    const BlockPositions before(lengths);
    const ClampedSelection s = clampSelection(block, before);
    for (const TLineChange& c : changes)
        lengths[size_t(c.Line - block.FirstLine)] += delta;
    const BlockPositions after(std::move(lengths));
    const int changed = int(changes.size());

    // The start is always on the first touched line, so its move is one along that line; it
    // never leaves its line (a start at column 1 stays there).
    const int startColumn = std::clamp(s.startColumn + delta, 1, after.lengthOf(s.startIndex) + 1);
    r.SelStart = {block.FirstLine + s.startIndex, startColumn};
    if (!s.selected) {
        r.SelEnd = r.SelStart;
        return;
    }
    auto [endIndex, endColumn] =
        after.pointOf(before.positionOf(s.endIndex, s.endColumn) + delta * changed);
    r.SelEnd = {block.FirstLine + endIndex, endColumn};
    if (endIndex < s.startIndex || (endIndex == s.startIndex && endColumn < startColumn))
        r.SelEnd = r.SelStart;
}

TLineCommandResult unchanged(const TLineBlock& block) {
    TLineCommandResult r;
    r.SelStart = block.SelStart;
    r.SelEnd = block.SelEnd;
    return r;
}

} // namespace

bool IsBlankText(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

int SmartTabColumn(std::string_view lineAbove, int column, int tabWidth) {
    if (tabWidth < 1)
        tabWidth = 1;
    // Display columns: a tab reaches the next tab stop, and a character of several UTF-8
    // bytes takes one column (only its lead byte counts).
    auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    int col = 0;
    size_t i = 0;
    auto advance = [&] {
        const char c = lineAbove[i++];
        if (c == '\t')
            col = (col / tabWidth + 1) * tabWidth;
        else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++col;
    };
    // The character under the caret's column; a tab that spans the column counts as there.
    while (i < lineAbove.size()) {
        const int before = col;
        if (lineAbove[i] == '\t' && (before / tabWidth + 1) * tabWidth > column)
            break;
        if (before >= column && (static_cast<unsigned char>(lineAbove[i]) & 0xC0) != 0x80)
            break;
        advance();
    }
    while (i < lineAbove.size() && !isBlank(lineAbove[i]))
        advance();
    while (i < lineAbove.size() && isBlank(lineAbove[i]))
        advance();
    if (i >= lineAbove.size() || static_cast<unsigned char>(lineAbove[i]) < ' ')
        return -1;
    return col > column ? col : -1;
}

TLineRange TouchedLines(TTextPoint selStart, TTextPoint selEnd) {
    // A point past its line's end still lies on that line, and an end at column 1 lies on the
    // line it starts: so the touched lines are those of the two ends and all between them.
    const int a = std::max(selStart.Line, 1);
    const int b = std::max(selEnd.Line, 1);
    return {std::min(a, b), std::max(a, b)};
}

TLineCommandResult CommentLines(const TLineBlock& block) {
    if (block.Lines.empty())
        return unchanged(block);
    std::vector<TLineChange> changes;
    for (size_t i = 0; i < block.Lines.size(); ++i)
        if (!IsBlankText(block.Lines[i]))
            changes.push_back({block.FirstLine + int(i), 0});
    if (changes.empty())
        return unchanged(block);
    TLineCommandResult r;
    moveSelection(block, changes, +1, r);
    r.Changes = std::move(changes);
    return r;
}

TLineCommandResult UncommentLines(const TLineBlock& block) {
    if (block.Lines.empty())
        return unchanged(block);
    std::vector<TLineChange> changes;
    for (size_t i = 0; i < block.Lines.size(); ++i) {
        const std::string_view line = block.Lines[i];
        const size_t sign = line.find(kCommentSign);
        if (sign == std::string_view::npos)
            continue;
        if (IsBlankText(line.substr(0, sign)))
            changes.push_back({block.FirstLine + int(i), int(sign)});
    }
    if (changes.empty())
        return unchanged(block);
    TLineCommandResult r;
    moveSelection(block, changes, -1, r);
    r.Changes = std::move(changes);
    return r;
}

std::string ChangeCase(std::string_view text, TCaseChange change) {
    std::string out(text);
    switch (change) {
    case TCaseChange::Upper:
        std::transform(out.begin(), out.end(), out.begin(), toUpper);
        return out;
    case TCaseChange::Lower:
        std::transform(out.begin(), out.end(), out.begin(), toLower);
        return out;
    case TCaseChange::Sentence: {
        std::transform(out.begin(), out.end(), out.begin(), toLower);
        bool start = true;
        for (char& c : out) {
            if (start) {
                if (isLower(c)) {
                    c = toUpper(c);
                    start = false;
                } else if (c != '\n' && c != '\r' && c != ' ' && c != '\'' && c != ';') {
                    // Only blanks, line breaks and comment signs may come before the first
                    // letter of a sentence; anything else (also a second full stop) ends it.
                    start = false;
                }
            } else if (c == '.' || c == '!' || c == '?') {
                start = true;
            }
        }
        return out;
    }
    case TCaseChange::Words: {
        std::transform(out.begin(), out.end(), out.begin(), toLower);
        bool start = true;
        for (char& c : out) {
            if (start && isLower(c)) {
                c = toUpper(c);
                start = false;
            } else if (c == '\n' || c == '\r' || c == ' ' || c == '"' || c == '.' || c == ';' ||
                       c == '_') {
                start = true;
            }
        }
        return out;
    }
    }
    return out;
}
