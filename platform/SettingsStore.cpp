#include "platform/SettingsStore.h"

#include "platform/FileUtil.h"
#include "platform/Folders.h"
#include "platform/TextUtil.h"

#include <cstdlib>

namespace {

std::string escape(std::string_view s, bool isName) {
    std::string r;
    for (char c : s) {
        switch (c) {
        case '\\':
            r += "\\\\";
            break;
        case '\n':
            r += "\\n";
            break;
        case '\r':
            r += "\\r";
            break;
        case '\0':
            r += "\\0";
            break;
        case '=':
            if (isName) {
                r += "\\e";
                break;
            }
            r += c;
            break;
        case ']':
            r += isName ? "\\b" : "]";
            break;
        default:
            r += c;
        }
    }
    return r;
}

std::string unescape(std::string_view s) {
    std::string r;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 >= s.size()) {
            r += s[i];
            continue;
        }
        char n = s[++i];
        switch (n) {
        case 'n':
            r += '\n';
            break;
        case 'r':
            r += '\r';
            break;
        case '0':
            r += '\0';
            break;
        case 'e':
            r += '=';
            break;
        case 'b':
            r += ']';
            break;
        default:
            r += n;
        }
    }
    return r;
}

/// Position of the first '=' that is not escaped.
size_t findSeparator(std::string_view line) {
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\\')
            ++i;
        else if (line[i] == '=')
            return i;
    }
    return std::string_view::npos;
}

} // namespace

std::string SettingsKey(std::string_view sub) {
    std::string r = kSettingsRoot;
    if (!sub.empty()) {
        r += '\\';
        r += sub;
    }
    return r;
}

TSettingsStore::TSettingsStore(std::string fileName, bool readOnly)
    : m_fileName(std::move(fileName)), m_readOnly(readOnly) {
    Load();
}

std::string TSettingsStore::CurrentUserFileName() {
    return plat::configFolder() + "/HalvernUK/TorvexIDE.conf";
}

std::unique_ptr<TSettingsStore> TSettingsStore::OpenCurrentUser() {
    return std::make_unique<TSettingsStore>(CurrentUserFileName());
}

TSettingsStore TSettingsStore::LocalMachine() {
    TSettingsStore s("/etc/xdg/Halvern/TorvexCompiler.conf", true);
    if (const char* extra = std::getenv("TORVEX_COMPILER_CONF"); extra && *extra)
        s.MergeFile(extra);
    return s;
}

std::string TSettingsStore::normalise(std::string_view key) {
    // Key paths stand in section headers as they are: characters that would end a header or a
    // line are replaced.
    std::string r;
    for (char c : key)
        r += (c == '/') ? '\\' : (c == ']' || c == '\n' || c == '\r' || c == '\0') ? '_' : c;
    size_t b = 0;
    while (b < r.size() && r[b] == '\\')
        ++b;
    size_t e = r.size();
    while (e > b && r[e - 1] == '\\')
        --e;
    r = r.substr(b, e - b);
    // Collapse doubled separators.
    std::string out;
    for (char c : r) {
        if (c == '\\' && !out.empty() && out.back() == '\\')
            continue;
        out += c;
    }
    return out;
}

std::string TSettingsStore::fold(std::string_view key) {
    return plat::toLowerAscii(normalise(key));
}

TSettingsStore::Key* TSettingsStore::findKey(std::string_view key) {
    auto it = m_keys.find(fold(key));
    return it == m_keys.end() ? nullptr : &it->second;
}

const TSettingsStore::Key* TSettingsStore::findKey(std::string_view key) const {
    auto it = m_keys.find(fold(key));
    return it == m_keys.end() ? nullptr : &it->second;
}

TSettingsStore::Key& TSettingsStore::ensureKey(std::string_view key) {
    std::string n = normalise(key);
    // Parents exist whenever a child does, as in a registry.
    for (size_t pos = n.find('\\'); pos != std::string::npos; pos = n.find('\\', pos + 1)) {
        std::string parent = n.substr(0, pos);
        auto f = fold(parent);
        if (!m_keys.count(f))
            m_keys[f].path = parent;
    }
    Key& k = m_keys[fold(n)];
    if (k.path.empty())
        k.path = n;
    return k;
}

