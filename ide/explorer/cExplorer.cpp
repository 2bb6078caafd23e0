/*
 * Turns the reports of an outline parser and a device description reader into a tree of categories
 * and items, deciding for each report what kind of item it becomes and whether it is marked as a
 * duplicate. Symbols indexes the first item declared under each name, plus the type and modifier
 * words, and drives those decisions. Scopes finds the categories of the current include level, and
 * Current is the file node that new categories go under, moved by EnterInclude and LeaveInclude. A
 * parse runs ResetForParse, then the reports, then Finish; Finish reads Symbols, so it must come
 * before ReleaseIndex. The result is then moved or copied into another model with TakeFrom or
 * CopyFrom, and PublishSymbols hands its names to the database.
 */
#include "explorer/cExplorer.h"

#include "language/cSymDatabase.h"
#include "platform/FileUtil.h"
#include "platform/TextUtil.h"

#include <climits>
#include <optional>
#include <unordered_set>
#include <utility>

namespace {

// The kinds of item that AddSymbol, AddVariable and AddAlias accept as the target of an alias.
bool isAliasTarget(int kind) {
    return kind == ExplorerKind::Register || kind == ExplorerKind::Variable ||
           kind == ExplorerKind::Alias;
}

/// A type written with "#" after its first character names only the part before it.
std::string cutAtHash(const std::string& text) {
    // The search starts at index 1, so a leading "#" is kept: "byte#2" gives "byte", while "#abc"
    // stays whole.
    size_t hash = text.find('#', 1);
    return hash == std::string::npos ? text : text.substr(0, hash);
}

/// XTAL's value as a whole number: decimal, or hexadecimal after "$".
std::optional<int32_t> oscillatorValue(std::string_view text) {
    // Example: "20" and "$14" both give 20. "$", "-4", " 4" and "4.5" give nullopt, since only
    // digits, and A to F after "$", are accepted.
    if (text.empty())
        return std::nullopt;
    int64_t v = 0;
    size_t i = 0;
    int base = 10;
    if (text[0] == '$') {
        base = 16;
        i = 1;
    }
    if (i >= text.size())
        return std::nullopt;
    for (; i < text.size(); ++i) {
        char c = plat::asciiUpper(text[i]);
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        v = v * base + digit;
        // v is at most INT32_MAX before each step, so v * 16 + 15 still fits in int64_t and the
        // overflow is caught before it can wrap.
        if (v > INT32_MAX)
            return std::nullopt;
    }
    return int32_t(v);
}

} // namespace

TExplorerDefaults TExplorerDefaults::FromDatabase(const TSymDatabase& db) {
    TExplorerDefaults d;
    d.DefaultDevice = db.DefaultDevice;
    d.DefaultCore = db.DefaultCore;
    d.DefaultOsc = db.DefaultOsc;
    d.AutoHighlightMacro = db.SymbolAutoHighlightMacro;
    // A snapshot of the declare keywords on the current core: the parse asks about them on its
    // own thread while the database may change on the user-interface thread.
    auto words = std::make_shared<std::unordered_set<std::string>>();
    for (const auto& bucket : db.Keywords.Buckets()) {
        if (!bucket)
            continue;
        for (const TSymItem* node = bucket->First; node; node = node->Next) {
            const TSymDatabaseItem* item = node->Data.Item.get();
            // Only Declare symbols on the database's current core are taken; the set does not
            // follow later core changes.
            if (item && item->Kind == SymKind::Declare && item->OnCore(db.Core))
                words->insert(node->Key());
        }
    }
    // The lambda holds the set through a shared_ptr, so every copy of the defaults keeps it alive.
    // A name counts when its TSymTable::KeyOf form equals a stored node key.
    d.IsDeclareKeyword = [words](std::string_view name) {
        return words->count(TSymTable::KeyOf(name)) != 0;
    };
    return d;
}

