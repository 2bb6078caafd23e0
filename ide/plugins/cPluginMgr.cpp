/*
 * Keeps the plug-in definitions read from the ".znp" files, the processes started from them, and a
 * shared directory block that lists those processes for other programs to read. The constructor
 * reads the definitions, starts the repeating watch timer and writes a first directory. WatchTick
 * removes ended processes and reloads when the definition files change. Execute applies the
 * instance mode before it starts anything, and each change to the process list is followed by
 * writeDirectory and OnProcessesChanged. NotifyAndWait keeps its pending sends in a shared TWait
 * that finishWait settles once. HandleMessage checks the plug-in ID and the sender before it hands
 * a command to handleGet or handleSet.
 */
#include "plugins/cPluginMgr.h"

#include "platform/FileUtil.h"
#include "platform/Folders.h"
#include "platform/PrivateFiles.h"
#include "platform/ProcessTree.h"
#include "platform/TextUtil.h"
#include "platform/cMMObject.h"

#include <algorithm>
#include <set>

namespace {

/// Folders deeper than this below the plug-in folder are not searched.
constexpr int kMaxDiscoverDepth = 16;

// An empty runtime folder gives an empty result, which the constructor treats as having no file
// folder.
std::string defaultFileFolder() {
    std::string rt = plat::runtimeFolder();
    return rt.empty() ? std::string() : rt + "/plugins";
}

// Each folder's identity pair goes into seen before the depth test, so a folder reached again
// through a link is skipped. Below depth 16 nothing more is searched. The extension is compared in
// lower case, so "X.ZNP" is found too.
void discover(const std::string& folder, std::vector<std::string>& list,
              std::set<std::pair<uint64_t, uint64_t>>& seen, int depth) {
    auto id = plat::folderIdentity(folder);
    // A folder whose identity cannot be read is skipped together with everything below it.
    if (!id || !seen.insert(*id).second || depth > kMaxDiscoverDepth)
        return;
    for (const auto& e : plat::listDir(folder)) {
        std::string path = plat::joinPath(folder, e.name);
        if (e.isDir)
            discover(path, list, seen, depth + 1);
        else if (plat::toLowerAscii(plat::extractFileExt(e.name)) == ".znp")
            list.push_back(path);
    }
}

// The SubMenu is only tested after trimming, but it is returned untrimmed. A SubMenu of "  " sorts
// by Caption; a SubMenu of " Tools" sorts by " Tools".
std::string sortKey(const TPlugin& p) {
    std::string sub = plat::trim(p.SubMenu);
    return sub.empty() ? p.Caption : p.SubMenu;
}

} // namespace

/// A notification that is waited for.
struct TPluginMgr::TWait {
    torvex::TNotifyCode Code;
    std::function<void(const TPluginNotifyAnswer&)> Done;
    TPluginNotifyAnswer Answer;
    // Each pending send is paired with the scheduler ID of the watch on its descriptor. A reset
    // pointer marks a send that has already been answered.
    std::vector<std::pair<std::unique_ptr<plat::PendingSend>, TPluginScheduler::TId>> Sends;
    // A value of 0 means no timer was started, so finishWait stops nothing.
    TPluginScheduler::TId Timer = 0;
    // Set by the first finishWait call; later calls and late watch callbacks then do nothing.
    bool Finished = false;
};

TPluginMgr::TPluginMgr(TPluginScheduler& scheduler) : TPluginMgr(scheduler, TOptions{}) {}

// The order matters: folders and message IDs come first, then Reload, so the watch timer has an
// m_seen to compare against. The directory block comes last.
TPluginMgr::TPluginMgr(TPluginScheduler& scheduler, TOptions options)
    : m_scheduler(scheduler), m_options(std::move(options)), m_pluginFolder(GetUserPluginFolder()) {
    if (!m_options.Opener)
        m_options.Opener = [](const std::string& target) { return plat::openWithSystem(target); };
    m_fileFolder = m_options.FileFolder.empty() ? defaultFileFolder() : m_options.FileFolder;
    // If the folder cannot be made private it is cleared. Each TPluginProcess then claims no files
    // and its file writes return false.
    if (!m_fileFolder.empty() && !plat::ensurePrivateFolder(m_fileFolder))
        m_fileFolder.clear(); // plug-ins then start without files
    // A registration that fails leaves 0, and HandleMessage never matches 0.
    m_getMessage = plat::RegisterWindowMessage(torvex::PluginGetMessageName);
    m_setMessage = plat::RegisterWindowMessage(torvex::PluginSetMessageName);
    Reload();
    m_watchTimer = m_scheduler.StartTimer(m_options.WatchIntervalMs, true, [this] { WatchTick(); });
    // No process exists yet, so this first directory holds ManagerID 0 and no entries.
    m_directory = std::make_unique<TMMObject>(torvex::PluginDirectoryBlockName);
    m_directory->CreateBlock(torvex::PluginDirectoryBlockSize);
    writeDirectory();
}

