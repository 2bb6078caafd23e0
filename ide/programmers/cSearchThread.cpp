#include "programmers/cSearchThread.h"

#include "platform/FileUtil.h"
#include "platform/FolderScan.h"
#include "platform/Folders.h"
#include "platform/ProcessTree.h"
#include "platform/TextUtil.h"
#include "platform/ThreadPriority.h"

#include <algorithm>

namespace {

/// The folders no search enters, whatever lies in them.
constexpr const char* kSystemFolders[] = {"/proc", "/sys", "/dev", "/run"};

bool isAtOrBelow(std::string_view path, std::string_view folder) {
    return path == folder ||
           (path.size() > folder.size() && path.substr(0, folder.size()) == folder &&
            path[folder.size()] == '/');
}

std::string withoutTrailingSlash(std::string_view path) {
    std::string p(path);
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    return p;
}

void addOnce(std::vector<std::string>& list, const std::string& item) {
    if (std::find(list.begin(), list.end(), item) == list.end())
        list.push_back(item);
}

} // namespace

std::string ShortenPath(std::string_view path) {
    const size_t first = path.find('/');
    const size_t last = path.rfind('/');
    if (first == std::string_view::npos || first == last)
        return std::string(path);
    return std::string(path.substr(0, first + 1)) + "..." + std::string(path.substr(last));
}

bool SearchNameMatches(std::string_view wanted, std::string_view onDisk) {
    if (wanted.empty())
        return false;
    if (onDisk == wanted)
        return true;
    if (!plat::iendsWith(wanted, ".exe"))
        return false;
    const std::string_view bare = wanted.substr(0, wanted.size() - 4);
    return plat::iequals(onDisk, wanted) || (!bare.empty() && plat::iequals(onDisk, bare));
}

TSearchPlaces SearchPlacesFor(const std::vector<plat::MountEntry>& mounts,
                              const std::string& programFolder, const std::string& home) {
    TSearchPlaces places;
    for (const std::string& root :
         {programFolder, home, std::string("/opt"), std::string("/usr/local"), std::string("/usr")})
        if (plat::isAbsolutePath(root))
            addOnce(places.Roots, withoutTrailingSlash(root));

    uint64_t rootDevice = 0;
    bool haveRootDevice = false;
    for (const auto& m : mounts)
        if (m.mountPoint == "/") {
            rootDevice = m.device;
            haveRootDevice = true;
        }

    for (const char* folder : kSystemFolders)
        addOnce(places.ExcludedFolders, folder);
    for (const auto& m : mounts) {
        const plat::FileSystemClass kind = plat::classifyFileSystem(m.fsType);
        bool below = false;
        for (const char* folder : kSystemFolders)
            below = below || isAtOrBelow(m.mountPoint, folder);
        const bool excluded = kind == plat::FileSystemClass::Pseudo ||
                              kind == plat::FileSystemClass::Network ||
                              (below && kind != plat::FileSystemClass::LocalDisk);
        if (excluded) {
            addOnce(places.ExcludedFolders, m.mountPoint);
            // A device shared with the root file system (a bind mount) must not shut the
            // whole disk out.
            if (!(haveRootDevice && m.device == rootDevice) &&
                std::find(places.ExcludedDevices.begin(), places.ExcludedDevices.end(), m.device) ==
                    places.ExcludedDevices.end())
                places.ExcludedDevices.push_back(m.device);
        } else if (kind == plat::FileSystemClass::LocalDisk && !below) {
            addOnce(places.Roots, m.mountPoint);
        }
    }
    return places;
}

TSearchPlaces DefaultSearchPlaces() {
    return SearchPlacesFor(plat::readMountTable(), GetAppFolder(), plat::homeFolder());
}

TSearchThread::TSearchThread() : Places(DefaultSearchPlaces()) {}

TSearchThread::TSearchThread(TSearchPlaces places) : Places(std::move(places)) {}

TSearchThread::~TSearchThread() {
    Cancel();
    if (m_thread.joinable())
        m_thread.join();
}

