#pragma once
// The include merger of tvplus and the small line scanner it shares with the device lookup and
// the message mapping: the source, the project file and every included file become one merged
// text whose lines carry "[file,line]" prefixes, plus the file table that names each file number.

#include "frontend/IncludeFiles.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tvplus {

/// What a run shows while it works: the progress window, or standard error without one. Every
/// call is optional; the run's results never depend on what a view does with them.
class TProgressView {
public:
    virtual ~TProgressView() = default;
    virtual void SetCaption(const std::string& /*text*/) {}
    virtual void SetInfo(const std::string& /*text*/) {}
    virtual void SetGaugeMax(int /*maximum*/) {}
    virtual void SetGaugePos(int /*position*/) {}
    /// Maximum 1, position 1, red fill.
    virtual void SetGaugeRed() {}
    /// Lets pending window messages run (repaints, a cancel request).
    virtual void ProcessMessages() {}
    /// Brings the window back after a child program has run.
    virtual void RestoreWindow() {}
};

// ---- the line scanner ----

bool IsNumberChar(char c); ///< a decimal digit, "$" or "%"
bool IsLetter(char c);     ///< an ASCII letter or "_"
bool IsWordChar(char c);   ///< IsLetter or IsNumberChar
bool IsAlnumChar(char c);  ///< an ASCII letter or digit (no "_")

/// A position in one line and the reads the front end makes there. The scanner views the line
/// (the caller keeps it alive); words are views into it, so lines and words of any length are
/// read whole.
class TLineScanner {
public:
    TLineScanner() = default;
    explicit TLineScanner(std::string_view line, size_t start = 0) : m_line(line), m_pos(start) {}

    std::string_view Line() const { return m_line; }
    size_t Position() const { return m_pos; }
    void SetPosition(size_t pos) { m_pos = pos; }
    /// Steps over characters; the position may pass the end, after which every read is empty.
    void Step(size_t count = 1) { m_pos += count; }
    /// The character at the position, 0 at or past the end.
    char Current() const { return m_pos < m_line.size() ? m_line[m_pos] : '\0'; }

    /// Passes over blanks and tabs and returns the first other character. On a line that ends in
    /// blanks the position stays on the last character and a blank is returned; at or past the
    /// end it returns 0 and does not move.
    char SkipBlanks();
    /// SkipBlanks, then the longest run of IsWordChar characters; the position ends after it.
    std::string_view ReadWord();
    /// SkipBlanks, then the longest run of letters and digits.
    std::string_view ReadAlnumWord();
    /// SkipBlanks, then everything to the end of the line.
    std::string_view RestOfLine();

private:
    std::string_view m_line;
    size_t m_pos = 0;
};

/// The first word of line from start, in lower case (word characters).
std::string ReadWord(std::string_view line, size_t start);
/// The first run of letters and digits of line from start, in lower case.
std::string ReadAlnumWord(std::string_view line, size_t start);

/// What an INCLUDE statement says, read from one line's text (without its "[N,k]" prefix).
struct TIncludeStatement {
    bool IsInclude = false; ///< the first word is INCLUDE, in any letter case
    bool Quoted = false;    ///< a double quote follows the keyword
    /// The name in upper case: up to the next double quote, the end of the line, or a single
    /// quote (which is then the name's last character).
    std::string Name;
};
TIncludeStatement ReadIncludeStatement(std::string_view text);

/// Splits 8-bit text into lines on CR LF, LF or a lone CR without copying; a final line end adds
/// no empty line, text after the last line end is a line of its own.
class TLineReader {
public:
    explicit TLineReader(std::string_view text) : m_text(text) {}
    bool Next(std::string_view& line);

private:
    std::string_view m_text;
    size_t m_pos = 0;
};

/// The text without trailing blanks and control characters.
std::string_view TrimRightView(std::string_view s);

// ---- the merged text ----

/// The merged source: every line followed by CR LF, ready to be saved as the ".bin" file. One
/// buffer that grows without clearing the new room, since every byte of it is written; large
/// buffers grow in place through realloc, without copying or touching pages twice.
class TMergedText {
public:
    TMergedText() = default;
    TMergedText(TMergedText&& other) noexcept { *this = std::move(other); }
    TMergedText& operator=(TMergedText&& other) noexcept;

