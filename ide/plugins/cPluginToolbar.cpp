// The plug-in toolbar's model, its persistence and the customisation dialog's rules.

#include "plugins/cPluginToolbar.h"

#include "plugins/cPlugin.h"
#include "plugins/cPluginMgr.h"

#include "platform/FileUtil.h"
#include "platform/SettingsStore.h"
#include "platform/TextUtil.h"

#include <algorithm>
#include <utility>

std::string PluginToolbarKey() {
    // The key's last part is the two words run together, as it always was.
    return SettingsKey("TVXPluginToolbarConfig");
}

// The layout is built on the first call and lives for the whole program, so the returned reference
// stays valid.
const std::vector<std::string>& DefaultPluginToolbarLayout() {
    static const std::vector<std::string> layout = {
        "ASCIITable/ASCIITable.znp", "", "Assembler/Assembler.znp",     "HEXView/HEXView.znp",
        "SerialCom/SerCom.znp",      "", "VHBExplorer/VHBExplorer.znp", "",
        "Calculator/Calculator.znp",
    };
    return layout;
}

TPluginToolbar::TPluginToolbar(TPluginMgr& manager) : m_manager(manager) {}

// Looks through the manager's definitions and compares paths with iequals; the first match wins.
// An empty name returns nullptr without a search, so separators never match a definition.
TPlugin* TPluginToolbar::findDefinition(std::string_view file) const {
    if (file.empty())
        return nullptr;
    for (int i = 0; i < m_manager.Count(); ++i)
        if (plat::iequals(m_manager.Item(i).DefinitionFile, file))
            return &m_manager.Item(i);
    return nullptr;
}

// Caption and image are copied as they are now; Synchronise refreshes them later from the
// definition.
TPluginSpeed TPluginToolbar::entryFor(const TPlugin& def) {
    TPluginSpeed e;
    e.EntryKind = TPluginSpeed::Plugin;
    e.EntryFile = def.DefinitionFile;
    e.EntryCaption = def.Caption;
    e.EntryImage = def.ImageIndex;
    return e;
}

// The flag is set before the write because WriteToFile stores the definition's current state. It
// is put back on failure so that memory keeps matching the file on disk.
bool TPluginToolbar::writeFlag(TPlugin& def, bool flag, std::string* err) {
    const bool old = def.ShowOnToolbar;
    def.ShowOnToolbar = flag;
    if (def.WriteToFile(def.DefinitionFile))
        return true;
    def.ShowOnToolbar = old;
    if (err)
        *err = "The plug-in definition " + def.DefinitionFile + " could not be written.";
    return false;
}

// Values "1" to "SpeedCount" are read in order. A missing key, a missing count or any missing
// numbered value falls back to the default layout. E.g. SpeedCount 3 with only values 1 and 2
// stops at 3, and 2 != 3 gives the default.
void TPluginToolbar::LoadFromRegistry(const TSettingsStore& store) {
    m_entries.clear();
    const std::string key = PluginToolbarKey();
    bool useDefault = !store.KeyExists(key);
    int named = 0;
    int missing = 0;
    if (!useDefault) {
        const auto count = store.ReadInteger(key, "SpeedCount");
        std::vector<std::string> values;
        for (int i = 1; count && i <= *count; ++i) {
            auto v = store.ReadString(key, std::to_string(i));
            if (!v)
                break;
            values.push_back(std::move(*v));
        }
        // Clamping with 0 makes a negative count match an empty value list, so it reads as an
        // empty layout and not as a failed read.
        if (!count || int(values.size()) != std::max(*count, 0)) {
            useDefault = true;
        } else {
            for (const auto& v : values) {
                if (v == "SEP") {
                    AddSeparator();
                    continue;
                }
                // "VOID" marks an entry whose file was gone when the layout was saved; it is
                // dropped and not counted.
                if (v == "VOID")
                    continue;
                // named and missing let a layout whose plug-ins are all gone (e.g. 3 named, 3
                // missing) fall back to the default. A layout with at least one plug-in still
                // installed is kept.
                ++named;
                const TPlugin* def = findDefinition(v);
                if (!def)
                    ++missing;
                else if (def->ShowOnToolbar)
                    m_entries.push_back(entryFor(*def));
            }
        }
    }
    if (useDefault || (named > 0 && missing == named))
        BuildDefault();
    // A layout with no plug-in entry also loses its separators, so the toolbar never shows
    // separators alone.
    if (PluginCount() == 0)
        m_entries.clear();
    // Synchronise appends flagged definitions that the saved layout lacks and refreshes captions
    // and images.
    Synchronise();
}

