#include "platform/MountTable.h"

#include "platform/FileUtil.h"
#include "platform/TextUtil.h"

#include <algorithm>
#include <sys/sysmacros.h>

namespace plat {

namespace {

/// Undoes the kernel's octal escapes ("\040" blank, "\011" tab, "\012" line feed, "\134" \).
std::string unescapeMountField(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size()) {
            const char a = s[i + 1], b = s[i + 2], c = s[i + 3];
            if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7') {
                out += char((a - '0') * 64 + (b - '0') * 8 + (c - '0'));
                i += 3;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ')
            ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ')
            ++i;
        if (i > start)
            out.push_back(line.substr(start, i - start));
    }
    return out;
}

bool parseUnsigned(std::string_view s, uint64_t& out) {
    if (s.empty() || s.size() > 10)
        return false;
    uint64_t n = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + uint64_t(c - '0');
    }
    out = n;
    return true;
}

} // namespace

std::vector<MountEntry> parseMountInfo(std::string_view text) {
    // 36 35 98:0 /mnt1 /mnt2 rw,noatime master:1 - ext3 /dev/root rw,errors=continue
    // (1)(2) (3)  (4)   (5)     (6)        (7...)  - (fs type) (source) (options)
    std::vector<MountEntry> out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        const auto f = fields(line);
        if (f.size() < 7)
            continue;
        const auto dash = std::find(f.begin() + 6, f.end(), std::string_view("-"));
        if (dash == f.end() || dash + 1 == f.end())
            continue;
        const std::string_view dev = f[2];
        const size_t colon = dev.find(':');
        uint64_t major = 0, minor = 0;
        if (colon == std::string_view::npos || !parseUnsigned(dev.substr(0, colon), major) ||
            !parseUnsigned(dev.substr(colon + 1), minor))
            continue;
        MountEntry e;
        e.device = uint64_t(makedev(unsigned(major), unsigned(minor)));
        e.mountPoint = unescapeMountField(f[4]);
        e.fsType = unescapeMountField(*(dash + 1));
        if (e.mountPoint.empty() || e.mountPoint[0] != '/')
            continue;
        out.push_back(std::move(e));
    }
    return out;
}

std::vector<MountEntry> readMountTable() {
    const auto text = readFile("/proc/self/mountinfo");
    return text ? parseMountInfo(*text) : std::vector<MountEntry>{};
}

FileSystemClass classifyFileSystem(std::string_view fsType) {
    static constexpr std::string_view kDisk[] = {
        "ext2", "ext3",     "ext4",   "xfs",  "btrfs", "f2fs",    "jfs",     "reiserfs",
        "vfat", "msdos",    "exfat",  "ntfs", "ntfs3", "fuseblk", "hfs",     "hfsplus",
        "zfs",  "bcachefs", "nilfs2", "ufs",  "minix", "overlay", "ecryptfs"};
    static constexpr std::string_view kPseudo[] = {
        "proc",      "sysfs",   "devtmpfs",   "devpts", "cgroup",      "cgroup2",
        "debugfs",   "tracefs", "securityfs", "pstore", "bpf",         "configfs",
        "fusectl",   "mqueue",  "hugetlbfs",  "autofs", "binfmt_misc", "efivarfs",
        "selinuxfs", "nsfs",    "rpc_pipefs", "nfsd",   "devfs",       "usbfs"};
    static constexpr std::string_view kNetwork[] = {
        "nfs",  "nfs4", "cifs", "smb3",      "smbfs",  "smb2", "ncpfs", "ncp",   "afs",
        "coda", "ceph", "9p",   "glusterfs", "lustre", "gpfs", "davfs", "sshfs", "fuse"};
    const std::string type = toLowerAscii(fsType);
    for (auto t : kDisk)
        if (type == t)
            return FileSystemClass::LocalDisk;
    for (auto t : kPseudo)
        if (type == t)
            return FileSystemClass::Pseudo;
    for (auto t : kNetwork)
        if (type == t)
            return FileSystemClass::Network;
    // "fuse.sshfs", "fuse.rclone", "fuse.gvfsd-fuse": what lies behind a user-space file
    // system is not known, and many are remote.
    if (type.rfind("fuse.", 0) == 0)
        return FileSystemClass::Network;
    return FileSystemClass::Other;
}

} // namespace plat
