#include "devices/cExplorerSFR.h"

void TExplorerSFR::Clear() {
    for (auto& slot : m_bits)
        slot.reset();
}

void TExplorerSFR::AddBit(int bit, std::string_view name, bool isProtected, std::string_view hint) {
    if (bit < 0 || bit > 7)
        return;
    // A bit that gets a name of its own can no longer be part of a field.
    for (auto& slot : m_bits)
        if (slot && slot->Kind == TSFRItem::KindField && slot->Low <= bit && bit <= slot->High)
            slot.reset();
    auto& entry = m_bits[static_cast<size_t>(bit)];
    if (!entry)
        entry.emplace();
    entry->Kind = TSFRItem::KindBitNames;
    entry->Names.push_back({std::string(name), isProtected});
    entry->Hints.emplace_back(hint);
}

void TExplorerSFR::AddField(int low, int high, std::string_view text, std::string_view hint) {
    if (low < 0 || low > high || high > 7)
        return;
    for (int i = low; i <= high; ++i) {
        const auto& slot = m_bits[static_cast<size_t>(i)];
        if (slot && slot->Kind == TSFRItem::KindBitNames)
            return;
    }
    auto inRange = [&](int b) { return low <= b && b <= high; };
    for (auto& slot : m_bits)
        if (slot && slot->Kind == TSFRItem::KindField &&
            (inRange(slot->Low) || inRange(slot->High)))
            slot.reset();
    TSFRItem item;
    item.Kind = TSFRItem::KindField;
    item.FieldText = std::string(text);
    item.FieldHint = std::string(hint);
    item.Low = low;
    item.High = high;
    if (low == high) {
        item.Single = true;
        item.Low = 0;
        item.High = 7;
    }
    m_bits[static_cast<size_t>(high)] = std::move(item);
}

const TSFRItem* TExplorerSFR::Bit(int i) const {
    if (i < 0 || i > 7 || !m_bits[static_cast<size_t>(i)])
        return nullptr;
    return &*m_bits[static_cast<size_t>(i)];
}

bool TExplorerSFR::HasBitNames() const {
    for (const auto& slot : m_bits)
        if (slot && slot->Kind == TSFRItem::KindBitNames)
            return true;
    return false;
}

bool TExplorerSFR::HasFields() const {
    for (const auto& slot : m_bits)
        if (slot && slot->Kind == TSFRItem::KindField)
            return true;
    return false;
}
