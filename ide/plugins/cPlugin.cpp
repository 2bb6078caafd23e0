/*
 * Reads, writes and locates plugin definition (".znp") files. A definition is a flat sequence of
 * typed values: a type byte, then a little-endian integer of one, two or four bytes, a
 * length-prefixed text, or nothing for a boolean. ParseZnp and WriteZnp walk the same field order,
 * and the last three booleans are present only from format version 2 on. TPlugin holds a named
 * lock around each file access and records the file's modification time, which HasChanged compares
 * with later. ResolveTargetPath expands a folder macro and falls back to a file beside the
 * definition.
 */
#include "plugins/cPlugin.h"

#include "platform/FileUtil.h"
#include "platform/NamedLock.h"
#include "platform/PrivateFiles.h"
#include "platform/TextUtil.h"

#include "torvex/PluginWire.h"

namespace {

constexpr int kMutexMs = 1000;

enum : uint8_t {
    kInt8 = 2,
    kInt16 = 3,
    kInt32 = 4,
    kShortText = 6,
    kFalse = 8,
    kTrue = 9,
    kLongText = 12,
};

/// Reads the typed values of a ".znp" file; any value that is not all there fails.
class TZnpReader {
public:
    // Holds only a view, so bytes must outlive the reader. m_ok never turns back to true once
    // cleared, so a single ok() check after a group of reads catches a failure in any of them.
    explicit TZnpReader(std::string_view bytes) : m_bytes(bytes) {}
    bool ok() const { return m_ok; }

    std::string text() {
        uint8_t type = byte();
        size_t len = 0;
        // Short text has a one-byte length, 0 to 255. Long text has a four-byte little-endian
        // length.
        if (type == kShortText) {
            len = byte();
        } else if (type == kLongText) {
            len = uint32();
        } else {
            m_ok = false;
            return {};
        }
        // Compares len with the bytes that remain, rather than adding it to m_pos, so a huge
        // stored length cannot wrap around. The m_ok test catches a length cut off by the end of
        // the data.
        if (!m_ok || len > m_bytes.size() - m_pos) {
            m_ok = false;
            return {};
        }
        std::string s(m_bytes.substr(m_pos, len));
        m_pos += len;
        return s;
    }

    int32_t integer() {
        uint8_t type = byte();
        // Each width is sign-extended: an Int8 byte FF reads -1, and Int16 bytes 00 80 read
        // -32768.
        if (type == kInt8)
            return static_cast<int8_t>(byte());
        if (type == kInt16) {
            uint16_t v = byte();
            v = static_cast<uint16_t>(v | byte() << 8);
            return static_cast<int16_t>(v);
        }
        if (type == kInt32)
            return static_cast<int32_t>(uint32());
        m_ok = false;
        return 0;
    }

    /// Only the type byte is consumed: any type other than "true" reads as false.
    bool boolean() { return byte() == kTrue; }

private:
    // Past the end this returns 0 and marks failure without advancing.
    uint8_t byte() {
        if (m_pos >= m_bytes.size()) {
            m_ok = false;
            return 0;
        }
        return static_cast<uint8_t>(m_bytes[m_pos++]);
    }
    // Little-endian: the bytes 01 02 00 00 give 0x0201, which is 513.
    uint32_t uint32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= uint32_t(byte()) << (8 * i);
        return v;
    }

    std::string_view m_bytes;
    size_t m_pos = 0;
    bool m_ok = true;
};

void putText(std::string& out, std::string_view s) {
    // Text shorter than 256 bytes uses the one-byte length. A 300-byte caption is written as type
    // 12, then 2C 01 00 00, then the 300 bytes.
    if (s.size() < 256) {
        out += static_cast<char>(kShortText);
        out += static_cast<char>(s.size());
    } else {
        out += static_cast<char>(kLongText);
        uint32_t n = static_cast<uint32_t>(s.size());
        for (int i = 0; i < 4; ++i)
            out += static_cast<char>(n >> (8 * i));
    }
    out.append(s);
}