// m_root is created in the initializer so Reset has a root to build under. Device must be set
// before Reset, because Reset names the device node after Device.
TExplorer::TExplorer(TExplorerDefaults defaults)
    : m_defaults(std::move(defaults)), m_root(std::make_unique<TExplorerItem>()) {
    Device = m_defaults.DefaultDevice;
    Core = m_defaults.DefaultCore;
    Osc = m_defaults.DefaultOsc;
    Reset();
}

// ---- life of a model ----

void TExplorer::ClearOutline() {
    // Symbols and LastLabel point into the tree, so they are emptied with it. Current returns to
    // the root because the include item it may point at is destroyed. NodeStates is left as it is.
    BitNames.clear();
    LastLabel = nullptr;
    Symbols.Clear();
    Scopes.Reset();
    m_typeTexts.clear();
    m_root->ClearChildren();
    Current = m_root.get();
}

void TExplorer::Reset() {
    ClearOutline();
    // Type and modifier words are registered again because ClearOutline emptied Symbols.
    RegisterTypeWords();
    // The device node carries the model's device, so a model reset after its device changed
    // still finds its node under that name.
    AddCategory(Device, false);
    // With Current at the root and Scopes just reset, each title is new, so these categories are
    // created in this order under the root.
    for (const char* title :
         {kIncludes, kDeclares, kConstants, kVariables, kAliases, kLabels, kMacros, kDataLabels})
        AddCategory(title, true);
}

void TExplorer::ResetForParse() {
    Reset();
    // Only a new parse clears these flags; a plain Reset keeps them.
    SourceDeclaresXtal = false;
    SourceDeclaresDevice = false;
}

void TExplorer::Finish() {
    m_root->Prune();
    // Each queued bit name retypes the first item indexed under that name, whatever its kind, in
    // both the tree and the index; names without an item are ignored. This needs Symbols, so
    // Finish must run before ReleaseIndex.
    for (const std::string& name : BitNames) {
        TSymData* d = Symbols.Find(name);
        if (d && d->Ref) {
            static_cast<TExplorerItem*>(d->Ref)->Kind = ExplorerKind::BitName;
            d->Tag = ExplorerKind::BitName;
        }
    }
}

void TExplorer::CopyFrom(const TExplorer& model) {
    // Without this guard, ClearOutline would empty the source before it is read.
    if (&model == this)
        return;
    // ClearOutline empties Symbols and Scopes and nothing here refills them, so KindOf gives 0 and
    // DeviceNode gives nullptr until the model is reset.
    ClearOutline();
    BitNames = model.BitNames;
    m_root->CopyFrom(*model.m_root);
    Device = model.Device;
    Core = model.Core;
    Osc = model.Osc;
    SourceDeclaresXtal = model.SourceDeclaresXtal;
    SourceDeclaresDevice = model.SourceDeclaresDevice;
}

void TExplorer::TakeFrom(TExplorer& model) {
    if (&model == this)
        return;
    // This tree is emptied first, so the swap hands model a root without children.
    ClearOutline();
    BitNames = std::move(model.BitNames);
    std::swap(m_root, model.m_root);
    // ClearOutline pointed Current at the old root, which model owns after the swap.
    Current = m_root.get();
    Device = model.Device;
    Core = model.Core;
    Osc = model.Osc;
    SourceDeclaresXtal = model.SourceDeclaresXtal;
    SourceDeclaresDevice = model.SourceDeclaresDevice;
    // The other model now holds this model's old tree; its index must not point into the tree
    // that moved away.
    model.Symbols.Clear();
    model.Scopes.Reset();
    model.LastLabel = nullptr;
    model.m_root->ClearChildren();
    model.Current = model.m_root.get();
}

// Afterwards KindOf and TagOf give 0 for every name, so AddVariable and AddAlias would drop
// everything. Call this only once the reports and Finish are done; the tree itself stays.
void TExplorer::ReleaseIndex() {
    Symbols.Clear();
    Scopes.Reset();
    m_typeTexts.clear();
    LastLabel = nullptr;
    Current = m_root.get();
}

