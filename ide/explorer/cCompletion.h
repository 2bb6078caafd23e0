#pragma once
// The names the editor offers while a person types: the keywords of the database that exist on
// the current device's core, and the names declared in the document and its include files as
// the outline found them, each with the kind its icon shows. Pure data: the editor decides when
// to ask and how to show the list.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TExplorer;
class TSymDatabase;

/// What a completion entry is, for its icon.
enum class TCompletionKind : uint8_t {
    Keyword,
    Preprocessor, ///< preprocessor words and defines
    AsmKeyword,
    DeclareKeyword,
    Register,
    BitName,
    Declare,
    Constant,
    Variable,
    Alias,
    Label,
    DataLabel,
    Macro,
};

struct TCompletionItem {
    std::string Name; ///< as spelt in the database or the declaration
    TCompletionKind Kind = TCompletionKind::Keyword;
};

class TCompletionList {
public:
    /// Takes the keywords of db that exist on its current core (kept until the keywords or the
    /// core change) and the declared names of outline (may be null), including those of its
    /// include files. A declared name that is also a keyword is listed once, as the keyword.
    void Build(const TSymDatabase& db, const TExplorer* outline);
    /// The entries whose names start with prefix, letter case ignored, in name order (letter
    /// case ignored), at most limit of them.
    std::vector<TCompletionItem> Matching(std::string_view prefix, size_t limit = 500) const;
    /// Every entry, in name order.
    const std::vector<TCompletionItem>& Items() const { return m_items; }

private:
    struct Keyed {
        std::string Key; ///< the name in lower case
        TCompletionItem Item;
    };
    std::vector<Keyed> m_keywords; ///< sorted by Key
    uint64_t m_keywordStamp = 0;
    int m_keywordCore = -1;
    std::vector<Keyed> m_all; ///< keywords and declared names, sorted by Key, unique
    std::vector<TCompletionItem> m_items;
};

/// The completion kind of a keyword's symbol kind, or false for kinds the list leaves out
/// (device names, numbers and the like).
bool CompletionKindOfSymbol(uint8_t symKind, TCompletionKind& kind);
/// The completion kind of an outline item's kind (ExplorerKind), or false for categories.
bool CompletionKindOfOutline(int explorerKind, TCompletionKind& kind);
