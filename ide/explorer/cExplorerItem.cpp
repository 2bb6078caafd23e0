#include "explorer/cExplorerItem.h"

TExplorerItem::~TExplorerItem() = default;

TExplorerItem* TExplorerItem::FirstChild() const {
    return HasChildren() ? m_children->front().get() : nullptr;
}

TExplorerItem* TExplorerItem::LastChild() const {
    return HasChildren() ? m_children->back().get() : nullptr;
}

TExplorerItem* TExplorerItem::PrevSibling() const {
    return m_parent && Index > 0 ? m_parent->Child(Index - 1) : nullptr;
}

TExplorerItem* TExplorerItem::NextSibling() const {
    return m_parent ? m_parent->Child(Index + 1) : nullptr;
}

TExplorerItem* TExplorerItem::Child(int i) const {
    return i >= 0 && i < ChildCount() ? (*m_children)[size_t(i)].get() : nullptr;
}

bool TExplorerItem::AddChild(std::unique_ptr<TExplorerItem> item) {
    if (!item)
        return false;
    if (!m_children)
        m_children = std::make_unique<Children>();
    item->m_parent = this;
    item->Index = int(m_children->size());
    m_children->push_back(std::move(item));
    return true;
}

std::unique_ptr<TExplorerItem> TExplorerItem::RemoveChild(TExplorerItem* item) {
    if (!item || item->m_parent != this || item->Index < 0 || item->Index >= ChildCount() ||
        (*m_children)[size_t(item->Index)].get() != item)
        return nullptr;
    Children& children = *m_children;
    const size_t at = size_t(item->Index);
    std::unique_ptr<TExplorerItem> owned = std::move(children[at]);
    children.erase(children.begin() + std::ptrdiff_t(at));
    for (size_t i = at; i < children.size(); ++i)
        children[i]->Index = int(i);
    owned->m_parent = nullptr;
    owned->Index = 0;
    return owned;
}

void TExplorerItem::ClearChildren() {
    m_children.reset();
}

void TExplorerItem::CopyFrom(const TExplorerItem& item) {
    AssignNode(item);
    m_children.reset();
    if (!item.HasChildren())
        return;
    m_children = std::make_unique<Children>();
    m_children->reserve(item.m_children->size());
    for (const auto& child : *item.m_children) {
        auto copy = std::make_unique<TExplorerItem>();
        copy->CopyFrom(*child);
        AddChild(std::move(copy));
    }
}

void TExplorerItem::Prune() {
    for (size_t i = 0; i < size_t(ChildCount());) {
        TExplorerItem* child = (*m_children)[i].get();
        child->Prune();
        if (child->IsCategory && !child->HasChildren() && m_parent != nullptr) {
            RemoveChild(child);
            continue;
        }
        ++i;
    }
}

int TExplorerItem::Depth() const {
    int depth = 0;
    for (const TExplorerItem* p = m_parent; p; p = p->m_parent)
        ++depth;
    return depth;
}

std::string TExplorerItem::KeyText() const {
    if (!HasChildren())
        return {};
    return std::to_string(Depth()) + std::to_string(Index) + "(" + Name + ")";
}

std::string TExplorerItem::GetKey() {
    std::string key = KeyText();
    Key = key;
    return key;
}
