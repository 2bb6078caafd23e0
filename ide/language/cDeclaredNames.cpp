#include "language/cDeclaredNames.h"

#include <algorithm>

namespace {
constexpr uint32_t kFirstSlotBits = 4;
} // namespace

TDeclaredNames::TDeclaredNames() : m_stamp(TSymTable::NewStamp()) {}

int32_t TDeclaredNames::findEntry(std::string_view name, uint32_t nameHash) const {
    if (m_slots.empty())
        return -1;
    const size_t mask = m_slots.size() - 1;
    const uint32_t tag = tagOf(nameHash);
    for (size_t s = home(nameHash);; s = (s + 1) & mask) {
        const uint32_t slot = m_slots[s];
        if (slot == kEmpty)
            return -1;
        if (slot >> kEntryBits != tag)
            continue;
        const uint32_t e = slot & kEntryMask;
        const Entry& entry = m_entries[e];
        if (!entry.Removed && TSymTable::NamesMatch(spellingOf(entry), name))
            return int32_t(e);
    }
}

void TDeclaredNames::grow() {
    // Entries (removed ones too) fill at most three quarters of the slots, so a probe ends soon.
    m_slotBits = m_slots.empty() ? kFirstSlotBits : m_slotBits + 1;
    m_slots.assign(size_t(1) << m_slotBits, kEmpty);
    // The entries keep no hash (four bytes a name): each is worked out again from its spelling,
    // which happens only as often as the table doubles.
    for (uint32_t e = 0; e < m_entries.size(); ++e)
        place(e, TSymTable::HashOf(spellingOf(m_entries[e])));
}

void TDeclaredNames::place(uint32_t entry, uint32_t h) {
    const size_t mask = m_slots.size() - 1;
    size_t s = home(h);
    while (m_slots[s] != kEmpty)
        s = (s + 1) & mask;
    m_slots[s] = slotOf(entry, h);
}

bool TDeclaredNames::Add(std::string_view name, const TSymDatabaseItem* item) {
    const uint32_t h = TSymTable::HashOf(name);
    if (name.size() > UINT16_MAX || m_entries.size() >= kMaxNames || findEntry(name, h) >= 0)
        return false;
    auto known = std::find(m_items.begin(), m_items.end(), item);
    if (known == m_items.end()) {
        if (m_items.size() > UINT8_MAX)
            return false;
        known = m_items.insert(m_items.end(), item);
    }
    if ((m_entries.size() + 1) * 4 > m_slots.size() * 3)
        grow();
    const auto e = uint32_t(m_entries.size());
    m_entries.push_back(
        {uint32_t(m_text.size()), uint16_t(name.size()), uint8_t(known - m_items.begin()), 0});
    m_text.insert(m_text.end(), name.begin(), name.end());
    place(e, h);
    ++m_count;
    m_stamp = TSymTable::NewStamp();
    return true;
}

std::string_view TDeclaredNames::Spelling(std::string_view name) const {
    const int32_t e = findEntry(name, TSymTable::HashOf(name));
    return e < 0 ? std::string_view() : spellingOf(m_entries[size_t(e)]);
}

bool TDeclaredNames::Remove(std::string_view name) {
    const int32_t e = findEntry(name, TSymTable::HashOf(name));
    if (e < 0)
        return false;
    m_entries[size_t(e)].Removed = 1;
    --m_count;
    m_stamp = TSymTable::NewStamp();
    return true;
}

void TDeclaredNames::Clear() {
    // Swapped out rather than cleared, so that a large document's names give their memory back.
    std::vector<uint32_t>().swap(m_slots);
    std::vector<Entry>().swap(m_entries);
    std::vector<char>().swap(m_text);
    m_items.clear();
    m_slotBits = 0;
    m_count = 0;
    m_stamp = TSymTable::NewStamp();
}

void TDeclaredNames::Compact() {
    m_entries.shrink_to_fit();
    m_text.shrink_to_fit();
}
