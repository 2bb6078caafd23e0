#pragma once
// One hash slot's chain of symbol-table nodes. The bucket owns its nodes; keys passed in are
// already folded (see TSymTable).

#include "language/cSymItem.h"

#include <string>
#include <string_view>

class TSymBucket {
public:
    TSymBucket() = default;
    ~TSymBucket();
    TSymBucket(const TSymBucket&) = delete;
    TSymBucket& operator=(const TSymBucket&) = delete;

    /// First node whose key equals key byte for byte, or nullptr.
    TSymItem* Find(std::string_view key) const;
    /// Appends a new node at the tail and returns it.
    TSymItem* Append(std::string key, std::string_view name);
    /// Unlinks and frees the first node with that key; false when there is none.
    bool Remove(std::string_view key);
    /// Unlinks the given node (which must belong to this chain) and frees it.
    void Unlink(TSymItem* node);
    void Clear();
    bool IsEmpty() const { return First == nullptr; }

    TSymItem* First = nullptr;
    TSymItem* Last = nullptr;
};