// Shutdown runs first, so the writeDirectory calls made by removeProcess still reach the block
// before it is freed.
TPluginMgr::~TPluginMgr() {
    Shutdown();
    m_directory.reset();
}

// The directory is rewritten so that readers see the new ManagerID at once.
void TPluginMgr::SetManagerWindow(plat::WindowHandle window) {
    m_managerId = window;
    writeDirectory();
}

TPluginFolders TPluginMgr::Folders() const {
    TPluginFolders f;
    f.AppFolder = GetAppFolder();
    f.PluginFolder = GetPluginFolder();
    // The environment's folder wins over the option callback. With neither, CompilerFolder stays
    // empty.
    if (m_env)
        f.CompilerFolder = m_env->CompilerFolder();
    else if (m_options.CompilerFolder)
        f.CompilerFolder = m_options.CompilerFolder();
    return f;
}

// ---- definitions ----

void TPluginMgr::Discover(const std::string& folder, std::vector<std::string>& list) {
    // A fresh seen set is used for each call, so separate searches do not suppress each other's
    // folders.
    std::set<std::pair<uint64_t, uint64_t>> seen;
    discover(folder, list, seen, 0);
}

// A file whose time cannot be read is stamped 0. The result keeps Discover's order, so the vector
// comparison in WatchTick is order-sensitive.
std::vector<TPluginMgr::TFileStamp> TPluginMgr::snapshot() const {
    std::vector<std::string> files;
    Discover(m_pluginFolder, files);
    std::vector<TFileStamp> stamps;
    for (auto& f : files)
        stamps.push_back({f, plat::fileModTime(f).value_or(0)});
    return stamps;
}

void TPluginMgr::Reload() {
    m_definitions.clear();
    // m_seen also holds files that fail to read, so a broken file does not trigger a reload at
    // every tick.
    m_seen = snapshot();
    const TPluginFolders folders = Folders();
    for (const auto& stamp : m_seen) {
        auto p = std::make_unique<TPlugin>();
        if (p->ReadFromFile(stamp.Path) != TZnpRead::Ok)
            continue;
        p->ResolveTarget(folders);
        m_definitions.push_back(std::move(p));
    }
    // A stable sort keeps discovery order among definitions with equal keys.
    std::stable_sort(m_definitions.begin(), m_definitions.end(),
                     [](const auto& a, const auto& b) { return sortKey(*a) < sortKey(*b); });
    // Slots are counted only for definitions with both an icon and ShowOnToolbar. For example, A
    // (icon, toolbar) gets 0, B (no icon) gets -1 and C (icon, toolbar) gets 1.
    int k = 0;
    for (auto& p : m_definitions) {
        p->IconFile = FindPluginIcon(p->DefinitionFile, m_pluginFolder);
        p->HasIcon = !p->IconFile.empty();
        p->ImageIndex = -1;
        if (p->HasIcon && p->ShowOnToolbar)
            p->ImageIndex = k++;
    }
}

// This counts ShowOnToolbar alone, whether or not an icon was found, so it can be larger than the
// number of ImageIndex values assigned in Reload.
int TPluginMgr::ToolbarSlotCount() const {
    return static_cast<int>(std::count_if(m_definitions.begin(), m_definitions.end(),
                                          [](const auto& p) { return p->ShowOnToolbar; }));
}

TPlugin* TPluginMgr::FindByCaption(std::string_view caption) const {
    for (auto& p : m_definitions)
        if (p->Caption == caption)
            return p.get();
    return nullptr;
}

