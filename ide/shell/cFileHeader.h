#pragma once
// The comment block put at the top of new pages: ten lines naming the file, its author, the
// copyright notice, the date and the version, each padded so that the closing "*" lines up.

#include <string>
#include <vector>

struct TFileHeaderValues {
    std::string FileName; ///< shown in upper case
    std::string Author;
    std::string Copyright; ///< the notice reads "Copyright (c) " + year + " " + this
    int Year = 2000;
    std::string Date; ///< already in the user's short date format
};

/// The ten comment lines, without line ends.
std::vector<std::string> FileHeaderLines(const TFileHeaderValues& v);
/// The ten lines, each ending in CR LF, so that an empty line follows them as the last line of
/// a new page; the caret goes there.
std::string FileHeaderText(const TFileHeaderValues& v);
