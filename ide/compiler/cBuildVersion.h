#pragma once
// The per-file version number that advances with every successful build, and the rules of the
// version dialog's number boxes.

#include <cstdint>
#include <string>
#include <string_view>

struct TBuildVersion {
    bool Enabled = true;
    /// Largest value of each part, 0 to 255.
    int32_t Rollover = 255;
    int32_t Major = 0;
    int32_t Minor = 0;
    int32_t Release = 0;
    int32_t Build = 0;

    /// One more build; each part that passes Rollover starts again at 0 and carries into the
    /// next. Nothing happens while numbering is disabled.
    void Increment();
    /// "Major.Minor.Release.Build".
    std::string Text() const;
};

/// Whether a number box of the version dialog accepts the typed character, given its current
/// text: digits, and "%", "'" and ".", up to 3 characters; backspace always.
bool VersionBoxAccepts(std::string_view current, char typed);
/// The value a number box's text stands for when the dialog is confirmed: 0 for anything that
/// is not a number or is negative, 255 for anything above 255.
int32_t VersionBoxValue(std::string_view text);