void TExplorer::PublishSymbols(TSymDatabase& db) const {
    db.AddKeyword(Device, SymKind::Device);
    db.ClearDocumentSymbols();
    const bool macros = m_defaults.AutoHighlightMacro;
    // Children are pushed last to first so they pop in order, giving each parent before its
    // children without recursion.
    std::vector<const TExplorerItem*> stack{m_root.get()};
    while (!stack.empty()) {
        const TExplorerItem* item = stack.back();
        stack.pop_back();
        // Items whose kind has no case, such as categories and include items, keep -1 and are not
        // published, but their children are still walked.
        int kind = -1;
        switch (item->Kind) {
        case ExplorerKind::Register:
            kind = SymKind::SFR;
            break;
        case ExplorerKind::BitName:
            kind = SymKind::SFRBitname;
            break;
        case ExplorerKind::Declare:
            kind = SymKind::Declare;
            break;
        case ExplorerKind::Constant:
        case ExplorerKind::Variable:
        case ExplorerKind::Alias:
        case ExplorerKind::Label:
        case ExplorerKind::DataLabel:
            kind = SymKind::Identifier;
            break;
        case ExplorerKind::Macro:
            kind = macros ? SymKind::Macro : SymKind::Identifier;
            break;
        case ExplorerKind::Define:
            kind = SymKind::PreprocessorDefine;
            break;
        default:
            break;
        }
        // The root is skipped even if its kind maps to a symbol kind.
        if (kind >= 0 && item != m_root.get())
            db.AddDocumentSymbol(item->Name, uint8_t(kind));
        for (int i = item->ChildCount() - 1; i >= 0; --i)
            stack.push_back(item->Child(i));
    }
    if (db.DocumentSymbols)
        db.DocumentSymbols->Compact();
}

void TExplorer::IncludeFiles(const std::string& path, std::vector<std::string>& list) const {
    std::vector<const TExplorerItem*> stack{m_root.get()};
    while (!stack.empty()) {
        const TExplorerItem* item = stack.back();
        stack.pop_back();
        // The search stops at the first matching node even if it has no Includes category. list is
        // appended to, never cleared.
        if (plat::iequals(item->FileName, path)) {
            for (int i = 0; i < item->ChildCount(); ++i) {
                const TExplorerItem* cat = item->Child(i);
                if (cat->IsCategory && plat::iequals(cat->Name, kIncludes)) {
                    for (int j = 0; j < cat->ChildCount(); ++j)
                        list.push_back(cat->Child(j)->FileName);
                    break;
                }
            }
            return;
        }
        for (int i = item->ChildCount() - 1; i >= 0; --i)
            stack.push_back(item->Child(i));
    }
}

int TExplorer::GetNodeState(std::string_view key) const {
    const TSymData* d = NodeStates.Find(key);
    return d ? int(d->RefValue()) : -1;
}

void TExplorer::SetNodeState(std::string_view key, int state) {
    TSymData* d = NodeStates.Find(key);
    // A key is added on first use and overwritten afterwards, so each key holds one state.
    if (!d)
        d = NodeStates.Add(key);
    d->SetRefValue(state);
}

std::string TExplorer::CurrentFile() const {
    return Current ? Current->FileName.str() : std::string();
}

bool TExplorer::InInclude() const {
    // The root has no parent, so this is true only while Current is an include item.
    return Current && Current->Parent() != nullptr;
}

TExplorerItem* TExplorer::DeviceNode() const {
    return Scopes.FindOuter(Device);
}

// ---- building blocks ----