const TSettingsStore::Value* TSettingsStore::findValue(std::string_view key,
                                                       std::string_view name) const {
    const Key* k = findKey(key);
    if (!k)
        return nullptr;
    for (const auto& v : k->values)
        if (plat::iequals(v.name, name))
            return &v;
    return nullptr;
}

bool TSettingsStore::Load() {
    m_keys.clear();
    m_loadError.clear();
    std::string why;
    auto data = plat::readFile(m_fileName, plat::kSettingsReadLimit, &why);
    if (!data) {
        if (plat::pathExists(m_fileName))
            m_loadError = why;
        return false;
    }
    parseInto(*data);
    return true;
}

bool TSettingsStore::MergeFile(const std::string& fileName) {
    auto data = plat::readFile(fileName, plat::kSettingsReadLimit);
    if (!data)
        return false;
    parseInto(*data);
    return true;
}

void TSettingsStore::LoadFromBytes(std::string_view bytes) {
    m_keys.clear();
    parseInto(bytes);
}

void TSettingsStore::parseInto(std::string_view bytes) {
    Key* current = nullptr;
    for (const auto& raw : plat::splitLines(bytes)) {
        std::string_view line = raw;
        std::string_view t = plat::trimView(line);
        if (t.empty() || t[0] == ';' || t[0] == '#')
            continue;
        if (t[0] == '[') {
            auto close = t.rfind(']');
            if (close == std::string_view::npos || close == 0) {
                current = nullptr; // a damaged header: skip its values
                continue;
            }
            std::string path(t.substr(1, close - 1));
            current = path.empty() ? nullptr : &ensureKey(path);
            continue;
        }
        if (!current)
            continue;
        size_t eq = findSeparator(line);
        if (eq == std::string_view::npos || eq + 2 >= line.size() || line[eq + 2] != ':')
            continue;
        Value v;
        v.name = unescape(plat::trimView(line.substr(0, eq)));
        char tag = line[eq + 1];
        std::string_view payload = line.substr(eq + 3);
        if (tag == 's') {
            v.type = ValueType::String;
            v.data = unescape(payload);
        } else if (tag == 'i') {
            auto n = plat::parseInteger(payload);
            if (!n)
                continue;
            v.type = ValueType::Integer;
            v.data = std::to_string(static_cast<int32_t>(*n));
        } else if (tag == 'b') {
            if (payload != "0" && payload != "1")
                continue;
            v.type = ValueType::Boolean;
            v.data = std::string(payload);
        } else {
            continue;
        }
        bool replaced = false;
        for (auto& existing : current->values)
            if (plat::iequals(existing.name, v.name)) {
                existing = v;
                replaced = true;
            }
        if (!replaced)
            current->values.push_back(std::move(v));
    }
}

std::string TSettingsStore::ToBytes() const {
    std::string out;
    for (const auto& [folded, key] : m_keys) {
        out += "[" + key.path + "]\n";
        for (const auto& v : key.values) {
            char tag = v.type == ValueType::String ? 's' : v.type == ValueType::Integer ? 'i' : 'b';
            out += escape(v.name, true) + "=" + tag + ":" + escape(v.data, false) + "\n";
        }
        out += "\n";
    }
    return out;
}

bool TSettingsStore::Save(std::string* err) const {
    if (m_readOnly) {
        if (err)
            *err = "the store is read-only";
        return false;
    }
    if (!m_loadError.empty()) {
        // What could not be read is not replaced by what the program happens to hold.
        if (err)
            *err = m_loadError;
        return false;
    }
    std::string dir = plat::extractFileDir(m_fileName);
    if (!dir.empty() && !plat::createDirs(dir, 0700)) {
        if (err)
            *err = "cannot create " + dir;
        return false;
    }
    return plat::writeFileAtomic(m_fileName, ToBytes(), err);
}

bool TSettingsStore::KeyExists(std::string_view key) const {
    return findKey(key) != nullptr;
}

