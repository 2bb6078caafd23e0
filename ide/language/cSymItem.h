#pragma once
// One node of a symbol-table bucket chain: the entry's payload and the links. The node is made
// in its table's node store together with its payload, in one piece.

#include "language/cSymData.h"

#include <string>
#include <string_view>

class TSymItem {
public:
    explicit TSymItem(std::string_view name) : Data(std::string(name)) {}
    TSymItem(const TSymItem&) = delete;
    TSymItem& operator=(const TSymItem&) = delete;

    /// The lookup key: the name as added with A-Z folded to a-z. It is worked out from the
    /// name rather than kept beside it, as a large document holds tens of thousands of entries.
    std::string Key() const;

    TSymData Data;
    TSymItem* Next = nullptr;
    TSymItem* Prev = nullptr;
};
