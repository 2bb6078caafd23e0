/*
 * Keeps an initialisation file as a list of parsed lines that retain their original text, so
 * writing back reproduces every untouched line. Reads locate a section header by name, then scan
 * the key lines up to the next header. Writes replace a key line in place, insert a new one at the
 * end of its section, or append a new section. The constructor fills the list through
 * LoadFromBytes, and UpdateFile serialises it through ToBytes.
 */
#include "platform/IniFile.h"

#include "platform/FileUtil.h"
#include "platform/TextUtil.h"

using plat::iequals;

TIniFile::TIniFile(std::string fileName) : m_fileName(std::move(fileName)) {
    if (auto data = plat::readFile(m_fileName, plat::kSettingsReadLimit))
        LoadFromBytes(*data);
}

// Classifies one line. Blank or ';'-led lines are neither section nor key, and a '['-led line is a
// header. Any other non-blank line counts as a key line even without '=', with its whole trimmed
// text as the key.
TIniFile::Line TIniFile::parseLine(std::string_view raw) {
    Line l;
    l.text = std::string(raw);
    std::string_view t = plat::trimView(raw);
    if (t.empty() || t[0] == ';')
        return l;
    if (t[0] == '[') {
        auto close = t.find(']');
        l.isSection = true;
        // The name runs up to the first ']', or to the end when there is none, so "[ Main ] x"
        // gives "Main".
        l.section =
            plat::trim(t.substr(1, close == std::string_view::npos ? t.size() - 1 : close - 1));
        return l;
    }
    auto eq = t.find('=');
    l.isKey = true;
    l.key = plat::trim(eq == std::string_view::npos ? t : t.substr(0, eq));
    return l;
}

void TIniFile::LoadFromBytes(std::string_view bytes) {
    m_lines.clear();
    for (auto& raw : plat::splitLines(bytes))
        m_lines.push_back(parseLine(raw));
}

std::string TIniFile::ToBytes() const {
    std::string out;
    for (const auto& l : m_lines) {
        out += l.text;
        // Every line, the last included, ends with CR LF.
        out += "\r\n";
    }
    return out;
}

bool TIniFile::UpdateFile(std::string* err) const {
    // A default-constructed file has no name and cannot be written.
    if (m_fileName.empty()) {
        if (err)
            *err = "no file name";
        return false;
    }
    return plat::writeFileAtomic(m_fileName, ToBytes(), err);
}

// The first matching header is returned, so keys under a repeated header later in the file are
// never read.
long TIniFile::findSection(std::string_view section) const {
    for (size_t i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].isSection && iequals(m_lines[i].section, plat::trimView(section)))
            return static_cast<long>(i);
    return -1;
}

// Returns the index of the next header line, or the line count when the section is the last one;
// comments and blank lines count as part of the section.
long TIniFile::sectionEnd(long header) const {
    size_t i = static_cast<size_t>(header) + 1;
    while (i < m_lines.size() && !m_lines[i].isSection)
        ++i;
    return static_cast<long>(i);
}

long TIniFile::findKey(long header, std::string_view key) const {
    if (header < 0)
        return -1;
    long end = sectionEnd(header);
    for (long i = header + 1; i < end; ++i)
        if (m_lines[i].isKey && iequals(m_lines[i].key, plat::trimView(key)))
            return i;
    return -1;
}

bool TIniFile::SectionExists(std::string_view section) const {
    return findSection(section) >= 0;
}

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const {
    return findKey(findSection(section), key) >= 0;
}

// Takes the text after the first '=', trimmed, with one pair of matching quotes removed: "k = 'a
// b'" gives a b, while "k = \"a" keeps its lone quote. A line without '=' gives an empty value.
static std::string valueOf(std::string_view line) {
    auto eq = line.find('=');
    if (eq == std::string_view::npos)
        return {};
    std::string v = plat::trim(line.substr(eq + 1));
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return v;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view def) const {
    long k = findKey(findSection(section), key);
    if (k < 0)
        return std::string(def);
    return valueOf(m_lines[k].text);
}

int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key, int32_t def) const {
    long k = findKey(findSection(section), key);
    if (k < 0)
        return def;
    // A key that is present but not a number also gives def, through StrToIntDef.
    return plat::StrToIntDef(valueOf(m_lines[k].text), def);
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    std::string sec = plat::trim(section);
    std::string k = plat::trim(key);
    // A value is one line: line breaks would split it into foreign keys on the next read.
    std::string v;
    for (char c : value)
        v += (c == '\r' || c == '\n') ? ' ' : c;
    std::string text = k + "=" + v;
    long header = findSection(sec);
    if (header < 0) {
        // A new section is appended at the end, separated by one blank line unless the file is
        // empty or already ends with one.
        if (!m_lines.empty() && !plat::trimView(m_lines.back().text).empty())
            m_lines.push_back(parseLine(""));
        m_lines.push_back(parseLine("[" + sec + "]"));
        m_lines.push_back(parseLine(text));
        return;
    }
    long at = findKey(header, k);
    if (at >= 0) {
        // Only the first matching key line is replaced, and its old text, including any quotes or
        // trailing comment, is lost.
        m_lines[at] = parseLine(text);
        return;
    }
    // After the last non-blank line of the section.
    long end = sectionEnd(header);
    long pos = end;
    // Backs up over trailing blank lines so they stay between this section and the next. With [A],
    // x=1, blank, [B] at 0 to 3, end is 3, pos becomes 2, and the key goes before the blank line.
    while (pos - 1 > header && plat::trimView(m_lines[pos - 1].text).empty())
        --pos;
    m_lines.insert(m_lines.begin() + pos, parseLine(text));
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int32_t value) {
    WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

std::vector<std::string> TIniFile::ReadSection(std::string_view section) const {
    std::vector<std::string> keys;
    long header = findSection(section);
    if (header < 0)
        return keys;
    long end = sectionEnd(header);
    for (long i = header + 1; i < end; ++i) {
        if (!m_lines[i].isKey)
            continue;
        bool seen = false;
        // Duplicates are dropped case-insensitively, keeping the spelling of the first occurrence.
        for (auto& k : keys)
            seen = seen || iequals(k, m_lines[i].key);
        if (!seen)
            keys.push_back(m_lines[i].key);
    }
    return keys;
}

std::vector<std::string> TIniFile::ReadSections() const {
    std::vector<std::string> out;
    for (const auto& l : m_lines) {
        if (!l.isSection)
            continue;
        bool seen = false;
        for (auto& s : out)
            seen = seen || iequals(s, l.section);
        if (!seen)
            out.push_back(l.section);
    }
    return out;
}

std::vector<std::pair<std::string, std::string>>
TIniFile::ReadSectionValues(std::string_view section) const {
    std::vector<std::pair<std::string, std::string>> out;
    for (auto& k : ReadSection(section))
        out.emplace_back(k, ReadString(section, k, ""));
    return out;
}

void TIniFile::EraseSection(std::string_view section) {
    // Repeats until no header matches, so every duplicate section goes, along with the comment and
    // blank lines inside it.
    for (;;) {
        long header = findSection(section);
        if (header < 0)
            return;
        long end = sectionEnd(header);
        m_lines.erase(m_lines.begin() + header, m_lines.begin() + end);
    }
}

void TIniFile::DeleteKey(std::string_view section, std::string_view key) {
    long at = findKey(findSection(section), key);
    // Only the first matching line is removed; a later duplicate of the key then becomes the one
    // read.
    if (at >= 0)
        m_lines.erase(m_lines.begin() + at);
}
