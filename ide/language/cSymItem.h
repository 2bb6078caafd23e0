#pragma once
// One node of a symbol-table bucket chain: the folded key, the owned payload and the links.

#include "language/cSymData.h"

#include <memory>
#include <string>
#include <string_view>

class TSymItem {
public:
    TSymItem(std::string key, std::string_view name)
        : Key(std::move(key)), Data(std::make_unique<TSymData>(std::string(name))) {}
    TSymItem(const TSymItem&) = delete;
    TSymItem& operator=(const TSymItem&) = delete;

    const std::string Key; ///< the name with A-Z folded to a-z; never changes
    std::unique_ptr<TSymData> Data;
    TSymItem* Next = nullptr;
    TSymItem* Prev = nullptr;
};
