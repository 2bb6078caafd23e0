#pragma once
// The results of the last compilation of one source file, read from the files the front end
// and the compiler leave beside the source: the messages of the results file (".tde"), the
// usage figures of its first line, the HEX file's time and the assembler file's definitions.

#include "compiler/cResultsItem.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

/// The path of a file derived from the source: everything before the last dot of the name, then
/// ext. When a file of that name exists in another letter case it is that file; otherwise the
/// extension is spelt in lower case (as the front end and the compiler write it).
std::string DerivedFileName(std::string_view sourceFile, std::string_view ext);
/// The results file of a source (".tde").
std::string ResultsFileName(std::string_view sourceFile);
/// Every existing file that names the source's derived file in any letter case.
std::vector<std::string> DerivedFileVariants(std::string_view sourceFile, std::string_view ext);

class TCompilerResults {
public:
    /// Maps a file name read from a results line to the name as it is on disk; the default
    /// leaves names alone (the parser then does no file-system work at all).
    using TFileResolver = std::function<std::string(const std::string&)>;

    TCompilerResults();

    /// Clears, then reads the results file of the source; when it holds no error, also the
    /// usage figures (LoadUsage). The results file is read once.
    void Load(const std::string& sourceFile);
    /// As Load, with the results file's text already at hand (resultsFile may be "" when the
    /// text could not be written to a file).
    void LoadText(const std::string& sourceFile, const std::string& resultsFile, std::string text);
    /// Reads the HEX file's time, the usage line and the assembler file's definitions.
    void LoadUsage(const std::string& sourceFile);
    void Clear();

    int Count() const { return static_cast<int>(Items.size()); }
    const TResultsItem& Item(int index) const { return Items.at(static_cast<size_t>(index)); }
    bool Succeeded() const { return !HasErrors; }
    /// A usage summary is present: a device, a RAM size and a program size.
    bool HasUsage() const;
    /// For the status bar: "1024 program words used, 45 variable bytes used" (bytes from the
    /// 16-bit core on).
    std::string UsageSummary() const;
    /// After a failed build: copies the results file beside each other file named in the
    /// messages, so that opening that file shows the same messages. Only files that exist
    /// receive a copy.
    void CopyToIncludes() const;

    // ---- the readers, pure over text ----
    /// The message rules over the whole text of a results file (adds to Items and the flags).
    void ParseResults(std::string_view text);
    /// One line of the results file by the message rules (outside an assembler section).
    void ParseLine(std::string_view line);
    /// The usage line: device, program used, variables used, frequency.
    void ParseUsageLine(std::string_view line);
    /// The "#define _maxram", "#define _maxmem" and "#define _core" lines of an assembler file.
    void ParseAssembler(std::string_view text);
    void SetFileResolver(TFileResolver resolver) { m_resolver = std::move(resolver); }
    /// The resolver Load uses: the path as it is spelt on disk (letter case restored).
    static std::string ResolveOnDisk(const std::string& path);

    // ---- outcomes the reader cannot see in the files ----
    /// The compilation was cancelled before it finished: no messages, no usage.
    void SetCancelled();
    /// Adds an ERROR item without line or file and marks the results failed.
    void AddError(const std::string& message);

    std::vector<TResultsItem> Items;
    bool HasErrors = false;
    /// A warning or reminder was read.
    bool HasWarnings = false;
    bool Cancelled = false;
    std::string ResultsFile;
    std::string Device;
    int32_t Core = 0;
    int32_t ProgramUsed = 0;
    int32_t ProgramSize = 0;
    int32_t VariablesUsed = 0;
    int32_t RamSize = 0;
    int32_t Frequency = 0;
    /// Modification time of the HEX file in nanoseconds since the epoch; 0 when there is none.
    int64_t HexDate = 0;

private:
    void addMessage(uint8_t kind, std::string_view line, std::string_view lower);
    void loadUsage(const std::string& sourceFile, std::string_view resultsText);
    TFileResolver m_resolver;
    /// The text of ResultsFile as it was read (CopyToIncludes copies it without reading again).
    std::string m_text;
};
