#pragma once
// The scope stack of an outline parse: one table per file being parsed (the main file outermost,
// the include file being read innermost) mapping category titles and the device name to their
// category node, so each file's declarations land in that file's own categories.

#include "language/cSymTable.h"

#include <memory>
#include <string_view>
#include <vector>

class TExplorerItem;

class TExplorerStack {
public:
    TExplorerStack();
    TExplorerStack(const TExplorerStack&) = delete;
    TExplorerStack& operator=(const TExplorerStack&) = delete;

    /// Frees every scope and pushes one empty scope.
    void Reset();
    /// Pushes a new empty scope.
    void Push();
    /// Frees the innermost scope; the outermost one is never popped.
    void Pop();
    TExplorerItem* FindInner(std::string_view name) const;
    TExplorerItem* FindOuter(std::string_view name) const;
    void AddInner(std::string_view name, TExplorerItem* item);
    void AddOuter(std::string_view name, TExplorerItem* item);
    int Count() const { return int(m_scopes.size()); }

private:
    static TExplorerItem* find(const TSymTable& scope, std::string_view name);
    std::vector<std::unique_ptr<TSymTable>> m_scopes;
};