    void Clear() {
        m_size = 0;
        m_lines = 0;
    }
    void AddLine(std::string_view line);
    std::string_view Text() const { return {m_data.get(), m_size}; }
    size_t LineCount() const { return m_lines; }
    std::vector<std::string> Lines() const;

    /// Room for at least n more bytes at the end; returns where they start.
    char* Reserve(size_t n) {
        if (m_capacity - m_size < n)
            Grow(n);
        return m_data.get() + m_size;
    }
    /// The end of the room: bytes from Reserve's answer up to here may be written.
    char* Limit() const { return m_data.get() + m_capacity; }
    /// Takes the bytes written from the reserved start up to end as text holding `lines` lines.
    void Commit(const char* end, size_t lines) {
        m_size = size_t(end - m_data.get());
        m_lines += lines;
    }

private:
    void Grow(size_t n);
    struct Free {
        void operator()(char* p) const;
    };
    std::unique_ptr<char, Free> m_data;
    size_t m_size = 0;
    size_t m_capacity = 0;
    size_t m_lines = 0;
};

/// Where the merge finds its files; all paths are as they are on disk.
struct TMergeSettings {
    std::string SourcePath;
    std::string ProgramFolder;  ///< no trailing "/"
    std::string IncludesFolder; ///< with a trailing "/"
    std::string ProjectPath;    ///< "" for none
};

/// Builds the merged text from the source, the project file and the include files.
class TIncludeMerger {
public:
    /// Numbers are 8-bit, so at most 255 files can be told apart.
    static constexpr int MaxFiles = 255;
    /// INCLUDE levels below the source; deeper nesting is taken for a runaway include chain.
    static constexpr int MaxDepth = 32;

    /// files and view must outlive the merger; view may be null.
    TIncludeMerger(TIncludeFiles& files, TProgressView* view);

    /// Merges the source with its project file and include files. Appends a ";FILE F" line
    /// per numbered file to fileTable. cancelRequested is cleared once the source has been read
    /// and ends the merge with "\tCompilation Cancelled" when it is set while lines are scanned
    /// (the view's ProcessMessages may set it). On failure ErrorText() says why.
    bool MergeSource(const TMergeSettings& settings, std::vector<std::string>& fileTable,
                     bool& cancelRequested);

    const TMergedText& MergedLines() const { return m_merged; }
    TMergedText TakeMergedLines();
    const std::string& ErrorText() const { return m_errorText; }
    int FileCounter() const { return m_fileCounter; }

private:
    bool InsertFile(const std::string& path, int depth);
    bool InsertProjectFile(const std::string& path);
    /// Adds a file's lines between its start and end markers.
    bool AddBlock(int number, const std::string& path, const TReadBuffer& content, bool isSource,
                  int depth);
    /// Adds a file's lines; lineCount is how many, the extra empty last line included.
    template <bool WithView>
    bool AddLines(int number, const TReadBuffer& content, int depth, size_t& lineCount);
    void AddMarker(int number, size_t index, char kind, const std::string& path);
    bool ScanInclude(std::string_view text, int depth);
    std::string FindInclude(const std::string& name) const;
    bool Fail(std::string text);
    /// " is larger than 64 MB!": the end of the message for a file over the read limit.
    std::string TooLargeText() const;
    void ShowScanning();
    void Progress();
    std::string OpenKey(const std::string& path) const;
    /// Where the file at an INCLUDE depth is read; the source and the project file have their
    /// own. Kept between merges, so reading allocates only while a buffer grows.
    TReadBuffer& ReadBuffer(size_t slot);
    static constexpr size_t SourceSlot = 0;
    static constexpr size_t ProjectSlot = MaxDepth + 2;

    TIncludeFiles& m_files;
    TProgressView* m_view;
    const TMergeSettings* m_settings = nullptr;
    std::string m_sourceFolder; ///< where the source lies, the first place an include is looked for
    std::vector<std::string>* m_fileTable = nullptr;
    bool* m_cancel = nullptr;
    TMergedText m_merged;
    std::string m_errorText;
    std::string m_scanningText;
    int m_fileCounter = 0;
    size_t m_linesScanned = 0;
    size_t m_linesRead = 0;
    /// Files being merged, outermost first, to tell a cycle from a file included twice.
    std::vector<std::string> m_open;
    std::vector<std::unique_ptr<TReadBuffer>> m_readBuffers;
};

} // namespace tvplus
