#include "language/cSymTable.h"

#include <algorithm>
#include <atomic>
#include <new>

namespace {

inline unsigned char foldByte(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? c + 32 : c;
}

// ELF (PJW) hash over bytes taken as they are.
uint32_t elfHash(std::string_view s) {
    uint32_t h = 0;
    for (char ch : s) {
        h = (h << 4) + static_cast<unsigned char>(ch);
        uint32_t g = h & 0xF0000000u;
        if (g != 0) {
            h ^= g >> 24;
            h ^= g;
        }
    }
    return h;
}

// Stamps are unique across all tables of the program; tables live on several threads.
std::atomic<uint64_t> g_lastStamp{0};

// Node blocks double from a small first block (most tables hold a few dozen names) up to
// blocks above the allocator's threshold for memory it maps from the system.
constexpr size_t kFirstBlockNodes = 16;
constexpr size_t kLargestBlockNodes = 4096;
constexpr size_t kNodePlace =
    (sizeof(TSymItem) + alignof(TSymItem) - 1) / alignof(TSymItem) * alignof(TSymItem);
static_assert(sizeof(void*) <= kNodePlace);

} // namespace

uint64_t TSymTable::NewStamp() {
    return g_lastStamp.fetch_add(1, std::memory_order_relaxed) + 1;
}

void TSymTable::touch() {
    m_stamp = NewStamp();
}

TSymTable::TSymTable(uint32_t bucketCount) {
    SetSize(bucketCount);
}

TSymTable::~TSymTable() {
    Clear();
}

void TSymTable::SetSize(uint32_t bucketCount) {
    Clear();
    // A zero-slot table would divide by zero; it behaves as one slot instead.
    m_bucketCount = bucketCount == 0 ? 1 : bucketCount;
    m_modMagic = UINT64_MAX / m_bucketCount + 1;
    m_buckets.clear();
    m_buckets.resize(m_bucketCount);
}

void TSymTable::Clear() {
    touch();
    for (auto& b : m_buckets) {
        if (!b)
            continue;
        for (TSymItem* n = b->First; n;) {
            TSymItem* next = n->Next;
            n->~TSymItem();
            n = next;
        }
        b.reset();
    }
    m_blocks.clear();
    m_blockNodes = 0;
    m_blockFree = 0;
    m_freeNodes = nullptr;
}

std::string TSymItem::Key() const {
    return TSymTable::KeyOf(Data.Name);
}

void TSymTable::BlockDeleter::operator()(void* p) const {
    ::operator delete(p);
}

TSymItem* TSymTable::newNode(std::string_view name) {
    void* place = m_freeNodes;
    if (place) {
        m_freeNodes = *static_cast<void**>(place);
    } else {
        if (m_blockFree == 0) {
            m_blockNodes = m_blocks.empty() ? kFirstBlockNodes
                                            : std::min(kLargestBlockNodes, m_blockNodes * 2);
            m_blocks.emplace_back(::operator new(m_blockNodes* kNodePlace));
            m_blockFree = m_blockNodes;
        }
        place =
            static_cast<char*>(m_blocks.back().get()) + (m_blockNodes - m_blockFree) * kNodePlace;
        --m_blockFree;
    }
    try {
        return new (place) TSymItem(name);
    } catch (...) {
        *static_cast<void**>(place) = m_freeNodes;
        m_freeNodes = place;
        throw;
    }
}

void TSymTable::freeNode(TSymItem* node) {
    node->~TSymItem();
    void* place = node;
    *static_cast<void**>(place) = m_freeNodes;
    m_freeNodes = place;
}

std::string TSymTable::KeyOf(std::string_view name) {
    std::string key(name);
    for (char& c : key)
        c = static_cast<char>(foldByte(static_cast<unsigned char>(c)));
    return key;
}

uint32_t TSymTable::Hash(std::string_view key) const {
    return elfHash(key) % m_bucketCount;
}

TSymItem* TSymTable::findNode(TSymBucket* bucket, std::string_view name) const {
    for (TSymItem* n = bucket->First; n; n = n->Next)
        if (NamesMatch(n->Data.Name, name))
            return n;
    return nullptr;
}

TSymData* TSymTable::Add(std::string_view name) {
    touch();
    auto& slot = m_buckets[slotOf(name)];
    if (!slot)
        slot = std::make_unique<TSymBucket>();
    TSymItem* node = newNode(name);
    slot->Append(node);
    return &node->Data;
}

bool TSymTable::Remove(std::string_view name) {
    auto& slot = m_buckets[slotOf(name)];
    if (!slot)
        return false;
    TSymItem* node = findNode(slot.get(), name);
    if (!node)
        return false;
    touch();
    slot->Unlink(node);
    freeNode(node);
    if (slot->IsEmpty())
        slot.reset();
    return true;
}
