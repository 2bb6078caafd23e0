/*
 * Keeps in the one word m_aux either a variable's shared type text or a tagged pointer to a side
 * record holding the key, the register record and the children. MutableBranch makes the side
 * record on demand and moves the type text into it. DropEmptyBranch moves the text back and frees
 * the record once the key, register record and children are all empty, and the type and key
 * accessors read whichever form is current.
 */
#include "explorer/cExplorerNode.h"

TExplorerNode::~TExplorerNode() {
    // Deleting the side record drops the type text inside it; otherwise m_aux is that text's block
    // (or 0), and the temporary that Adopt returns releases it.
    if (TBranch* branch = Branch())
        delete branch;
    else
        TSharedText::Adopt(reinterpret_cast<void*>(m_aux));
}

void TExplorerNode::AssignNode(const TExplorerNode& other) {
    Name = other.Name;
    Kind = other.Kind;
    IsInclude = other.IsInclude;
    InInclude = other.InInclude;
    Duplicate = other.Duplicate;
    ExpandedByDefault = other.ExpandedByDefault;
    IsCategory = other.IsCategory;
    FileName = other.FileName;
    ImageNormal = other.ImageNormal;
    ImageEmpty = other.ImageEmpty;
    ImageOpen = other.ImageOpen;
    ImageDuplicate = other.ImageDuplicate;
    Line = other.Line;
    SetTypeName(other.TypeName());
    Cores = other.Cores;
    const TBranch* from = other.Branch();
    // An empty source key clears ours, so the node keeps no stale key; DropEmptyBranch then frees
    // the record if there are no children either.
    if (from && !from->Key.empty())
        MutableBranch().Key = from->Key;
    else if (Branch())
        Branch()->Key = TSharedText();
    if (from && from->Sfr)
        MutableBranch().Sfr = std::make_unique<TExplorerSFR>(*from->Sfr);
    else if (Branch())
        Branch()->Sfr.reset();
    DropEmptyBranch();
}

const std::string& TSharedText::emptyText() {
    static const std::string kEmpty;
    return kEmpty;
}

TExplorerNode::TBranch& TExplorerNode::MutableBranch() {
    if (TBranch* branch = Branch())
        return *branch;
    auto branch = std::make_unique<TBranch>();
    branch->TypeName = TSharedText::Adopt(reinterpret_cast<void*>(m_aux));
    // The record from new is aligned to more than one byte, so its low bit is free for kBranchTag.
    m_aux = reinterpret_cast<uintptr_t>(branch.release()) | kBranchTag;
    return *Branch();
}

void TExplorerNode::DropEmptyBranch() {
    TBranch* branch = Branch();
    if (!branch || !branch->Empty())
        return;
    m_aux = reinterpret_cast<uintptr_t>(branch->TypeName.Release());
    delete branch;
}

TSharedText TExplorerNode::TypeName() const {
    if (const TBranch* branch = Branch())
        return branch->TypeName;
    // A holder of our own for the caller, the block staying ours as well.
    TSharedText mine = TSharedText::Adopt(reinterpret_cast<void*>(m_aux));
    // Adopt and Release leave the block's count alone, so only this copy adds a reference, and
    // that one is the caller's.
    TSharedText copy = mine;
    mine.Release();
    return copy;
}

void TExplorerNode::SetTypeName(TSharedText type) {
    if (TBranch* branch = Branch()) {
        branch->TypeName = std::move(type);
        return;
    }
    // Adopted so the previous type text is released when old leaves scope.
    TSharedText old = TSharedText::Adopt(reinterpret_cast<void*>(m_aux));
    m_aux = reinterpret_cast<uintptr_t>(type.Release());
}

const std::string& TExplorerNode::Key() const {
    // The empty text's str() is a static string, so the reference outlives the temporary.
    return Branch() ? Branch()->Key.str() : TSharedText().str();
}

void TExplorerNode::SetKey(std::string key) {
    if (key.empty() && !Branch())
        return;
    MutableBranch().Key = TSharedText(std::move(key));
    DropEmptyBranch();
}

const TExplorerSFR& TExplorerNode::Sfr() const {
    static const TExplorerSFR kEmpty;
    return HasSfr() ? *Branch()->Sfr : kEmpty;
}

TExplorerSFR& TExplorerNode::MutableSfr() {
    TBranch& branch = MutableBranch();
    if (!branch.Sfr)
        branch.Sfr = std::make_unique<TExplorerSFR>();
    return *branch.Sfr;
}
