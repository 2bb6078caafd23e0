/*
 * Holds one started plug-in: the files it claims, its argument list with macros replaced, and the
 * named mutex and command block under its plug-in ID. Start either runs an executable target or
 * gives a web address or document to the opener. Each file access holds the mutex through
 * TFileLock, which waits at most a second and then goes ahead without it. The destructor asks a
 * running program to close and deletes the claimed files.
 */
#include "plugins/cPluginProcess.h"

#include "programmers/cProgrammers.h"

#include "platform/FileUtil.h"
#include "platform/Folders.h"
#include "platform/NamedLock.h"
#include "platform/PrivateFiles.h"
#include "platform/ProcessTree.h"
#include "platform/TextUtil.h"
#include "platform/cMMObject.h"

#include <csignal>

namespace {

constexpr int kFileMutexMs = 1000;
/// Longest data text read back from a plug-in (the longest source file the editor opens).
constexpr size_t kMaxDataText = size_t(64) << 20;
/// Claiming names gives up after this many numbered tries.
constexpr int kMaxNameTries = 1000;

/// Holds the plug-in's mutex for one file access; the access goes ahead without it after the
/// wait.
class TFileLock {
public:
    // m_held is false for a null mutex or a lock that timed out, so the destructor unlocks only
    // what was taken.
    explicit TFileLock(plat::NamedLock* m) : m_mutex(m), m_held(m && m->lock(kFileMutexMs)) {}
    ~TFileLock() {
        if (m_held)
            m_mutex->unlock();
    }
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;

private:
    plat::NamedLock* m_mutex;
    bool m_held;
};

} // namespace

// The part after the last "\", "/" or ":" is taken, its extension is cut off, and control
// characters are dropped. "tools/Burn.exe" gives "Burn", while a caption with no dot gives "".
std::string PluginFileBase(std::string_view caption) {
    auto cut = caption.find_last_of("\\/:");
    std::string_view base = cut == std::string_view::npos ? caption : caption.substr(cut + 1);
    auto dot = base.rfind('.');
    base = dot == std::string_view::npos ? std::string_view() : base.substr(0, dot);
    std::string out;
    for (char c : base)
        if (static_cast<unsigned char>(c) >= 32)
            out += c;
    return out;
}

// Files are created exclusively, so two plug-ins never share one. If "Burn.ini" exists,
// "Burn0.ini" is tried next, and so on up to "Burn999.ini". An empty result means every name was
// taken.
std::string ClaimPluginFile(const std::string& folder, const std::string& base,
                            const std::string& kind) {
    std::string name = plat::joinPath(folder, base + "." + kind);
    if (plat::createFileExclusive(name, ""))
        return name;
    for (int n = 0; n < kMaxNameTries; ++n) {
        name = plat::joinPath(folder, base + std::to_string(n) + "." + kind);
        if (plat::createFileExclusive(name, ""))
            return name;
    }
    return {};
}

// Only the first occurrence, in the first argument that holds the macro, is replaced.
bool ReplaceArgumentMacro(std::vector<std::string>& args, std::string_view macro,
                          std::string_view value) {
    for (auto& a : args) {
        auto p = a.find(macro);
        if (p != std::string::npos) {
            a.replace(p, macro.size(), value);
            return true;
        }
    }
    return false;
}

TPluginProcess::TPluginProcess(const TPluginDefinition& def, int32_t pluginId,
                               const std::string& fileFolder)
    : m_def(def), m_id(pluginId) {
    const std::string base = PluginFileBase(m_def.Caption);
    // With no file folder, all three paths stay empty and every write or read of them returns
    // false or "".
    if (!fileFolder.empty()) {
        m_startupFile = ClaimPluginFile(fileFolder, base, "ini");
        m_selectionFile = ClaimPluginFile(fileFolder, base, "selected");
        m_dataFile = ClaimPluginFile(fileFolder, base, "data");
    }
    // $PLUGIN is replaced by the startup file's path, which may be empty.
    m_arguments = SplitTemplateArguments(m_def.Parameters);
    ReplaceArgumentMacro(m_arguments, "$PLUGIN", m_startupFile);
    // The mutex and block names come from the plug-in ID, which is also what the manager lists in
    // the directory.
    m_mutex = std::make_unique<plat::NamedLock>(torvex::PluginMutexName(m_id));
    m_block = std::make_unique<TMMObject>(torvex::PluginBlockName(m_id));
    m_block->CreateBlock(torvex::PluginBlockSize);
    Values.MutexID = torvex::PluginMutexName(m_id);
    Values.PluginID = m_id;
    Values.FileData = m_dataFile;
    Values.FileSelected = m_selectionFile;
}

TPluginProcess::~TPluginProcess() {
    if (Running())
        RequestClose();
    deleteFiles();
}

void TPluginProcess::deleteFiles() {
    for (const std::string* f : {&m_startupFile, &m_dataFile, &m_selectionFile})
        if (!f->empty())
            plat::removeFile(*f);
}