void TPluginToolbar::SaveToRegistry(TSettingsStore& store) const {
    const std::string key = PluginToolbarKey();
    // Values of a longer layout saved before would read as entries of this one.
    for (const auto& name : store.GetValueNames(key))
        store.DeleteValue(key, name);
    store.WriteInteger(key, "SpeedCount", Count());
    int n = 0;
    for (const auto& e : m_entries) {
        // An entry whose file no longer exists is saved as "VOID". This keeps the numbering of the
        // rest, and LoadFromRegistry skips it.
        std::string value = e.EntryKind == TPluginSpeed::Separator ? "SEP"
                            : plat::fileExists(e.EntryFile)        ? e.EntryFile
                                                                   : "VOID";
        store.WriteString(key, std::to_string(++n), value);
    }
}

// Items are joined to the manager's PluginFolder. Items that are not installed are skipped without
// counting as a failure, while separators are always added.
bool TPluginToolbar::BuildDefault(std::string* err) {
    m_entries.clear();
    bool ok = true;
    for (const auto& item : DefaultPluginToolbarLayout()) {
        if (item.empty()) {
            AddSeparator();
            continue;
        }
        TPlugin* def = findDefinition(plat::joinPath(m_manager.PluginFolder(), item));
        if (!def)
            continue;
        // Only a definition still lacking the flag is written. A failed write clears ok, but the
        // remaining items are still built.
        if (!def->ShowOnToolbar && !writeFlag(*def, true, err)) {
            ok = false;
            continue;
        }
        m_entries.push_back(entryFor(*def));
    }
    return ok;
}

// Clearing every flag first means that after BuildDefault only the default items carry
// ShowOnToolbar; other plug-ins lose their buttons.
bool TPluginToolbar::ResetToDefault(std::string* err) {
    for (int i = 0; i < m_manager.Count(); ++i) {
        TPlugin& def = m_manager.Item(i);
        if (def.ShowOnToolbar && !writeFlag(def, false, err)) {
            // The definitions written so far have lost their flag on disk: so do their entries.
            Synchronise();
            return false;
        }
    }
    return BuildDefault(err);
}

bool TPluginToolbar::AddPlugin(TPlugin& definition, std::string* err) {
    // A definition the manager no longer lists is refused before any file is written.
    if (!m_manager.Contains(&definition)) {
        if (err)
            *err = "The plug-in is no longer installed.";
        return false;
    }
    if (!writeFlag(definition, true, err))
        return false;
    m_entries.push_back(entryFor(definition));
    return true;
}

void TPluginToolbar::AddSeparator() {
    TPluginSpeed e;
    e.EntryKind = TPluginSpeed::Separator;
    m_entries.push_back(std::move(e));
}

bool TPluginToolbar::RemoveEntry(int index, std::string* err) {
    // An index outside the list returns false and leaves err untouched.
    if (index < 0 || index >= Count())
        return false;
    TPluginSpeed& e = m_entries[size_t(index)];
    // A separator is removed without touching any file.
    if (e.EntryKind == TPluginSpeed::Plugin) {
        TPlugin* def = findDefinition(e.EntryFile);
        if (!def) {
            if (err)
                *err = "The plug-in is no longer installed.";
            return false;
        }
        if (!writeFlag(*def, false, err))
            return false;
    }
    m_entries.erase(m_entries.begin() + index);
    return true;
}

bool TPluginToolbar::SwapWithNext(int index) {
    // Count 3: SwapWithNext accepts 0 and 1, SwapWithPrevious accepts 1 and 2; any pair that would
    // reach past either end is refused.
    if (index < 0 || index + 1 >= Count())
        return false;
    std::swap(m_entries[size_t(index)], m_entries[size_t(index) + 1]);
    return true;
}

bool TPluginToolbar::SwapWithPrevious(int index) {
    if (index <= 0 || index >= Count())
        return false;
    std::swap(m_entries[size_t(index)], m_entries[size_t(index) - 1]);
    return true;
}