void putInteger(std::string& out, int32_t v) {
    // The smallest form that holds the value is used. 100 takes two bytes, 1000 takes three (type
    // 3, then E8 03), and 70000 takes five.
    if (v >= -128 && v <= 127) {
        out += static_cast<char>(kInt8);
        out += static_cast<char>(static_cast<int8_t>(v));
    } else if (v >= -32768 && v <= 32767) {
        out += static_cast<char>(kInt16);
        uint16_t u = static_cast<uint16_t>(static_cast<int16_t>(v));
        out += static_cast<char>(u);
        out += static_cast<char>(u >> 8);
    } else {
        out += static_cast<char>(kInt32);
        uint32_t u = static_cast<uint32_t>(v);
        for (int i = 0; i < 4; ++i)
            out += static_cast<char>(u >> (8 * i));
    }
}

void putBool(std::string& out, bool b) {
    out += static_cast<char>(b ? kTrue : kFalse);
}

/// Replaces the first occurrence of macro; false when there is none.
bool replaceFirst(std::string& s, std::string_view macro, std::string_view value) {
    auto p = s.find(macro);
    if (p == std::string::npos)
        return false;
    s.replace(p, macro.size(), value);
    return true;
}

} // namespace

TZnpRead ParseZnp(std::string_view bytes, TPluginDefinition& def) {
    TZnpReader r(bytes);
    // Text that cannot be read as the signature is an Error; readable text other than the
    // signature is NotPlugin.
    std::string signature = r.text();
    if (!r.ok())
        return TZnpRead::Error;
    if (signature != "ZNPLUGIN")
        return TZnpRead::NotPlugin;
    int32_t version = r.integer();
    if (!r.ok())
        return TZnpRead::Error;
    // Versions up to 2 are accepted. Version 1 files lack the last three booleans, which then keep
    // TPluginDefinition's defaults.
    if (version > 2)
        return TZnpRead::TooNew;
    // Fields are read into a fresh definition, so def is unchanged whenever this returns anything
    // but Ok.
    TPluginDefinition d;
    d.Caption = r.text();
    d.SeparatorBefore = r.boolean();
    d.SeparatorAfter = r.boolean();
    d.NeedsAsm = r.boolean();
    d.NeedsHex = r.boolean();
    d.NeedsSelection = r.boolean();
    d.SubMenu = r.text();
    d.SubMenuSeparatorBefore = r.boolean();
    d.SubMenuSeparatorAfter = r.boolean();
    d.InstanceMode = r.integer();
    d.ExtraNumber = r.integer();
    d.Shortcut = r.text();
    d.Target = r.text();
    d.Parameters = r.text();
    d.ProgrammerPlugin = r.boolean();
    if (version > 1) {
        d.AutoExecute = r.boolean();
        d.ShowInMenu = r.boolean();
        d.ShowOnToolbar = r.boolean();
    }
    if (!r.ok())
        return TZnpRead::Error;
    // These fields come from the file system rather than from the file's contents, so they are
    // carried over from the old def.
    d.DefinitionFile = def.DefinitionFile;
    d.TargetPath = def.TargetPath;
    d.ImageIndex = def.ImageIndex;
    d.FileTime = def.FileTime;
    d.HasIcon = def.HasIcon;
    d.IconFile = def.IconFile;
    def = std::move(d);
    return TZnpRead::Ok;
}

std::string WriteZnp(const TPluginDefinition& d) {
    std::string out;
    putText(out, "ZNPLUGIN");
    // Always writes version 2 with every field, so ParseZnp reads the result in full.
    putInteger(out, 2);
    putText(out, d.Caption);
    putBool(out, d.SeparatorBefore);
    putBool(out, d.SeparatorAfter);
    putBool(out, d.NeedsAsm);
    putBool(out, d.NeedsHex);
    putBool(out, d.NeedsSelection);
    putText(out, d.SubMenu);
    putBool(out, d.SubMenuSeparatorBefore);
    putBool(out, d.SubMenuSeparatorAfter);
    putInteger(out, d.InstanceMode);
    putInteger(out, d.ExtraNumber);
    putText(out, d.Shortcut);
    putText(out, d.Target);
    putText(out, d.Parameters);
    putBool(out, d.ProgrammerPlugin);
    putBool(out, d.AutoExecute);
    putBool(out, d.ShowInMenu);
    putBool(out, d.ShowOnToolbar);
    return out;
}

