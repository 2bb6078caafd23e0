#pragma once
// The plug-in SDK: what a plug-in program links to talk to the environment that started it.
//
//     auto conn = torvex::TPluginConnection::Open(argv[1]);   // the startup file's path
//     if (!conn.ok()) { report(conn.error()); return 1; }
//     auto text = conn.value()->ActiveText();                 // GET 0x800B
//     if (text.ok()) ... text.value() ...
//
// Every call returns its outcome as a value (TResult / TStatus), never throws, and waits for
// the environment with a time limit. A plug-in that wants notifications registers its window
// (RegisterWindow) and then handles messages: from its own event loop by watching Fd() and
// calling ProcessMessages(), or with WaitForMessages(). The protocol itself is described in
// docs/plugins.md; this library speaks it through the platform layer of the environment.

#include "torvex/PluginWire.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvex {

enum class TPluginError {
    None = 0,
    /// The startup file is missing, unreadable or lacks the plug-in's id.
    StartupFile,
    /// The named objects cannot be used (no runtime folder, or the command block cannot be
    /// opened).
    Channel,
    /// The environment's window does not exist (the environment has ended).
    NoManager,
    /// The environment did not answer within the time limit.
    NoAnswer,
    /// The environment answered that the command had no effect: no active document, an unknown
    /// code, or a command it refuses from this process.
    Ignored,
    /// The reply did not fit in the block and was cut by the environment.
    ReplyCut,
    /// The data or selection file could not be written or read.
    File,
    /// This plug-in has no entry in the plug-in directory (OpenFromDirectory).
    NotListed,
};

/// A short English text for an error.
const char* ErrorText(TPluginError error);

/// A value or the reason there is none.
template <class T> class TResult {
public:
    TResult(T value) : m_value(std::move(value)) {}
    TResult(TPluginError error) : m_error(error) {}
    bool ok() const { return m_error == TPluginError::None; }
    explicit operator bool() const { return ok(); }
    TPluginError error() const { return m_error; }
    /// The value; a default value when !ok().
    const T& value() const& { return m_value; }
    T& value() & { return m_value; }
    T&& value() && { return std::move(m_value); }
    T value_or(T fallback) const { return ok() ? m_value : std::move(fallback); }

private:
    T m_value{};
    TPluginError m_error = TPluginError::None;
};

/// The outcome of a command without a reply value.
struct TStatus {
    TPluginError Error = TPluginError::None;
    bool ok() const { return Error == TPluginError::None; }
    explicit operator bool() const { return ok(); }
};

/// A message that reached the plug-in: a notification code of TNotifyCode for a registered
/// window, or one of the messages 1034-1036 for a plug-in that registered none (Code is then
/// Reactivated, TextReloaded or CompileSucceeded and Registered false).
struct TNotification {
    TNotifyCode Code = TNotifyCode::Reactivated;
    bool Registered = true;
    /// True for 256 and 257, which the environment waits for: answer them (AnswerCompile,
    /// TakeOverProgramming) before the handler returns.
    bool Synchronous = false;
};

class TPluginConnection;

/// Holds the environment's busy state (its main window disabled) for as long as it lives.
class TBusyGuard {
public:
    explicit TBusyGuard(TPluginConnection& connection);
    ~TBusyGuard();
    TBusyGuard(const TBusyGuard&) = delete;
    TBusyGuard& operator=(const TBusyGuard&) = delete;
    /// This guard took the busy state (false: the request failed, or this plug-in already held
    /// it, in which case the guard leaves it alone).
    bool Held() const { return m_held; }
    TPluginError Error() const { return m_error; }

private:
    TPluginConnection& m_connection;
    bool m_held = false;
    TPluginError m_error = TPluginError::None;
};

class TPluginConnection {
public:
    /// Connects with the values of the startup file the environment passed for "$PLUGIN".
    static TResult<std::unique_ptr<TPluginConnection>> Open(const std::string& startupFile);
    /// Connects without a startup file: finds this process (or its parent) in the plug-in
    /// directory, waiting up to timeoutMs for the environment to list it.
    static TResult<std::unique_ptr<TPluginConnection>> OpenFromDirectory(int timeoutMs = 2000);

    ~TPluginConnection();
    TPluginConnection(const TPluginConnection&) = delete;
    TPluginConnection& operator=(const TPluginConnection&) = delete;

    /// The startup values (from the startup file; only the channel values after
    /// OpenFromDirectory). Reload() reads the file again, after Refresh() or re-activation.
    const TStartupValues& Startup() const { return m_startup; }
    TStatus Reload();
    int32_t PluginID() const { return m_startup.PluginID; }

    /// Time limit of every command (default 10 s). The SET commands that may be answered only
    /// after a while (SetCodeMayWait: they wait for a running compilation, or ask the user)
    /// wait up to the compile time limit (default 10 minutes).
    void SetTimeout(int ms) { m_timeoutMs = ms; }
    void SetCompileTimeout(int ms) { m_compileTimeoutMs = ms; }

