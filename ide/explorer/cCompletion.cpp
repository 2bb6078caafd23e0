/*
 * Builds a sorted list of completion entries from two sources and answers prefix queries on it,
 * ignoring letter case. One source is the database's keywords and the other is the names declared
 * in an outline. Build rebuilds the keyword part only when the keyword table's stamp or the core
 * changes, and rebuilds the declared part on every call. It merges both parts into m_all, where
 * each lowercase key appears once. Matching then binary-searches that list.
 */
#include "explorer/cCompletion.h"

#include "explorer/cExplorer.h"
#include "language/cSymBucket.h"
#include "language/cSymDatabase.h"
#include "language/cSymItem.h"
#include "platform/TextUtil.h"

#include <algorithm>

// Symbol kinds not listed here return false and leave kind as it was, so callers must skip the
// symbol rather than read kind.
bool CompletionKindOfSymbol(uint8_t symKind, TCompletionKind& kind) {
    switch (symKind) {
    case SymKind::Keyword:
    case SymKind::UserKeyword:
    case SymKind::Important:
    case SymKind::InternalVariable:
    case SymKind::Identifier:
        kind = TCompletionKind::Keyword;
        return true;
    case SymKind::Preprocessor:
    case SymKind::PreprocessorDefine:
        kind = TCompletionKind::Preprocessor;
        return true;
    case SymKind::AsmKeyword:
        kind = TCompletionKind::AsmKeyword;
        return true;
    case SymKind::Declare:
        kind = TCompletionKind::DeclareKeyword;
        return true;
    case SymKind::SFR:
        kind = TCompletionKind::Register;
        return true;
    case SymKind::SFRBitname:
        kind = TCompletionKind::BitName;
        return true;
    case SymKind::Macro:
        kind = TCompletionKind::Macro;
        return true;
    default:
        return false;
    }
}

// Outline kinds not listed, such as categories and include items, return false with kind
// untouched. Macro and Define share one completion kind.
bool CompletionKindOfOutline(int explorerKind, TCompletionKind& kind) {
    switch (explorerKind) {
    case ExplorerKind::Register:
        kind = TCompletionKind::Register;
        return true;
    case ExplorerKind::BitName:
        kind = TCompletionKind::BitName;
        return true;
    case ExplorerKind::Declare:
        kind = TCompletionKind::Declare;
        return true;
    case ExplorerKind::Constant:
        kind = TCompletionKind::Constant;
        return true;
    case ExplorerKind::Variable:
        kind = TCompletionKind::Variable;
        return true;
    case ExplorerKind::Alias:
        kind = TCompletionKind::Alias;
        return true;
    case ExplorerKind::Label:
        kind = TCompletionKind::Label;
        return true;
    case ExplorerKind::DataLabel:
        kind = TCompletionKind::DataLabel;
        return true;
    case ExplorerKind::Macro:
    case ExplorerKind::Define:
        kind = TCompletionKind::Macro;
        return true;
    default:
        return false;
    }
}

namespace {

/// Only names a person can start typing: a word that starts with a letter, "_", "#" or "$".
bool offerable(std::string_view name) {
    if (name.empty())
        return false;
    // The byte is read as unsigned, so a name starting with any non-ASCII byte is never offered.
    const uint8_t c = uint8_t(name[0]);
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '#' || c == '$';
}

// Visits every descendant of node but not node itself, depth first, each parent before its
// children and the children in order.
template <typename F> void forEachItem(const TExplorerItem& node, F&& f) {
    for (int i = 0; i < node.ChildCount(); ++i) {
        const TExplorerItem* c = node.Child(i);
        f(*c);
        forEachItem(*c, f);
    }
}

} // namespace

void TCompletionList::Build(const TSymDatabase& db, const TExplorer* outline) {
    // The keyword part from the last rebuild is reused while both the table's stamp and the core
    // still match the values recorded at the end of that rebuild.
    if (db.Keywords.Stamp() != m_keywordStamp || int(db.Core) != m_keywordCore) {
        m_keywords.clear();
        for (const auto& bucket : db.Keywords.Buckets()) {
            if (!bucket)
                continue;
            for (const TSymItem* n = bucket->First; n; n = n->Next) {
                const TSymData* d = &n->Data;
                TCompletionKind kind;
                if (!d || !d->Item || !d->Item->OnCore(db.Core) || !offerable(d->Name) ||
                    !CompletionKindOfSymbol(d->Item->Kind, kind))
                    continue;
                m_keywords.push_back({plat::toLowerAscii(d->Name), {d->Name, kind}});
            }
        }
        // stable_sort keeps bucket order among equal keys and unique keeps the first of each run.
        // So "Dim" and "DIM" share the key "dim", and only the one met first in the buckets stays.
        std::stable_sort(m_keywords.begin(), m_keywords.end(),
                         [](const Keyed& a, const Keyed& b) { return a.Key < b.Key; });
        // The first definition of a keyword wins, as in the table.
        m_keywords.erase(std::unique(m_keywords.begin(), m_keywords.end(),
                                     [](const Keyed& a, const Keyed& b) { return a.Key == b.Key; }),
                         m_keywords.end());
        m_keywordStamp = db.Keywords.Stamp();
        m_keywordCore = int(db.Core);
    }

    // Rebuilt on every call and not deduplicated here; the unique over m_all removes its repeats.
    std::vector<Keyed> declared;
    if (outline)
        forEachItem(outline->Root(), [&](const TExplorerItem& item) {
            TCompletionKind kind;
            if (item.IsCategory || item.IsInclude || !offerable(item.Name) ||
                !CompletionKindOfOutline(item.Kind, kind))
                return;
            declared.push_back({plat::toLowerAscii(item.Name), {item.Name, kind}});
        });
    // The first declaration of a name (the document before its includes) gives its spelling.
    std::stable_sort(declared.begin(), declared.end(),
                     [](const Keyed& a, const Keyed& b) { return a.Key < b.Key; });

    m_all.clear();
    m_all.reserve(m_keywords.size() + declared.size());
    // std::merge places an element of the first range before an equal one of the second. For a key
    // in both lists, the keyword therefore precedes the declaration and survives the unique below.
    // Among declarations, the first in tree order survives.
    std::merge(m_keywords.begin(), m_keywords.end(), declared.begin(), declared.end(),
               std::back_inserter(m_all),
               [](const Keyed& a, const Keyed& b) { return a.Key < b.Key; });
    m_all.erase(std::unique(m_all.begin(), m_all.end(),
                            [](const Keyed& a, const Keyed& b) { return a.Key == b.Key; }),
                m_all.end());
    // m_items mirrors m_all without the keys, for Items().
    m_items.clear();
    m_items.reserve(m_all.size());
    for (const Keyed& k : m_all)
        m_items.push_back(k.Item);
}

std::vector<TCompletionItem> TCompletionList::Matching(std::string_view prefix,
                                                       size_t limit) const {
    const std::string key = plat::toLowerAscii(prefix);
    // Entries sharing a prefix form one run in key order, starting at the first key not less than
    // the prefix. Example: prefix "Po" becomes "po", the search lands on "porta", and the loop
    // stops at "print". An empty prefix matches every entry and gives the first limit of them.
    auto it = std::lower_bound(m_all.begin(), m_all.end(), key,
                               [](const Keyed& a, const std::string& k) { return a.Key < k; });
    std::vector<TCompletionItem> out;
    for (; it != m_all.end() && out.size() < limit; ++it) {
        if (it->Key.compare(0, key.size(), key) != 0)
            break;
        out.push_back(it->Item);
    }
    return out;
}
