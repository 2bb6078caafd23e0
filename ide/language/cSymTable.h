#pragma once
// The hashed name-to-record table used for keywords, declared names and the explorer's
// indexes: separate chaining, ELF hash over the key, keys fold only ASCII A-Z to a-z.
// Entries live in the table's own node store (one piece each: links, name, payload).
// Not thread-safe; owners keep writers apart from readers.

#include "language/cSymBucket.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace symtable_detail {
/// A-Z to a-z, every other byte to itself.
struct FoldTable {
    uint8_t t[256];
    constexpr FoldTable() : t() {
        for (int c = 0; c < 256; ++c)
            t[c] = uint8_t((c >= 'A' && c <= 'Z') ? c + 32 : c);
    }
    constexpr uint8_t operator[](uint8_t c) const { return t[c]; }
};
inline constexpr FoldTable kFold{};
} // namespace symtable_detail

class TSymTable {
public:
    /// Bucket counts used by the owners (all primes).
    static constexpr uint32_t kKeywordBuckets = 6151;
    static constexpr uint32_t kDocumentBuckets = 769;
    static constexpr uint32_t kNodeStateBuckets = 389;
    static constexpr uint32_t kScopeBuckets = 193;

    explicit TSymTable(uint32_t bucketCount);
    ~TSymTable();
    TSymTable(const TSymTable&) = delete;
    TSymTable& operator=(const TSymTable&) = delete;

    /// Empties the table and replaces the slot array by one of the new size.
    void SetSize(uint32_t bucketCount);
    /// Frees every entry (and its owned Item); the slot count is kept.
    void Clear();
    /// Slot of a key (the key is hashed as given; callers pass folded keys).
    uint32_t Hash(std::string_view key) const;
    /// Appends a new entry without looking for an existing one.
    TSymData* Add(std::string_view name);
    /// The earliest-added entry whose key matches, or nullptr. Allocates nothing.
    TSymData* Find(std::string_view name) const { return FindHashed(name, HashOf(name)); }
    /// Find with the name's hash already worked out (HashOf), so that one hash serves several
    /// tables.
    TSymData* FindHashed(std::string_view name, uint32_t nameHash) const {
        const TSymBucket* bucket = m_buckets[reduce(nameHash)].get();
        if (!bucket)
            return nullptr;
        for (TSymItem* n = bucket->First; n; n = n->Next)
            if (NamesMatch(n->Data.Name, name))
                return &n->Data;
        return nullptr;
    }
    /// The ELF hash of a name's key before it is reduced to a slot.
    static uint32_t HashOf(std::string_view name) {
        uint32_t h = 0;
        for (char ch : name)
            h = HashStep(h, static_cast<uint8_t>(ch));
        return h;
    }
    /// One byte of HashOf, for scanners that hash a name while they read it.
    static uint32_t HashStep(uint32_t h, uint8_t c) {
        h = (h << 4) + symtable_detail::kFold[c];
        const uint32_t g = h & 0xF0000000u;
        // Branch-free form of "if (g) { h ^= g >> 24; h ^= g; }".
        h ^= g >> 24;
        return h & ~g;
    }
    /// True when two names have the same key (both folded on the fly).
    static bool NamesMatch(std::string_view a, std::string_view b) {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (symtable_detail::kFold[static_cast<uint8_t>(a[i])] !=
                symtable_detail::kFold[static_cast<uint8_t>(b[i])])
                return false;
        return true;
    }
    /// Removes the earliest-added matching entry; false when none matched.
    bool Remove(std::string_view name);

    uint32_t BucketCount() const { return m_bucketCount; }
    /// Changes on every Add, Clear and SetSize and on every Remove that removes an entry, to a
    /// value that no table has had before: a reader that remembers what it found can tell when
    /// that may be stale, even when it is handed another table. Items of the entries may change
    /// without it.
    uint64_t Stamp() const { return m_stamp; }
    /// A stamp that no table has had before (see Stamp); safe on any thread.
    static uint64_t NewStamp();
    /// The slot array: a slot is empty until the first name hashes to it.
    const std::vector<std::unique_ptr<TSymBucket>>& Buckets() const { return m_buckets; }

    /// The key of a name: A-Z become a-z, every other byte stays.
    static std::string KeyOf(std::string_view name);

private:
    uint32_t slotOf(std::string_view name) const { return reduce(HashOf(name)); }
    /// h modulo the bucket count, by multiplication (lookups run for every painted word).
    uint32_t reduce(uint32_t h) const {
        return uint32_t((static_cast<unsigned __int128>(m_modMagic * h) * m_bucketCount) >> 64);
    }
    TSymItem* findNode(TSymBucket* bucket, std::string_view name) const;
    void touch();
    /// A node made in the store (see m_blocks).
    TSymItem* newNode(std::string_view name);
    void freeNode(TSymItem* node);

    /// The node store: entries are made in blocks of growing size instead of one by one (a
    /// document's table and the outline's index hold tens of thousands), and freed nodes are
    /// reused. The large blocks are big enough for the allocator to give them back to the
    /// system when the table is cleared, so an index freed on the parse thread leaves no holes
    /// behind in that thread's heap.
    struct BlockDeleter {
        void operator()(void* p) const;
    };
    std::vector<std::unique_ptr<void, BlockDeleter>> m_blocks;
    size_t m_blockNodes = 0;     ///< node places of the last block
    size_t m_blockFree = 0;      ///< unused node places left at the end of the last block
    void* m_freeNodes = nullptr; ///< places of removed nodes, linked through their first bytes

    std::vector<std::unique_ptr<TSymBucket>> m_buckets;
    uint32_t m_bucketCount = 0;
    uint64_t m_modMagic = 0;
    uint64_t m_stamp = 0;
};