// Without a document nothing changes. With one, the values are refreshed at every call, but the
// argument macros are replaced only the first time. A source "a/b.c" gives "a/b.zni", "a/b.asm"
// and "a/b.hex".
void TPluginProcess::ApplyDocumentValues(const std::optional<TPluginDocumentValues>& doc,
                                         const std::string& appFolder,
                                         const std::string& pluginFolder) {
    if (!doc)
        return;
    Values.FileSource = doc->FileSource;
    Values.FileZNI = plat::changeFileExt(doc->FileSource, ".zni");
    Values.FileASM = plat::changeFileExt(doc->FileSource, ".asm");
    Values.FileHEX = plat::changeFileExt(doc->FileSource, ".hex");
    Values.Device = doc->Device;
    Values.OSC = doc->Osc;
    Values.PathCompiler = doc->CompilerFolder;
    Values.PathIDE = appFolder;
    Values.PathPlugin = pluginFolder;
    if (m_macrosApplied)
        return;
    m_macrosApplied = true;
    // Each value lands inside one argument, whatever it holds: no quoting is needed.
    ReplaceArgumentMacro(m_arguments, "$SOURCE", Values.FileSource);
    ReplaceArgumentMacro(m_arguments, "$ASM", Values.FileASM);
    ReplaceArgumentMacro(m_arguments, "$HEX", Values.FileHEX);
    ReplaceArgumentMacro(m_arguments, "$DEVICE", Values.Device);
}

// The existing file, up to 1 MiB, is passed to EncodeStartupFile together with the values. A file
// that cannot be read counts as empty.
bool TPluginProcess::WriteStartupFile(plat::WindowHandle managerId,
                                      const std::string& userPluginFolder,
                                      const std::optional<std::string>& redirectName) {
    if (m_startupFile.empty())
        return false;
    Values.ManagerID = static_cast<int32_t>(managerId);
    Values.RuntimeFolder = plat::runtimeFolder();
    Values.PathPluginZNP = userPluginFolder;
    // The redirect values are set only when a name is given, so otherwise earlier values stay as
    // they were.
    if (redirectName) {
        Values.ProgrammerPluginName = *redirectName;
        Values.PluginRedirect = Redirect;
    }
    TFileLock lock(m_mutex.get());
    std::string existing =
        plat::readRegularFile(m_startupFile, 1 << 20, false).value_or(std::string());
    return plat::replaceFilePrivate(
        m_startupFile, torvex::EncodeStartupFile(existing, Values, redirectName.has_value()));
}

bool TPluginProcess::WriteDataFile(std::string_view text) {
    if (m_dataFile.empty())
        return false;
    TFileLock lock(m_mutex.get());
    return plat::replaceFilePrivate(m_dataFile, text);
}

bool TPluginProcess::WriteSelectionFile(std::string_view text) {
    if (m_selectionFile.empty())
        return false;
    TFileLock lock(m_mutex.get());
    return plat::replaceFilePrivate(m_selectionFile, text);
}

// At most kMaxDataText bytes are read back. A failed or oversized read gives "".
std::string TPluginProcess::ReadDataFile() {
    if (m_dataFile.empty())
        return {};
    TFileLock lock(m_mutex.get());
    return plat::readRegularFile(m_dataFile, kMaxDataText, false).value_or(std::string());
}

TPluginStart TPluginProcess::Start(plat::WindowHandle managerId,
                                   const std::string& userPluginFolder,
                                   const std::optional<std::string>& redirectName,
                                   const std::function<bool(const std::string&)>& opener) {
    const std::string& target = m_def.TargetPath;
    // A target that is not executable may still be opened: a document by its absolute path, a web
    // address trimmed. Anything else fails and deletes the claimed files.
    if (!plat::isExecutableFile(target)) {
        // Only a web address or a document may go to the desktop's default program.
        bool document = !IsWebAddress(target) && plat::fileExists(target);
        if ((IsWebAddress(target) || document) && opener &&
            opener(document ? plat::absolutePath(target) : plat::trim(target)))
            return TPluginStart::Opened;
        deleteFiles();
        return TPluginStart::Failed;
    }
    // Both files are emptied before launch, so the plug-in never reads data left over from
    // earlier. The startup file is written only when the parameters use $PLUGIN.
    bool ok = WriteDataFile("") && WriteSelectionFile("");
    if (ok && m_def.Parameters.find("$PLUGIN") != std::string::npos)
        ok = WriteStartupFile(managerId, userPluginFolder, redirectName);
    if (ok)
        ok = m_process.start(plat::absolutePath(target), m_arguments);
    // Any failing step deletes the claimed files, so a failed start leaves nothing behind.
    if (!ok) {
        deleteFiles();
        return TPluginStart::Failed;
    }
    return TPluginStart::Started;
}

// False for a target that was never started, such as an opened document.
bool TPluginProcess::Running() {
    return m_process.started() && m_process.running();
}

void TPluginProcess::RequestClose() {
    if (!Running())
        return;
    const uint32_t closeMessage = plat::RegisterWindowMessage(plat::kCloseRequestMessageName);
    // If registering the message fails, or no window of the process is reached, reached stays 0
    // and the process is terminated.
    int reached =
        closeMessage ? plat::PostToProcessWindows(m_process.pid(), closeMessage, 0, 0) : 0;
    // A program without a window here hears the request as a termination signal.
    if (reached == 0)
        m_process.terminate();
}
