#pragma once
// The main window: toolbars and menus at the top, the code explorer on the left, the editor
// with its page tabs in the middle, the results at the bottom and a three-panel status bar.
// It shows and forwards; the work it triggers lives in the subsystems' units.

#include "MessageLayer.h"

#include <QHash>
#include <QMainWindow>
#include <QPixmap>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QSocketNotifier;
class QSplitter;
class QTabBar;
class QToolBar;
class QToolButton;
class QWidget;
class QsciScintilla;
struct TEnvironment;

/// A title bar of a panel: a caption on the left and a small toolbar at its right edge.
class TPanelTitle;

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    /// Builds the window (the steps of its creation, in order).
    explicit TMainForm(TEnvironment& env, QWidget* parent = nullptr);
    ~TMainForm() override;

    // ---- start-up and shutdown ----
    /// Reads the window's settings and reopens files (after all windows exist).
    void LoadFromRegistry();
    /// Writes the window's settings into the settings store.
    void SaveToRegistry();
    /// True once the window has accepted closing.
    bool IsClosing() const { return m_closing; }

    // ---- panels, status and caption ----
    void ShowExplorerPanel();
    void HideExplorerPanel();
    void ShowResultsPanel(int view);
    void HideResultsPanel();
    bool ExplorerPanelVisible() const;
    bool ResultsPanelVisible() const;
    /// Places a window into the explorer panel / results panel (their owners create them).
    void SetExplorerWindow(QWidget* w);
    void SetResultsWindow(QWidget* w);

    void SetStatus(const QString& message, int image);
    void RestoreStatus();
    QString StatusText() const;
    int StatusImageIndex() const { return m_statusImage; }
    /// Status panel 1: the caret position text.
    void SetCaretText(const QString& text);
    /// Status panel 2: notices (database state, update state).
    void SetNotice(const QString& text, int image = -1);
    QString NoticeText() const;
    void UpdateCaption();

    void ApplyLargeIcons(bool flag);
    void ApplyGrayIcons(bool flag);
    void ApplyShowCaptions(bool flag);

    // ---- parts other units reach ----
    QsciScintilla* Editor() const { return m_editor; }
    QTabBar* PageTabs() const { return m_tabs; }
    QToolBar* ToolbarStandard() const { return m_tbStandard; }
    QToolBar* ToolbarEdit() const { return m_tbEdit; }
    QToolBar* ToolbarCompile() const { return m_tbCompile; }
    QToolBar* ToolbarHistory() const { return m_tbHistory; }
    QToolBar* ToolbarPlugin() const { return m_tbPlugin; }
    QMenu* MenuFile() const { return m_menuFile; }
    QMenu* MenuEdit() const { return m_menuEdit; }
    QMenu* MenuView() const { return m_menuView; }
    QMenu* MenuHelp() const { return m_menuHelp; }
    QAction* Action(const QString& name) const;
    /// The window's message endpoint handle (what other programs address).
    plat::WindowHandle Handle() const;
    /// The title of the program panel (the active file's name) and its read-only sign.
    void SetProgramTitle(const QString& name, bool readOnly);
    TEnvironment& Environment() const { return m_env; }

    /// The active file's full name; empty while no page exists. Pages set it.
    QString ActiveFileName() const { return m_activeFileName; }
    void SetActiveFileName(const QString& f) { m_activeFileName = f; }

    /// Opens (or activates) a file as a page. Until pages exist it only records the name.
    virtual void OpenFile(const QString& fileName);

signals:
    /// The hand-over of a second start was processed (tests wait for it).
    void HandOverProcessed(const QString& fileName);

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void FormShow();
    void FormClose(QCloseEvent* e);
    void AppActivate();
    void AppDeactivate();
    int64_t AppMessage(const plat::Message& m);
    void onEndpointReadable();

    void buildActions();
    void buildMenus();
    void buildToolbars();
    void buildPanels();
    void buildStatusBar();
    void OnHelpPopup();
    void HelpAboutClick();
    void StatusBarClick();
    void PopToggleViewClick();
    void ViewExplorerClick();
    void PopViewResultsClick();

    QAction* addAction(const QString& name, const QString& text, const QString& icon = {},
                       const QKeySequence& key = {});

    TEnvironment& m_env;
    QsciScintilla* m_editor = nullptr;
    QTabBar* m_tabs = nullptr;
    QToolBar* m_tbStandard = nullptr;
    QToolBar* m_tbEdit = nullptr;
    QToolBar* m_tbCompile = nullptr;
    QToolBar* m_tbPlugin = nullptr;
    QToolBar* m_tbHistory = nullptr;
    QToolBar* m_tbTabs = nullptr;
    QMenu* m_menuFile = nullptr;
    QMenu* m_menuEdit = nullptr;
    QMenu* m_menuView = nullptr;
    QMenu* m_menuHelp = nullptr;
    QMenu* m_menuToolbars = nullptr;
    QMenu* m_menuDocuments = nullptr;
    QSplitter* m_vsplit = nullptr;
    QSplitter* m_hsplit = nullptr;
    QWidget* m_explorerPanel = nullptr;
    QWidget* m_programPanel = nullptr;
    QWidget* m_resultsPanel = nullptr;
    QWidget* m_explorerBody = nullptr;
    QWidget* m_resultsBody = nullptr;
    TPanelTitle* m_explorerTitle = nullptr;
    TPanelTitle* m_programTitle = nullptr;
    TPanelTitle* m_resultsTitle = nullptr;
    QLabel* m_statusIcon[3] = {};
    QLabel* m_statusText[3] = {};
    QString m_savedStatusText;
    int m_savedStatusImage = 0;
    int m_statusImage = 0;
    int m_resultsHeight = 100;
    int m_explorerWidth = 185;
    QString m_activeFileName;
    bool m_shown = false;
    bool m_closing = false;
    bool m_activatedOnce = false;
    std::unique_ptr<plat::MessageEndpoint> m_endpoint;
    QSocketNotifier* m_notifier = nullptr;
    QHash<QString, QAction*> m_actions;
};

/// The one main window while it exists (null before and after).
TMainForm* MainForm();
