#pragma once
// The hashed name-to-record table used for keywords, declared names and the explorer's
// indexes: separate chaining, ELF hash over the key, keys fold only ASCII A-Z to a-z.
// Not thread-safe; owners keep writers apart from readers.

#include "cSymBucket.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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
    TSymData* Find(std::string_view name) const;
    /// Removes the earliest-added matching entry; false when none matched.
    bool Remove(std::string_view name);

    uint32_t BucketCount() const { return m_bucketCount; }
    /// The slot array: a slot is empty until the first name hashes to it.
    const std::vector<std::unique_ptr<TSymBucket>>& Buckets() const { return m_buckets; }

    /// The key of a name: A-Z become a-z, every other byte stays.
    static std::string KeyOf(std::string_view name);

private:
    uint32_t slotOf(std::string_view name) const;
    TSymItem* findNode(TSymBucket* bucket, std::string_view name) const;

    std::vector<std::unique_ptr<TSymBucket>> m_buckets;
    uint32_t m_bucketCount = 0;
};
