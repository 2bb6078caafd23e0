#include "shell/cFileHistory.h"

#include "platform/SettingsStore.h"
#include "platform/TextUtil.h"

#include <algorithm>

namespace {
const std::string kHistoryKey = SettingsKey("FileHistory");
const std::string kItemsKey = SettingsKey("FileItems");
} // namespace

void TFileHistory::Add(std::string_view fileName) {
    if (fileName.empty())
        return;
    std::erase_if(m_items, [&](const std::string& s) { return plat::iequals(s, fileName); });
    m_items.insert(m_items.begin(), std::string(fileName));
    if (m_items.size() > kMaxEntries)
        m_items.resize(kMaxEntries);
}

void TFileHistory::Load(const TSettingsStore& store) {
    m_items.clear();
    for (size_t i = 1; i <= kMaxEntries; ++i) {
        auto name = store.ReadString(kHistoryKey, std::to_string(i));
        if (!name || name->empty())
            continue;
        bool repeat = std::any_of(m_items.begin(), m_items.end(),
                                  [&](const std::string& s) { return plat::iequals(s, *name); });
        if (!repeat)
            m_items.push_back(*name);
    }
}

void TFileHistory::Save(TSettingsStore& store) const {
    for (const auto& name : store.GetValueNames(kHistoryKey))
        store.DeleteValue(kHistoryKey, name);
    store.CreateKey(kHistoryKey);
    for (size_t i = 0; i < m_items.size(); ++i)
        store.WriteString(kHistoryKey, std::to_string(i + 1), m_items[i]);
}

TFileItemsList ReadFileItems(const TSettingsStore& store) {
    TFileItemsList list;
    list.exists = store.KeyExists(kItemsKey);
    if (!list.exists)
        return list;
    for (size_t i = 0;; ++i) {
        auto name = store.ReadString(kItemsKey, std::to_string(i));
        if (!name)
            break;
        list.names.push_back(*name);
    }
    return list;
}

void WriteFileItems(TSettingsStore& store, const std::vector<std::string>& names) {
    for (const auto& name : store.GetValueNames(kItemsKey))
        store.DeleteValue(kItemsKey, name);
    store.CreateKey(kItemsKey);
    for (size_t i = 0; i < names.size(); ++i)
        store.WriteString(kItemsKey, std::to_string(i), names[i]);
}
