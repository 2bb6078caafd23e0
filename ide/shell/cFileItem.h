#pragma once
// One open source file, a page: its names, its text while it is not shown in the editor, the
// encoding it is saved in, its caret and selection, its results-panel and status state, its
// version numbers, its declared names, and the page information file (".zni") beside it.
// The editor's own state (undo history) is kept by the window that shows the page.

#include "FileInfo.h"
#include "cFileText.h"
#include "cLineColors.h"
#include "cSymTable.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class TIniFile;

class TFileItem {
public:
    TFileItem();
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
    /// The text while the page is not shown, and what is written to disk: UTF-8 with CR LF.
    std::string Lines;
    /// How Lines turns into the file's bytes.
    TTextEncoding Encoding = TTextEncoding::Utf8;
    int32_t CaretX = 1; ///< column, 1-based
    int32_t CaretY = 1; ///< line, 1-based
    bool Modified = false;
    bool ResultsVisible = false;
    uint8_t ResultsView = 0;
    int32_t ResultsHeight = 117;
    std::string StatusMessage = "Ready";
    int32_t StatusImage = 0;
    TSymTable Symbols{TSymTable::kDocumentBuckets};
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

    /// Sets the four name fields and reads the file into Lines when it exists (Lines empty
    /// otherwise), with its times; clears Modified.
    void LoadFromFile(const std::string& fileName);
    /// Writes Lines to FileName, replacing the file atomically. On success the times are read
    /// again and Modified is cleared. On failure the file on disk is untouched, Modified keeps
    /// its value, the write-error handler runs and err says why.
    bool SaveToFile(std::string* err = nullptr);
    /// Takes the new name and saves under it. On failure the page keeps its old name.
    bool SaveAs(const std::string& fileName, std::string* err = nullptr);
    /// Reads the three times (all 0 when the file does not exist).
    void ReadFileTimes();
    /// The file exists and is not the version last read or written (its write time, size or
    /// identity differ).
    bool ChangedOnDisk() const;
    /// The compiler's results file (".tde", any letter case) exists beside the file.
    bool HasErrorFile() const;
    /// The page information file beside the source: its name with the extension ".zni".
    std::string PageInfoFileName() const;
    /// The bytes SaveToFile would write.
    std::string FileBytes() const;

    /// Reads the page information file when it exists; errors leave the defaults.
    void ReadPageInfo();
    /// Writes the page information file when the source exists and has a results file. Other
    /// sections of the file (programmer plug-ins) are kept. False when writing failed.
    bool WritePageInfo();

    /// Called after a failed write (the help topic about file permissions by default).
    using TWriteErrorHandler = std::function<void(const TFileItem&, const std::string& err)>;
    static void SetWriteErrorHandler(TWriteErrorHandler handler);

private:
    void setNames(const std::string& fileName);
    std::optional<plat::FileStatus> m_diskVersion;
};

/// The page information values, read from and written to an initialisation-style file (pure:
/// the callers do the file's I/O).
void ReadPageInfo(const TIniFile& ini, TFileItem& page);
void WritePageInfo(TIniFile& ini, const TFileItem& page);
