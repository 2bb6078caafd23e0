#include "explorer/cExplorerNode.h"

void TExplorerNode::AssignNode(const TExplorerNode& other) {
    Name = other.Name;
    Kind = other.Kind;
    Key = other.Key;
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
    m_sfr = other.m_sfr ? std::make_unique<TExplorerSFR>(*other.m_sfr) : nullptr;
}

const std::string& TSharedText::emptyText() {
    static const std::string kEmpty;
    return kEmpty;
}

const TExplorerSFR& TExplorerNode::Sfr() const {
    static const TExplorerSFR kEmpty;
    return m_sfr ? *m_sfr : kEmpty;
}

TExplorerSFR& TExplorerNode::MutableSfr() {
    if (!m_sfr)
        m_sfr = std::make_unique<TExplorerSFR>();
    return *m_sfr;
}