bool IsWebAddress(std::string_view target) {
    std::string t = plat::toLowerAscii(plat::trimView(target));
    return t.rfind("http://", 0) == 0 || t.rfind("https://", 0) == 0;
}

std::string ResolveTargetPath(const TPluginDefinition& def, const TPluginFolders& folders) {
    std::string path = def.Target;
    if (IsWebAddress(path))
        return path;
    // Only the first macro found is expanded, checked in the order $PLUGIN, $IDE, $COMPILER. Once
    // $PLUGIN is replaced, $IDE in the same path stays as written.
    if (!replaceFirst(path, "$PLUGIN", folders.PluginFolder) &&
        !replaceFirst(path, "$IDE", folders.AppFolder))
        replaceFirst(path, "$COMPILER", folders.CompilerFolder);
    // Definitions written elsewhere separate folders with backslashes.
    for (char& c : path)
        if (c == '\\')
            c = '/';
    // When the expanded path does not exist, a file of the same name in the definition's folder is
    // used if it exists. Otherwise the path is returned as it is.
    if (!plat::fileExists(path) && !def.DefinitionFile.empty()) {
        std::string name = plat::extractFileName(path);
        std::string beside = plat::joinPath(plat::extractFileDir(def.DefinitionFile), name);
        if (!name.empty() && plat::fileExists(beside))
            return beside;
    }
    return path;
}

std::string FindPluginIcon(const std::string& definitionFile, const std::string& userPluginFolder) {
    // Looks beside the definition first and then in the user plugin folder, each time in the order
    // .ico, .png, .svg. Returns an empty string when none of them exists.
    static const char* const kinds[] = {".ico", ".png", ".svg"};
    for (const char* ext : kinds) {
        std::string beside = plat::changeFileExt(definitionFile, ext);
        if (plat::fileExists(beside))
            return beside;
    }
    for (const char* ext : kinds) {
        std::string name = plat::extractFileName(plat::changeFileExt(definitionFile, ext));
        std::string there = plat::joinPath(userPluginFolder, name);
        if (plat::fileExists(there))
            return there;
    }
    return {};
}

// Every TPlugin opens the lock under the same shared name, so file access through any of them is
// serialised.
TPlugin::TPlugin()
    : m_mutex(std::make_unique<plat::NamedLock>(torvex::PluginDefinitionMutexName)) {}

TPlugin::~TPlugin() = default;

void TPlugin::recordFileTime(const std::string& path) {
    FileTime = plat::fileModTime(path).value_or(0);
}

TZnpRead TPlugin::ReadFromFile(const std::string& path) {
    // The file time is recorded even on a lock timeout, so HasChanged compares with the time seen
    // now.
    if (!m_mutex->lock(kMutexMs)) {
        recordFileTime(path);
        return TZnpRead::Error;
    }
    TZnpRead result;
    if (!plat::pathExists(path)) {
        result = TZnpRead::Missing;
    } else if (auto bytes = plat::readRegularFile(path, MaxZnpFileSize, true); !bytes) {
        result = TZnpRead::Error;
    } else {
        // ParseZnp changes this object only on success, so a failed read leaves the earlier
        // definition in place.
        result = ParseZnp(*bytes, *this);
        if (result == TZnpRead::Ok)
            DefinitionFile = path;
    }
    recordFileTime(path);
    m_mutex->unlock();
    return result;
}

bool TPlugin::WriteToFile(const std::string& path) {
    if (!m_mutex->lock(kMutexMs))
        return false;
    // The lock covers only the write. DefinitionFile and the time are updated after it is
    // released, and only when the write succeeded.
    bool ok = plat::writeFileAtomic(path, WriteZnp(*this));
    m_mutex->unlock();
    if (ok) {
        DefinitionFile = path;
        recordFileTime(path);
    }
    return ok;
}

void TPlugin::ResolveTarget(const TPluginFolders& folders) {
    TargetPath = ResolveTargetPath(*this, folders);
}

// A lock timeout or an unreadable time reports no change. FileTime is not updated here, so a
// change keeps being reported until the file is read or written again.
bool TPlugin::HasChanged() {
    if (!m_mutex->lock(kMutexMs))
        return false;
    auto t = plat::fileModTime(DefinitionFile);
    m_mutex->unlock();
    return t && *t != FileTime;
}
