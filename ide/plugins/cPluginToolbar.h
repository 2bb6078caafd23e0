#pragma once
// The plug-in toolbar's model: its entries (plug-in buttons and separators) in order, kept in
// the settings under "TVXPluginToolbarConfig", following the ShowOnToolbar flags of the
// definitions, which it writes back into their files when the user adds or removes a button.
// Also the rules of the "Customise Plugin Toolbar" dialog and of the buttons' captions, so the
// windows only show them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TPlugin;
class TPluginMgr;
class TSettingsStore;

/// One entry of the toolbar.
struct TPluginSpeed {
    enum : int { Plugin = 0, Separator = 1 };
    int EntryKind = Plugin;
    std::string EntryFile;    ///< the definition file; empty for a separator
    std::string EntryCaption; ///< the definition's Caption
    int32_t EntryImage = -1;  ///< the definition's ImageIndex
};

/// The settings key of the toolbar's layout.
std::string PluginToolbarKey();

/// The default layout: paths below the user plug-in folder, "" for a separator.
const std::vector<std::string>& DefaultPluginToolbarLayout();

class TPluginToolbar {
public:
    /// The definitions come from the manager (not owned), which outlives the model.
    explicit TPluginToolbar(TPluginMgr& manager);

    /// Reads the layout; a missing key or a failed read gives the default layout.
    void LoadFromRegistry(const TSettingsStore& store);
    /// Writes the layout (the key is made when missing).
    void SaveToRegistry(TSettingsStore& store) const;

    /// The default layout: its definitions get ShowOnToolbar (written into their files where it
    /// was not set). A definition whose file cannot be written keeps its old flag and gets no
    /// entry; false then, with the reason in err.
    bool BuildDefault(std::string* err = nullptr);
    /// Clears ShowOnToolbar of every definition that has it, writing each file, then builds the
    /// default layout. At the first file that cannot be written it stops and returns false; the
    /// entries then still follow the files (those cleared so far lose their entries).
    [[nodiscard]] bool ResetToDefault(std::string* err = nullptr);
    /// Sets the definition's ShowOnToolbar, writes its file and appends an entry; when the file
    /// cannot be written the flag stays as it was and nothing is added.
    [[nodiscard]] bool AddPlugin(TPlugin& definition, std::string* err = nullptr);
    void AddSeparator();
    /// Removes a separator, or a plug-in entry after clearing its definition's ShowOnToolbar in
    /// its file; an entry whose definition is gone, or whose file cannot be written, stays.
    [[nodiscard]] bool RemoveEntry(int index, std::string* err = nullptr);
    bool SwapWithNext(int index);
    bool SwapWithPrevious(int index);
    /// Entries follow the definitions: captions and images refreshed, entries of definitions
    /// gone or without ShowOnToolbar removed, definitions with ShowOnToolbar and no entry
    /// appended in list order.
    void Synchronise();

    int Count() const { return static_cast<int>(m_entries.size()); }
    /// nullptr outside the list.
    const TPluginSpeed* Entry(int index) const;
    const std::vector<TPluginSpeed>& Entries() const { return m_entries; }
    /// The number of plug-in entries.
    int PluginCount() const;
    /// The definition an entry belongs to (its file, compared without regard to case).
    TPlugin* DefinitionOf(const TPluginSpeed& entry) const;
    bool HasEntryFor(const TPlugin& definition) const;

private:
    TPlugin* findDefinition(std::string_view file) const;
    static TPluginSpeed entryFor(const TPlugin& def);
    /// Sets the flag and writes the file; the flag is put back when the write fails.
    bool writeFlag(TPlugin& def, bool flag, std::string* err);

    TPluginMgr& m_manager;
    std::vector<TPluginSpeed> m_entries;
};

/// The caption a toolbar button shows for its hint (the plug-in's caption).
std::string PluginButtonCaption(std::string_view hint);

// ---- the "Customise Plugin Toolbar" dialog ----

/// The row of the available list that stands for a separator.
inline constexpr const char* kSeparatorRow = "--- Separator ---";

struct TAvailableToolbarRow {
    bool Separator = false;
    std::string Caption;
    TPlugin* Definition = nullptr; ///< not owned; nullptr for the separator row
};

/// "--- Separator ---", then every definition with an icon, not an uninstaller ("uninstall"
/// as its SubMenu) and without an entry yet, in list order.
std::vector<TAvailableToolbarRow> AvailableToolbarRows(const TPluginMgr& manager,
                                                       const TPluginToolbar& toolbar);
/// The entries as the current list shows them.
std::vector<std::string> CurrentToolbarRows(const TPluginToolbar& toolbar);
/// The row a refilled list selects: requested clamped to the list; -1 for an empty list.
int ClampToolbarRow(int requested, int rowCount);

struct TToolbarDialogButtons {
    bool Add = false;
    bool Remove = false;
    bool MoveUp = false;   ///< the selected entry can move towards the start
    bool MoveDown = false; ///< towards the end
};
/// The buttons' states for the selections (-1: none) and the current list's size.
TToolbarDialogButtons ToolbarDialogButtonStates(int availableRow, int currentRow, int currentCount);
