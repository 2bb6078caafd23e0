#pragma once
// One message of a compilation's results: its kind, text, file and line, and the colours the
// editor paints the line in when the user follows the message.

#include <cstdint>
#include <string>

/// A colour of the results model; components not named are 0.
struct TItemColor {
    uint8_t Red = 0;
    uint8_t Green = 0;
    uint8_t Blue = 0;
    friend bool operator==(const TItemColor&, const TItemColor&) = default;
};

namespace ResultsKind {
inline constexpr uint8_t Error = 0;
inline constexpr uint8_t Warning = 1;
inline constexpr uint8_t Message = 2;
inline constexpr uint8_t Hint = 3;
inline constexpr uint8_t AsmError = 4;
} // namespace ResultsKind

class TResultsItem {
public:
    /// Line number as written in the results file (from 1); 0 when none.
    int32_t Line = 0;
    std::string Message;
    /// The file the message is about; empty when none.
    std::string FileName;
    uint8_t Kind = ResultsKind::Error;
    int32_t ImageIndex = 0;
    TItemColor LineColor;
    TItemColor LineTextColor;

    /// Sets the kind and, from it, the image and the two line colours.
    void SetKind(uint8_t kind);
    /// "ERROR", "WARNING", "MESSAGE", "HINT", "ASM ERROR" ("" for an unknown kind).
    static std::string KindName(uint8_t kind);
    /// The one-line display text: kind name, " [Line n]" when there is a line, " : " and the
    /// message, and " (file.bas)" when there is a file.
    std::string Text() const;
};
