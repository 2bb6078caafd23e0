#pragma once
// The payload of one symbol-table entry: the name as added, the owned database item, and two
// values that the table's owner uses as it likes (a reference it does not own and a tag).

#include "language/cSymDatabaseItem.h"

#include <cstdint>
#include <memory>
#include <string>

class TSymData {
public:
    TSymData() = default;
    explicit TSymData(std::string name) : Name(std::move(name)) {}
    TSymData(const TSymData&) = delete;
    TSymData& operator=(const TSymData&) = delete;

    std::string Name;                       ///< spelling used when the entry was added
    std::unique_ptr<TSymDatabaseItem> Item; ///< owned; freed with the entry
    void* Ref = nullptr;                    ///< never owned, never freed by the table
    int32_t Tag = 0;                        ///< kind code chosen by the table's owner

    /// Ref used as a small integer (remembered node states and the like).
    intptr_t RefValue() const { return reinterpret_cast<intptr_t>(Ref); }
    void SetRefValue(intptr_t v) { Ref = reinterpret_cast<void*>(v); }
};
