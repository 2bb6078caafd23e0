#pragma once
// The data of one outline node: what the explorer shows for a category, an include file, a
// register or a declared name (its kind, images, file and line), and the register record of a
// special function register.

#include "devices/cExplorerSFR.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TExplorerItem;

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
    /// The shared block, handed to the caller, who hands it back to Adopt (a holder that keeps
    /// the block in a field of its own, one pointer wide); this text is left empty.
    void* Release() noexcept { return std::exchange(m_block, nullptr); }
    /// Takes over a block Release handed out (nullptr for the empty text).
    static TSharedText Adopt(void* block) noexcept {
        TSharedText text;
        text.m_block = static_cast<Block*>(block);
        return text;
    }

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

/// An item's name: up to 15 bytes are kept in the name itself (the last byte holds how many
/// are unused, so a full name ends in its own terminator); a longer name is one heap block.
/// Sixteen bytes instead of a string's 32, and almost every declared name fits.
class TItemName {
public:
    TItemName() { setInline({}); }
    TItemName(std::string_view text) { assign(text); }
    TItemName(const std::string& text) : TItemName(std::string_view(text)) {}
    TItemName(const char* text) : TItemName(std::string_view(text)) {}
    TItemName(const TItemName& other) : TItemName(other.view()) {}
    TItemName& operator=(const TItemName& other) { return *this = other.view(); }
    TItemName& operator=(std::string_view text) {
        // The text may be this name's own bytes: build the new one before letting go.
        TItemName fresh(text);
        std::swap(m_bytes, fresh.m_bytes);
        return *this;
    }
    TItemName& operator=(const std::string& text) { return *this = std::string_view(text); }
    TItemName& operator=(const char* text) { return *this = std::string_view(text); }
    ~TItemName() {
        if (isLong())
            delete[] longText();
    }

    std::string_view view() const {
        return isLong() ? std::string_view(longText(), longSize())
                        : std::string_view(m_bytes, kInline - size_t(uint8_t(m_bytes[kInline])));
    }
    operator std::string_view() const { return view(); }
    operator std::string() const { return std::string(view()); }
    std::string str() const { return std::string(view()); }
    const char* c_str() const { return isLong() ? longText() : m_bytes; }
    size_t size() const { return view().size(); }
    bool empty() const { return size() == 0; }

    friend bool operator==(const TItemName& a, std::string_view b) { return a.view() == b; }
    friend bool operator==(const TItemName& a, const std::string& b) { return a.view() == b; }
    friend bool operator==(const TItemName& a, const char* b) { return a.view() == b; }
    friend std::string operator+(const std::string& a, const TItemName& b) {
        return a + std::string(b.view());
    }
    friend std::string operator+(const char* a, const TItemName& b) {
        return a + std::string(b.view());
    }
    friend std::string operator+(const TItemName& a, const std::string& b) {
        return std::string(a.view()) + b;
    }
    friend std::string operator+(const TItemName& a, const char* b) {
        return std::string(a.view()) + b;
    }
    friend std::ostream& operator<<(std::ostream& os, const TItemName& n) { return os << n.view(); }

private:
    static constexpr size_t kInline = 15;
    static constexpr uint8_t kLong = 0xFF; ///< in the last byte: the name is a heap block

    bool isLong() const { return uint8_t(m_bytes[kInline]) == kLong; }
    const char* longText() const {
        const char* text;
        std::memcpy(&text, m_bytes, sizeof text);
        return text;
    }
    size_t longSize() const {
        uint32_t size;
        std::memcpy(&size, m_bytes + sizeof(char*), sizeof size);
        return size;
    }
    void setInline(std::string_view text) {
        std::memset(m_bytes, 0, sizeof m_bytes);
        if (!text.empty()) // an empty view may have no bytes at all
            std::memcpy(m_bytes, text.data(), text.size());
        m_bytes[kInline] = char(kInline - text.size());
    }
    void assign(std::string_view text) {
        if (text.size() <= kInline) {
            setInline(text);
            return;
        }
        // Names come from one line of source, far below 4 GB.
        const uint32_t size = uint32_t(std::min<size_t>(text.size(), UINT32_MAX - 1));
        char* block = new char[size + 1];
        std::memcpy(block, text.data(), size);
        block[size] = '\0';
        std::memset(m_bytes, 0, sizeof m_bytes);
        std::memcpy(m_bytes, &block, sizeof block);
        std::memcpy(m_bytes + sizeof(char*), &size, sizeof size);
        m_bytes[kInline] = char(kLong);
    }

    alignas(8) char m_bytes[kInline + 1];
};

/// The fields of one node. A large program has one node per declaration, so the node is kept
/// small: the name is kept in place, texts that many nodes have in common are shared, kinds
/// and images are bytes, and what only categories, include files and registers have (the key,
/// the register record, the children) is one side record that declarations never allocate and
/// whose pointer shares its place with a variable's type word.
class TExplorerNode {
public:
    TExplorerNode() = default;
    TExplorerNode(const TExplorerNode& other) { AssignNode(other); }
    TExplorerNode& operator=(const TExplorerNode& other) {
        if (this != &other)
            AssignNode(other);
        return *this;
    }
    ~TExplorerNode();

    /// Copies every field, the key and the register record included (deeply); the children
    /// are not node fields and stay as they are.
    void AssignNode(const TExplorerNode& other);

protected:
    /// What only some nodes have. The children are the item's (see TExplorerItem), owned
    /// through these pointers.
    struct TBranch {
        TSharedText Key;
        std::unique_ptr<TExplorerSFR> Sfr;
        std::vector<TExplorerItem*> Children;
        TSharedText TypeName; ///< the node's type word while the node has a side record
        bool Empty() const { return Key.empty() && !Sfr && Children.empty(); }
    };
    /// The side record, or nullptr.
    TBranch* Branch() const {
        return m_aux & kBranchTag ? reinterpret_cast<TBranch*>(m_aux & ~kBranchTag) : nullptr;
    }
    TBranch& MutableBranch();
    /// Frees the side record once nothing but the type word is left in it.
    void DropEmptyBranch();

private:
    static constexpr uintptr_t kBranchTag = 1;
    /// Either the side record (tagged with kBranchTag) or the type word's shared text (a
    /// TSharedText block, or 0): a variable, the only node with a type word, never needs a side
    /// record, so one field serves both.
    uintptr_t m_aux = 0;

public:
    TSharedText FileName; ///< file the item was declared in; an include's own path
    TItemName Name;       ///< as written in the source, a category title, or an include's file name
    int Line = 0;         ///< first line is 1
    uint8_t Kind = ExplorerKind::Category;
    uint8_t ImageNormal = 0;
    uint8_t ImageEmpty = 0;
    uint8_t ImageOpen = 0;
    uint8_t ImageDuplicate = 0;
    bool IsInclude : 1 = false;
    bool InInclude : 1 = false; ///< declared inside an included file
    bool Duplicate : 1 = false;
    bool ExpandedByDefault : 1 = false;
    bool IsCategory : 1 = false;
    uint8_t Cores = 7; ///< core set on which the item exists

    /// The type word of a variable, as written; empty for other nodes.
    TSharedText TypeName() const;
    void SetTypeName(TSharedText type);
    /// The node-state key (see TExplorerItem::GetKey); empty for most nodes.
    const std::string& Key() const;
    void SetKey(std::string key);
    /// The register record; an empty record for nodes that have none.
    const TExplorerSFR& Sfr() const;
    /// The register record, created on first use (most nodes never need one).
    TExplorerSFR& MutableSfr();
    bool HasSfr() const { return Branch() && Branch()->Sfr; }
};