// Only the pointer is compared, so a definition pointer taken before a Reload no longer matches.
bool TPluginMgr::Contains(const TPlugin* def) const {
    return std::any_of(m_definitions.begin(), m_definitions.end(),
                       [def](const auto& p) { return p.get() == def; });
}

void TPluginMgr::GetProgrammerPlugins(std::vector<std::string>& list) const {
    for (auto& p : m_definitions)
        if (p->ProgrammerPlugin)
            list.push_back(p->Caption);
}

// ---- the directory block ----

void TPluginMgr::writeDirectory() {
    // If the block was never opened, the directory is simply not published.
    if (!m_directory || !m_directory->IsOpen())
        return;
    torvex::TPluginDirectory dir;
    dir.ManagerID = static_cast<int32_t>(m_managerId);
    for (auto& p : m_processes) {
        if (p->ProcessId() <= 0)
            continue; // an opened document or address has no process to list
        torvex::TDirectoryEntry e;
        e.ProcessId = static_cast<int32_t>(p->ProcessId());
        e.PluginID = p->PluginID();
        e.MutexName = torvex::PluginMutexName(p->PluginID());
        e.BlockName = torvex::PluginBlockName(p->PluginID());
        e.DataFile = p->DataFile();
        e.SelectionFile = p->SelectionFile();
        dir.Entries.push_back(std::move(e));
    }
    // The encoding is limited to the block's size.
    std::string bytes = torvex::EncodeDirectory(dir, size_t(m_directory->Size));
    // The lock is held across the cursor reset and all writes, so a reader never sees a
    // half-written directory.
    m_directory->Lock();
    m_directory->ResetCursor();
    for (char c : bytes)
        m_directory->WriteByte(static_cast<uint8_t>(c));
    // What a longer directory left behind is cleared, so no reader finds a stale entry.
    for (size_t i = bytes.size(); i < m_directoryLength; ++i)
        m_directory->WriteByte(0);
    m_directory->Unlock();
    // This length lets the next, shorter write clear the old tail. If the last write was 300 bytes
    // and this one is 200, bytes 200 to 299 become 0.
    m_directoryLength = bytes.size();
}

// ---- processes ----

TPluginProcess* TPluginMgr::FindProcess(int32_t pluginId) const {
    for (auto& p : m_processes)
        if (p->PluginID() == pluginId)
            return p.get();
    return nullptr;
}

std::optional<std::string> TPluginMgr::redirectName() const {
    if (m_env && m_env->PluginRedirect())
        return m_env->PluginRedirectName();
    return std::nullopt;
}

// With no active document, nullopt is passed and ApplyDocumentValues leaves the process's values
// unchanged.
void TPluginMgr::applyDocument(TPluginProcess& p) {
    std::optional<TPluginDocumentValues> doc;
    if (m_env && m_env->HasActiveDocument())
        doc = m_env->ActiveDocumentValues();
    p.ApplyDocumentValues(doc, GetAppFolder(), GetPluginFolder());
}

void TPluginMgr::settleBusy(TPluginProcess& p) {
    if (!p.Busy)
        return;
    p.Busy = false;
    // The count never goes below 0. The window is enabled again only when the last busy process
    // settles.
    if (m_busyCount > 0 && --m_busyCount == 0 && m_env)
        m_env->SetWindowEnabled(true);
}

// The process is moved out of the list before anything else, so callbacks already see the list
// without it.
void TPluginMgr::removeProcess(size_t index) {
    std::unique_ptr<TPluginProcess> p = std::move(m_processes[index]);
    m_processes.erase(m_processes.begin() + static_cast<long>(index));
    settleBusy(*p);
    // A still-running program is asked to close, and its handle is kept in m_closing until
    // reapClosing sees it end. The TPluginProcess itself is then destroyed, which deletes its
    // files.
    if (p->Running()) {
        p->RequestClose();
        m_closing.push_back(p->ReleaseProcess());
    }
    p.reset();
    writeDirectory();
    if (OnProcessesChanged)
        OnProcessesChanged(*this);
}

