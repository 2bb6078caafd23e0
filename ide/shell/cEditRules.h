#pragma once
// The rules of the editing commands that work on text rather than on the editor: which lines a
// line command touches, comment and uncomment with their selection moves, and the four case
// changes. Pure functions over UTF-8 bytes; the window applies their results to the editor.

#include <string>
#include <string_view>
#include <vector>

/// A place in the text: 1-based line and 1-based character column. A column beyond the end of
/// its line means the place just after the line's last character.
struct TTextPoint {
    int Line = 1;
    int Column = 1;
    friend bool operator==(const TTextPoint&, const TTextPoint&) = default;
};

/// The lines a line command works on: the texts of the touched lines (without their line
/// breaks) and the selection, whose start equals its end when nothing is selected (the caret).
struct TLineBlock {
    int FirstLine = 1; ///< the line number of Lines[0]
    std::vector<std::string_view> Lines;
    TTextPoint SelStart;
    TTextPoint SelEnd;
};

/// One changed line: the comment sign inserted before / removed at byte Offset of the line.
struct TLineChange {
    int Line = 0;
    int Offset = 0;
    friend bool operator==(const TLineChange&, const TLineChange&) = default;
};

/// What a line command does: the changed lines in order and the selection afterwards (start
/// equal to end: the caret). Without changes the selection stays as it was.
struct TLineCommandResult {
    std::vector<TLineChange> Changes;
    TTextPoint SelStart;
    TTextPoint SelEnd;
};

struct TLineRange {
    int First = 1;
    int Last = 1;
    friend bool operator==(const TLineRange&, const TLineRange&) = default;
};

/// The lines a line command touches: the line holding the selection start, the line holding
/// its end (also when the end is at the first column of that line) and every line between.
/// Without a selection, the caret's line.
TLineRange TouchedLines(TTextPoint selStart, TTextPoint selEnd);

/// "Comment": the sign "'" goes in column 1 of every touched line that is not blank. The caret
/// moves one column right; a selection's start moves one position right and its end right by
/// the number of changed lines (positions count characters, two for a line break).
TLineCommandResult CommentLines(const TLineBlock& block);

/// "Uncomment": in every touched line whose first "'" follows only characters below code 33,
/// that sign goes. The caret moves one column left; a selection's start one position left and
/// its end left by the number of changed lines. Neither moves before column 1 of its line.
TLineCommandResult UncommentLines(const TLineBlock& block);

enum class TCaseChange { Upper, Lower, Sentence, Words };

/// The four case changes. Only A-Z and a-z ever change; every other byte stays as it is.
std::string ChangeCase(std::string_view text, TCaseChange change);

/// The text counts as blank: nothing but characters up to code 32.
bool IsBlankText(std::string_view text);

/// Smart tab: where Tab takes the caret when the line above guides it. lineAbove is the
/// nearest line above the caret that is not blank; column is the caret's display column
/// (0-based, tabs expanded to tabWidth). From that column of lineAbove, the rest of the word
/// there and the blanks after it are passed over; the display column of the next word's first
/// character is the answer. -1 when lineAbove has no word beyond the column (Tab then does its
/// usual step).
int SmartTabColumn(std::string_view lineAbove, int column, int tabWidth);