bool TSettingsStore::ValueExists(std::string_view key, std::string_view name) const {
    return findValue(key, name) != nullptr;
}

bool TSettingsStore::CreateKey(std::string_view key) {
    if (m_readOnly || normalise(key).empty())
        return false;
    ensureKey(key);
    return true;
}

bool TSettingsStore::DeleteKey(std::string_view key) {
    if (m_readOnly)
        return false;
    std::string f = fold(key);
    if (f.empty() || !m_keys.count(f))
        return false;
    for (auto it = m_keys.begin(); it != m_keys.end();) {
        if (it->first == f || it->first.rfind(f + "\\", 0) == 0)
            it = m_keys.erase(it);
        else
            ++it;
    }
    return true;
}

bool TSettingsStore::DeleteValue(std::string_view key, std::string_view name) {
    if (m_readOnly)
        return false;
    Key* k = findKey(key);
    if (!k)
        return false;
    for (auto it = k->values.begin(); it != k->values.end(); ++it)
        if (plat::iequals(it->name, name)) {
            k->values.erase(it);
            return true;
        }
    return false;
}

std::vector<std::string> TSettingsStore::GetValueNames(std::string_view key) const {
    std::vector<std::string> out;
    if (const Key* k = findKey(key))
        for (const auto& v : k->values)
            out.push_back(v.name);
    return out;
}

std::vector<std::string> TSettingsStore::GetKeyNames(std::string_view key) const {
    std::vector<std::string> out;
    std::string prefix = fold(key);
    if (!prefix.empty())
        prefix += "\\";
    for (const auto& [folded, k] : m_keys) {
        if (folded.rfind(prefix, 0) != 0 || folded.size() == prefix.size())
            continue;
        std::string rest = folded.substr(prefix.size());
        if (rest.find('\\') != std::string::npos)
            continue;
        out.push_back(k.path.substr(k.path.size() - rest.size()));
    }
    return out;
}

std::optional<std::string> TSettingsStore::ReadString(std::string_view key,
                                                      std::string_view name) const {
    const Value* v = findValue(key, name);
    if (!v || v->type != ValueType::String)
        return std::nullopt;
    return v->data;
}

std::optional<int32_t> TSettingsStore::ReadInteger(std::string_view key,
                                                   std::string_view name) const {
    const Value* v = findValue(key, name);
    if (!v || v->type != ValueType::Integer)
        return std::nullopt;
    return plat::StrToIntDef(v->data, 0);
}

std::optional<bool> TSettingsStore::ReadBool(std::string_view key, std::string_view name) const {
    const Value* v = findValue(key, name);
    if (!v)
        return std::nullopt;
    // A Boolean may also have been stored as an integer by another program of the suite.
    if (v->type == ValueType::Boolean || v->type == ValueType::Integer)
        return plat::StrToIntDef(v->data, 0) != 0;
    return std::nullopt;
}

std::optional<TSettingsStore::ValueType> TSettingsStore::GetValueType(std::string_view key,
                                                                      std::string_view name) const {
    const Value* v = findValue(key, name);
    if (!v)
        return std::nullopt;
    return v->type;
}

bool TSettingsStore::writeValue(std::string_view key, std::string_view name, ValueType t,
                                std::string data) {
    if (m_readOnly || normalise(key).empty())
        return false;
    Key& k = ensureKey(key);
    for (auto& v : k.values)
        if (plat::iequals(v.name, name)) {
            v.type = t;
            v.data = std::move(data);
            return true;
        }
    k.values.push_back(Value{std::string(name), t, std::move(data)});
    return true;
}

bool TSettingsStore::WriteString(std::string_view key, std::string_view name,
                                 std::string_view value) {
    return writeValue(key, name, ValueType::String, std::string(value));
}

bool TSettingsStore::WriteInteger(std::string_view key, std::string_view name, int32_t value) {
    return writeValue(key, name, ValueType::Integer, std::to_string(value));
}

bool TSettingsStore::WriteBool(std::string_view key, std::string_view name, bool value) {
    return writeValue(key, name, ValueType::Boolean, value ? "1" : "0");
}
