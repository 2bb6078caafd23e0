#pragma once
// A node placed in the outline tree: its parent, its ordered children (which it owns) and its
// position among its siblings, with the tree operations the model and the window use.
//
// Items are made from large blocks that the items of a thread share (TExplorerItem::operator
// new): a block is given back when the last item in it is freed, wherever that happens, so an
// outline made on the parse thread and freed on the user-interface thread costs no allocator
// header per item.

#include "explorer/cExplorerNode.h"

#include <memory>
#include <string>
#include <vector>

class TExplorerItem final : public TExplorerNode {
public:
    TExplorerItem() = default;
    explicit TExplorerItem(const TExplorerNode& node) : TExplorerNode(node) {}
    TExplorerItem(const TExplorerItem&) = delete;
    TExplorerItem& operator=(const TExplorerItem&) = delete;
    ~TExplorerItem();

    static void* operator new(size_t size);
    static void operator delete(void* item, size_t size) noexcept;

    TExplorerItem* Parent() const { return m_parent; }
    TExplorerItem* FirstChild() const;
    TExplorerItem* LastChild() const;
    TExplorerItem* PrevSibling() const;
    TExplorerItem* NextSibling() const;
    /// The child at position i, or nullptr.
    TExplorerItem* Child(int i) const;
    int ChildCount() const { return Branch() ? int(Branch()->Children.size()) : 0; }
    bool HasChildren() const { return Branch() && !Branch()->Children.empty(); }
    /// Position among the siblings, from 0, assigned when appended. Declared first so that it
    /// fills the room the node's byte fields leave.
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
    /// empty key otherwise. The key is stored as the node's Key as well.
    std::string GetKey();
    /// The key GetKey would give, without storing it.
    std::string KeyText() const;

private:
    TExplorerItem* m_parent = nullptr;
};
