#pragma once
// The names the active document declares, as the highlighter looks them up: a compact
// open-addressing table. A large program declares a hundred thousand names, so a name costs an
// entry of eight bytes, its bytes in one text buffer and a few bytes of slot, instead of a node
// of its own with a string inside. A slot holds eight bits of the name's hash beside the entry
// number, so a probe reads an entry only when those match. Keys fold only ASCII A-Z to a-z, as the
// keyword table's do, and a name hashes as TSymTable::HashOf, so that one hash serves both tables.
// Not thread-safe: the user-interface thread fills and reads it.

#include "language/cSymDatabaseItem.h"
#include "language/cSymTable.h"

#include <cstdint>
#include <string_view>
#include <vector>

class TDeclaredNames {
public:
    TDeclaredNames();
    TDeclaredNames(const TDeclaredNames&) = delete;
    TDeclaredNames& operator=(const TDeclaredNames&) = delete;

    /// Adds name with its item (not owned; the items the declared names of a kind share).
    /// False, and nothing changes, when a name with the same key is there already (the first
    /// declaration wins), and for names beyond the table's room (kMaxNames).
    bool Add(std::string_view name, const TSymDatabaseItem* item);
    /// The item of the name, or nullptr. Allocates nothing.
    const TSymDatabaseItem* Find(std::string_view name) const {
        return FindHashed(name, TSymTable::HashOf(name));
    }
    /// Find with TSymTable::HashOf(name) already worked out.
    const TSymDatabaseItem* FindHashed(std::string_view name, uint32_t nameHash) const {
        const int32_t e = findEntry(name, nameHash);
        return e < 0 ? nullptr : m_items[m_entries[size_t(e)].ItemIndex];
    }
    /// The spelling the name was added with; empty when it is not there.
    std::string_view Spelling(std::string_view name) const;
    /// Removes the name; false when it was not there.
    bool Remove(std::string_view name);
    /// Frees every name and gives the memory back.
    void Clear();
    /// Gives back the room kept for names still to come (once a document's names are all in).
    /// Spellings handed out before may move.
    void Compact();
    /// Names a table can hold (removed ones count until the table is cleared).
    static constexpr uint32_t kMaxNames = (1u << 24) - 2;
    /// Names held.
    size_t Count() const { return m_count; }
    /// Changes on every Add, Remove and Clear that changes the table, to a value that no table
    /// (of this kind or a TSymTable) has had before: a reader that remembers what it found can
    /// tell when that may be stale, even when it is handed another table.
    uint64_t Stamp() const { return m_stamp; }

private:
    struct Entry {
        uint32_t Offset;   ///< of the spelling in m_text
        uint16_t Length;   ///< of the spelling
        uint8_t ItemIndex; ///< in m_items
        uint8_t Removed;   ///< a removed entry keeps its slot so that probing goes on past it
    };
    static constexpr uint32_t kEmpty = UINT32_MAX;
    static constexpr uint32_t kEntryBits = 24;
    static constexpr uint32_t kEntryMask = (1u << kEntryBits) - 1;
    /// A slot's value: the hash's tag in the top byte, the entry number below it.
    static uint32_t slotOf(uint32_t entry, uint32_t h) { return tagOf(h) << kEntryBits | entry; }
    static uint32_t tagOf(uint32_t h) { return (h ^ h >> 8 ^ h >> 16 ^ h >> 24) & 0xFF; }

    int32_t findEntry(std::string_view name, uint32_t nameHash) const;
    std::string_view spellingOf(const Entry& e) const {
        return std::string_view(m_text.data() + e.Offset, e.Length);
    }
    /// First slot to probe for a hash (the hash is spread, as HashOf leaves the low bits to the
    /// last few bytes of a name).
    size_t home(uint32_t h) const {
        return size_t((h * 0x9E3779B1u) >> (32 - m_slotBits)) & (m_slots.size() - 1);
    }
    void grow();
    /// Puts the entry into the first free slot from its hash's home on.
    void place(uint32_t entry, uint32_t h);

    /// Entry numbers with their tags (slotOf), kEmpty where free; a power of two long, at most
    /// three quarters used.
    std::vector<uint32_t> m_slots;
    uint32_t m_slotBits = 0;
    std::vector<Entry> m_entries;
    std::vector<char> m_text;                     ///< every spelling, one after the other
    std::vector<const TSymDatabaseItem*> m_items; ///< the distinct items (at most 256)
    size_t m_count = 0;
    uint64_t m_stamp = 0;
};
