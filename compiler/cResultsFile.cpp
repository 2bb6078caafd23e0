/*
 * Builds the results text for a compilation, with lines joined by CRLF. On success the first line
 * is the device, program words, RAM bytes and MHz separated by commas, followed by one line per
 * diagnostic. On failure the first line is "ERROR", followed by the diagnostics, the plain lines,
 * and then the assembler lines under a heading.
 */
#include "compiler/cResultsFile.h"

#include "platform/TextUtil.h"

namespace tvc {

// The line number is written 1-based; a file index missing from files gives an empty path.
std::string formatResultLine(const TDiagnostic& d, const std::map<int, std::string>& files) {
    auto it = files.find(d.pos.file);
    std::string path = it == files.end() ? std::string() : it->second;
    std::string where = "at Line [" + std::to_string(d.pos.line + 1) + "] In file [" + path + "]";
    // The text is one line; brackets and stars would confuse the reader of the line.
    std::string text;
    // A carriage return or line feed becomes a space, so each message stays on its own line.
    for (char c : d.text)
        text.push_back(c == '\r' || c == '\n' ? ' ' : c);
    switch (d.severity) {
    case TSeverity::Error:
        return "Error " + where + " *** " + text + "! ***";
    case TSeverity::Warning:
        return "Warning " + where + " " + text;
    case TSeverity::Reminder:
        return "Reminder " + where + " " + text;
    }
    return {};
}

std::string formatSuccessResults(const TUsage& usage, const TDiagnostics& diags,
                                 const std::map<int, std::string>& files) {
    std::vector<std::string> lines;
    lines.push_back(usage.device + "," + std::to_string(usage.programWords) + "," +
                    std::to_string(usage.ramBytes) + "," + std::to_string(usage.mhz));
    for (const auto& d : diags.items())
        lines.push_back(formatResultLine(d, files));
    return plat::joinLinesCRLF(lines);
}

std::string formatFailureResults(const TDiagnostics& diags,
                                 const std::map<int, std::string>& files,
                                 const std::vector<std::string>& assemblerLines,
                                 const std::vector<std::string>& plainLines) {
    std::vector<std::string> lines{"ERROR"};
    for (const auto& d : diags.items())
        lines.push_back(formatResultLine(d, files));
    for (const auto& p : plainLines)
        lines.push_back(p);
    // The heading line appears only when there is at least one assembler line.
    if (!assemblerLines.empty()) {
        lines.push_back("assembler errors");
        for (const auto& a : assemblerLines)
            lines.push_back(a);
    }
    return plat::joinLinesCRLF(lines);
}

} // namespace tvc
