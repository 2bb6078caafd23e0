#include "language/cSymBucket.h"

TSymBucket::~TSymBucket() {
    Clear();
}

TSymItem* TSymBucket::Find(std::string_view key) const {
    for (TSymItem* n = First; n; n = n->Next)
        if (n->Key == key)
            return n;
    return nullptr;
}

TSymItem* TSymBucket::Append(std::string key, std::string_view name) {
    auto* node = new TSymItem(std::move(key), name);
    if (!First) {
        First = Last = node;
    } else {
        Last->Next = node;
        node->Prev = Last;
        Last = node;
    }
    return node;
}

bool TSymBucket::Remove(std::string_view key) {
    TSymItem* node = Find(key);
    if (!node)
        return false;
    Unlink(node);
    return true;
}

void TSymBucket::Unlink(TSymItem* node) {
    if (node->Prev)
        node->Prev->Next = node->Next;
    else
        First = node->Next;
    if (node->Next)
        node->Next->Prev = node->Prev;
    else
        Last = node->Prev;
    delete node;
}

void TSymBucket::Clear() {
    TSymItem* n = First;
    while (n) {
        TSymItem* next = n->Next;
        delete n;
        n = next;
    }
    First = Last = nullptr;
}