// The startup file is rewritten with the current document before the program is told to
// reactivate.
void TPluginMgr::reactivate(TPluginProcess& p, bool redirect) {
    p.Redirect = redirect;
    applyDocument(p);
    p.WriteStartupFile(m_managerId, m_pluginFolder, redirectName());
    // A plug-in with a registered window gets the Reactivated notification. Otherwise every window
    // of the process gets the activate message.
    if (p.Window)
        plat::PostMessage(p.Window, torvex::PluginNotifyMessage,
                          static_cast<int64_t>(torvex::TNotifyCode::Reactivated), 0);
    else
        plat::PostToProcessWindows(p.ProcessId(), torvex::PluginActivateMessage, 0, 0);
}

bool TPluginMgr::Execute(const TPlugin& def, bool redirect) {
    if (m_shutDown)
        return false;
    // IDs in use are skipped, and the count wraps from INT32_MAX to 1, so an ID is never 0 or
    // negative. If m_nextId is INT32_MAX and that ID is free, this launch takes INT32_MAX and the
    // next one starts at 1.
    int32_t id = m_nextId;
    while (FindProcess(id))
        id = id == INT32_MAX ? 1 : id + 1;
    m_nextId = id == INT32_MAX ? 1 : id + 1;

    // The process is built before the instance check. When mode 1 returns early, p is destroyed
    // and the files it claimed are deleted.
    auto p = std::make_unique<TPluginProcess>(def, id, m_fileFolder);
    p->Redirect = redirect;
    applyDocument(*p);
    for (size_t i = 0; i < m_processes.size(); ++i) {
        TPluginProcess& other = *m_processes[i];
        // Only running processes whose TargetPath matches without regard to case are considered.
        if (!plat::iequals(other.Definition().TargetPath, def.TargetPath) || !other.Running())
            continue;
        // Mode 0 replaces the first running match. Any mode other than 0 or 1 starts one more
        // instance.
        if (def.InstanceMode == 0) {
            removeProcess(i);
            break;
        }
        if (def.InstanceMode == 1) {
            reactivate(other, redirect);
            return true;
        }
    }
    // An Opened result is kept in the list too. It has no process, so writeDirectory skips it and
    // the next WatchTick removes it because it is not Running.
    TPluginStart started = p->Start(m_managerId, m_pluginFolder, redirectName(), m_options.Opener);
    if (started == TPluginStart::Failed)
        return false;
    m_processes.push_back(std::move(p));
    writeDirectory();
    if (OnProcessesChanged)
        OnProcessesChanged(*this);
    return true;
}

// Each Execute result is discarded, so one plug-in that fails to start does not stop the rest.
void TPluginMgr::AutoExecute() {
    std::vector<TPlugin*> marked;
    for (auto& p : m_definitions)
        if (p->AutoExecute)
            marked.push_back(p.get());
    for (TPlugin* p : marked)
        Execute(*p, false);
}

// Handles of closed programs are dropped once their processes have ended.
void TPluginMgr::reapClosing() {
    m_closing.erase(std::remove_if(m_closing.begin(), m_closing.end(),
                                   [](plat::Process& pr) { return !pr.running(); }),
                    m_closing.end());
}

void TPluginMgr::WatchTick() {
    if (m_shutDown)
        return;
    reapClosing();
    // The loop runs backwards because removeProcess erases from m_processes.
    for (size_t i = m_processes.size(); i-- > 0;)
        if (!m_processes[i]->Running())
            removeProcess(i);
    // A missing definition file or one that reports HasChanged ends the search at once.
    bool changed = false;
    for (auto& p : m_definitions) {
        if (!plat::fileExists(p->DefinitionFile) || p->HasChanged()) {
            changed = true;
            break;
        }
    }
    // The whole set of files and their times, readable or not, against the last reload: a
    // foreign file counts once, not at every tick.
    if (!changed)
        changed = snapshot() != m_seen;
    // When OnPluginsChanged is set, it replaces Reload. Until something calls Reload, m_seen keeps
    // its old value, so the same change is reported again at each tick.
    if (changed) {
        if (OnPluginsChanged)
            OnPluginsChanged(*this);
        else
            Reload();
    }
}

// ---- notifications ----

