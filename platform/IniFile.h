#pragma once
// Initialisation-style files (".zni", "programmer.ini", ".znp", plug-in start-up files) with the
// profile-file rules: sections and keys compared case-insensitively, the first occurrence wins,
// values trimmed and stripped of one pair of enclosing quotes, and every other line (comments,
// unknown sections and keys, blank lines) kept as it was when the file is written back.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TIniFile {
public:
    TIniFile() = default;
    /// Reads the file when it exists; a missing or unreadable file reads as empty.
    explicit TIniFile(std::string fileName);

    const std::string& FileName() const { return m_fileName; }

    /// Replaces the content with the given bytes (any line ends).
    void LoadFromBytes(std::string_view bytes);
    /// The content as bytes, CR LF line ends.
    std::string ToBytes() const;
    /// Writes the content back to FileName() atomically; false when that fails.
    [[nodiscard]] bool UpdateFile(std::string* err = nullptr) const;

    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;

    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view def) const;
    /// The text-to-integer rule; def when missing or not a number.
    int32_t ReadInteger(std::string_view section, std::string_view key, int32_t def) const;
    /// An integer, non-zero meaning true; def when missing or not a number.
    bool ReadBool(std::string_view section, std::string_view key, bool def) const;

    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int32_t value);
    void WriteBool(std::string_view section, std::string_view key, bool value);

    /// Key names of a section in file order (first occurrence of each).
    std::vector<std::string> ReadSection(std::string_view section) const;
    std::vector<std::string> ReadSections() const;
    /// "key=value" pairs of a section in file order.
    std::vector<std::pair<std::string, std::string>>
    ReadSectionValues(std::string_view section) const;

    void EraseSection(std::string_view section);
    void DeleteKey(std::string_view section, std::string_view key);

private:
    struct Line {
        std::string text;    // the line as it stands in the file
        std::string section; // for a section header: its name
        std::string key;     // for a key line: its trimmed name
        bool isSection = false;
        bool isKey = false;
    };
    static Line parseLine(std::string_view raw);
    /// Index of the header line of the first matching section, or -1.
    long findSection(std::string_view section) const;
    /// Index of the first matching key line inside the section starting at header, or -1.
    long findKey(long header, std::string_view key) const;
    long sectionEnd(long header) const;

    std::string m_fileName;
    std::vector<Line> m_lines;
};
