#include "explorer/cExplorerNode.h"

TExplorerNode::~TExplorerNode() = default;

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
    TypeName = other.TypeName;
    Cores = other.Cores;
    const TBranch* from = other.m_branch.get();
    if (from && !from->Key.empty())
        MutableBranch().Key = from->Key;
    else if (m_branch)
        m_branch->Key = TSharedText();
    if (from && from->Sfr)
        MutableBranch().Sfr = std::make_unique<TExplorerSFR>(*from->Sfr);
    else if (m_branch)
        m_branch->Sfr.reset();
    DropEmptyBranch();
}

const std::string& TSharedText::emptyText() {
    static const std::string kEmpty;
    return kEmpty;
}

TExplorerNode::TBranch& TExplorerNode::MutableBranch() {
    if (!m_branch)
        m_branch = std::make_unique<TBranch>();
    return *m_branch;
}

void TExplorerNode::DropEmptyBranch() {
    if (m_branch && m_branch->Empty())
        m_branch.reset();
}

const std::string& TExplorerNode::Key() const {
    return m_branch ? m_branch->Key.str() : TSharedText().str();
}

void TExplorerNode::SetKey(std::string key) {
    if (key.empty() && !m_branch)
        return;
    MutableBranch().Key = TSharedText(std::move(key));
    DropEmptyBranch();
}

const TExplorerSFR& TExplorerNode::Sfr() const {
    static const TExplorerSFR kEmpty;
    return m_branch && m_branch->Sfr ? *m_branch->Sfr : kEmpty;
}

TExplorerSFR& TExplorerNode::MutableSfr() {
    TBranch& branch = MutableBranch();
    if (!branch.Sfr)
        branch.Sfr = std::make_unique<TExplorerSFR>();
    return *branch.Sfr;
}
