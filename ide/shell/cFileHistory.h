#pragma once
// The lists the pages keep across runs: the file history ("FileHistory", the ten most recent
// files) and the files open at shutdown ("FileItems"), with their settings values.

#include <string>
#include <string_view>
#include <vector>

class TSettingsStore;

class TFileHistory {
public:
    static constexpr size_t kMaxEntries = 10;

    /// Moves (or puts) the name to the top; names are compared without regard to case, and the
    /// entry beyond the tenth is dropped.
    void Add(std::string_view fileName);
    void Clear() { m_items.clear(); }
    /// Most recent first.
    const std::vector<std::string>& Items() const { return m_items; }

    /// Reads "1" ... "10" of "FileHistory" that exist, in that order (repeats are ignored).
    void Load(const TSettingsStore& store);
    /// Writes "1" ... "N"; values beyond N that an older run wrote are deleted.
    void Save(TSettingsStore& store) const;

private:
    std::vector<std::string> m_items;
};

/// "FileItems": "0", "1", ... until a value is missing. nullopt-like: exists tells whether the key
/// was there at all.
struct TFileItemsList {
    bool exists = false;
    std::vector<std::string> names;
};
TFileItemsList ReadFileItems(const TSettingsStore& store);
/// Deletes the existing values and writes the list as "0", "1", ...
void WriteFileItems(TSettingsStore& store, const std::vector<std::string>& names);