void TExplorer::RegisterTypeWords() {
    // These entries have a Tag but no Ref, so KindOf gives 0 for them while TagOf gives the word
    // tag. A later declaration of the same name is neither indexed nor marked, because AddItem
    // finds this entry and markAgainst needs a Ref.
    for (const char* w : {"bit", "byte", "word", "dword", "float", "string"})
        Symbols.Add(w)->Tag = kTypeWordTag;
    // The texts "0" through "31" are modifier words too, so AddAlias accepts them as modifiers.
    for (int i = 0; i <= 31; ++i)
        Symbols.Add(std::to_string(i))->Tag = kModifierWordTag;
    for (const char* w :
         {"highbyte", "lowbyte", "byte0", "byte1", "byte2", "byte3", "word0", "word1"})
        Symbols.Add(w)->Tag = kModifierWordTag;
}

int TExplorer::KindOf(std::string_view name) const {
    const TSymData* d = Symbols.Find(name);
    return d && d->Ref ? static_cast<const TExplorerItem*>(d->Ref)->Kind : 0;
}

int32_t TExplorer::TagOf(std::string_view name) const {
    const TSymData* d = Symbols.Find(name);
    return d ? d->Tag : 0;
}

TExplorerItem* TExplorer::AddCategory(const std::string& title, bool expandedByDefault) {
    // Only the innermost scope is searched, so each include level gets its own categories under
    // its include item, while a repeat call at the same level returns the existing one.
    if (TExplorerItem* found = Scopes.FindInner(title))
        return found;
    auto cat = std::make_unique<TExplorerItem>();
    cat->Name = title;
    cat->Kind = ExplorerKind::Category;
    cat->IsCategory = true;
    cat->ExpandedByDefault = expandedByDefault;
    cat->ImageNormal = ExplorerImage::Category;
    cat->ImageEmpty = ExplorerImage::Empty;
    cat->ImageOpen = ExplorerImage::Open;
    cat->ImageDuplicate = ExplorerImage::Category;
    TExplorerItem* raw = cat.get();
    Current->AddChild(std::move(cat));
    Scopes.AddInner(title, raw);
    return raw;
}

void TExplorer::AddToCategory(const std::string& title, std::unique_ptr<TExplorerItem> item) {
    // Any item other than a label clears LastLabel, so LabelToData only ever sees a label that was
    // the very last item added.
    LastLabel = item->Kind == ExplorerKind::Label ? item.get() : nullptr;
    TExplorerItem* cat = Scopes.FindInner(title);
    if (!cat)
        cat = AddCategory(title, Current == m_root.get());
    cat->AddChild(std::move(item));
}

std::unique_ptr<TExplorerItem> TExplorer::NewItem(const std::string& name, int kind, int image,
                                                  int line) const {
    auto item = std::make_unique<TExplorerItem>();
    item->Name = name;
    item->Kind = kind;
    item->ImageNormal = image;
    item->ImageEmpty = image;
    item->ImageOpen = image;
    item->ImageDuplicate = ExplorerImage::Duplicate;
    item->Line = line;
    // Shared with the file's node: every declaration of a file names the same path.
    if (Current)
        item->FileName = Current->FileName;
    // The flag is taken from Current when the item is created, so each item records whether it was
    // declared inside an include file.
    item->InInclude = InInclude();
    return item;
}

void TExplorer::MarkDuplicate(TExplorerItem& item) {
    markAgainst(Symbols.Find(item.Name), item);
}

void TExplorer::markAgainst(TSymData* entry, TExplorerItem& item) {
    if (!entry || !entry->Ref)
        return;
    auto* earlier = static_cast<TExplorerItem*>(entry->Ref);
    // A Declare repeated under the same name, such as the "xtal" item that each SetXtal adds, is
    // not a duplicate. Any other pair, such as a Constant after a Declare, marks both items.
    if (earlier->Kind == ExplorerKind::Declare && item.Kind == ExplorerKind::Declare)
        return;
    earlier->Duplicate = true;
    item.Duplicate = true;
}

