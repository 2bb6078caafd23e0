#pragma once
// The folder search: finds the folder that holds a program of a given name (or of any of
// several names) on this machine, on a thread of its own at idle priority, reporting the
// folders it enters. It serves the programmer launch, the bootloader commands, the install
// wizard and the compiler search. The window that waits for it hands its reports over to the
// user-interface thread; the search itself touches nothing but its own fields.

#include "platform/FolderScan.h"
#include "platform/MountTable.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <vector>

/// The display form of a folder being entered: a path with fewer than two "/" unchanged,
/// otherwise its part up to the first "/", "...", and its part from the last "/" on
/// ("/usr/share/doc" gives "/.../doc").
std::string ShortenPath(std::string_view path);

/// True when the name of a file on disk is what the search looks for. Names match exactly
/// (names on this platform are case-sensitive), except names with Windows spelling (ending in
/// ".exe", as the programmer catalogue may spell them): those also match in any letter case,
/// with or without the ".exe" ("MPLAB.exe" finds "mplab").
bool SearchNameMatches(std::string_view wanted, std::string_view onDisk);

/// Where a search looks, in order, and what it never enters.
struct TSearchPlaces {
    std::vector<std::string> Roots;
    /// Folders never entered, by path (as reached).
    std::vector<std::string> ExcludedFolders;
    /// File systems never entered, by device number (also when reached through a link).
    std::vector<uint64_t> ExcludedDevices;
};

/// This platform's answer to "every fixed drive": the likely places first (the program folder,
/// the home folder, /opt, /usr/local, /usr), then the mount points of the local disk file
/// systems in the mount table's order. /proc, /sys, /dev and /run, every pseudo and network
/// file system, and memory file systems mounted below those four are never entered.
TSearchPlaces SearchPlacesFor(const std::vector<plat::MountEntry>& mounts,
                              const std::string& programFolder, const std::string& home);
/// SearchPlacesFor this process's mount table, program folder and home folder.
TSearchPlaces DefaultSearchPlaces();

/// One search. Set the names (and, to search elsewhere, Places), then Start it on its thread
/// or call Search on the calling thread. The object stops and waits for its thread when it is
/// destroyed, so the thread never outlives its owner.
class TSearchThread {
public:
    /// Places become DefaultSearchPlaces().
    TSearchThread();
    explicit TSearchThread(TSearchPlaces places);
    ~TSearchThread();
    TSearchThread(const TSearchThread&) = delete;
    TSearchThread& operator=(const TSearchThread&) = delete;

    /// The name to find (used when Names is empty).
    std::string FileName;
    /// Names to find; any of them counts.
    std::vector<std::string> Names;
    TSearchPlaces Places;
    /// Called with ShortenPath of each folder entered, on the searching thread.
    std::function<void(const std::string& folder)> OnProgress;
    /// Called once on the searching thread as the last thing it does (not by Search).
    std::function<void()> OnEnd;

    /// The thread runs at idle priority (the default), so a search never slows the machine
    /// down. An idle thread gets next to no time while other work keeps the processors busy;
    /// a caller that must see the end on a loaded machine (the tests) clears this.
    bool IdlePriority = true;

    /// Starts the search on a thread of its own (once).
    void Start();
    /// Asks the search to stop; it notices before the next folder entry it looks at.
    void Cancel() { m_cancelled.store(true, std::memory_order_relaxed); }
    bool Cancelled() const { return m_cancelled.load(std::memory_order_relaxed); }
    /// True once the thread started by Start has ended (the results may then be read).
    bool Finished() const { return m_finished.load(std::memory_order_acquire); }
    /// Waits for the thread started by Start.
    void Wait();

    /// Runs the search on the calling thread. True when a match was found.
    bool Search();

    /// Results, valid once the search has ended.
    bool Found() const { return m_found; }
    /// The folder of the match, without a trailing "/" ("/" for the root).
    const std::string& FoundFolder() const { return m_foundFolder; }
    /// The name of the match as it is on disk.
    const std::string& FoundName() const { return m_foundName; }

private:
    bool searchTree(const std::string& root);
    bool wanted(std::string_view name) const;
    bool excludedFolder(const std::string& path) const;
    bool excludedDevice(uint64_t device) const;
    void progress(const std::string& folder);

    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_finished{false};
    bool m_found = false;
    std::string m_foundFolder;
    std::string m_foundName;
    /// Folders entered so far: a folder met again (through a link) is not searched again,
    /// which also ends every loop of links.
    std::unordered_set<plat::FolderId, plat::FolderIdHash> m_visited;
    std::thread m_thread;
};
