#pragma once
// What plug-in commands may ask of and do to the running environment. The main window (over
// the page list and the compile session) implements it; tests implement it over plain records.
// The plug-in manager reads a command's arguments, calls one of these, and writes the reply.
//
// Lines and columns are 1-based as the editor shows them; character positions count from 0
// with a line break of two characters, as SET 9 gives them.

#include "torvex/PluginWire.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

/// The document values a plug-in start gathers for the active page (the "PROJECT" and "IDE"
/// values of the startup file, and the argument macros).
struct TPluginDocumentValues {
    std::string FileSource; ///< the active page's path
    std::string Device;     ///< its outline's device
    int32_t Osc = 0;        ///< its outline's oscillator value
    std::string CompilerFolder;
};

/// GET 0x8011's reply values for a programmer definition.
using TPluginProgrammerInfo = torvex::TProgrammerInfo;

class TPluginEnvironment {
public:
    virtual ~TPluginEnvironment() = default;

    // ---- the active page and the open pages ----
    /// A document page is active (most GET codes are answered only then).
    virtual bool HasActiveDocument() = 0;
    /// The values a start gathers; nullopt while no page is active.
    virtual std::optional<TPluginDocumentValues> ActiveDocumentValues() = 0;
    virtual std::string ActiveDocumentPath() = 0;
    /// The open page with this path (case-insensitive), after the editor's state has been
    /// stored into the active page.
    virtual std::optional<torvex::TDocumentInfo> DocumentInfo(const std::string& path) = 0;
    virtual int32_t PageCount() = 0;
    /// The path of the page at index (from 0); nullopt outside the pages.
    virtual std::optional<std::string> PagePath(int32_t index) = 0;
    /// The include files of the named file in the active page's outline, in order.
    virtual std::vector<std::string> IncludeFiles(const std::string& fileName) = 0;
    /// The active page's text from the editor, lines joined by CR LF without one after the
    /// last (converted to display spelling when "CommitFormat" is on).
    virtual std::string ActiveText() = 0;
    /// The editor's text as RTF.
    virtual std::string ActiveRtf() = 0;
    virtual std::string SelectedText() = 0;
    virtual torvex::TPoint Caret() = 0;
    /// Top visible line and the number of visible lines.
    virtual torvex::TVisibleLines VisibleLines() = 0;
    virtual std::string ActiveDevice() = 0;
    /// The main window is disabled.
    virtual bool WindowDisabled() = 0;
    virtual std::string CompilerFolder() = 0;

    // ---- programmers ----
    virtual std::string CurrentProgrammer() = 0;
    /// The definition with this display name, after HexFile and TargetDevice were set to the
    /// given values; nullopt when there is none.
    virtual std::optional<TPluginProgrammerInfo> ProgrammerInfo(const std::string& displayName,
                                                                const std::string& hexFile,
                                                                const std::string& device) = 0;
    /// The programmer display names, then the captions of the programmer plug-ins.
    virtual std::vector<std::string> ProgrammerChoices() = 0;
    virtual bool PluginRedirect() = 0;
    virtual std::string PluginRedirectName() = 0;

    // ---- SET ----
    virtual bool ActivateDocument(const std::string& path) = 0; // 2
    virtual void OpenDocument(const std::string& path) = 0;     // 3
    virtual void ClearDocument() = 0;                           // 4
    virtual void InsertFileHeader() = 0;                        // 5
    /// 6 and 7: at the caret, or at column/line first.
    virtual void InsertText(const std::string& text, std::optional<torvex::TPoint> at) = 0;
    virtual void ReplaceText(const std::string& text, bool save) = 0;          // 8
    virtual void SelectText(int32_t start, int32_t length) = 0;                // 9
    virtual void MoveCaret(int32_t column, int32_t line) = 0;                  // 10
    virtual void SetTopLine(int32_t line) = 0;                                 // 11
    virtual void SetVersionEnabled(const std::string& path, bool enabled) = 0; // 12
    virtual void SetVersion(const std::string& path, int32_t major, int32_t minor, int32_t release,
                            int32_t build) = 0;                                            // 13
    virtual uint8_t SavePage(const std::string& path) = 0;                                 // 14
    virtual void AddLineColor(int32_t line, uint32_t background, uint32_t foreground) = 0; // 15
    virtual void RemoveLineColor(int32_t line) = 0;                                        // 16
    virtual void ClearLineColors() = 0;                                                    // 17
    /// 18: runs the compile command and calls done with its success once it has ended (at
    /// once, with false, when a compile cannot start).
    virtual void Compile(std::function<void(bool succeeded)> done) = 0;
    virtual void Program() = 0;                                 // 20
    virtual bool SelectProgrammer(const std::string& name) = 0; // 21
    virtual bool OpenFile(const std::string& path) = 0;         // 23
    virtual uint8_t ClosePage(const std::string& path) = 0;     // 24
    virtual bool CloseAllPages(const std::string& newName) = 0; // 25
    /// 258: sets "FileChangePrompt"; returns the previous value.
    virtual bool SetReloadPrompt(bool prompt) = 0;
    virtual void UpdateCheck(const std::string& text, bool flag) = 0; // 0x7002
    /// The busy protocol: the main window disables or enables itself.
    virtual void SetWindowEnabled(bool enabled) = 0;
};