void TPluginMgr::Notify(torvex::TNotifyCode code) {
    if (m_shutDown)
        return;
    // A plug-in with a registered window gets the raw code. Others get only TextReloaded and
    // CompileSucceeded, as their own messages. Entries without a process, such as opened
    // documents, get nothing.
    for (auto& p : m_processes) {
        if (p->Window) {
            plat::PostMessage(p->Window, torvex::PluginNotifyMessage, static_cast<int64_t>(code),
                              0);
            continue;
        }
        if (p->ProcessId() <= 0)
            continue;
        if (code == torvex::TNotifyCode::TextReloaded)
            plat::PostToProcessWindows(p->ProcessId(), torvex::PluginDocumentMessage, 0, 0);
        else if (code == torvex::TNotifyCode::CompileSucceeded)
            plat::PostToProcessWindows(p->ProcessId(), torvex::PluginCompiledMessage, 0, 0);
    }
}

void TPluginMgr::NotifySelection(const std::string& text) {
    if (m_shutDown)
        return;
    // SelectionText is only compared here, not updated.
    for (auto& p : m_processes)
        if (p->Window && p->SelectionText != text)
            plat::PostMessage(p->Window, torvex::PluginNotifyMessage,
                              static_cast<int64_t>(torvex::TNotifyCode::SelectionChanged), 0);
}

void TPluginMgr::NotifyAndWait(torvex::TNotifyCode code,
                               std::function<void(const TPluginNotifyAnswer&)> done) {
    // Only plug-ins with a registered window are asked, and a send that cannot begin is not
    // counted at all. After Shutdown no send is begun, so done runs at once with zeros.
    auto wait = std::make_shared<TWait>();
    wait->Code = code;
    wait->Done = std::move(done);
    if (!m_shutDown) {
        for (auto& p : m_processes) {
            if (!p->Window)
                continue;
            auto send = plat::BeginSendMessage(p->Window, torvex::PluginNotifyMessage,
                                               static_cast<int64_t>(code), 0);
            if (send)
                wait->Sends.emplace_back(std::move(send), 0);
        }
    }
    // With nothing pending, done runs before NotifyAndWait returns.
    if (wait->Sends.empty()) {
        finishWait(wait);
        return;
    }
    m_waits.push_back(wait);
    // Callbacks hold only a weak pointer, so the wait is freed once finishWait removes it from
    // m_waits. A late callback then finds it expired or Finished.
    std::weak_ptr<TWait> weak = wait;
    for (auto& [send, watch] : wait->Sends) {
        plat::PendingSend* s = send.get();
        // When a reply becomes readable, a true takeResult counts as Answered. The watch is
        // stopped and the send reset either way, and the last open send finishes the wait.
        watch = m_scheduler.WatchReadable(s->fd(), [this, weak, s] {
            auto w = weak.lock();
            if (!w || w->Finished)
                return;
            for (auto& entry : w->Sends) {
                if (entry.first.get() != s)
                    continue;
                if (s->takeResult())
                    ++w->Answer.Answered;
                m_scheduler.Stop(entry.second);
                entry.first.reset();
                break;
            }
            bool open = std::any_of(w->Sends.begin(), w->Sends.end(),
                                    [](const auto& e) { return e.first != nullptr; });
            if (!open)
                finishWait(w);
        });
    }
    // The one-shot time limit finishes the wait, and finishWait counts each send still open as
    // Unanswered. For example, 3 sends with 2 answered in time give Answered 2 and Unanswered 1.
    wait->Timer = m_scheduler.StartTimer(m_options.NotifyWaitMs, false, [this, weak] {
        if (auto w = weak.lock())
            finishWait(w);
    });
}

// Callers pass their own shared pointer, so erasing the wait from m_waits here does not free it
// before done has run.
void TPluginMgr::finishWait(const std::shared_ptr<TWait>& wait) {
    if (wait->Finished)
        return;
    wait->Finished = true;
    if (wait->Timer)
        m_scheduler.Stop(wait->Timer);
    for (auto& [send, watch] : wait->Sends) {
        if (watch)
            m_scheduler.Stop(watch);
        if (send)
            ++wait->Answer.Unanswered;
        send.reset();
    }
    // done runs last, after the wait is out of m_waits, so a done that starts a new wait does not
    // see this one.
    m_waits.erase(std::remove(m_waits.begin(), m_waits.end(), wait), m_waits.end());
    if (wait->Done)
        wait->Done(wait->Answer);
}

