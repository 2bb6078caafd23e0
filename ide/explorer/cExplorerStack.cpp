/*
 * Keeps the scopes as owned symbol tables, the front outermost and the back innermost. Reset
 * leaves exactly one, and Pop never removes the last, so front and back always exist for the finds
 * and adds.
 */
#include "explorer/cExplorerStack.h"

TExplorerStack::TExplorerStack() {
    Reset();
}

void TExplorerStack::Reset() {
    m_scopes.clear();
    Push();
}

void TExplorerStack::Push() {
    m_scopes.push_back(std::make_unique<TSymTable>(TSymTable::kScopeBuckets));
}

void TExplorerStack::Pop() {
    if (m_scopes.size() > 1)
        m_scopes.pop_back();
}

TExplorerItem* TExplorerStack::find(const TSymTable& scope, std::string_view name) {
    const TSymData* d = scope.Find(name);
    return d ? static_cast<TExplorerItem*>(d->Ref) : nullptr;
}

TExplorerItem* TExplorerStack::FindInner(std::string_view name) const {
    return find(*m_scopes.back(), name);
}

TExplorerItem* TExplorerStack::FindOuter(std::string_view name) const {
    return find(*m_scopes.front(), name);
}

void TExplorerStack::AddInner(std::string_view name, TExplorerItem* item) {
    // The entry Add returns gets the item as its Ref, which find casts back to an item.
    m_scopes.back()->Add(name)->Ref = item;
}

void TExplorerStack::AddOuter(std::string_view name, TExplorerItem* item) {
    m_scopes.front()->Add(name)->Ref = item;
}