    // ---- GET ----
    TResult<int32_t> Ping();               // 0x8000
    TResult<bool> StartedAsRedirect();     // 0x8001
    TResult<std::string> AppFolder();      // 0x8002
    TResult<std::string> CompilerFolder(); // 0x8003
    TResult<std::string> PluginFolder();   // 0x8004
    TResult<std::string> ActiveDocument(); // 0x8005
    /// 0x8006: nullopt when no open page has this path.
    TResult<std::optional<TDocumentInfo>> DocumentInfo(std::string_view path);
    TResult<std::optional<std::string>> PagePath(int32_t index);                           // 0x8007
    TResult<int32_t> PageCount();                                                          // 0x8008
    TResult<std::optional<std::string>> IncludeFile(std::string_view file, int32_t index); // 0x8009
    TResult<int32_t> IncludeCount(std::string_view file);                                  // 0x800A
    /// 0x800B: the active page's text, through the data file.
    TResult<std::string> ActiveText();
    /// 0x800C: the editor's text as RTF, through the data file.
    TResult<std::string> ActiveRtf();
    /// 0x800D: the selected text, through the selection file.
    TResult<std::string> SelectedText();
    TResult<TPoint> Caret();                  // 0x800E: column, line
    TResult<TVisibleLines> VisibleLines();    // 0x800F
    TResult<std::string> CurrentProgrammer(); // 0x8010
    TResult<std::optional<TProgrammerInfo>> ProgrammerInfo(std::string_view displayName); // 0x8011
    TResult<int32_t> ProgrammerChoiceCount();                                             // 0x8012
    TResult<std::optional<std::string>> ProgrammerChoice(int32_t index);                  // 0x8013
    TResult<bool> PluginRedirect();                                                       // 0x8014
    TResult<std::string> PluginRedirectName();                                            // 0x8015
    /// 0x8100: "ERROR" for an unknown kind.
    TResult<std::string> Folder(int32_t kind);
    TResult<std::string> ActiveDevice(); // 0x8101
    TResult<bool> EnvironmentBusy();     // 0xF000

    // ---- SET ----
    /// 1: the connection's own window receives the notifications from now on.
    TStatus RegisterWindow();
    TResult<bool> ActivateDocument(std::string_view path); // 2: true when the page was open
    TStatus OpenDocument(std::string_view path);           // 3
    TStatus ClearDocument();                               // 4
    TStatus InsertHeader();                                // 5
    TStatus InsertText(std::string_view text);             // 6 (through the data file)
    TStatus InsertTextAt(std::string_view text, int32_t column, int32_t line); // 7
    TStatus ReplaceText(std::string_view text, bool save);                     // 8
    TStatus Select(int32_t start, int32_t length);                             // 9
    TStatus MoveCaret(int32_t column, int32_t line);                           // 10
    TStatus SetTopLine(int32_t line);                                          // 11
    TStatus SetVersionEnabled(std::string_view path, bool enabled);            // 12
    TStatus SetVersion(std::string_view path, int32_t major, int32_t minor, int32_t release,
                       int32_t build); // 13
    /// 14: the reply byte: 0 when no page has this path or its save failed, 1 when it was
    /// saved or needed no save.
    TResult<uint8_t> SavePage(std::string_view path);
    /// 15: colours are 0x00BBGGRR.
    TStatus AddLineColor(int32_t line, uint32_t background, uint32_t foreground);
    TStatus RemoveLineColor(int32_t line); // 16
    TStatus ClearLineColors();             // 17
    /// 18: true when the compilation succeeded.
    TResult<bool> Compile();
    TStatus Program();                                     // 20
    TResult<bool> SelectProgrammer(std::string_view name); // 21
    TResult<bool> OpenFile(std::string_view path);         // 23
    TResult<uint8_t> ClosePage(std::string_view path);     // 24
    TResult<bool> CloseAll(std::string_view newName);      // 25
    /// 256, while handling notification 256: fail true ends the compilation as failed without
    /// running the compiler, fail false skips it.
    TStatus AnswerCompile(bool fail);
    /// 257, while handling notification 257: the programmer start is skipped.
    TStatus TakeOverProgramming();
    /// 258: switches the reload prompt; returns the previous setting.
    TResult<bool> SetReloadPrompt(bool prompt);
    /// 0x7000 and 0x7001; TBusyGuard pairs them.
    TResult<bool> BeginBusy();
    TResult<bool> EndBusy();
    TStatus UpdateCheck(std::string_view text, bool flag); // 0x7002
    /// 1025: the environment gathers the document values again and rewrites the startup file.
    TStatus Refresh();

    // ---- messages to the plug-in ----
    using TNotificationHandler = std::function<void(const TNotification&)>;
    void SetNotificationHandler(TNotificationHandler handler) { m_onNotify = std::move(handler); }
    /// The environment asks the plug-in to end (also when it ends itself). Without a handler
    /// CloseRequested() just becomes true.
    void SetCloseHandler(std::function<void()> handler) { m_onClose = std::move(handler); }
    bool CloseRequested() const { return m_closeRequested; }
    /// The window's socket, for an event loop: readable when messages are waiting.
    int Fd() const;
    /// The window's handle (what RegisterWindow registers).
    uint32_t WindowHandle() const;
    /// Handles the messages that are waiting, without blocking.
    void ProcessMessages();
    /// Waits up to timeoutMs for messages and handles them; true when one was handled.
    bool WaitForMessages(int timeoutMs);

    // ---- the raw channel, for codes this library does not wrap ----
    /// Writes the argument bytes at offset 0 of the block, sends the command and returns the
    /// block's bytes afterwards (the reply is at offset 0).
    TResult<std::string> RawCommand(bool set, int32_t code, std::string_view args,
                                    int timeoutMs = -1);

private:
    TPluginConnection();
    struct TImpl;
    std::unique_ptr<TImpl> m_impl;
    TStartupValues m_startup;
    std::string m_startupFile;
    int m_timeoutMs = 10000;
    int m_compileTimeoutMs = 600000;
    TNotificationHandler m_onNotify;
    std::function<void()> m_onClose;
    bool m_closeRequested = false;

    TPluginError connect();
    TResult<std::string> command(bool set, int32_t code, const TBlockWriter& args,
                                 int timeoutMs = -1);
    TResult<std::string> fileCommand(int32_t code, const std::string& file);
    TStatus writeDataThen(int32_t code, std::string_view text, const TBlockWriter& args);
    void onMessage(uint32_t msg, int64_t wParam, bool isSend);
};

} // namespace torvex
