#pragma once
// The background outline parse: one run builds a fresh outline model of a document from copies
// of its text and of the other open pages, following its include files and reading the device
// description of its device. TTindralThread runs it on a thread of its own at idle priority;
// RunOutlineParse is the same work on the caller's thread.

#include "explorer/cExplorer.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

/// The text of one open page, copied for a parse.
struct TOpenText {
    std::string FileName;
    std::string Text;
};

/// Everything a parse reads besides files on disk, copied on the user-interface thread before
/// the parse starts.
struct TParseRequest {
    std::string FileName; ///< path of the document
    std::string Text;     ///< its text, any line ends
    /// The other open pages in tab order: an include naming one of them is read from here, not
    /// from disk, so unsaved changes count.
    std::vector<TOpenText> OpenDocuments;
    TExplorerDefaults Defaults;
    std::string CompilerPath; ///< include files are also looked up here
    std::string IncludePath;  ///< device descriptions live in its "ppi" folder
    std::string PluginFolder; ///< bit-name files live in its "CompilerBitnames" folder
    /// Runs on the parse thread before the parse (tests hold a parse there).
    std::function<void()> BeforeParse;
};

/// Limits of include following: nesting depth and files entered per parse. An include beyond
/// them, or one that would re-enter a file being parsed, is listed but not read.
inline constexpr int kMaxIncludeDepth = 16;
inline constexpr int kMaxIncludeFiles = 256;

/// Text with every line ended by CR LF (what the outline parser expects).
std::string OutlineText(std::string_view text);
/// The same, taking the text over: a text whose lines end with CR LF already is handed back
/// as it is, without a copy.
std::string MakeOutlineText(std::string text);

/// Where an include's file is: the main file's folder, the compiler folder and its "PPI" and
/// "SOURCES" folders, in that order (names matched without regard to case); otherwise the name
/// itself. Empty when that names no existing file.
std::string ResolveIncludeFile(const std::string& name, const std::string& mainFile,
                               const std::string& compilerPath);

struct TParseOutcome {
    bool Cancelled = false;
    bool BitNamesFound = false; ///< the last device read reported bit names
    int IncludesRead = 0;
};

/// One whole parse into model (ResetForParse, the default device, the text with its includes,
/// Finish). The parse stops early, with Cancelled set, when cancel becomes true.
TParseOutcome RunOutlineParse(const TParseRequest& request, TExplorer& model,
                              const std::atomic<bool>* cancel = nullptr);

/// A parse on its own thread. The owner keeps the only reference; the thread never touches
/// anything but its own copies, files on disk and its own model.
class TTindralThread {
public:
    explicit TTindralThread(TParseRequest request);
    /// Stops a running parse and waits for it.
    ~TTindralThread();
    TTindralThread(const TTindralThread&) = delete;
    TTindralThread& operator=(const TTindralThread&) = delete;

    /// Starts the parse; onDone runs on the parse thread once the parse has ended (the owner
    /// passes it on to its own thread).
    void Start(std::function<void()> onDone);
    /// A newer parse is wanted: this one stops early and its result is to be dropped.
    void RequestRestart();
    bool RestartRequested() const { return m_restart.load(); }
    /// Stops the parse early (its result is incomplete).
    void Stop() { m_cancel.store(true); }
    /// Waits until the thread has ended.
    void Wait();
    bool Finished() const { return m_finished.load(); }

    const std::string& FileName() const { return m_request.FileName; }
    /// The built model once finished (null when the parse was stopped or taken already).
    std::unique_ptr<TExplorer> TakeModel();
    const TParseOutcome& Outcome() const { return m_outcome; }

private:
    void Run();

    TParseRequest m_request;
    std::unique_ptr<TExplorer> m_model;
    TParseOutcome m_outcome;
    std::function<void()> m_onDone;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_restart{false};
    std::atomic<bool> m_finished{false};
    std::thread m_thread;
};
