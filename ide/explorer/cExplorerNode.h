#pragma once
// The data of one outline node: what the explorer shows for a category, an include file, a
// register or a declared name (its kind, images, file and line), and the register record of a
// special function register.

#include "devices/cExplorerSFR.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

/// Item kinds of the outline (the Kind of a node).
namespace ExplorerKind {
inline constexpr int Category = 0; ///< also include files and the device node
inline constexpr int Register = 3;
inline constexpr int BitName = 4;
inline constexpr int Declare = 5;
inline constexpr int Constant = 6;
inline constexpr int Variable = 7;
inline constexpr int Alias = 8;
inline constexpr int Label = 9;
inline constexpr int DataLabel = 10;
inline constexpr int Macro = 11;
inline constexpr int Define = 12;
} // namespace ExplorerKind

/// Image numbers of the explorer's image list.
namespace ExplorerImage {
inline constexpr int Empty = 0; ///< a category without children
inline constexpr int Category = 1;
inline constexpr int Open = 2;
inline constexpr int Include = 3;
inline constexpr int Declare = 4;
inline constexpr int Constant = 5;
inline constexpr int Variable = 6; ///< also registers
inline constexpr int Alias = 7;
inline constexpr int Label = 8;
inline constexpr int DataLabel = 9;
inline constexpr int Macro = 10;
inline constexpr int Duplicate = 11;
inline constexpr int Unavailable = 12; ///< not on the current core; a register without bits
inline constexpr int Count = 13;
} // namespace ExplorerImage

/// A text that copies share instead of each holding its own (an outline's file paths, type
/// words and keys: tens of thousands of declarations mostly name the same file). Reads as a
/// const std::string; assigning replaces it for this holder only. One pointer wide; copies may
/// be made and dropped on different threads.
class TSharedText {
public:
    TSharedText() = default;
    TSharedText(std::string text)
        : m_block(text.empty() ? nullptr : new Block{{1}, std::move(text)}) {}
    TSharedText(const char* text) : TSharedText(std::string(text)) {}
    TSharedText(const TSharedText& other) : m_block(other.m_block) {
        if (m_block)
            m_block->refs.fetch_add(1, std::memory_order_relaxed);
    }
    TSharedText(TSharedText&& other) noexcept : m_block(other.m_block) { other.m_block = nullptr; }
    TSharedText& operator=(TSharedText other) noexcept {
        std::swap(m_block, other.m_block);
        return *this;
    }
    ~TSharedText() { release(); }

    const std::string& str() const { return m_block ? m_block->text : emptyText(); }
    operator const std::string&() const { return str(); }
    operator std::string_view() const { return str(); }
    bool empty() const { return !m_block; }
    size_t size() const { return str().size(); }
    const char* c_str() const { return str().c_str(); }
    /// True when both hold the same shared text (not merely equal texts).
    bool SharesWith(const TSharedText& other) const { return m_block == other.m_block; }

    friend bool operator==(const TSharedText& a, std::string_view b) { return a.str() == b; }
    friend std::string operator+(const std::string& a, const TSharedText& b) { return a + b.str(); }
    friend std::string operator+(const char* a, const TSharedText& b) { return a + b.str(); }
    friend std::ostream& operator<<(std::ostream& os, const TSharedText& t) {
        return os << t.str();
    }

private:
    struct Block {
        std::atomic<int> refs;
        std::string text; ///< never empty
    };
    void release() {
        if (m_block && m_block->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete m_block;
        m_block = nullptr;
    }
    static const std::string& emptyText();
    Block* m_block = nullptr;
};

/// The fields of one node. A large program has one node per declaration, so the node is kept
/// small: texts that many nodes have in common are shared, images are bytes, and the register
/// record exists only for registers that have one.
class TExplorerNode {
public:
    TExplorerNode() = default;
    TExplorerNode(const TExplorerNode& other) { AssignNode(other); }
    TExplorerNode& operator=(const TExplorerNode& other) {
        if (this != &other)
            AssignNode(other);
        return *this;
    }
    ~TExplorerNode() = default;

    /// Copies every field, the register record included (deeply).
    void AssignNode(const TExplorerNode& other);

private:
    // First, so that the small fields below end the node and an item's own fields can start in
    // the space the node leaves at its end.
    std::unique_ptr<TExplorerSFR> m_sfr;

public:
    std::string Name;     ///< as written in the source, a category title, or an include's file name
    TSharedText Key;      ///< the node-state key (see TExplorerItem::GetKey)
    TSharedText FileName; ///< file the item was declared in; an include's own path
    TSharedText TypeName;
    int Kind = ExplorerKind::Category;
    int Line = 0; ///< first line is 1
    uint8_t ImageNormal = 0;
    uint8_t ImageEmpty = 0;
    uint8_t ImageOpen = 0;
    uint8_t ImageDuplicate = 0;
    bool IsInclude = false;
    bool InInclude = false; ///< declared inside an included file
    bool Duplicate = false;
    bool ExpandedByDefault = false;
    bool IsCategory = false;
    uint8_t Cores = 7; ///< core set on which the item exists

    /// The register record; an empty record for nodes that have none.
    const TExplorerSFR& Sfr() const;
    /// The register record, created on first use (most nodes never need one).
    TExplorerSFR& MutableSfr();
    bool HasSfr() const { return m_sfr != nullptr; }
};
