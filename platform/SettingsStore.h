#pragma once
// The settings store: a registry-like tree of keys holding typed values (string, integer,
// Boolean), kept in one INI-style file and written atomically. Key paths are case-insensitive
// and use "\" (or "/") between levels; a leading "\" is ignored.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The key below which every setting of the environment lives.
inline constexpr const char* kSettingsRoot = "\\Software\\HalvernUK\\TorvexIDE";
/// A sub-key of the settings root, e.g. SettingsKey("Options\\Highlighter").
std::string SettingsKey(std::string_view sub);

class TSettingsStore {
public:
    enum class ValueType { String, Integer, Boolean };

    /// A store over the given file; it is read at once (a missing or damaged file reads as
    /// empty, keeping whatever lines could be understood).
    explicit TSettingsStore(std::string fileName, bool readOnly = false);

    /// The current user's settings file, $XDG_CONFIG_HOME/HalvernUK/TorvexIDE.conf.
    static std::string CurrentUserFileName();
    /// A store over the current user's file, read now. The environment opens one at start-up
    /// and hands it to whoever keeps settings; nothing else shares it behind their backs.
    static std::unique_ptr<TSettingsStore> OpenCurrentUser();
    /// The read-only machine-wide store: /etc/xdg/Halvern/TorvexCompiler.conf, then the file
    /// named by $TORVEX_COMPILER_CONF on top of it.
    static TSettingsStore LocalMachine();

    const std::string& FileName() const { return m_fileName; }
    bool ReadOnly() const { return m_readOnly; }

    /// Reads the file again, replacing the content. False when the file is missing/unreadable.
    /// Only a regular file of at most plat::kSettingsReadLimit bytes is read: a FIFO must not
    /// hang the start, a link to an endless device must not take the memory.
    bool Load();
    /// Why the file, which exists, could not be read ("" when it was read or is missing). A
    /// store whose file could not be read is not saved over it.
    const std::string& LoadError() const { return m_loadError; }
    /// Merges another file's keys and values over the current content.
    bool MergeFile(const std::string& fileName);
    /// Writes the whole store atomically, creating the folder with its parents.
    [[nodiscard]] bool Save(std::string* err = nullptr) const;

    bool KeyExists(std::string_view key) const;
    bool ValueExists(std::string_view key, std::string_view name) const;
    /// Creates the key and its parents; false on a read-only store.
    bool CreateKey(std::string_view key);
    /// Deletes the key, its sub-keys and their values.
    bool DeleteKey(std::string_view key);
    bool DeleteValue(std::string_view key, std::string_view name);

    std::vector<std::string> GetValueNames(std::string_view key) const;
    /// Direct sub-key names of a key.
    std::vector<std::string> GetKeyNames(std::string_view key) const;

    /// nullopt when the key or value is missing or has another type.
    std::optional<std::string> ReadString(std::string_view key, std::string_view name) const;
    std::optional<int32_t> ReadInteger(std::string_view key, std::string_view name) const;
    std::optional<bool> ReadBool(std::string_view key, std::string_view name) const;
    std::optional<ValueType> GetValueType(std::string_view key, std::string_view name) const;

    /// Writing creates the key. Writes to a read-only store are ignored (false).
    bool WriteString(std::string_view key, std::string_view name, std::string_view value);
    bool WriteInteger(std::string_view key, std::string_view name, int32_t value);
    bool WriteBool(std::string_view key, std::string_view name, bool value);

    /// The file's content as it would be saved.
    std::string ToBytes() const;
    void LoadFromBytes(std::string_view bytes);

private:
    struct Value {
        std::string name;
        ValueType type = ValueType::String;
        std::string data; // decoded text, or the decimal number / "0" / "1"
    };
    struct Key {
        std::string path; // as first spelt, normalised separators
        std::vector<Value> values;
    };
    static std::string normalise(std::string_view key);
    static std::string fold(std::string_view key);
    Key* findKey(std::string_view key);
    const Key* findKey(std::string_view key) const;
    Key& ensureKey(std::string_view key);
    const Value* findValue(std::string_view key, std::string_view name) const;
    bool writeValue(std::string_view key, std::string_view name, ValueType t, std::string data);
    void parseInto(std::string_view bytes);

    std::string m_fileName;
    bool m_readOnly = false;
    std::string m_loadError;
    std::map<std::string, Key> m_keys; // by folded path
};