void TExplorer::Register(TExplorerItem* item) {
    // Only the first declaration of a name is indexed; later ones compare against it.
    if (!Symbols.Find(item->Name))
        addEntry(item);
}

void TExplorer::addEntry(TExplorerItem* item) {
    TSymData* d = Symbols.Add(item->Name);
    d->Ref = item;
    d->Tag = item->Kind;
}

void TExplorer::AddItem(const char* category, std::unique_ptr<TExplorerItem> item,
                        bool markDuplicate) {
    // One look-up serves the duplicate mark and the index.
    TSymData* entry = Symbols.Find(item->Name);
    if (markDuplicate)
        markAgainst(entry, *item);
    TExplorerItem* raw = item.get();
    AddToCategory(category, std::move(item));
    // The entry is added only when nothing, neither an earlier item nor a type word, holds the
    // name, so the first declaration stays the one later reports are compared against.
    if (!entry)
        addEntry(raw);
}

// ---- reports of the outline parser ----

void TExplorer::AddDeclare(const std::string& name, int line) {
    AddItem(kDeclares, NewItem(name, ExplorerKind::Declare, ExplorerImage::Declare, line), true);
}

void TExplorer::AddAssign(const std::string& name, int line) {
    // An unset IsDeclareKeyword counts as no keyword. An assignment to any name that is neither a
    // declare keyword nor declared here as a Declare adds nothing.
    const bool keyword = m_defaults.IsDeclareKeyword && m_defaults.IsDeclareKeyword(name);
    if (keyword || KindOf(name) == ExplorerKind::Declare)
        AddDeclare(name, line);
}

void TExplorer::AddConstant(const std::string& name, int line) {
    AddItem(kConstants, NewItem(name, ExplorerKind::Constant, ExplorerImage::Constant, line), true);
}

void TExplorer::AddSymbol(const std::string& name, const std::string& value, int line) {
    // Example: with PORTA indexed as a Register, the value "PORTA" gives an alias. The value "5"
    // finds the modifier word entry, which has no item, so KindOf gives 0 and a constant is added.
    if (isAliasTarget(KindOf(value)))
        AddAlias(name, value, line, std::string());
    else
        AddConstant(name, line);
}

void TExplorer::AddVariable(const std::string& name, const std::string& rawType, int line,
                            bool shared) {
    // Example: for type "byte#2" the lookup uses "byte". A type naming a register, variable or
    // alias makes an alias, a constant makes a constant, a type word makes a variable, and any
    // other type adds nothing.
    const std::string type = cutAtHash(rawType);
    const TSymData* typeEntry = Symbols.Find(type);
    const int kind =
        typeEntry && typeEntry->Ref ? static_cast<const TExplorerItem*>(typeEntry->Ref)->Kind : 0;
    if (isAliasTarget(kind)) {
        AddAlias(name, type, line, std::string());
        return;
    }
    if (kind == ExplorerKind::Constant) {
        AddConstant(name, line);
        return;
    }
    if (!typeEntry || typeEntry->Tag != kTypeWordTag)
        return;
    auto item = NewItem(name, ExplorerKind::Variable, ExplorerImage::Variable, line);
    item->SetTypeName(typeText(type));
    item->Cores = plat::iequals(type, "string") ? uint8_t(4) : uint8_t(7);
    bool mark = true;
    // A shared redeclaration of a variable with the same type, letter case ignored, is not marked.
    // Example: "a" as byte, then shared "a" as Byte, gives no mark, while shared "a" as word marks
    // both items.
    if (shared) {
        const TSymData* d = Symbols.Find(name);
        const auto* earlier = d ? static_cast<const TExplorerItem*>(d->Ref) : nullptr;
        if (earlier && earlier->Kind == ExplorerKind::Variable &&
            plat::iequals(earlier->TypeName().str(), type))
            mark = false;
    }
    AddItem(kVariables, std::move(item), mark);
}

