#include "cSymTable.h"

namespace {

inline unsigned char foldByte(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

// ELF (PJW) hash; the caller decides whether bytes are folded first.
template <bool Fold> uint32_t elfHash(std::string_view s) {
    uint32_t h = 0;
    for (char ch : s) {
        unsigned char c = static_cast<unsigned char>(ch);
        if constexpr (Fold)
            c = foldByte(c);
        h = (h << 4) + c;
        uint32_t g = h & 0xF0000000u;
        if (g != 0) {
            h ^= g >> 24;
            h ^= g;
        }
    }
    return h;
}

// Compares a stored key with a name as it would be folded, without building the folded name.
bool keyMatches(const std::string& key, std::string_view name) {
    if (key.size() != name.size())
        return false;
    for (size_t i = 0; i < key.size(); ++i)
        if (static_cast<unsigned char>(key[i]) != foldByte(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

} // namespace

TSymTable::TSymTable(uint32_t bucketCount) { SetSize(bucketCount); }

TSymTable::~TSymTable() { Clear(); }

void TSymTable::SetSize(uint32_t bucketCount) {
    Clear();
    // A zero-slot table would divide by zero; it behaves as one slot instead.
    m_bucketCount = bucketCount == 0 ? 1 : bucketCount;
    m_buckets.clear();
    m_buckets.resize(m_bucketCount);
}

void TSymTable::Clear() {
    for (auto& b : m_buckets)
        b.reset();
}

std::string TSymTable::KeyOf(std::string_view name) {
    std::string key(name);
    for (char& c : key)
        c = static_cast<char>(foldByte(static_cast<unsigned char>(c)));
    return key;
}

uint32_t TSymTable::Hash(std::string_view key) const { return elfHash<false>(key) % m_bucketCount; }

uint32_t TSymTable::slotOf(std::string_view name) const {
    return elfHash<true>(name) % m_bucketCount;
}

TSymItem* TSymTable::findNode(TSymBucket* bucket, std::string_view name) const {
    for (TSymItem* n = bucket->First; n; n = n->Next)
        if (keyMatches(n->Key, name))
            return n;
    return nullptr;
}

TSymData* TSymTable::Add(std::string_view name) {
    auto& slot = m_buckets[slotOf(name)];
    if (!slot)
        slot = std::make_unique<TSymBucket>();
    return slot->Append(KeyOf(name), name)->Data.get();
}

TSymData* TSymTable::Find(std::string_view name) const {
    TSymBucket* bucket = m_buckets[slotOf(name)].get();
    if (!bucket)
        return nullptr;
    TSymItem* node = findNode(bucket, name);
    return node ? node->Data.get() : nullptr;
}

bool TSymTable::Remove(std::string_view name) {
    auto& slot = m_buckets[slotOf(name)];
    if (!slot)
        return false;
    TSymItem* node = findNode(slot.get(), name);
    if (!node)
        return false;
    slot->Unlink(node);
    if (slot->IsEmpty())
        slot.reset();
    return true;
}