// The first pass keeps separators and still-valid entries in their order, with their captions and
// images refreshed. The second appends, in the manager's order, each flagged definition that has
// no entry. Separators stay even when the plug-ins around them go.
void TPluginToolbar::Synchronise() {
    std::vector<TPluginSpeed> kept;
    for (auto& e : m_entries) {
        if (e.EntryKind == TPluginSpeed::Separator) {
            // Moving out of m_entries is fine because the whole list is replaced by kept
            // afterwards.
            kept.push_back(std::move(e));
            continue;
        }
        const TPlugin* def = findDefinition(e.EntryFile);
        if (!def || !def->ShowOnToolbar)
            continue;
        e.EntryImage = def->ImageIndex;
        e.EntryCaption = def->Caption;
        kept.push_back(std::move(e));
    }
    m_entries = std::move(kept);
    for (int i = 0; i < m_manager.Count(); ++i) {
        const TPlugin& def = m_manager.Item(i);
        if (def.ShowOnToolbar && !HasEntryFor(def))
            m_entries.push_back(entryFor(def));
    }
}

const TPluginSpeed* TPluginToolbar::Entry(int index) const {
    return index >= 0 && index < Count() ? &m_entries[size_t(index)] : nullptr;
}

int TPluginToolbar::PluginCount() const {
    return static_cast<int>(std::count_if(m_entries.begin(), m_entries.end(), [](const auto& e) {
        return e.EntryKind == TPluginSpeed::Plugin;
    }));
}

TPlugin* TPluginToolbar::DefinitionOf(const TPluginSpeed& entry) const {
    return entry.EntryKind == TPluginSpeed::Plugin ? findDefinition(entry.EntryFile) : nullptr;
}

bool TPluginToolbar::HasEntryFor(const TPlugin& definition) const {
    return std::any_of(m_entries.begin(), m_entries.end(), [&](const TPluginSpeed& e) {
        return e.EntryKind == TPluginSpeed::Plugin &&
               plat::iequals(e.EntryFile, definition.DefinitionFile);
    });
}

// The trimmed hint is lowercased and matched by prefix against the table; the first match gives
// the short caption, otherwise the trimmed hint is used as it is. E.g. "  ASCII Table v2 " gives
// "ASCII Table".
std::string PluginButtonCaption(std::string_view hint) {
    static const std::pair<const char*, const char*> kShort[] = {
        {"ascii table", "ASCII Table"},
        {"ide assembler view", "Assembler"},
        {"ide serial communicator", "Serial Com"},
        {"labcenter electronics proteus", "ISIS"},
    };
    const std::string trimmed = plat::trim(hint);
    const std::string lower = plat::toLowerAscii(trimmed);
    for (const auto& [prefix, caption] : kShort)
        if (lower.starts_with(prefix))
            return caption;
    return trimmed;
}

std::vector<TAvailableToolbarRow> AvailableToolbarRows(const TPluginMgr& manager,
                                                       const TPluginToolbar& toolbar) {
    std::vector<TAvailableToolbarRow> rows;
    // The separator row always comes first with no definition, so a separator can always be added.
    rows.push_back({true, kSeparatorRow, nullptr});
    for (int i = 0; i < manager.Count(); ++i) {
        TPlugin& def = manager.Item(i);
        // SubMenu is trimmed and lowercased before the compare, so " Uninstall" also counts as an
        // uninstaller.
        if (!def.HasIcon || plat::toLowerAscii(plat::trim(def.SubMenu)) == "uninstall" ||
            toolbar.HasEntryFor(def))
            continue;
        rows.push_back({false, def.Caption, &def});
    }
    return rows;
}

std::vector<std::string> CurrentToolbarRows(const TPluginToolbar& toolbar) {
    std::vector<std::string> rows;
    for (const auto& e : toolbar.Entries())
        rows.push_back(e.EntryKind == TPluginSpeed::Separator ? std::string(kSeparatorRow)
                                                              : e.EntryCaption);
    return rows;
}

// E.g. requested 5 with 3 rows gives 2, and -1 with 3 rows gives 0.
int ClampToolbarRow(int requested, int rowCount) {
    if (rowCount <= 0)
        return -1;
    return std::clamp(requested, 0, rowCount - 1);
}

// Add only needs a selection in the available list. E.g. with currentCount 3 and row 2 selected,
// Remove and MoveUp are on and MoveDown is off.
TToolbarDialogButtons ToolbarDialogButtonStates(int availableRow, int currentRow,
                                                int currentCount) {
    TToolbarDialogButtons b;
    b.Add = availableRow >= 0;
    const bool selected = currentRow >= 0 && currentRow < currentCount;
    b.Remove = selected;
    b.MoveUp = selected && currentRow > 0;
    b.MoveDown = selected && currentRow < currentCount - 1;
    return b;
}
