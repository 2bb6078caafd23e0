#include "language/cSymBucket.h"

#include "language/cSymTable.h"

TSymItem* TSymBucket::Find(std::string_view key) const {
    for (TSymItem* n = First; n; n = n->Next)
        if (TSymTable::NamesMatch(n->Data.Name, key))
            return n;
    return nullptr;
}

void TSymBucket::Append(TSymItem* node) {
    node->Next = nullptr;
    node->Prev = Last;
    if (!First)
        First = node;
    else
        Last->Next = node;
    Last = node;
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
    node->Next = node->Prev = nullptr;
}
