#pragma once
// The data of one outline node: what the explorer shows for a category, an include file, a
// register or a declared name (its kind, images, file and line), and the register record of a
// special function register.

#include "devices/cExplorerSFR.h"

#include <cstdint>
#include <memory>
#include <string>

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

class TExplorerNode {
public:
    TExplorerNode() = default;
    TExplorerNode(const TExplorerNode& other) { AssignNode(other); }
    TExplorerNode& operator=(const TExplorerNode& other) {
        if (this != &other)
            AssignNode(other);
        return *this;
    }
    virtual ~TExplorerNode() = default;

    /// Copies every field, the register record included (deeply).
    void AssignNode(const TExplorerNode& other);

    std::string Name; ///< as written in the source, a category title, or an include's file name
    int Kind = ExplorerKind::Category;
    std::string Key; ///< the node-state key (see TExplorerItem::GetKey)
    bool IsInclude = false;
    bool InInclude = false; ///< declared inside an included file
    bool Duplicate = false;
    bool ExpandedByDefault = false;
    bool IsCategory = false;
    std::string FileName; ///< file the item was declared in; an include's own path
    int ImageNormal = 0;
    int ImageEmpty = 0;
    int ImageOpen = 0;
    int ImageDuplicate = 0;
    int Line = 0; ///< first line is 1
    std::string TypeName;
    uint8_t Cores = 7; ///< core set on which the item exists

    /// The register record; an empty record for nodes that have none.
    const TExplorerSFR& Sfr() const;
    /// The register record, created on first use (most nodes never need one).
    TExplorerSFR& MutableSfr();
    bool HasSfr() const { return m_sfr != nullptr; }

private:
    std::unique_ptr<TExplorerSFR> m_sfr;
};
