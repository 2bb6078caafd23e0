#pragma once
// The merged source that the front end hands to TvPrc and app (".bin": every line starts with
// "[N,k]", N the file number and k the 0-based line in that file, and each inserted file is
// framed by "_PP_FRF" markers) and its file table (".fil": ";FILE F<N> = <path>" lines).

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tvc {

/// Where a line came from: file number and 0-based line index (0/0 when unknown).
struct TSourcePos {
    int file = 0;
    int line = 0;
};

/// The "[N,k]" prefix at the start of a merged line; length 0 when the line has none.
struct TLinePrefix {
    int file = 0;
    int index = 0;
    size_t length = 0;
};
TLinePrefix parseLinePrefix(std::string_view line);

enum class TMarkerKind { None, Start, End };

/// A "_PP_FRF S N,path" or "_PP_FRF E N,path" marker (the text after the prefix).
struct TFileMarker {
    TMarkerKind kind = TMarkerKind::None;
    int file = 0;
    std::string path;
};
TFileMarker parseFileMarker(std::string_view text);

/// The file table: file number to path. Lines other than ";FILE F<N> = <path>" are ignored.
std::map<int, std::string> parseFileTable(std::string_view text);

struct TSourceLine {
    TSourcePos pos;
    std::string text;
    /// The next merged line starts an inserted file (so an INCLUDE here was resolved).
    bool followedByFile = false;
};

/// The text lines of a merged file in order, markers removed, with the paths the markers name.
struct TMergedSource {
    std::vector<TSourceLine> lines;
    std::map<int, std::string> markerPaths;
};
TMergedSource parseMergedSource(std::string_view binText);

} // namespace tvc
