#pragma once
// The code explorer window: a tree of the active document's outline (categories, includes,
// declarations and the device's registers) with remembered expansion, optional sorting, node
// images by kind, core and duplicate state, hot tracking of clickable nodes, and the events the
// main window turns into jumps, register views and duplicate marks. Its settings live under
// "CodeEx".

#include <QAbstractItemModel>
#include <QAction>
#include <QIcon>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "devices/cExplorerSFR.h"

class QTimer;
class QTreeView;
class TExplorer;
class TExplorerItem;
class TFileItem;
class TMainForm;
class TParseControl;
class TSettingsStore;
class TSymDatabase;
struct TParseRequest;

/// What a click on a node hands to the main window (a copy: the outline may be replaced
/// before the main window acts on it).
struct TExplorerClick {
    bool IsRegister = false; ///< a register without children: show the register viewer
    TExplorerSFR Sfr;        ///< the register's record
    std::string Name;
    int Line = 0;
    int Image = 0; ///< the duplicate image for a duplicate, else the node's normal image
    std::string FileName;
    bool IsInclude = false;
    bool InInclude = false;
};

/// The tree model over an outline: an index refers to its outline item directly; children are
/// sorted by name (categories keeping their places) when sorting is on, a parent's order made
/// when the view first asks for it.
class TExplorerTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit TExplorerTreeModel(TSymDatabase& db, QObject* parent = nullptr);
    ~TExplorerTreeModel() override;

    /// Shows outline (may be null) afresh; sorted when sort is set.
    void SetOutline(const TExplorer* outline, bool sort);
    const TExplorer* Outline() const { return m_outline; }
    const TExplorerItem* Item(const QModelIndex& index) const;
    /// The index of an item of the outline (its ancestors' nodes are made as needed).
    QModelIndex IndexOf(const TExplorerItem* item) const;
    void SetExpanded(const QModelIndex& index, bool expanded);
    void SetHovered(const QModelIndex& index);
    void SetHintsEnabled(bool on) { m_hints = on; }
    /// The image number of a node in the explorer image list.
    int ImageOf(const QModelIndex& index) const;
    /// The text shown for a node (declares in the database's keyword formatting).
    QString TextOf(const TExplorerItem& item) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    /// The item of an index; the outline's root for the invalid index.
    const TExplorerItem* itemOf(const QModelIndex& index) const;
    const TExplorerItem* childAt(const TExplorerItem& item, int row) const;
    /// Position among the siblings as shown.
    int rowOf(const TExplorerItem& item) const;
    /// The children in name order (categories keeping their places), made on first use.
    const std::vector<const TExplorerItem*>& sortedChildren(const TExplorerItem& item) const;

    TSymDatabase& m_db;
    const TExplorer* m_outline = nullptr;
    bool m_sort = false;
    bool m_hints = true;
    /// Only sorted children cost anything per node: an index points at its item itself, so a
    /// category of tens of thousands of names adds nothing here while it is shown unsorted.
    mutable std::unordered_map<const TExplorerItem*, std::vector<const TExplorerItem*>> m_sorted;
    std::unordered_set<const TExplorerItem*> m_expanded;
    QModelIndex m_hovered;
};

class TFormExplorer : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kSettingsKey = "CodeEx";
    static constexpr int kDefaultWidth = 185;

    explicit TFormExplorer(TSymDatabase& db, QWidget* parent = nullptr);
    ~TFormExplorer() override;

    QTreeView* TreeView() const { return m_tree; }
    TExplorerTreeModel* TreeModel() const { return m_model; }
    /// The active document's outline (not owned), or null.
    TExplorer* Model() const { return m_outline; }
    void SetModel(TExplorer* outline);

    int ExplorerWidth = kDefaultWidth;
    bool ExplorerVisible = true;
    bool SortNodes() const { return m_sortNodes; }
    /// Stores a changed value and fires OnSortChanged.
    void SetSortNodes(bool value);
    bool HasDuplicates() const { return m_hasDuplicates; }

    /// "CodeEx": Width, Visible, SortNodes; any value missing puts all three back to defaults.
    void LoadSettings(const TSettingsStore& store);
    void SaveSettings(TSettingsStore& store) const;

    /// Empties the tree, resets the outline to its fixed categories and shows it.
    void Clear();
    /// Rebinds the tree to the outline's top-level nodes.
    void Bind();
    /// Shows the newly active document's outline (set with SetModel first).
    void ShowModel(bool requestParse);
    /// Rebuilds the tree from the outline: bound, sorted when set, expansion restored, then
    /// the duplicates reported.
    void Refresh();
    /// Lets go of the outline before its tree is replaced (Refresh binds it again).
    void Detach();
    void ReportDuplicates();
    /// Tooltips of the tree on or off (off while a cleared explorer waits for its parse).
    void SetHintsEnabled(bool on);
    /// Selects the declaration on a line of a file, if the outline has one (the explorer
    /// follows the editor's caret); nothing is expanded for it.
    void FollowCaret(const std::string& fileName, int line);
    /// Acts as a click on the node of item (tests and keyboard activation).
    void ClickItem(const TExplorerItem* item);

    std::function<void()> OnDuplicatesBegin;
    std::function<void(int image, int line)> OnDuplicateFound;
    std::function<void()> OnDuplicatesEnd;
    std::function<void()> OnSortChanged;
    std::function<void()> OnRequestParse;
    std::function<void(const TExplorerClick&)> OnItemClick;

    /// The explorer's image list (13 images, 16 pixels).
    static QIcon NodeImage(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void restoreExpansion(const QModelIndex& parent);
    void nodeClicked(const QModelIndex& index);
    bool hotTracked(const QModelIndex& index) const;

    TSymDatabase& m_db;
    QTreeView* m_tree = nullptr;
    TExplorerTreeModel* m_model = nullptr;
    TExplorer* m_outline = nullptr;
    bool m_sortNodes = false;
    bool m_hasDuplicates = false;
    bool m_restoring = false;
};

