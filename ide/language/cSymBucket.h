#pragma once
// One hash slot's chain of symbol-table nodes. The chain holds its nodes in the order they were
// added; the table makes and frees them (in its node store), the chain only links them.

#include "language/cSymItem.h"

#include <string_view>

class TSymBucket {
public:
    TSymBucket() = default;
    TSymBucket(const TSymBucket&) = delete;
    TSymBucket& operator=(const TSymBucket&) = delete;

    /// First node whose key equals key (an already folded name), or nullptr.
    TSymItem* Find(std::string_view key) const;
    /// Links node at the tail.
    void Append(TSymItem* node);
    /// Unlinks the given node, which must belong to this chain; the caller frees it.
    void Unlink(TSymItem* node);
    bool IsEmpty() const { return First == nullptr; }

    TSymItem* First = nullptr;
    TSymItem* Last = nullptr;
};