const TSharedText& TExplorer::typeText(const std::string& type) {
    // Only type words reach here, and each has a few dozen spellings at most.
    for (const TSharedText& text : m_typeTexts)
        if (text == type)
            return text;
    return m_typeTexts.emplace_back(type);
}

void TExplorer::AddAlias(const std::string& name, const std::string& rawTarget, int line,
                         const std::string& modifier) {
    const std::string target = cutAtHash(rawTarget);
    // The target must already be indexed as a register, variable or alias. A modifier that is not
    // blank after trimming must be a type or modifier word: "byte1" and "3" pass, while "foo" has
    // tag 0 and drops the alias.
    if (!isAliasTarget(KindOf(target)))
        return;
    if (!plat::trimView(modifier).empty()) {
        const int32_t tag = TagOf(modifier);
        if (tag != kTypeWordTag && tag != kModifierWordTag)
            return;
    }
    AddItem(kAliases, NewItem(name, ExplorerKind::Alias, ExplorerImage::Alias, line), true);
}

void TExplorer::AddLabel(const std::string& name, int line) {
    AddItem(kLabels, NewItem(name, ExplorerKind::Label, ExplorerImage::Label, line), true);
}

void TExplorer::LabelToData() {
    // Clearing LastLabel first makes a second call do nothing. LeaveInclude clears it and
    // EnterInclude replaces it, so the label lies at the current include level, and AddToCategory
    // files it under that level's Data Labels.
    TExplorerItem* label = LastLabel;
    LastLabel = nullptr;
    if (!label || label->Kind != ExplorerKind::Label || !label->Parent())
        return;
    std::unique_ptr<TExplorerItem> owned = label->Parent()->RemoveChild(label);
    if (!owned)
        return;
    owned->Kind = ExplorerKind::DataLabel;
    owned->ImageNormal = owned->ImageEmpty = owned->ImageOpen = ExplorerImage::DataLabel;
    // The index tag changes only when this label is the indexed first declaration of its name;
    // otherwise the earlier item keeps its entry.
    if (TSymData* d = Symbols.Find(owned->Name); d && d->Ref == label)
        d->Tag = ExplorerKind::DataLabel;
    AddToCategory(kDataLabels, std::move(owned));
    LastLabel = nullptr;
}

void TExplorer::AddDataLabel(const std::string& name, int line) {
    AddItem(kDataLabels, NewItem(name, ExplorerKind::DataLabel, ExplorerImage::DataLabel, line),
            true);
}

void TExplorer::AddMacro(const std::string& name, int line) {
    // Macros and defines are never marked, yet the first one is still indexed, so a later
    // declaration of another kind under the same name marks both.
    AddItem(kMacros, NewItem(name, ExplorerKind::Macro, ExplorerImage::Macro, line), false);
}

void TExplorer::AddDefine(const std::string& name, int line) {
    AddItem(kMacros, NewItem(name, ExplorerKind::Define, ExplorerImage::Macro, line), false);
}

void TExplorer::SetXtal(const std::string& value, int line) {
    // The "xtal" declare is added whatever the value. Example: "$14" sets Osc to 20 and the flag.
    // An unreadable value restores the default Osc but leaves the flag as an earlier valid value
    // set it.
    AddDeclare("xtal", line);
    if (auto osc = oscillatorValue(value)) {
        Osc = *osc;
        SourceDeclaresXtal = true;
    } else {
        Osc = m_defaults.DefaultOsc;
    }
}

void TExplorer::EnterInclude(const std::string& path, int line) {
    // The item shows only the file name but carries the full path, which replaces the parent's
    // file name that NewItem copied. Two includes with the same file name are marked as
    // duplicates.
    auto item =
        NewItem(plat::extractFileName(path), ExplorerKind::Category, ExplorerImage::Include, line);
    item->IsInclude = true;
    item->FileName = path;
    TExplorerItem* raw = item.get();
    // The item is added before Current moves, so it lands in the enclosing level's Includes. The
    // new Current and the pushed scope then nest later categories under it.
    AddItem(kIncludes, std::move(item), true);
    Current = raw;
    Scopes.Push();
}