/// The main window's side of the explorer: it owns the window, the parse scheduling and each
/// page's outline; turns edits of the active page into (debounced) parse requests and page
/// switches into the page's outline; takes finished parses over (outline, declared names for
/// the highlighter, device, core and oscillator); and turns clicks into jumps and duplicate
/// reports into gutter marks and the status text.
class TExplorerLink : public QObject {
    Q_OBJECT
public:
    /// Quiet time after the last edit before a parse is asked for.
    static constexpr int kParseDelayMs = 200;
    /// How long WhenOutlineCurrent waits for a parse before it goes on with what is known.
    static constexpr int kOutlineWaitLimitMs = 15000;
    static constexpr const char* kDuplicatesText = "Duplicate(s) found";
    /// Gutter markers of the explorer: marker kFirstMarker + image for the images 3 to 11.
    static constexpr int kFirstMarker = 11;

    /// Not a child of the main window: the window owns it and frees it before its widgets.
    /// The outlines read db; the panel's width, visibility and sorting live in settings.
    TExplorerLink(TMainForm& main, TSymDatabase& db, TSettingsStore& settings);
    ~TExplorerLink() override;

    TFormExplorer& Form() const { return *m_form; }
    TParseControl& Control() const { return *m_control; }

    /// Asks for a parse of the active page now (clearFirst empties the explorer first).
    void RequestParse(bool clearFirst = false);
    /// Runs then once the active page's outline (and with it the database's device, oscillator
    /// and "source declares" flags) has been made from the page's current text: at once when
    /// it has, else after a parse asked for now has been taken over. Never waits in a loop.
    void WhenOutlineCurrent(std::function<void()> then);
    /// True when the active page's outline was made from its current text.
    bool OutlineCurrent() const;
    /// The outline of a page (made on first use).
    TExplorer& ModelOf(const TFileItem& page);
    /// The compiler folder and include folder include files and devices are looked up in.
    std::function<std::pair<std::string, std::string>()> CompilerFolders;
    /// A register was clicked (the register viewer shows it).
    std::function<void(const TExplorerSFR&)> OnShowRegister;
    /// After a result was taken over (tests wait for it).
    std::function<void()> OnParseTaken;
    /// A taken-over parse changed the database's device / oscillator (the plug-ins are told).
    std::function<void()> OnDeviceChanged;
    std::function<void()> OnOscChanged;

    /// The window settings: read at creation; written back here with the panel's state.
    void SaveSettings();
    /// Stops and waits for a running parse; none starts afterwards.
    void Close();
    /// "Sort Nodes" of the explorer title's drop-down.
    QAction* SortAction() const { return m_sortAction; }

    /// Removes every mark from the gutter (a compilation is about to start, a page was
    /// loaded); the next duplicate report marks the duplicates again.
    void ClearMarks();
    /// Page Up, Page Down or an arrow key in the editor: once no parse runs, a jump mark gives
    /// way to the duplicate marks again when the outline has duplicates.
    void LeaveDuplicateDisplay();

signals:
    /// The same moments as the slots above, for any number of listeners (the plug-ins'
    /// notifications 6, 7 and 3).
    void DeviceChanged();
    void OscChanged();
    void ParseTaken();

private:
    std::optional<TParseRequest> makeRequest();
    void takeResult(std::unique_ptr<TExplorer> parsed, const std::string& fileName);
    void pageLoaded();
    void textChanged();
    void itemClicked(const TExplorerClick& click);
    void setJumpMark(int line, int image);
    int markerFor(int image);
    void pruneModels();

    TMainForm& m_main;
    TSymDatabase& m_db;
    TSettingsStore& m_settings;
    /// A jump mark was placed or a parse was taken over since the duplicates were last shown.
    bool m_marksPlaced = false;
    TFormExplorer* m_form = nullptr;
    std::unique_ptr<TParseControl> m_control;
    QTimer* m_delay = nullptr;
    QAction* m_sortAction = nullptr;
    struct PageModel {
        std::string FileName;
        std::unique_ptr<TExplorer> Model;
        /// Taken over from a parse of the page's text as it is now.
        bool Current = false;
    };
    void runOutlineWaiters();
    std::vector<std::function<void()>> m_outlineWaiters;
    /// A parse that never delivers (a failure on the parse thread) must not keep the waiters
    /// waiting for ever.
    QTimer* m_outlineWaitLimit = nullptr;
    std::unordered_map<const TFileItem*, PageModel> m_models;
    bool m_clearExplorerOnParse = false;
    bool m_jumpMarkShown = false;
    bool m_closed = false;
    uint32_t m_definedMarkers = 0;
};
