#include "Global_functions.h"

#include "FileUtil.h"
#include "IncludeFiles.h"
#include "TextUtil.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>

namespace tvplus {

namespace {

bool isAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

int clampToInt(size_t n) {
    return n > size_t(INT_MAX) ? INT_MAX : int(n);
}

/// Appends "[number,index]" without building temporary strings: the merge writes one prefix per
/// line of every file.
void appendPrefix(std::string& out, int number, size_t index) {
    char buf[48];
    char* p = buf;
    *p++ = '[';
    p = std::to_chars(p, buf + sizeof buf, number).ptr;
    *p++ = ',';
    p = std::to_chars(p, buf + sizeof buf, index).ptr;
    *p++ = ']';
    out.append(buf, size_t(p - buf));
}

void endLine(TMergedText& merged) {
    merged.Text.append("\r\n", 2);
    ++merged.LineCount;
}

} // namespace

bool IsNumberChar(char c) {
    return isDigit(c) || c == '$' || c == '%';
}
bool IsLetter(char c) {
    return isAsciiLetter(c) || c == '_';
}
bool IsWordChar(char c) {
    return IsLetter(c) || IsNumberChar(c);
}
bool IsAlnumChar(char c) {
    return isAsciiLetter(c) || isDigit(c);
}

char TLineScanner::SkipBlanks() {
    if (m_pos >= m_line.size())
        return '\0';
    while (m_pos + 1 < m_line.size() && isBlank(m_line[m_pos]))
        ++m_pos;
    char c = m_line[m_pos];
    return c == '\t' ? ' ' : c;
}

std::string_view TLineScanner::ReadWord() {
    SkipBlanks();
    if (m_pos >= m_line.size())
        return {};
    size_t start = m_pos;
    while (m_pos < m_line.size() && IsWordChar(m_line[m_pos]))
        ++m_pos;
    return m_line.substr(start, m_pos - start);
}

std::string_view TLineScanner::ReadAlnumWord() {
    SkipBlanks();
    if (m_pos >= m_line.size())
        return {};
    size_t start = m_pos;
    while (m_pos < m_line.size() && IsAlnumChar(m_line[m_pos]))
        ++m_pos;
    return m_line.substr(start, m_pos - start);
}

std::string_view TLineScanner::RestOfLine() {
    SkipBlanks();
    if (m_pos >= m_line.size())
        return {};
    std::string_view rest = m_line.substr(m_pos);
    m_pos = m_line.size();
    return rest;
}

std::string ReadWord(std::string_view line, size_t start) {
    TLineScanner s(line, start);
    return plat::toLowerAscii(s.ReadWord());
}

std::string ReadAlnumWord(std::string_view line, size_t start) {
    TLineScanner s(line, start);
    return plat::toLowerAscii(s.ReadAlnumWord());
}

TIncludeStatement ReadIncludeStatement(std::string_view text) {
    TIncludeStatement r;
    TLineScanner s(text);
    std::string_view word = s.ReadWord();
    if (word.size() != 7 || !plat::iequals(word, "INCLUDE"))
        return r;
    r.IsInclude = true;
    if (s.SkipBlanks() != '"')
        return r;
    r.Quoted = true;
    for (size_t i = s.Position() + 1; i < text.size(); ++i) {
        char c = text[i];
        if (c == '"')
            break;
        r.Name += plat::asciiUpper(c);
        if (c == '\'')
            break;
    }
    return r;
}

bool TLineReader::Next(std::string_view& line) {
    const size_t n = m_text.size();
    if (m_pos >= n)
        return false;
    const char* base = m_text.data();
    // The next LF is remembered, so a file of lone CRs is still split in one pass.
    if (m_nextLf == std::string_view::npos || m_nextLf < m_pos) {
        const void* lf = std::memchr(base + m_pos, '\n', n - m_pos);
        m_nextLf = lf ? size_t(static_cast<const char*>(lf) - base) : n;
    }
    size_t end = m_nextLf;
    if (const void* cr = std::memchr(base + m_pos, '\r', end - m_pos)) {
        size_t at = size_t(static_cast<const char*>(cr) - base);
        line = m_text.substr(m_pos, at - m_pos);
        m_pos = (at + 1 < n && base[at + 1] == '\n') ? at + 2 : at + 1;
        return true;
    }
    line = m_text.substr(m_pos, end - m_pos);
    m_pos = end < n ? end + 1 : n;
    return true;
}

std::string_view TrimRightView(std::string_view s) {
    size_t e = s.size();
    while (e > 0 && static_cast<unsigned char>(s[e - 1]) <= 32)
        --e;
    return s.substr(0, e);
}

void TMergedText::AddLine(std::string_view line) {
    Text.append(line);
    Text.append("\r\n", 2);
    ++LineCount;
}

std::vector<std::string> TMergedText::Lines() const {
    std::vector<std::string> out;
    out.reserve(LineCount);
    TLineReader r(Text);
    std::string_view line;
    while (r.Next(line))
        out.emplace_back(line);
    return out;
}

// ---- the merge ----

TIncludeMerger::TIncludeMerger(TIncludeFiles& files, TProgressView* view)
    : m_files(files), m_view(view) {}

TMergedText TIncludeMerger::TakeMergedLines() {
    TMergedText r = std::move(m_merged);
    m_merged.Clear();
    return r;
}

bool TIncludeMerger::Fail(std::string text) {
    m_errorText = std::move(text);
    return false;
}

void TIncludeMerger::ShowScanning() {
    if (m_view)
        m_view->SetInfo(m_scanningText);
}

void TIncludeMerger::Progress() {
    ++m_linesScanned;
    if (m_view && m_linesScanned % 20 == 0) {
        m_view->SetGaugePos(clampToInt(m_linesScanned));
        m_view->ProcessMessages();
    }
}

bool TIncludeMerger::MergeSource(const TMergeSettings& settings,
                                 std::vector<std::string>& fileTable, bool& cancelRequested) {
    m_settings = &settings;
    m_fileTable = &fileTable;
    m_cancel = &cancelRequested;
    m_merged.Clear();
    m_errorText.clear();
    m_fileCounter = 0;
    m_linesScanned = 0;
    m_linesRead = 0;
    m_open.clear();

    auto source = m_files.Read(settings.SourcePath);
    if (!source)
        return Fail("\tSource file " + settings.SourcePath + " Cannot be opened!");
    m_merged.Text.reserve(source->size() + source->size() / 4 + 64);
    m_scanningText = "Scanning " + plat::toLowerAscii(plat::extractFileName(settings.SourcePath));
    if (m_view) {
        m_linesRead = size_t(std::count(source->begin(), source->end(), '\n')) + 2;
        m_view->SetGaugeMax(clampToInt(m_linesRead));
        ShowScanning();
    }
    m_fileCounter = 1;
    fileTable.push_back(";FILE F1 = " + settings.SourcePath);
    cancelRequested = false;

    // The project block goes first and is scanned first; its file number follows the source's.
    if (!settings.ProjectPath.empty()) {
        if (auto project = m_files.Find(settings.ProjectPath)) {
            if (!InsertProjectFile(*project))
                return false;
        }
    }
    m_open.push_back(plat::absolutePath(settings.SourcePath));
    bool ok = AddBlock(1, settings.SourcePath, *source, true, 0);
    m_open.clear();
    return ok;
}

bool TIncludeMerger::InsertProjectFile(const std::string& path) {
    auto content = m_files.Read(path);
    if (!content || content->empty())
        return true; // a project file that cannot be read is left out
    int number = ++m_fileCounter;
    m_fileTable->push_back(";FILE F" + std::to_string(number) + " = " + path);
    if (m_view) {
        m_linesRead += size_t(std::count(content->begin(), content->end(), '\n')) + 3;
        m_view->SetGaugeMax(clampToInt(m_linesRead));
    }
    m_open.assign(1, plat::absolutePath(path));
    bool ok = AddBlock(number, path, *content, false, 0);
    m_open.clear();
    return ok;
}

bool TIncludeMerger::InsertFile(const std::string& path, int depth) {
    auto content = m_files.Read(path);
    if (!content)
        return Fail("\tInclude file " + path + " Cannot be opened!");
    if (content->empty())
        return true; // no lines: no block, no number
    std::string key = plat::absolutePath(path);
    if (std::find(m_open.begin(), m_open.end(), key) != m_open.end())
        return Fail("\tInclude file " + path +
                    " includes itself, directly or through other include files!");
    if (depth > MaxDepth)
        return Fail("\tInclude file " + path + " is nested too deeply: more than " +
                    std::to_string(MaxDepth) + " levels of INCLUDE!");
    if (m_fileCounter >= MaxFiles)
        return Fail("\tInclude file " + path + " Cannot be merged: more than " +
                    std::to_string(MaxFiles) + " files in one program!");
    int number = ++m_fileCounter;
    m_fileTable->push_back(";FILE F" + std::to_string(number) + " = " + path);
    if (m_view) {
        m_linesRead += size_t(std::count(content->begin(), content->end(), '\n')) + 3;
        m_view->SetGaugeMax(clampToInt(m_linesRead));
    }
    m_open.push_back(std::move(key));
    bool ok = AddBlock(number, path, *content, false, depth);
    m_open.pop_back();
    return ok;
}

bool TIncludeMerger::AddBlock(int number, const std::string& path, std::string_view content,
                              bool isSource, int depth) {
    std::string& out = m_merged.Text;
    const std::string numberText = std::to_string(number);
    appendPrefix(out, number, 0);
    out += "_PP_FRF S ";
    out += numberText;
    out += ',';
    out += path;
    endLine(m_merged);

    // Every file gets one extra empty line after its last one.
    TLineReader reader(content);
    std::string_view line;
    size_t index = 0;
    bool extraDone = false;
    while (!extraDone) {
        if (!reader.Next(line)) {
            line = {};
            extraDone = true;
        }
        if (*m_cancel)
            return Fail("\tCompilation Cancelled");
        std::string_view text = TrimRightView(line);
        appendPrefix(out, number, index++);
        out.append(text);
        endLine(m_merged);
        // Inserted blocks follow their INCLUDE line directly, so the reader stays on this file
        // while the included file's lines are written.
        if (!ScanInclude(text, depth))
            return false;
        Progress();
    }

    if (isSource)
        appendPrefix(out, number, 0);
    else
        appendPrefix(out, number, index);
    out += "_PP_FRF E ";
    out += numberText;
    out += ',';
    out += path;
    endLine(m_merged);
    return true;
}

bool TIncludeMerger::ScanInclude(std::string_view text, int depth) {
    // Most lines are not INCLUDE statements: look at the first letter before reading a word.
    size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    if (i >= text.size() || (text[i] != 'I' && text[i] != 'i'))
        return true;
    TIncludeStatement st = ReadIncludeStatement(text);
    if (!st.IsInclude)
        return true;
    if (!st.Quoted)
        return Fail("\tQuotes missing in INCLUDE directive!");
    std::string found = FindInclude(st.Name);
    if (found.empty())
        return true; // not found anywhere: the INCLUDE line stays, the compiler reports it
    if (m_view)
        m_view->SetInfo(plat::toLowerAscii(plat::extractFileName(found)));
    if (!InsertFile(found, depth + 1))
        return false;
    ShowScanning();
    return true;
}

std::string TIncludeMerger::FindInclude(const std::string& name) const {
    std::string n = name;
    // Sources written on other systems name sub-folders with backslashes.
    std::replace(n.begin(), n.end(), '\\', '/');
    if (n.empty())
        return {};
    const TMergeSettings& s = *m_settings;
    std::vector<std::string> candidates;
    if (!plat::isAbsolutePath(n)) {
        candidates.push_back(plat::joinPath(plat::extractFileDir(s.SourcePath), n));
        candidates.push_back(plat::joinPath(s.ProgramFolder, n));
        candidates.push_back(plat::joinPath(s.IncludesFolder, n));
        candidates.push_back(plat::joinPath(s.IncludesFolder, "sources/" + n));
        candidates.push_back(plat::joinPath(s.IncludesFolder, "defs/" + n));
    }
    candidates.push_back(n);
    for (const auto& c : candidates)
        if (auto f = m_files.Find(c))
            return *f;
    return {};
}

} // namespace tvplus