void TExplorer::LeaveInclude() {
    // A label of the included file never takes the data keyword of the file that included it.
    LastLabel = nullptr;
    // Current's parent is its Includes category and its grandparent is the enclosing file's node.
    // At the root nothing changes and no scope is popped, so an unmatched call leaves the scope
    // stack balanced.
    if (!Current || !Current->Parent() || !Current->Parent()->Parent())
        return;
    Current = Current->Parent()->Parent();
    Scopes.Pop();
}

// ---- reports of the device description reader ----

void TExplorer::SetDevice(const std::string& name) {
    // The node is found under the old name, under which Reset or an earlier SetDevice registered
    // it.
    TExplorerItem* node = Scopes.FindOuter(Device);
    Device = name;
    if (!node)
        return;
    // Queued bit names are dropped together with the old registers.
    BitNames.clear();
    for (int i = 0; i < node->ChildCount(); ++i) {
        TExplorerItem* child = node->Child(i);
        // Only the index entry that refers to this register goes; a declaration of the same
        // name that came first keeps its own.
        TSymData* d = Symbols.Find(child->Name);
        if (d && d->Ref == child)
            Symbols.Remove(child->Name);
    }
    if (LastLabel && LastLabel->Parent() == node)
        LastLabel = nullptr;
    node->ClearChildren();
    node->Name = name;
    // Registering the node under the new name lets DeviceNode and AddSfr find it. Without a device
    // node, only Device changes.
    if (!Scopes.FindOuter(name))
        Scopes.AddOuter(name, node);
}

void TExplorer::AddSfr(const std::string& name) {
    TExplorerItem* node = DeviceNode();
    // Without a device node the register is dropped. Registers go straight under the device node,
    // not into a category, and do not touch LastLabel.
    if (!node)
        return;
    auto item = std::make_unique<TExplorerItem>();
    item->Name = name;
    item->Kind = ExplorerKind::Register;
    item->ImageNormal = ExplorerImage::Variable;
    item->ImageEmpty = ExplorerImage::Unavailable;
    item->ImageOpen = ExplorerImage::Variable;
    item->ImageDuplicate = ExplorerImage::Duplicate;
    // The register is marked before it joins the tree, against the first item of that name.
    // Register then indexes it only when no item holds the name yet.
    MarkDuplicate(*item);
    TExplorerItem* raw = item.get();
    node->AddChild(std::move(item));
    Register(raw);
}

void TExplorer::AddBitName(const std::string& name) {
    // Only queued here; Finish gives these names the BitName kind.
    BitNames.push_back(name);
}

void TExplorer::AddBitInfo(const std::string& bitName, const std::string& description, bool flag,
                           int bitNumber, const std::string& registerName) {
    // The bit is attached to the item indexed under registerName, whatever its kind; that is the
    // register only when no earlier declaration took the name. An unknown register drops the bit
    // but keeps the queued name.
    BitNames.push_back(bitName);
    const TSymData* d = Symbols.Find(registerName);
    if (!d || !d->Ref)
        return;
    TExplorerSFR& sfr = static_cast<TExplorerItem*>(d->Ref)->MutableSfr();
    sfr.Name = registerName;
    sfr.AddBit(bitNumber, bitName, flag, description);
}

void TExplorer::AddBitField(const std::string& fieldName, const std::string& description,
                            int highBit, int lowBit, const std::string& registerName) {
    const TSymData* d = Symbols.Find(registerName);
    if (!d || !d->Ref)
        return;
    TExplorerSFR& sfr = static_cast<TExplorerItem*>(d->Ref)->MutableSfr();
    sfr.Name = registerName;
    // AddField takes the low bit first, the reverse of this method's parameter order.
    sfr.AddField(lowBit, highBit, fieldName, description);
}
