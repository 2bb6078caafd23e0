#pragma once
// A node placed in the outline tree: its parent, its ordered children (which it owns) and its
// position among its siblings, with the tree operations the model and the window use.

#include "explorer/cExplorerNode.h"

#include <memory>
#include <string>
#include <vector>

class TExplorerItem : public TExplorerNode {
public:
    TExplorerItem() = default;
    explicit TExplorerItem(const TExplorerNode& node) : TExplorerNode(node) {}
    TExplorerItem(const TExplorerItem&) = delete;
    TExplorerItem& operator=(const TExplorerItem&) = delete;
    ~TExplorerItem();

    TExplorerItem* Parent() const { return m_parent; }
    TExplorerItem* FirstChild() const;
    TExplorerItem* LastChild() const;
    TExplorerItem* PrevSibling() const;
    TExplorerItem* NextSibling() const;
    /// The child at position i, or nullptr.
    TExplorerItem* Child(int i) const;
    int ChildCount() const { return m_children ? int(m_children->size()) : 0; }
    bool HasChildren() const { return m_children && !m_children->empty(); }
    /// Position among the siblings, from 0, assigned when appended.
    int Index = 0;

    /// Appends item as the last child (Index = the old child count). Always succeeds here
    /// (the child list cannot become inconsistent); false only for an empty item.
    bool AddChild(std::unique_ptr<TExplorerItem> item);
    /// Unlinks item from the children and hands it back; the following siblings move up.
    /// nullptr when item is not a child of this node.
    std::unique_ptr<TExplorerItem> RemoveChild(TExplorerItem* item);
    void ClearChildren();
    /// Copies every node field and then the children, deeply and in order.
    void CopyFrom(const TExplorerItem& item);
    /// Frees, depth first, every empty category that sits inside an include item; categories
    /// directly below the root stay even when empty.
    void Prune();
    /// Number of ancestors (1 for a top-level category).
    int Depth() const;
    /// For a node with children: depth, index, "(", name, ")" (e.g. "13(Variables)"); the
    /// empty key otherwise. The key is stored in Key as well.
    std::string GetKey();
    /// The key GetKey would give, without storing it.
    std::string KeyText() const;

private:
    using Children = std::vector<std::unique_ptr<TExplorerItem>>;
    TExplorerItem* m_parent = nullptr;
    /// Made for the first child: most items (the declarations) never have one.
    std::unique_ptr<Children> m_children;
};
