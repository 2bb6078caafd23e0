#pragma once
// The outline model of one document: a tree of categories and declared items built from the
// outline parser's reports and the device description's registers, with the document's device,
// core and oscillator. It decides which reports become items (a DIM of a register type is an
// alias, a SYMBOL of a number a constant, ...) and marks second declarations as duplicates.
//
// A parse builds a fresh model on its own thread; the user-interface thread then takes it over
// into the document's model, which keeps its remembered node states.

#include "explorer/cExplorerItem.h"
#include "explorer/cExplorerStack.h"
#include "language/cSymTable.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TSymDatabase;

/// What a model takes from the symbol database when it is created (copied, so a parse never
/// reads the database's fields while the user-interface thread may change them).
struct TExplorerDefaults {
    std::string DefaultDevice = "16F84";
    uint8_t DefaultCore = 1;
    int32_t DefaultOsc = 4;
    /// True for a declare keyword (kind 18) of the database on the current core; unset means
    /// no name is one.
    std::function<bool(std::string_view)> IsDeclareKeyword;
    /// Paint declared macros as macros (the database's SymbolAutoHighlightMacro).
    bool AutoHighlightMacro = true;

    /// The database's defaults; the declare test is left to the caller.
    static TExplorerDefaults FromDatabase(const TSymDatabase& db);
};

class TExplorer {
public:
    // Category titles (and the scope names they are registered under).
    static constexpr const char* kIncludes = "Includes";
    static constexpr const char* kDeclares = "Declares";
    static constexpr const char* kConstants = "Constants";
    static constexpr const char* kVariables = "Variables";
    static constexpr const char* kAliases = "Alias and Modifiers";
    static constexpr const char* kLabels = "Labels";
    static constexpr const char* kMacros = "Macros";
    static constexpr const char* kDataLabels = "Data Labels";

    /// Tags of the type words in Symbols.
    static constexpr int32_t kTypeWordTag = 100;
    static constexpr int32_t kModifierWordTag = 101;

    explicit TExplorer(TExplorerDefaults defaults = {});
    TExplorer(const TExplorer&) = delete;
    TExplorer& operator=(const TExplorer&) = delete;

    std::string Device; ///< the document's device (initially the default device)
    int Core = 1;
    int32_t Osc = 4;
    /// The parse found an XTAL with a valid number / a DEVICE. They belong to the parse result
    /// and reach the database only when the result is taken over.
    bool SourceDeclaresXtal = false;
    bool SourceDeclaresDevice = false;

    TExplorerItem& Root() { return *m_root; }
    const TExplorerItem& Root() const { return *m_root; }
    /// The node below which new categories are created: the root, or the include item being
    /// parsed.
    TExplorerItem* Current = nullptr;
    TExplorerStack Scopes;
    /// Remembered expanded (1) / collapsed (0) state per node key, in Ref.
    TSymTable NodeStates{TSymTable::kNodeStateBuckets};
    /// The first item declared under each name (Ref) and its kind (Tag); also the type words.
    TSymTable Symbols{TSymTable::kKeywordBuckets};
    std::vector<std::string> BitNames;
    /// The item added last when it is a label, else nullptr.
    TExplorerItem* LastLabel = nullptr;
    const TExplorerDefaults& Defaults() const { return m_defaults; }

    // ---- life of a model ----
    /// Empties the outline (keeping NodeStates and the root's file name) and creates the fixed
    /// categories: the device node, then Includes, Declares, Constants, Variables, Alias and
    /// Modifiers, Labels, Macros, Data Labels.
    void Reset();
    /// Reset, and the source-declares flags cleared.
    void ResetForParse();
    /// Prunes empty include categories and gives declared bit names their kind.
    void Finish();
    /// Becomes a copy of model (tree, bit names, device, core, oscillator, flags); NodeStates
    /// are kept and the copy's Symbols index stays empty.
    void CopyFrom(const TExplorer& model);
    /// The same result as CopyFrom, by moving model's outline in (model is left empty).
    void TakeFrom(TExplorer& model);
    /// Frees the symbol index and the scopes, which only a parse in progress needs (a finished
    /// parse drops them on its own thread, so the take-over has less to free).
    void ReleaseIndex();
    /// Hands the declared names to the database for the highlighter: the device as a device
    /// keyword, then every item by its kind into the document's table.
    void PublishSymbols(TSymDatabase& db) const;
    /// The include files of the file path: the children of the Includes category of the first
    /// node (the root first) whose file is path, ignoring letter case.
    void IncludeFiles(const std::string& path, std::vector<std::string>& list) const;
    /// -1 when nothing is remembered for the key.
    int GetNodeState(std::string_view key) const;
    void SetNodeState(std::string_view key, int state);
    std::string CurrentFile() const;
    bool InInclude() const;
    /// The device node (registered in the outermost scope under Device), or nullptr.
    TExplorerItem* DeviceNode() const;

    // ---- reports of the outline parser ----
    void AddDeclare(const std::string& name, int line);
    void AddAssign(const std::string& name, int line);
    void AddConstant(const std::string& name, int line);
    void AddSymbol(const std::string& name, const std::string& value, int line);
    void AddVariable(const std::string& name, const std::string& type, int line, bool shared);
    void AddAlias(const std::string& name, const std::string& target, int line,
                  const std::string& modifier);
    void AddLabel(const std::string& name, int line);
    void LabelToData();
    void AddDataLabel(const std::string& name, int line);
    void AddMacro(const std::string& name, int line);
    void AddDefine(const std::string& name, int line);
    void SetXtal(const std::string& value, int line);
    void EnterInclude(const std::string& path, int line);
    void LeaveInclude();

    // ---- reports of the device description reader ----
    void SetDevice(const std::string& name);
    void AddSfr(const std::string& name);
    void AddBitName(const std::string& name);
    void AddBitInfo(const std::string& bitName, const std::string& description, bool flag,
                    int bitNumber, const std::string& registerName);
    void AddBitField(const std::string& fieldName, const std::string& description, int highBit,
                     int lowBit, const std::string& registerName);

    /// Kind of the item registered under name (0 when none); tag of the entry (0 when none).
    int KindOf(std::string_view name) const;
    int32_t TagOf(std::string_view name) const;

private:
    void RegisterTypeWords();
    TExplorerItem* AddCategory(const std::string& title, bool expandedByDefault);
    void AddToCategory(const std::string& title, std::unique_ptr<TExplorerItem> item);
    std::unique_ptr<TExplorerItem> NewItem(const std::string& name, int kind, int image,
                                           int line) const;
    void MarkDuplicate(TExplorerItem& item);
    void markAgainst(TSymData* entry, TExplorerItem& item);
    void Register(TExplorerItem* item);
    void addEntry(TExplorerItem* item);
    /// The common path of the reports: duplicate mark, category, symbol index.
    void AddItem(const char* category, std::unique_ptr<TExplorerItem> item, bool markDuplicate);
    void ClearOutline();
    /// The shared text of a type word as written (see m_typeTexts).
    const TSharedText& typeText(const std::string& type);

    TExplorerDefaults m_defaults;
    /// One text per spelling of the type words the variables name, which their items share: a
    /// large program declares tens of thousands of variables of a handful of types. Only a
    /// parse needs it.
    std::vector<TSharedText> m_typeTexts;
    std::unique_ptr<TExplorerItem> m_root;
};
