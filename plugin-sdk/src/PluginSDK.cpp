/*
 * Implements the plug-in side of the channel to the environment. Open reads a startup file, or
 * OpenFromDirectory finds this process in a shared directory block; both then call connect, which
 * opens the plug-in's shared block and file mutex, registers the message ids, records the
 * manager's process and creates a message endpoint. Each command writes its arguments into the
 * shared block, sends a GET or SET message carrying the plug-in ID and command code to the manager
 * window, and reads the reply back from that block, so only one command can be in flight at a
 * time. Whole texts travel through the data and selection files under the mutex instead. Messages
 * from the manager's process are turned into close or notification callbacks.
 */
#include "torvex/PluginSDK.h"

#include "platform/FileUtil.h"
#include "platform/Folders.h"
#include "platform/MessageLayer.h"
#include "platform/NamedLock.h"
#include "platform/PrivateFiles.h"
#include "platform/cMMObject.h"

#include <chrono>
#include <thread>
#include <unistd.h>

namespace torvex {

namespace {

/// Longest data or selection text a plug-in reads back.
constexpr size_t kMaxFileText = size_t(256) << 20;
/// How long a file access waits for the plug-in's mutex before it goes ahead anyway.
constexpr int kFileLockMs = 1000;

// Turns the command enums into the integer code passed to command; one overload each for GET and
// SET codes.
int64_t code64(TGetCode c) {
    return static_cast<int64_t>(c);
}
int64_t code64(TSetCode c) {
    return static_cast<int64_t>(c);
}

} // namespace

// Returns fixed strings; a value outside the enum falls through to "unknown error".
const char* ErrorText(TPluginError error) {
    switch (error) {
    case TPluginError::None:
        return "no error";
    case TPluginError::StartupFile:
        return "the startup file cannot be read or names no plug-in";
    case TPluginError::Channel:
        return "the plug-in channel cannot be opened";
    case TPluginError::NoManager:
        return "the environment is not running";
    case TPluginError::NoAnswer:
        return "the environment did not answer in time";
    case TPluginError::Ignored:
        return "the environment ignored the command";
    case TPluginError::ReplyCut:
        return "the reply did not fit in the block";
    case TPluginError::File:
        return "the data or selection file cannot be used";
    case TPluginError::NotListed:
        return "this process is not in the plug-in directory";
    }
    return "unknown error";
}

// Platform state kept out of the header; the message ids and ManagerPid stay 0 until connect fills
// them in.
struct TPluginConnection::TImpl {
    std::unique_ptr<TMMObject> Block;
    std::unique_ptr<plat::NamedLock> FileMutex;
    std::unique_ptr<plat::MessageEndpoint> Endpoint;
    uint32_t GetMessage = 0;
    uint32_t SetMessage = 0;
    uint32_t CloseMessage = 0;
    pid_t ManagerPid = 0;
};

TPluginConnection::TPluginConnection() : m_impl(std::make_unique<TImpl>()) {}
TPluginConnection::~TPluginConnection() = default;

TResult<std::unique_ptr<TPluginConnection>>
TPluginConnection::Open(const std::string& startupFile) {
    // The startup file is read with a limit of 1 MiB (1 << 20 bytes); a failed read is reported as
    // a startup-file error.
    auto bytes = plat::readRegularFile(startupFile, 1 << 20, true);
    if (!bytes)
        return TPluginError::StartupFile;
    std::unique_ptr<TPluginConnection> c(new TPluginConnection());
    c->m_startupFile = startupFile;
    c->m_startup = DecodeStartupFile(*bytes);
    // A decoded ID of zero or less means the file named no plug-in or environment, so no channel
    // is attempted.
    if (c->m_startup.PluginID <= 0 || c->m_startup.ManagerID <= 0)
        return TPluginError::StartupFile;
    if (TPluginError e = c->connect(); e != TPluginError::None)
        return e;
    return c;
}

// Polls every 20 ms until timeoutMs has passed; with a timeout of 0 the directory is scanned once.
// The startup file stays empty here, so Reload later fails for such a connection.
TResult<std::unique_ptr<TPluginConnection>> TPluginConnection::OpenFromDirectory(int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    TMMObject dir(PluginDirectoryBlockName);
    dir.CreateBlock(PluginDirectoryBlockSize);
    // The directory block must be open before polling; otherwise the call fails at once with a
    // channel error rather than waiting.
    if (!dir.IsOpen())
        return TPluginError::Channel;
    const pid_t self = getpid();
    const pid_t parent = getppid();
    for (;;) {
        // Copies the block under its lock and decodes after unlocking, so the shared directory is
        // held only for the copy.
        dir.Lock();
        std::string bytes = dir.Contents();
        dir.Unlock();
        TPluginDirectory d = DecodeDirectory(bytes);
        for (const auto& e : d.Entries) {
            // An entry for this process or for its parent process both count.
            if (e.ProcessId != self && e.ProcessId != parent)
                continue;
            std::unique_ptr<TPluginConnection> c(new TPluginConnection());
            c->m_startup.ManagerID = d.ManagerID;
            c->m_startup.PluginID = e.PluginID;
            c->m_startup.MutexID = e.MutexName;
            c->m_startup.FileData = e.DataFile;
            c->m_startup.FileSelected = e.SelectionFile;
            // The first matching entry is used; if connecting with it fails, that error is
            // returned without trying further entries or polling again.
            if (TPluginError err = c->connect(); err != TPluginError::None)
                return err;
            return c;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return TPluginError::NotListed;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

TPluginError TPluginConnection::connect() {
    // Without a runtime folder no channel can be set up.
    if (plat::runtimeFolder().empty())
        return TPluginError::Channel;
    // Block and mutex names are derived from the plug-in ID, so the environment and the plug-in
    // meet on the same objects.
    m_impl->Block = std::make_unique<TMMObject>(PluginBlockName(m_startup.PluginID));
    m_impl->Block->CreateBlock(PluginBlockSize);
    if (!m_impl->Block->IsOpen())
        return TPluginError::Channel;
    m_impl->FileMutex = std::make_unique<plat::NamedLock>(PluginMutexName(m_startup.PluginID));
    m_impl->GetMessage = plat::RegisterWindowMessage(PluginGetMessageName);
    m_impl->SetMessage = plat::RegisterWindowMessage(PluginSetMessageName);
    m_impl->CloseMessage = plat::RegisterWindowMessage(PluginCloseMessageName);
    // The close message id is not required; when it is 0, onMessage never treats any message as a
    // close request.
    if (!m_impl->GetMessage || !m_impl->SetMessage)
        return TPluginError::Channel;
    // ManagerID is the environment's window handle; its owning process is recorded so the endpoint
    // can filter senders.
    m_impl->ManagerPid = plat::WindowProcess(static_cast<plat::WindowHandle>(m_startup.ManagerID));
    if (m_impl->ManagerPid <= 0)
        return TPluginError::NoManager;
    // The endpoint is owned by m_impl, so it is destroyed together with the connection its
    // callback captures. Returning 0 leaves foreign messages unanswered, and 1 acknowledges
    // handled ones.
    m_impl->Endpoint =
        std::make_unique<plat::MessageEndpoint>([this](const plat::Message& m) -> int64_t {
            // Only the environment that started this plug-in may drive it.
            if (m.senderPid != m_impl->ManagerPid)
                return 0;
            onMessage(m.msg, m.wParam, m.isSend);
            return 1;
        });
    return TPluginError::None;
}

// Rereads the startup file under the plug-in's mutex and takes its values only if they name the
// same plug-in ID; otherwise the old values stay in force.
TStatus TPluginConnection::Reload() {
    if (m_startupFile.empty())
        return {TPluginError::StartupFile};
    std::optional<std::string> bytes;
    {
        m_impl->FileMutex->lock(kFileLockMs);
        bytes = plat::readRegularFile(m_startupFile, 1 << 20, true);
        m_impl->FileMutex->unlock();
    }
    if (!bytes)
        return {TPluginError::StartupFile};
    TStartupValues v = DecodeStartupFile(*bytes);
    if (v.PluginID != m_startup.PluginID)
        return {TPluginError::StartupFile};
    m_startup = std::move(v);
    return {};
}

// ---- the channel ----

TResult<std::string> TPluginConnection::RawCommand(bool set, int32_t code, std::string_view args,
                                                   int timeoutMs) {
    // Every command reuses the one shared block: the cursor is reset and the arguments copied from
    // the start, cut at the block size.
    TMMObject& block = *m_impl->Block;
    block.ResetCursor();
    for (size_t i = 0; i < args.size() && i < size_t(block.Size); ++i)
        block.WriteByte(static_cast<uint8_t>(args[i]));
    const uint32_t msg = set ? m_impl->SetMessage : m_impl->GetMessage;
    const auto manager = static_cast<plat::WindowHandle>(m_startup.ManagerID);
    // The plug-in ID goes as the first message parameter and the command code as the second; a
    // negative timeout means the connection's default.
    auto result = plat::SendMessage(manager, msg, m_startup.PluginID, code,
                                    timeoutMs < 0 ? m_timeoutMs : timeoutMs);
    // With no result, a window that still exists means the environment was too slow; a vanished
    // window means it is gone.
    if (!result)
        return plat::IsWindow(manager) ? TPluginError::NoAnswer : TPluginError::NoManager;
    if (*result == CommandIgnored)
        return TPluginError::Ignored;
    // The whole block is returned, and the reply decoders read from its start.
    return block.Contents();
}

TResult<std::string> TPluginConnection::command(bool set, int32_t code, const TBlockWriter& args,
                                                int timeoutMs) {
    // Commands that change pages wait while the environment compiles, and some ask the user
    // first (save, close): they get the long time limit.
    if (timeoutMs < 0 && set && SetCodeMayWait(code))
        timeoutMs = m_compileTimeoutMs;
    // An explicit timeout from the caller is never lengthened.
    return RawCommand(set, code, args.Bytes(), timeoutMs);
}

namespace {

// An empty argument writer sized to the shared block.
TBlockWriter noArgs() {
    return TBlockWriter(PluginBlockSize);
}

// Errors pass through unchanged; only a successful reply reaches the decoder f.
template <class T, class F> TResult<T> decode(const TResult<std::string>& reply, F f) {
    if (!reply.ok())
        return reply.error();
    TBlockReader r(reply.value());
    return f(r);
}

TResult<std::string> stringReply(const TResult<std::string>& reply) {
    return decode<std::string>(reply, [](TBlockReader& r) { return r.String(); });
}

TResult<int32_t> integerReply(const TResult<std::string>& reply) {
    return decode<int32_t>(reply, [](TBlockReader& r) { return r.Integer(); });
}

TResult<bool> boolReply(const TResult<std::string>& reply) {
    return decode<bool>(reply, [](TBlockReader& r) { return r.Byte() != 0; });
}

// A reply marked as cut becomes ReplyCut; an absent string passes through as an empty optional.
TResult<std::optional<std::string>> optionalStringReply(const TResult<std::string>& reply) {
    if (!reply.ok())
        return reply.error();
    TBlockReader r(reply.value());
    TStringReply s = DecodeOptionalString(r);
    if (s.Cut)
        return TPluginError::ReplyCut;
    return s.Text;
}

// Keeps the reply's error code and drops any reply bytes.
TStatus statusOf(const TResult<std::string>& reply) {
    return {reply.error()};
}

} // namespace

// The command comes first, so the environment has written the file before it is read. If the mutex
// cannot be had within a second the file is read anyway, and only a lock actually taken is
// released. Texts are limited to 256 MiB.
TResult<std::string> TPluginConnection::fileCommand(int32_t code, const std::string& file) {
    auto reply = command(false, code, noArgs());
    if (!reply.ok())
        return reply.error();
    bool locked = m_impl->FileMutex->lock(kFileLockMs);
    auto text = plat::readRegularFile(file, kMaxFileText, false);
    if (locked)
        m_impl->FileMutex->unlock();
    if (!text)
        return TPluginError::File;
    return *text;
}

// The reverse order of fileCommand: the text is written to the data file first, then the command
// tells the environment to take it. If writing fails, no command is sent.
TStatus TPluginConnection::writeDataThen(int32_t code, std::string_view text,
                                         const TBlockWriter& args) {
    bool locked = m_impl->FileMutex->lock(kFileLockMs);
    bool written = plat::replaceFilePrivate(m_startup.FileData, text);
    if (locked)
        m_impl->FileMutex->unlock();
    if (!written)
        return {TPluginError::File};
    return statusOf(command(true, code, args));
}

// ---- GET ----

TResult<int32_t> TPluginConnection::Ping() {
    // GET commands send no text; each reply is decoded as a string, integer or flag by the helpers
    // above.
    return integerReply(command(false, code64(TGetCode::Ping), noArgs()));
}
TResult<bool> TPluginConnection::StartedAsRedirect() {
    return boolReply(command(false, code64(TGetCode::Redirect), noArgs()));
}
TResult<std::string> TPluginConnection::AppFolder() {
    return stringReply(command(false, code64(TGetCode::AppFolder), noArgs()));
}
TResult<std::string> TPluginConnection::CompilerFolder() {
    return stringReply(command(false, code64(TGetCode::CompilerFolder), noArgs()));
}
TResult<std::string> TPluginConnection::PluginFolder() {
    return stringReply(command(false, code64(TGetCode::PluginFolder), noArgs()));
}
TResult<std::string> TPluginConnection::ActiveDocument() {
    return stringReply(command(false, code64(TGetCode::ActiveDocument), noArgs()));
}

// Distinguishes three outcomes: a channel error, a cut reply (ReplyCut), and a reply with or
// without document information.
TResult<std::optional<TDocumentInfo>> TPluginConnection::DocumentInfo(std::string_view path) {
    TBlockWriter a = noArgs();
    a.String(path);
    auto reply = command(false, code64(TGetCode::DocumentInfo), a);
    if (!reply.ok())
        return reply.error();
    TBlockReader r(reply.value());
    TDocumentReply d = DecodeDocumentInfo(r);
    if (d.Cut)
        return TPluginError::ReplyCut;
    return d.Info;
}

TResult<std::optional<std::string>> TPluginConnection::PagePath(int32_t index) {
    TBlockWriter a = noArgs();
    a.Integer(index);
    return optionalStringReply(command(false, code64(TGetCode::PagePath), a));
}
TResult<int32_t> TPluginConnection::PageCount() {
    return integerReply(command(false, code64(TGetCode::PageCount), noArgs()));
}
TResult<std::optional<std::string>> TPluginConnection::IncludeFile(std::string_view file,
                                                                   int32_t index) {
    TBlockWriter a = noArgs();
    a.String(file).Integer(index);
    return optionalStringReply(command(false, code64(TGetCode::IncludeFile), a));
}
TResult<int32_t> TPluginConnection::IncludeCount(std::string_view file) {
    TBlockWriter a = noArgs();
    a.String(file);
    return integerReply(command(false, code64(TGetCode::IncludeCount), a));
}
// The active text and its RTF form both arrive through the data file; SelectedText uses the
// selection file.
TResult<std::string> TPluginConnection::ActiveText() {
    return fileCommand(code64(TGetCode::ActiveText), m_startup.FileData);
}
TResult<std::string> TPluginConnection::ActiveRtf() {
    return fileCommand(code64(TGetCode::ActiveRtf), m_startup.FileData);
}
TResult<std::string> TPluginConnection::SelectedText() {
    return fileCommand(code64(TGetCode::Selection), m_startup.FileSelected);
}
TResult<TPoint> TPluginConnection::Caret() {
    // Column is read before line, matching the order the reply holds them in.
    return decode<TPoint>(command(false, code64(TGetCode::Caret), noArgs()), [](TBlockReader& r) {
        TPoint p;
        p.Column = r.Integer();
        p.Line = r.Integer();
        return p;
    });
}
TResult<TVisibleLines> TPluginConnection::VisibleLines() {
    // Top line is read before count, matching the reply's order.
    return decode<TVisibleLines>(command(false, code64(TGetCode::VisibleLines), noArgs()),
                                 [](TBlockReader& r) {
                                     TVisibleLines v;
                                     v.TopLine = r.Integer();
                                     v.Count = r.Integer();
                                     return v;
                                 });
}
TResult<std::string> TPluginConnection::CurrentProgrammer() {
    return stringReply(command(false, code64(TGetCode::CurrentProgrammer), noArgs()));
}
TResult<std::optional<TProgrammerInfo>>
TPluginConnection::ProgrammerInfo(std::string_view displayName) {
    TBlockWriter a = noArgs();
    a.String(displayName);
    auto reply = command(false, code64(TGetCode::ProgrammerInfo), a);
    if (!reply.ok())
        return reply.error();
    TBlockReader r(reply.value());
    TProgrammerReply p = DecodeProgrammerInfo(r);
    if (p.Cut)
        return TPluginError::ReplyCut;
    return p.Info;
}
TResult<int32_t> TPluginConnection::ProgrammerChoiceCount() {
    return integerReply(command(false, code64(TGetCode::ProgrammerChoiceCount), noArgs()));
}
TResult<std::optional<std::string>> TPluginConnection::ProgrammerChoice(int32_t index) {
    TBlockWriter a = noArgs();
    a.Integer(index);
    return optionalStringReply(command(false, code64(TGetCode::ProgrammerChoice), a));
}
TResult<bool> TPluginConnection::PluginRedirect() {
    return boolReply(command(false, code64(TGetCode::PluginRedirect), noArgs()));
}
TResult<std::string> TPluginConnection::PluginRedirectName() {
    return stringReply(command(false, code64(TGetCode::PluginRedirectName), noArgs()));
}
TResult<std::string> TPluginConnection::Folder(int32_t kind) {
    TBlockWriter a = noArgs();
    a.Integer(kind);
    return stringReply(command(false, code64(TGetCode::Folder), a));
}
TResult<std::string> TPluginConnection::ActiveDevice() {
    return stringReply(command(false, code64(TGetCode::ActiveDevice), noArgs()));
}
TResult<bool> TPluginConnection::EnvironmentBusy() {
    return boolReply(command(false, code64(TGetCode::Busy), noArgs()));
}

// ---- SET ----

TStatus TPluginConnection::RegisterWindow() {
    // Sends the endpoint's handle as a 32-bit integer so the environment can address messages to
    // this plug-in; without a valid endpoint nothing is sent.
    if (!m_impl->Endpoint || !m_impl->Endpoint->isValid())
        return {TPluginError::Channel};
    TBlockWriter a = noArgs();
    a.Integer(static_cast<int32_t>(m_impl->Endpoint->handle()));
    return statusOf(command(true, code64(TSetCode::RegisterWindow), a));
}
TResult<bool> TPluginConnection::ActivateDocument(std::string_view path) {
    TBlockWriter a = noArgs();
    a.String(path);
    return boolReply(command(true, code64(TSetCode::ActivateDocument), a));
}
TStatus TPluginConnection::OpenDocument(std::string_view path) {
    TBlockWriter a = noArgs();
    a.String(path);
    return statusOf(command(true, code64(TSetCode::OpenDocument), a));
}
TStatus TPluginConnection::ClearDocument() {
    return statusOf(command(true, code64(TSetCode::ClearDocument), noArgs()));
}
TStatus TPluginConnection::InsertHeader() {
    return statusOf(command(true, code64(TSetCode::InsertHeader), noArgs()));
}
// The text goes through the data file and the command itself carries no arguments.
TStatus TPluginConnection::InsertText(std::string_view text) {
    return writeDataThen(code64(TSetCode::InsertText), text, noArgs());
}
TStatus TPluginConnection::InsertTextAt(std::string_view text, int32_t column, int32_t line) {
    TBlockWriter a = noArgs();
    a.Integer(column).Integer(line);
    // Column and line go in the block, while the text goes through the data file.
    return writeDataThen(code64(TSetCode::InsertTextAt), text, a);
}
TStatus TPluginConnection::ReplaceText(std::string_view text, bool save) {
    TBlockWriter a = noArgs();
    // The save choice travels as a single byte, 1 or 0.
    a.Byte(save ? 1 : 0);
    return writeDataThen(code64(TSetCode::ReplaceText), text, a);
}
TStatus TPluginConnection::Select(int32_t start, int32_t length) {
    TBlockWriter a = noArgs();
    a.Integer(start).Integer(length);
    return statusOf(command(true, code64(TSetCode::Select), a));
}
TStatus TPluginConnection::MoveCaret(int32_t column, int32_t line) {
    TBlockWriter a = noArgs();
    a.Integer(column).Integer(line);
    return statusOf(command(true, code64(TSetCode::MoveCaret), a));
}
TStatus TPluginConnection::SetTopLine(int32_t line) {
    TBlockWriter a = noArgs();
    a.Integer(line);
    return statusOf(command(true, code64(TSetCode::TopLine), a));
}
TStatus TPluginConnection::SetVersionEnabled(std::string_view path, bool enabled) {
    TBlockWriter a = noArgs();
    a.String(path).Byte(enabled ? 1 : 0);
    return statusOf(command(true, code64(TSetCode::VersionEnabled), a));
}
TStatus TPluginConnection::SetVersion(std::string_view path, int32_t major, int32_t minor,
                                      int32_t release, int32_t build) {
    TBlockWriter a = noArgs();
    a.String(path).Integer(major).Integer(minor).Integer(release).Integer(build);
    return statusOf(command(true, code64(TSetCode::Version), a));
}
// Returns the environment's raw result byte rather than a flag.
TResult<uint8_t> TPluginConnection::SavePage(std::string_view path) {
    TBlockWriter a = noArgs();
    a.String(path);
    return decode<uint8_t>(command(true, code64(TSetCode::SavePage), a),
                           [](TBlockReader& r) { return r.Byte(); });
}
TStatus TPluginConnection::AddLineColor(int32_t line, uint32_t background, uint32_t foreground) {
    TBlockWriter a = noArgs();
    // The colours are passed as their bit patterns, reinterpreted as signed integers.
    a.Integer(line)
        .Integer(static_cast<int32_t>(background))
        .Integer(static_cast<int32_t>(foreground));
    return statusOf(command(true, code64(TSetCode::AddLineColor), a));
}
TStatus TPluginConnection::RemoveLineColor(int32_t line) {
    TBlockWriter a = noArgs();
    a.Integer(line);
    return statusOf(command(true, code64(TSetCode::RemoveLineColor), a));
}
TStatus TPluginConnection::ClearLineColors() {
    return statusOf(command(true, code64(TSetCode::ClearLineColors), noArgs()));
}
TResult<bool> TPluginConnection::Compile() {
    // Compile always gets the long compile time limit, since its code is given an explicit
    // timeout.
    return boolReply(command(true, code64(TSetCode::Compile), noArgs(), m_compileTimeoutMs));
}
TStatus TPluginConnection::Program() {
    return statusOf(command(true, code64(TSetCode::Program), noArgs()));
}
TResult<bool> TPluginConnection::SelectProgrammer(std::string_view name) {
    TBlockWriter a = noArgs();
    a.String(name);
    return boolReply(command(true, code64(TSetCode::SelectProgrammer), a));
}
TResult<bool> TPluginConnection::OpenFile(std::string_view path) {
    TBlockWriter a = noArgs();
    a.String(path);
    return boolReply(command(true, code64(TSetCode::OpenFile), a));
}
TResult<uint8_t> TPluginConnection::ClosePage(std::string_view path) {
    TBlockWriter a = noArgs();
    a.String(path);
    return decode<uint8_t>(command(true, code64(TSetCode::ClosePage), a),
                           [](TBlockReader& r) { return r.Byte(); });
}
TResult<bool> TPluginConnection::CloseAll(std::string_view newName) {
    TBlockWriter a = noArgs();
    a.String(newName);
    return boolReply(command(true, code64(TSetCode::CloseAll), a));
}
TStatus TPluginConnection::AnswerCompile(bool fail) {
    TBlockWriter a = noArgs();
    a.Byte(fail ? 1 : 0);
    return statusOf(command(true, code64(TSetCode::CompileAnswer), a));
}
TStatus TPluginConnection::TakeOverProgramming() {
    return statusOf(command(true, code64(TSetCode::ProgrammerAnswer), noArgs()));
}
TResult<bool> TPluginConnection::SetReloadPrompt(bool prompt) {
    TBlockWriter a = noArgs();
    a.Byte(prompt ? 1 : 0);
    return boolReply(command(true, code64(TSetCode::ReloadPrompt), a));
}
TResult<bool> TPluginConnection::BeginBusy() {
    // Both return the environment's answer as a flag; TBusyGuard pairs them.
    return boolReply(command(true, code64(TSetCode::BusyRequest), noArgs()));
}
TResult<bool> TPluginConnection::EndBusy() {
    return boolReply(command(true, code64(TSetCode::BusyRelease), noArgs()));
}
TStatus TPluginConnection::UpdateCheck(std::string_view text, bool flag) {
    TBlockWriter a = noArgs();
    a.String(text).Byte(flag ? 1 : 0);
    return statusOf(command(true, code64(TSetCode::UpdateCheck), a));
}
TStatus TPluginConnection::Refresh() {
    // Uses a message of its own with 0 as the second parameter; the shared block is neither
    // written nor read.
    const auto manager = static_cast<plat::WindowHandle>(m_startup.ManagerID);
    auto result =
        plat::SendMessage(manager, PluginRefreshMessage, m_startup.PluginID, 0, m_timeoutMs);
    if (!result)
        return {plat::IsWindow(manager) ? TPluginError::NoAnswer : TPluginError::NoManager};
    if (*result == CommandIgnored)
        return {TPluginError::Ignored};
    return {};
}

// ---- messages to the plug-in ----

int TPluginConnection::Fd() const {
    // Returns -1 before connect has created an endpoint; the descriptor is what an event loop
    // watches for incoming messages.
    return m_impl->Endpoint ? m_impl->Endpoint->fd() : -1;
}

// Returns 0 before connect has created an endpoint.
uint32_t TPluginConnection::WindowHandle() const {
    return m_impl->Endpoint ? m_impl->Endpoint->handle() : 0;
}

// Runs the queued messages through the endpoint callback, and so through onMessage and the
// handlers, on the calling thread.
void TPluginConnection::ProcessMessages() {
    if (m_impl->Endpoint)
        m_impl->Endpoint->processPending();
}

// Delegates to the platform's message pump.
bool TPluginConnection::WaitForMessages(int timeoutMs) {
    return plat::PumpMessages(timeoutMs);
}

void TPluginConnection::onMessage(uint32_t msg, int64_t wParam, bool isSend) {
    // The close id is registered at run time, so it cannot be a case label and is checked first;
    // the flag is set before the handler runs.
    if (msg == m_impl->CloseMessage && msg != 0) {
        m_closeRequested = true;
        if (m_onClose)
            m_onClose();
        return;
    }
    TNotification n;
    switch (msg) {
    case PluginNotifyMessage:
        // wParam carries the notification code, and Synchronous records whether the message was
        // sent rather than posted.
        n.Code = static_cast<TNotifyCode>(wParam);
        n.Synchronous = isSend;
        break;
    case PluginActivateMessage:
        // These messages stand for fixed codes and are marked as not coming through the registered
        // notification path.
        n.Code = TNotifyCode::Reactivated;
        n.Registered = false;
        break;
    case PluginDocumentMessage:
        n.Code = TNotifyCode::TextReloaded;
        n.Registered = false;
        break;
    case PluginCompiledMessage:
        n.Code = TNotifyCode::CompileSucceeded;
        n.Registered = false;
        break;
    default:
        // Messages of any other kind are dropped without calling the handler.
        return;
    }
    if (m_onNotify)
        m_onNotify(n);
}

// ---- busy guard ----

TBusyGuard::TBusyGuard(TPluginConnection& connection) : m_connection(connection) {
    // The guard holds only when the command succeeded and the environment granted the request; the
    // error is kept for the caller either way.
    auto r = m_connection.BeginBusy();
    m_error = r.error();
    m_held = r.ok() && r.value();
}

TBusyGuard::~TBusyGuard() {
    // Releases only what was granted, and the result of the release is ignored.
    if (m_held)
        (void)m_connection.EndBusy();
}

} // namespace torvex