// Every unfinished wait for that code is marked, and a later answer overwrites an earlier one. For
// CompileStarting, 1 asks to fail the compile and 2 to skip it.
bool TPluginMgr::recordAnswer(torvex::TNotifyCode waited, bool fail) {
    bool any = false;
    for (auto& wait : m_waits) {
        if (wait->Code != waited || wait->Finished)
            continue;
        any = true;
        if (waited == torvex::TNotifyCode::CompileStarting)
            wait->Answer.CompileReply = fail ? 1 : 2;
        else
            wait->Answer.TakenOver = true;
    }
    return any;
}

// ---- the message hook ----

bool TPluginMgr::senderAllowed(const TPluginProcess& p, pid_t sender) const {
    // The sender must be the plug-in's own process or one of its descendants. An entry without a
    // process (ID 0 or below) never qualifies.
    return p.ProcessId() > 0 && plat::isSameOrDescendant(sender, p.ProcessId());
}

// wParam carries the plug-in ID and lParam the command code. Each is range-checked before it is
// narrowed to int32_t.
std::optional<int64_t> TPluginMgr::HandleMessage(const plat::Message& m) {
    const bool refresh = m.msg == torvex::PluginRefreshMessage;
    const bool get = m_getMessage != 0 && m.msg == m_getMessage;
    const bool set = m_setMessage != 0 && m.msg == m_setMessage;
    if (!refresh && !get && !set)
        return std::nullopt;
    if (m_shutDown || m.wParam <= 0 || m.wParam > INT32_MAX)
        return torvex::CommandIgnored;
    TPluginProcess* p = FindProcess(static_cast<int32_t>(m.wParam));
    if (!p || !senderAllowed(*p, m.senderPid))
        return torvex::CommandIgnored;
    if (refresh) {
        applyDocument(*p);
        // A refresh rewrites the startup file with the current document and answers at once.
        p->WriteStartupFile(m_managerId, m_pluginFolder, redirectName());
        return torvex::CommandHandled;
    }
    if (m.lParam < INT32_MIN || m.lParam > INT32_MAX)
        return torvex::CommandIgnored;
    const auto code = static_cast<int32_t>(m.lParam);
    if (get)
        return handleGet(*p, code);
    // Only codes listed by CommandWaitsForCompile wait, and only when both hooks are set and
    // CommandsMustWait answers true.
    if (CommandWaitsForCompile(code) && CommandsMustWait && RunWhenReady && CommandsMustWait()) {
        // The command runs after the compile; its answer waits with it. A post just waits.
        std::shared_ptr<plat::DeferredReply> reply = m.defer();
        plat::Message later = m;
        later.connection = -1;
        const int32_t id = p->PluginID();
        // The weak pointer expires with the manager, so a task that runs later does nothing.
        std::weak_ptr<bool> alive = m_alive;
        RunWhenReady([this, alive, later, reply, id, code] {
            if (alive.expired())
                return;
            // The process is looked up again by ID, because it may have been removed while the
            // task waited. If it is gone or the manager has shut down, the answer is
            // CommandIgnored.
            TPluginProcess* q = FindProcess(id);
            const int64_t r = q && !m_shutDown ? handleSet(*q, code, later, reply)
                                               : torvex::CommandIgnored;
            // SET 18 answers through the reply when its compile ends.
            if (reply && !(q && code == int32_t(torvex::TSetCode::Compile) &&
                           r == torvex::CommandHandled))
                reply->reply(r);
        });
        return torvex::CommandHandled; // not sent: the answer was taken over
    }
    return handleSet(*p, code, m);
}

bool TPluginMgr::CommandWaitsForCompile(int32_t setCode) {
    return torvex::SetCodeMayWait(setCode);
}

// Running Shutdown twice does nothing. It also runs from the destructor.
void TPluginMgr::Shutdown() {
    if (m_shutDown)
        return;
    m_shutDown = true;
    m_scheduler.Stop(m_watchTimer);
    // A copy is needed because finishWait erases from m_waits.
    auto waits = m_waits;
    for (auto& w : waits)
        finishWait(w);
    // Processes are removed from the back, so each index stays valid while the list shrinks.
    while (!m_processes.empty())
        removeProcess(m_processes.size() - 1);
    // Any busy count left over is cleared, so the main window is not left disabled.
    if (m_busyCount > 0) {
        m_busyCount = 0;
        if (m_env)
            m_env->SetWindowEnabled(true);
    }
    m_definitions.clear();
}
