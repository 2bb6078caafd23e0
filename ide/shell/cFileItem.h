#pragma once
// One open source file, a page: its names, its text (the one store of it, with its undo history
// and modified state), the encoding it is saved in, its caret and selection, its results-panel
// and status state, its version numbers, its declared names, and the page information file
// (".zni") beside it.

#include "compiler/cResultsFace.h"
#include "language/cDeclaredNames.h"
#include "platform/FileInfo.h"
#include "shell/cFileText.h"
#include "shell/cLineColors.h"
#include "shell/cPageText.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class TIniFile;

class TFileItem {
public:
    /// A page whose text is kept as plain bytes.
    TFileItem();
    /// A page whose text lives in the given store (the window's editing document).
    explicit TFileItem(std::unique_ptr<TPageText> text);
    ~TFileItem();
    TFileItem(const TFileItem&) = delete;
    TFileItem& operator=(const TFileItem&) = delete;

    /// The file's times as last read from disk (nanoseconds); 0 when it did not exist.
    int64_t CreationTime = 0;
    int64_t LastAccessTime = 0;
    int64_t LastWriteTime = 0;
    std::string FileName;  ///< full path; "Untitled.bas" for a page never saved
    std::string FilePath;  ///< folder part, ending in "/"
    std::string FileExt;   ///< extension with its dot
    std::string ShortName; ///< file name without folder
    /// How the text turns into the file's bytes.
    TTextEncoding Encoding = TTextEncoding::Utf8;
    int32_t CaretX = 1; ///< column, 1-based
    int32_t CaretY = 1; ///< line, 1-based
    /// The editor's contracted fold headers (0-based lines) while the page is not shown; view
    /// state only, never saved.
    std::vector<int> FoldedLines;
    bool ResultsVisible = false;
    TResultsFace ResultsView = TResultsFace::Messages;
    int32_t ResultsHeight = 117;
    std::string StatusMessage = "Ready";
    int32_t StatusImage = 0;
    TDeclaredNames Symbols;
    bool VersionEnabled = true;
    int32_t VersionRollover = 255;
    int32_t VersionMajor = 0;
    int32_t VersionMinor = 0;
    int32_t VersionRelease = 0;
    int32_t VersionBuild = 0;
    /// Selection as character positions in the whole text, the first character being 1 and a
    /// line break counting two; both 0 when nothing was selected.
    int32_t SelStart = 0;
    int32_t SelEnd = 0;
    /// Lines that plug-ins asked to paint in colours of their own.
    TLineColorList LineColors;
    /// The column (1-based, in characters) each bookmark was set at; the text keeps the lines.
    std::array<int32_t, 10> BookmarkColumns{};

    /// The page's text: UTF-8, CR LF line ends; what is written to disk.
    TPageText& Text() const { return *m_text; }
    /// The text differs from the file.
    bool Modified() const { return m_text->Modified(); }

    /// Sets the four name fields and reads the file into the text when it exists (the text is
    /// empty otherwise), with its times; the text counts as unmodified. A file that exists but
    /// cannot be read leaves the text as it was: false, and err says why.
    [[nodiscard]] bool LoadFromFile(const std::string& fileName, std::string* err);
    /// Sets the four name fields and an empty, unmodified text, whether the file exists or not
    /// (a new page, or the page of a file that is not there yet).
    void NewFile(const std::string& fileName);
    /// Reads the file again after an outside change: its text replaces the page's as one undo
    /// step and counts as unmodified. A file that cannot be read leaves the page as it was (its
    /// times are taken, so the same version is not tried again): false, and err says why.
    [[nodiscard]] bool Reload(std::string* err);
    /// What a save writes in place of the text as it stands (the commit format's display
    /// spelling); empty: the text itself.
    using TSaveConverter = std::function<std::string(std::string_view text)>;
    /// Writes the text (through convert, when given) to FileName, replacing the file
    /// atomically. On success the times are read again and the text counts as unmodified. On
    /// failure the file on disk is untouched, the text keeps its modified state and err says
    /// why.
    [[nodiscard]] bool SaveToFile(std::string* err, const TSaveConverter& convert = {});
    /// Takes the new name and saves under it. On failure the page keeps its old name.
    [[nodiscard]] bool SaveAs(const std::string& fileName, std::string* err,
                              const TSaveConverter& convert = {});
    /// Reads the three times (all 0 when the file does not exist).
    void ReadFileTimes();
    /// The file exists and is not the version last read or written (its write time, size or
    /// identity differ).
    bool ChangedOnDisk() const;
    /// The compiler's results file (".tde", any letter case) exists beside the file.
    bool HasErrorFile() const;
    /// The page information file beside the source: its name with the extension ".zni".
    std::string PageInfoFileName() const;
    /// The bytes SaveToFile would write without a converter.
    std::string FileBytes() const;

    /// Reads the page information file when it exists; errors leave the defaults.
    void ReadPageInfo();
    /// Writes the page information file when the source exists and has a results file. Other
    /// sections of the file (programmer plug-ins) are kept. False when writing failed.
    [[nodiscard]] bool WritePageInfo();

private:
    void setNames(const std::string& fileName);
    /// The file's bytes decoded; nullopt (err filled) when it cannot be read.
    [[nodiscard]] std::optional<TDecodedText> readText(std::string* err) const;
    std::unique_ptr<TPageText> m_text;
    std::optional<plat::FileStatus> m_diskVersion;
};

/// The page information values, read from and written to an initialisation-style file (pure:
/// the callers do the file's I/O).
void ReadPageInfo(const TIniFile& ini, TFileItem& page);
void WritePageInfo(TIniFile& ini, const TFileItem& page);
