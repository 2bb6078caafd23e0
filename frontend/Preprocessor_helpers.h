#pragma once
// Device lookup and message mapping of tvplus: the device statement of the preprocessed text and
// the description file that device needs, the preprocessor's captured output split into lines,
// and its messages pointed back at the user's own files and lines.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tvplus {

/// Reported when a device named in the program has no description file.
extern const char* const UnknownDeviceMessage;

/// The device named by a device statement in one line of the preprocessed text ("[N,k]" prefix
/// and all): DEVICE 16F877A, Device=16f877a and device = 16F877A all give "16f877a". Empty when
/// the line's first word is not "device" or no name of letters and digits follows.
std::string ExtractDeviceName(std::string_view line);

/// The description file of a device, without its folder: "P" + the upper-case name + ".ppi",
/// or one of the two files shared by device families. "" when the name is not a plain run of
/// letters and digits (such a name can never have a file, and never becomes part of a path).
std::string DeviceFileName(std::string_view deviceName);

/// Splits the preprocessor's output, as it arrives in pieces, into trimmed lines: every byte
/// below 13 (line feed and tab among them, carriage return not) ends a line. Text after the
/// last line end becomes a line when the output ends.
class TOutputSplitter {
public:
    /// A line longer than this is cut: nothing the mapping reads lies that far in.
    static constexpr size_t MaxLineLength = 65536;
    /// Lines after this many are dropped, so a runaway preprocessor cannot exhaust memory.
    static constexpr size_t MaxLines = 100000;

    void Feed(std::string_view bytes);
    /// The output has ended.
    void Finish();
    const std::vector<std::string>& Lines() const { return m_lines; }

private:
    void EndLine();
    std::string m_current;
    std::vector<std::string> m_lines;
};

/// Longest message text taken from a preprocessor line; longer texts are cut.
constexpr size_t MaxMessageText = 255;

/// Turns each "error"/"warning" line of the preprocessor (kind, file number, line index from 0,
/// text) into the results-file message naming the file of that number in fileTable and the line
/// counted from 1, appended to errorList. Other lines give nothing. Always true.
bool MapMessages(const std::vector<std::string>& captured,
                 const std::vector<std::string>& fileTable, std::vector<std::string>& errorList);

} // namespace tvplus
