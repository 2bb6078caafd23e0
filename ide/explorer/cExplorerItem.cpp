#include "explorer/cExplorerItem.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace {

// The item store. Items are carved one after the other from blocks aligned to their own size,
// so the block of an item is found from its address alone; each block counts the items alive
// in it (and one more while it is a thread's block to carve from) and goes back to the system
// with its last item. A freed item's room is not reused: the items of one outline are made
// together and freed together, so their blocks empty as a whole. A block is large enough to be
// mapped from the system on its own, and only the pages items were put in become resident.

constexpr size_t kBlockBytes = size_t(256) * 1024;
// Items follow each other at their own alignment (sizeof is a multiple of it), not at the
// allocator's 16 bytes.
constexpr size_t kSlotBytes = sizeof(TExplorerItem);

struct TItemBlock {
    std::atomic<size_t> Refs;
};

constexpr size_t kFirstSlot = (sizeof(TItemBlock) + alignof(TExplorerItem) - 1) /
                              alignof(TExplorerItem) * alignof(TExplorerItem);

void release(TItemBlock* block) noexcept {
    if (block->Refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        block->~TItemBlock();
        std::free(block);
    }
}

/// The block a thread carves its items from.
struct TCarver {
    TItemBlock* Block = nullptr;
    size_t Used = 0;
    TCarver() = default;
    TCarver(const TCarver&) = delete;
    TCarver& operator=(const TCarver&) = delete;
    ~TCarver() {
        if (Block)
            release(Block);
    }
    void* carve() {
        if (!Block || Used + kSlotBytes > kBlockBytes) {
            void* raw = std::aligned_alloc(kBlockBytes, kBlockBytes);
            if (!raw)
                throw std::bad_alloc();
            if (Block)
                release(Block);
            Block = new (raw) TItemBlock{{1}};
            Used = kFirstSlot;
        }
        Block->Refs.fetch_add(1, std::memory_order_relaxed);
        void* slot = reinterpret_cast<char*>(Block) + Used;
        Used += kSlotBytes;
        return slot;
    }
};

thread_local TCarver t_carver;

// What a declared name's item costs on the machines this is built for.
static_assert(sizeof(void*) != 8 || sizeof(TExplorerItem) <= 56);

} // namespace

void* TExplorerItem::operator new(size_t size) {
    if (size != sizeof(TExplorerItem))
        throw std::bad_alloc();
    return t_carver.carve();
}

void TExplorerItem::operator delete(void* item, size_t) noexcept {
    if (!item)
        return;
#if defined(__SANITIZE_ADDRESS__)
    // The block outlives its items, so the sanitizer is told which rooms are free: a read of a
    // freed item is reported, and so is an item freed twice (its room is poisoned already).
    if (__asan_address_is_poisoned(item))
        (void)*static_cast<volatile char*>(item); // reported as a use of a freed room
    ASAN_POISON_MEMORY_REGION(item, kSlotBytes);
#endif
    const auto at = reinterpret_cast<uintptr_t>(item) & ~uintptr_t(kBlockBytes - 1);
    release(reinterpret_cast<TItemBlock*>(at));
}

TExplorerItem::~TExplorerItem() {
    ClearChildren();
}

TExplorerItem* TExplorerItem::FirstChild() const {
    return HasChildren() ? Branch()->Children.front() : nullptr;
}

TExplorerItem* TExplorerItem::LastChild() const {
    return HasChildren() ? Branch()->Children.back() : nullptr;
}

TExplorerItem* TExplorerItem::PrevSibling() const {
    return m_parent && Index > 0 ? m_parent->Child(Index - 1) : nullptr;
}

TExplorerItem* TExplorerItem::NextSibling() const {
    return m_parent ? m_parent->Child(Index + 1) : nullptr;
}

TExplorerItem* TExplorerItem::Child(int i) const {
    return i >= 0 && i < ChildCount() ? Branch()->Children[size_t(i)] : nullptr;
}

bool TExplorerItem::AddChild(std::unique_ptr<TExplorerItem> item) {
    if (!item)
        return false;
    std::vector<TExplorerItem*>& children = MutableBranch().Children;
    item->m_parent = this;
    item->Index = int(children.size());
    children.push_back(item.get());
    item.release();
    return true;
}

std::unique_ptr<TExplorerItem> TExplorerItem::RemoveChild(TExplorerItem* item) {
    if (!item || item->m_parent != this || item->Index < 0 || item->Index >= ChildCount() ||
        Branch()->Children[size_t(item->Index)] != item)
        return nullptr;
    std::vector<TExplorerItem*>& children = Branch()->Children;
    const size_t at = size_t(item->Index);
    std::unique_ptr<TExplorerItem> owned(children[at]);
    children.erase(children.begin() + std::ptrdiff_t(at));
    for (size_t i = at; i < children.size(); ++i)
        children[i]->Index = int(i);
    DropEmptyBranch();
    owned->m_parent = nullptr;
    owned->Index = 0;
    return owned;
}

void TExplorerItem::ClearChildren() {
    if (!Branch())
        return;
    // Taken out first: a child's destructor must never see a half-emptied list.
    std::vector<TExplorerItem*> children;
    children.swap(Branch()->Children);
    for (TExplorerItem* child : children)
        delete child;
    DropEmptyBranch();
}

void TExplorerItem::CopyFrom(const TExplorerItem& item) {
    if (&item == this)
        return;
    ClearChildren();
    AssignNode(item);
    if (!item.HasChildren())
        return;
    MutableBranch().Children.reserve(item.Branch()->Children.size());
    for (const TExplorerItem* child : item.Branch()->Children) {
        auto copy = std::make_unique<TExplorerItem>();
        copy->CopyFrom(*child);
        AddChild(std::move(copy));
    }
}

void TExplorerItem::Prune() {
    for (size_t i = 0; i < size_t(ChildCount());) {
        TExplorerItem* child = Branch()->Children[i];
        child->Prune();
        if (child->IsCategory && !child->HasChildren() && m_parent != nullptr) {
            // RemoveChild may free an emptied side record; the owned child goes here.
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
    SetKey(key);
    return key;
}