void TSearchThread::Start() {
    if (m_thread.joinable())
        return;
    m_thread = std::thread([this] {
        if (IdlePriority)
            (void)plat::setCurrentThreadIdlePriority();
        Search();
        m_finished.store(true, std::memory_order_release);
        if (OnEnd)
            OnEnd();
    });
}

void TSearchThread::Wait() {
    if (m_thread.joinable())
        m_thread.join();
}

bool TSearchThread::wanted(std::string_view name) const {
    if (Names.empty())
        return SearchNameMatches(FileName, name);
    for (const auto& n : Names)
        if (SearchNameMatches(n, name))
            return true;
    return false;
}

bool TSearchThread::excludedFolder(const std::string& path) const {
    return std::find(Places.ExcludedFolders.begin(), Places.ExcludedFolders.end(), path) !=
           Places.ExcludedFolders.end();
}

bool TSearchThread::excludedDevice(uint64_t device) const {
    return std::find(Places.ExcludedDevices.begin(), Places.ExcludedDevices.end(), device) !=
           Places.ExcludedDevices.end();
}

void TSearchThread::progress(const std::string& folder) {
    if (OnProgress)
        OnProgress(ShortenPath(folder));
}

bool TSearchThread::Search() {
    m_found = false;
    m_foundFolder.clear();
    m_foundName.clear();
    m_visited.clear();
    for (const auto& r : Places.Roots) {
        if (Cancelled())
            return false;
        if (!plat::isAbsolutePath(r))
            continue;
        const std::string root = withoutTrailingSlash(r);
        if (excludedFolder(root))
            continue;
        const plat::PathInfo info = plat::pathInfo(root);
        if (info.kind != plat::PathKind::Folder || excludedDevice(info.id.device) ||
            !m_visited.insert(info.id).second)
            continue;
        progress(root);
        if (searchTree(root))
            return true;
    }
    m_visited.clear();
    return false;
}

bool TSearchThread::searchTree(const std::string& root) {
    // Depth first, each folder's entries in order, as a recursive search would go; the stack
    // is explicit so that a deep tree costs neither the thread's stack nor a descriptor per
    // level (each listing is read whole and closed before going down).
    struct Frame {
        std::string path;
        std::vector<plat::ListedEntry> entries;
        size_t next = 0;
    };
    std::vector<Frame> stack;
    stack.push_back({root, plat::listFolder(root, &m_cancelled).entries, 0});
    while (!stack.empty()) {
        if (Cancelled())
            return false;
        Frame& top = stack.back();
        if (top.next >= top.entries.size()) {
            stack.pop_back();
            continue;
        }
        const plat::ListedEntry& entry = top.entries[top.next++];
        const std::string child = top.path == "/" ? "/" + entry.name : top.path + "/" + entry.name;

        bool folder = entry.kind == plat::ListedKind::Folder;
        bool file = entry.kind == plat::ListedKind::File;
        plat::PathInfo info;
        bool looked = false;
        if (entry.kind == plat::ListedKind::Link || entry.kind == plat::ListedKind::Unknown) {
            // A link to a file is a program by its own name; a link to a folder is entered
            // unless the folder was met before.
            if (entry.kind == plat::ListedKind::Link && excludedFolder(child))
                continue;
            info = plat::pathInfo(child);
            looked = true;
            folder = info.kind == plat::PathKind::Folder;
            file = info.kind == plat::PathKind::File;
        }
        if (file) {
            if (wanted(entry.name) && plat::isExecutableFile(child)) {
                m_found = true;
                m_foundFolder = top.path;
                m_foundName = entry.name;
                return true;
            }
            continue;
        }
        if (!folder || excludedFolder(child))
            continue;
        if (!looked) {
            info = plat::pathInfo(child);
            if (info.kind != plat::PathKind::Folder)
                continue;
        }
        if (excludedDevice(info.id.device) || !m_visited.insert(info.id).second)
            continue;
        progress(child);
        // top may move when the stack grows: nothing below uses it.
        stack.push_back({child, plat::listFolder(child, &m_cancelled).entries, 0});
    }
    return false;
}
