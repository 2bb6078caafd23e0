#include "ui/UnitMain.h"
#include "plugins/cPluginMgr.h"
#include "ui/UnitMainPluginMenu.h"
#include "ui/UnitMainPlugins.h"

#include "compiler/cCompiler.h"
#include "language/SynHighlighterTORVEX.h"
#include "language/cSymDatabase.h"
#include "options/cEditorOptions.h"
#include "platform/FileInfo.h"
#include "platform/FileUtil.h"
#include "platform/Folders.h"
#include "platform/Process.h"
#include "platform/SettingsStore.h"
#include "programmers/cProgrammers.h"
#include "shell/cFileItem.h"
#include "shell/cShellSettings.h"
#include "shell/cSingleInstance.h"
#include "ui/TorvexApplication.h"
#include "ui/TorvexLexer.h"
#include "ui/UnitAbout.h"
#include "ui/UnitExplorer.h"
#include "ui/UnitMainCompile.h"
#include "ui/UnitMainEdit.h"
#include "ui/UnitMainPrint.h"
#include "ui/UnitMainProgram.h"
#include "ui/UnitResults.h"
#include "ui/cActionNames.h"
#include "ui/cDialogs.h"
#include "ui/cDockLook.h"
#include "ui/cEditor.h"
#include "ui/cImages.h"
#include "ui/cPageDocument.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSocketNotifier>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <Qsci/qscidocument.h>
#include <Qsci/qsciscintilla.h>
#include <cstdio>

namespace {

TMainForm* g_mainForm = nullptr;

constexpr int kTitleHeight = 25;
constexpr int kExplorerMinWidth = 120;
constexpr int kResultsMinHeight = 46;
/// What the editor keeps beside the explorer and above the results, whatever was stored.
constexpr int kEditorMinWidth = 200;
constexpr int kEditorMinHeight = 150;

/// A label that reports clicks (the status bar panels toggle the results).
class ClickLabel : public QLabel {
public:
    std::function<void()> onClick;
    using QLabel::QLabel;

protected:
    void mousePressEvent(QMouseEvent* e) override {
        if (onClick && e->button() == Qt::LeftButton)
            onClick();
        QLabel::mousePressEvent(e);
    }
};

} // namespace

/// The title bar of a dock panel: an optional read-only sign, the caption, and a small toolbar
/// that stays at the right edge.
class TPanelTitle : public QWidget {
public:
    explicit TPanelTitle(const QString& caption, QWidget* parent = nullptr) : QWidget(parent) {
        setFixedHeight(kTitleHeight);
        auto* lay = new QHBoxLayout(this);
        m_layout = lay;
        lay->setContentsMargins(8, 0, 1, 1);
        lay->setSpacing(4);
        m_sign = new QLabel(this);
        setGrayIcons(false);
        m_sign->setToolTip("Read Only");
        m_sign->hide();
        m_caption = new QLabel(caption, this);
        QFont f = m_caption->font();
        f.setBold(true);
        m_caption->setFont(f);
        m_tools = new QToolBar(this);
        m_tools->setIconSize(QSize(16, 16));
        m_tools->setMovable(false);
        m_tools->setFloatable(false);
        m_tools->setStyleSheet("QToolBar { border: 0; background: transparent; }");
        lay->addWidget(m_sign);
        lay->addWidget(m_caption, 1);
        lay->addWidget(m_tools);
    }
    QToolBar* tools() const { return m_tools; }
    void setCaption(const QString& c) { m_caption->setText(c); }
    QString caption() const { return m_caption->text(); }
    /// The caption starts at 8 pixels, or at 22 right of the sign.
    void setGrayIcons(bool gray) { m_sign->setPixmap(TorvexIcon("readonly", gray).pixmap(16, 16)); }
    void setReadOnlySign(bool on) {
        m_sign->setVisible(on);
        m_layout->setContentsMargins(on ? 3 : 8, 0, 1, 1);
        m_layout->setSpacing(on ? 3 : 4);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        PaintTitleBar(p, *this);
    }

private:
    QHBoxLayout* m_layout = nullptr;
    QLabel* m_sign = nullptr;
    QLabel* m_caption = nullptr;
    QToolBar* m_tools = nullptr;
};

TMainForm* MainForm() {
    return g_mainForm;
}

QToolBar* TMainForm::programTitleTools() const {
    return m_programTitle->tools();
}

TMainForm::TMainForm(TEnvironment& env, QWidget* parent) : QMainWindow(parent), m_env(env) {
    g_mainForm = this;
    setObjectName("MainForm");
    setWindowTitle("Torvex IDE");
    setWindowIcon(TorvexIcon("compile"));
    setAcceptDrops(true);
    buildActions();
    buildHelp();
    buildPageActions();
    buildEditActions();
    buildMenus();
    buildToolbars();
    buildPanels();
    buildStatusBar();
    setupEditor();
    buildCompileCommands();
    buildProgramCommands();
    buildOptionsCommands();
    buildEditCommands();
    buildEditorKeys();
    buildPrintCommands();

    // Status bar: panel 1 shows image 5, panel 2 no image; no page is active yet.
    m_statusIcon[1]->setPixmap(StatusImage(TPanelImage::Caret));
    SetStatus("Ready", TStatusImage::Ready);

    // The editor records undo steps. Its editing component has no limit on the undo history:
    // it keeps every step until the history is emptied and offers no way to cap it at 1024
    // steps, so no depth is set here.
    m_editor->SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 1);

    // This window receives messages from other programs (the hand-over of a second start,
    // plug-in commands) through its endpoint.
    m_endpoint = std::make_unique<plat::MessageEndpoint>(
        [this](const plat::Message& m) { return AppMessage(m); });
    if (m_endpoint->isValid()) {
        m_notifier = new QSocketNotifier(m_endpoint->fd(), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] { onEndpointReadable(); });
    }

    connect(qApp, &QApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        // The reload questions wait for a running compilation: its input is blocked.
        if (s == Qt::ApplicationActive)
            WhenNotCompiling([this] { AppActivate(); });
        else
            AppDeactivate();
    });

    // The code explorer fills the explorer panel; its title's drop-down sorts and closes it.
    m_explorerLink = std::make_unique<TExplorerLink>(*this, m_env.SymbolDatabase, m_env.Settings);
    m_explorerWidth = m_explorerLink->Form().ExplorerWidth;
    auto* explorerMenu = new QMenu(this);
    explorerMenu->setObjectName("PopExplorer");
    explorerMenu->addAction(m_explorerLink->SortAction());
    explorerMenu->addSeparator();
    explorerMenu->addAction("Close Explorer", this, [this] { HideExplorerPanel(); });
    auto* explorerDrop = new QToolButton(m_explorerTitle);
    explorerDrop->setObjectName("SpeedExplorerDrop");
    explorerDrop->setIcon(TorvexIcon("dropdown"));
    explorerDrop->setProperty("iconName", "dropdown");
    explorerDrop->setMenu(explorerMenu);
    explorerDrop->setPopupMode(QToolButton::InstantPopup);
    explorerDrop->setAutoRaise(true);
    m_explorerTitle->tools()->insertWidget(m_explorerTitle->tools()->actions().value(0),
                                           explorerDrop);
    buildRegisterViewer();

    // The plug-in manager (made before the window) gets its window, its environment and the
    // window's notifications; then the Plugin menu and the plug-in toolbar.
    buildPluginHooks();
    buildPluginMenu();
    buildPluginToolbar();
    CreateEditorAids();
    CreateFindInFilesCommand();
}

TMainForm::~TMainForm() {
    releaseHelp();
    // The pages go with the window; the environment's database outlives them.
    m_env.SymbolDatabase.DocumentSymbols = nullptr;
    if (g_mainForm == this)
        g_mainForm = nullptr;
}

QAction* TMainForm::addAction(const QString& name, const QString& text, const QString& icon,
                              const QKeySequence& key) {
    auto* a = new QAction(text, this);
    a->setObjectName(name);
    if (!icon.isEmpty()) {
        a->setIcon(TorvexIcon(icon));
        a->setProperty("iconName", icon);
    }
    if (!key.isEmpty())
        a->setShortcut(key);
    m_actions.insert(name, a);
    return a;
}

QAction* TMainForm::Action(const QString& name) const {
    return m_actions.value(name, nullptr);
}

void TMainForm::buildActions() {
    addAction(ActionName::FileExit, "E&xit");
    connect(Action(ActionName::FileExit), &QAction::triggered, this, &QWidget::close);

    addAction(ActionName::ViewResults, "&Results...");
    Action(ActionName::ViewResults)->setCheckable(true);
    connect(Action(ActionName::ViewResults), &QAction::triggered, this,
            [this] { PopViewResultsClick(); });
    addAction(ActionName::ViewExplorer, "Code E&xplorer...");
    Action(ActionName::ViewExplorer)->setCheckable(true);
    connect(Action(ActionName::ViewExplorer), &QAction::triggered, this,
            [this] { ViewExplorerClick(); });

    addAction(ActionName::HelpOnlineForum, "Online &Forum...");
    connect(Action(ActionName::HelpOnlineForum), &QAction::triggered, this,
            [] { plat::openWithSystem("https://forum.halvern.example/torvex"); });
    addAction(ActionName::HelpUsersSite, "&Users Site...");
    connect(Action(ActionName::HelpUsersSite), &QAction::triggered, this,
            [] { plat::openWithSystem("https://www.halvern.example/torvex/users"); });
    // Online updates come from an update manager this installation does not have: the item is
    // there but hidden, and says so should anything run it.
    addAction(ActionName::ViewOnlineUpdates, "Online &Updates...");
    connect(Action(ActionName::ViewOnlineUpdates), &QAction::triggered, this, [] {
        ShowMessageDialog("Online updates are not available: no update manager is installed.",
                          TMsgDlgType::Information, mbOK);
    });
    addAction(ActionName::HelpAbout, "&About...");
    connect(Action(ActionName::HelpAbout), &QAction::triggered, this, [this] { HelpAboutClick(); });
}

void TMainForm::buildMenus() {
    m_menuFile = menuBar()->addMenu("&File");
    m_menuFile->setObjectName("MenuFile");
    m_menuEdit = menuBar()->addMenu("&Edit");
    m_menuEdit->setObjectName("MenuEdit");
    m_menuView = menuBar()->addMenu("&View");
    m_menuView->setObjectName("MenuView");
    m_menuHelp = menuBar()->addMenu("&Help");
    m_menuHelp->setObjectName("MenuHelp");
    // The menu bar lies in the dock: the dock's painting shows through it.
    if (DockLookPainted(*style())) {
        QPalette barPalette = menuBar()->palette();
        barPalette.setBrush(QPalette::Window, Qt::transparent);
        menuBar()->setPalette(barPalette);
    }

    for (const char* name : {ActionName::FileNew, ActionName::FileOpen, ActionName::FileSave,
                             ActionName::FileSaveAs, ActionName::FileSaveAll})
        m_menuFile->addAction(Action(name));
    m_menuFile->addSeparator();
    m_menuFile->addAction(Action(ActionName::FileClose));
    m_menuFile->addAction(Action(ActionName::FileCloseAll));
    m_menuFile->addSeparator();
    m_menuReopen = m_menuFile->addMenu("&Reopen");
    m_menuReopen->setObjectName("MenuReopen");
    m_menuReopen->setEnabled(false);
    m_menuFile->addSeparator();
    m_menuFile->addAction(Action(ActionName::FileExit));
    connect(m_menuFile, &QMenu::aboutToShow, this, [this] { OnFilePopup(); });

    for (const char* name : {ActionName::EditUndo, ActionName::EditRedo})
        m_menuEdit->addAction(Action(name));
    m_menuEdit->addSeparator();
    for (const char* name :
         {ActionName::EditCut, ActionName::EditCopy, ActionName::EditPaste, ActionName::EditDelete})
        m_menuEdit->addAction(Action(name));
    m_menuEdit->addSeparator();
    m_menuEdit->addAction(Action(ActionName::EditSelectAll));
    connect(m_menuEdit, &QMenu::aboutToShow, this, [this] { UpdateEditCommands(); });

    m_menuView->addAction(Action(ActionName::ViewResults));
    m_menuView->addAction(Action(ActionName::ViewExplorer));
    m_menuView->addSeparator();
    m_menuView->addAction(Action(ActionName::ViewEditorOptions));
    m_menuView->addAction(Action(ActionName::ViewOnlineUpdates));
    Action(ActionName::ViewOnlineUpdates)->setVisible(false);
    m_menuToolbars = m_menuView->addMenu("&Toolbars");
    m_menuToolbars->setObjectName("MenuToolbars");

    m_menuHelp->addAction(Action("HelpTopics"));
    m_menuDocuments = m_menuHelp->addMenu("Documents");
    m_menuDocuments->setObjectName("MenuDocuments");
    m_menuHelp->addAction(Action(ActionName::HelpOnlineForum));
    m_menuHelp->addAction(Action(ActionName::HelpUsersSite));
    Action(ActionName::HelpUsersSite)->setVisible(false);
    m_menuHelp->addSeparator();
    m_menuHelp->addAction(Action(ActionName::HelpAbout));
    connect(m_menuHelp, &QMenu::aboutToShow, this, [this] { OnHelpPopup(); });
    connect(m_menuView, &QMenu::aboutToShow, this, [this] {
        Action(ActionName::ViewResults)->setChecked(ResultsPanelVisible());
        Action(ActionName::ViewExplorer)->setChecked(ExplorerPanelVisible());
    });
}

void TMainForm::buildToolbars() {
    auto make = [this](const QString& name, const QString& caption) {
        auto* tb = new QToolBar(caption, this);
        tb->setObjectName(name);
        tb->setFloatable(false);
        tb->setAllowedAreas(Qt::TopToolBarArea);
        tb->setIconSize(QSize(16, 16));
        tb->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        ShowDockThroughToolbar(*tb);
        return tb;
    };
    m_tbStandard = make("Standard", "Standard");
    m_tbEdit = make("Edit", "Edit");
    m_tbCompile = make("CompileAndProgram", "Compile and Program");
    m_tbPlugin = make("PluginToolbar", "Plugin Toolbar");
    m_tbHistory = make("HistoryToolbar", "History Toolbar");
    m_tbHistory->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_tbTabs = make("PageTabs", "Page Tabs");
    m_tbTabs->setMovable(false);
    m_tbTabs->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_tabs = new QTabBar(m_tbTabs);
    m_tabs->setObjectName("PageTabBar");
    m_tabs->setExpanding(false);
    m_tabs->setDocumentMode(true);
    m_tabs->setDrawBase(false);
    m_tabs->setFocusPolicy(Qt::NoFocus);
    m_tbTabs->addWidget(m_tabs);

    addToolBar(Qt::TopToolBarArea, m_tbStandard);
    addToolBar(Qt::TopToolBarArea, m_tbEdit);
    addToolBarBreak(Qt::TopToolBarArea);
    addToolBar(Qt::TopToolBarArea, m_tbCompile);
    addToolBar(Qt::TopToolBarArea, m_tbPlugin);
    addToolBarBreak(Qt::TopToolBarArea);
    addToolBar(Qt::TopToolBarArea, m_tbHistory);
    addToolBar(Qt::TopToolBarArea, m_tbTabs);

    // The "&Toolbars" sub-menu is also the pop-up menu of every toolbar.
    for (QToolBar* tb : {m_tbStandard, m_tbEdit, m_tbCompile, m_tbHistory, m_tbPlugin}) {
        QString caption = tb == m_tbHistory  ? QString("Explorer History")
                          : tb == m_tbPlugin ? QString("Plugin")
                                             : tb->windowTitle();
        QAction* toggle = tb->toggleViewAction();
        toggle->setText(caption);
        m_menuToolbars->addAction(toggle);
        tb->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(tb, &QWidget::customContextMenuRequested, this,
                [this, tb](const QPoint& pos) { m_menuToolbars->exec(tb->mapToGlobal(pos)); });
    }
    m_tbPlugin->hide(); // shown only when it has entries
    m_menuToolbars->addSeparator();
    for (const char* name : {ActionName::PopToolLargeIcons, ActionName::PopToolGrayIcons,
                             ActionName::PopToolShowCaptions, ActionName::PopLockToolbar})
        m_menuToolbars->addAction(Action(name));
    connect(m_menuToolbars, &QMenu::aboutToShow, this, [this] {
        Action(ActionName::PopToolLargeIcons)->setChecked(EditorOptions().TVXLargeIcons);
        Action(ActionName::PopToolGrayIcons)->setChecked(EditorOptions().TVXGrayIcons);
        Action(ActionName::PopToolShowCaptions)->setChecked(EditorOptions().TVXShowCaptions);
        Action(ActionName::PopLockToolbar)->setChecked(EditorOptions().LockToolbar);
    });

    for (const char* name : {ActionName::FileNew, ActionName::FileOpen, ActionName::FileSave})
        m_tbStandard->addAction(Action(name));
    m_tbStandard->addSeparator();
    for (const char* name : {ActionName::EditCut, ActionName::EditCopy, ActionName::EditPaste})
        m_tbStandard->addAction(Action(name));
    m_tbStandard->addSeparator();
    for (const char* name : {ActionName::EditUndo, ActionName::EditRedo})
        m_tbStandard->addAction(Action(name));
    m_tbStandard->addSeparator();
    m_tbHistory->addAction(Action(ActionName::SpeedExpBack));
    m_tbHistory->addAction(Action(ActionName::SpeedExpForward));
}

void TMainForm::buildPanels() {
    // Explorer panel (left).
    m_explorerPanel = new QWidget;
    m_explorerPanel->setObjectName("PanelDockExplorer");
    auto* el = new QVBoxLayout(m_explorerPanel);
    el->setContentsMargins(0, 0, 0, 0);
    el->setSpacing(0);
    m_explorerTitle = new TPanelTitle("Code Explorer", m_explorerPanel);
    QAction* closeExplorer = m_explorerTitle->tools()->addAction(TorvexIcon("close"), "Close", this,
                                                                 [this] { HideExplorerPanel(); });
    closeExplorer->setObjectName("SpeedExplorerClose");
    closeExplorer->setProperty("iconName", "close");
    m_explorerBody = new QWidget(m_explorerPanel);
    new QVBoxLayout(m_explorerBody);
    m_explorerBody->layout()->setContentsMargins(0, 0, 0, 0);
    el->addWidget(m_explorerTitle);
    el->addWidget(m_explorerBody, 1);
    m_explorerPanel->setMinimumWidth(kExplorerMinWidth);

    // Program panel (centre): title and the one editor.
    m_programPanel = new QWidget;
    m_programPanel->setObjectName("PanelDockProgram");
    auto* pl = new QVBoxLayout(m_programPanel);
    pl->setContentsMargins(0, 0, 0, 0);
    pl->setSpacing(0);
    m_programTitle = new TPanelTitle(QString(), m_programPanel);
    QAction* closeProgram = m_programTitle->tools()->addAction(TorvexIcon("close"), "Close", this,
                                                               [this] { FileCloseClick(); });
    closeProgram->setObjectName("SpeedProgramClose");
    closeProgram->setProperty("iconName", "close");
    m_editor = new TEditor(m_programPanel);
    m_editor->setObjectName("Editor");
    m_editor->setUtf8(true);
    m_editor->setFrameShape(QFrame::NoFrame);
    pl->addWidget(m_programTitle);
    pl->addWidget(m_editor, 1);

    // Results panel (bottom).
    m_resultsPanel = new QWidget;
    m_resultsPanel->setObjectName("PanelDockResults");
    auto* rl = new QVBoxLayout(m_resultsPanel);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->setSpacing(0);
    m_resultsTitle = new TPanelTitle("Results", m_resultsPanel);
    // The title's drop-down: switch between the message list and the usage summary, or close.
    auto* resultsMenu = new QMenu(this);
    resultsMenu->setObjectName("PopResults");
    QAction* toggleView =
        resultsMenu->addAction("Toggle View", this, [this] { PopToggleViewClick(); });
    toggleView->setObjectName("PopToggleView");
    resultsMenu->addSeparator();
    resultsMenu->addAction("Close Results", this, [this] { HideResultsPanel(); })
        ->setObjectName("PopCloseResults");
    connect(resultsMenu, &QMenu::aboutToShow, this, [this, toggleView] {
        toggleView->setEnabled(m_formResults && m_formResults->CanToggle());
    });
    auto* resultsDrop = new QToolButton(m_resultsTitle->tools());
    resultsDrop->setObjectName("SpeedResultsDrop");
    resultsDrop->setIcon(TorvexIcon("dropdown"));
    resultsDrop->setProperty("iconName", "dropdown");
    resultsDrop->setToolTip("Menu");
    resultsDrop->setMenu(resultsMenu);
    resultsDrop->setPopupMode(QToolButton::InstantPopup);
    resultsDrop->setAutoRaise(true);
    m_resultsTitle->tools()->addWidget(resultsDrop);
    QAction* closeResults = m_resultsTitle->tools()->addAction(TorvexIcon("close"), "Close", this,
                                                               [this] { HideResultsPanel(); });
    closeResults->setObjectName("SpeedResultsClose");
    closeResults->setProperty("iconName", "close");
    m_resultsBody = new QWidget(m_resultsPanel);
    new QVBoxLayout(m_resultsBody);
    m_resultsBody->layout()->setContentsMargins(0, 0, 0, 0);
    rl->addWidget(m_resultsTitle);
    rl->addWidget(m_resultsBody, 1);
    m_resultsPanel->setMinimumHeight(kResultsMinHeight);

    m_hsplit = new TDockSplitter(Qt::Horizontal);
    m_hsplit->setHandleWidth(4);
    m_hsplit->setChildrenCollapsible(false);
    m_hsplit->addWidget(m_explorerPanel);
    m_hsplit->addWidget(m_programPanel);
    m_hsplit->setStretchFactor(0, 0);
    m_hsplit->setStretchFactor(1, 1);
    m_hsplit->setSizes({m_explorerWidth, 800});
    // The splitters never give the editor less than this, whatever a panel asks for.
    m_hsplit->setMinimumHeight(kEditorMinHeight);
    m_programPanel->setMinimumWidth(kEditorMinWidth);

    m_vsplit = new TDockSplitter(Qt::Vertical);
    m_vsplit->setObjectName("CentralSplitter");
    m_vsplit->setHandleWidth(4);
    m_vsplit->setChildrenCollapsible(false);
    m_vsplit->addWidget(m_hsplit);
    m_vsplit->addWidget(m_resultsPanel);
    m_vsplit->setStretchFactor(0, 1);
    m_vsplit->setStretchFactor(1, 0);
    // Only a height the person chose is remembered: the panel's height during start-up or
    // while the window is being laid out says nothing about what they want.
    connect(m_vsplit, &QSplitter::splitterMoved, this, [this] {
        if (ResultsPanelVisible())
            m_resultsHeight = m_resultsPanel->height();
    });
    setCentralWidget(m_vsplit);
}

void TMainForm::buildStatusBar() {
    QStatusBar* sb = statusBar();
    sb->setSizeGripEnabled(true);
    const int widths[3] = {348, 116, 226};
    for (int i = 0; i < 3; ++i) {
        auto* panel = new QWidget(sb);
        panel->setObjectName(QString("StatusPanel%1").arg(i));
        auto* lay = new QHBoxLayout(panel);
        lay->setContentsMargins(4, 0, 4, 0);
        lay->setSpacing(4);
        auto* icon = new ClickLabel(panel);
        icon->setFixedSize(16, 16);
        auto* text = new ClickLabel(panel);
        text->setObjectName(QString("StatusText%1").arg(i));
        icon->onClick = [this] { StatusBarClick(); };
        text->onClick = [this] { StatusBarClick(); };
        lay->addWidget(icon);
        lay->addWidget(text, 1);
        m_statusIcon[i] = icon;
        m_statusText[i] = text;
        if (i < 2) {
            // The status and the caret position grow with their text: a summary or a column
            // number cut short would say something false.
            panel->setMinimumWidth(widths[i]);
            sb->addWidget(panel);
        } else {
            panel->setMinimumWidth(widths[i]);
            sb->addWidget(panel, 1);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Start-up, part C and D; shutdown.

void TMainForm::LoadFromRegistry() {
    const TSettingsStore& store = m_env.Settings;
    // Toolbar positions and lock state.
    if (auto state = store.ReadString(SettingsKey("TVXToolbars"), "State"))
        restoreState(QByteArray::fromBase64(QByteArray::fromStdString(*state)));
    LoadPluginToolbarVisibility();
    const bool firstRun = IsFirstRun(store);
    if (firstRun)
        m_tbEdit->hide();
    // Window position and size.
    QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry()
                                                    : QRect(0, 0, 1024, 768);
    TWindowGeometry g =
        ReadWindowGeometry(store, DefaultWindowGeometry(screen.width(), screen.height()));
    setGeometry(g.left, g.top, g.width, g.height);
    if (g.maximized || firstRun)
        setWindowState(windowState() | Qt::WindowMaximized);
    // File history, reopening, the command-line file or the last file.
    LoadPagesFromRegistry();
    UpdateCaption();
}

void TMainForm::SaveToRegistry() {
    TSettingsStore& store = m_env.Settings;
    WriteRootAndInstallValues(
        store, m_env.Compiler->CompilerPath,
        plat::extractFileName(QCoreApplication::applicationFilePath().toStdString()));
    store.WriteString(SettingsKey("TVXToolbars"), "State", saveState().toBase64().toStdString());
    SavePluginToolbar(store);
    TWindowGeometry g;
    g.maximized = isMaximized();
    QRect r = normalGeometry();
    g.left = r.left();
    g.top = r.top();
    g.width = r.width();
    g.height = r.height();
    WriteWindowGeometry(store, g);
    m_env.Compiler->SavePath(store);
    m_env.SymbolDatabase.SaveSettings(store);
    SavePagesToRegistry();
    if (m_explorerLink)
        m_explorerLink->SaveSettings();
}

void TMainForm::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    if (!m_shown)
        FormShow();
}

void TMainForm::FormShow() {
    ApplyEditorOptions();
    // Hide the results panel until there is something to show; the explorer panel takes the
    // explorer window's remembered width, exactly, so that it stays the same from start to
    // start.
    const int total = m_hsplit->width() - m_hsplit->handleWidth();
    const int explorer = ClampPanelSize(m_explorerWidth, total, kExplorerMinWidth, kEditorMinWidth);
    m_hsplit->setSizes({explorer, std::max(1, total - explorer)});
    HideResultsPanel();
    m_shown = true;
    m_editor->setFocus();
    // A new page when none is open; the dialogs' folders; the page information of every page.
    FormShowPages();
    // The keyword databases, their state in status panel 2, and the editor painted with them.
    LoadSymbolDatabase();
}

void TMainForm::LoadSymbolDatabase() {
    TSymDatabase& db = m_env.SymbolDatabase;
    db.Load();
    const std::string state = db.LoadStatusText();
    if (!state.empty())
        SetNotice(QString::fromStdString(state));
    if (m_lexer)
        m_lexer->RestyleAll();
}

void TMainForm::closeEvent(QCloseEvent* e) {
    FormClose(e);
}

void TMainForm::FormClose(QCloseEvent* e) {
    if (m_closing) {
        e->accept();
        return;
    }
    // The pages close with prompting; a cancelled prompt keeps the window open.
    if (!ClosePagesForShutdown()) {
        e->ignore();
        return;
    }
    // A running background parse is waited for, and none starts after it.
    if (m_explorerLink)
        m_explorerLink->Close();
    ShutdownPlugins();
    SaveToRegistry();
    // Everything the program keeps goes into the store now, while a box can still say that it
    // could not be written.
    TSettingsStore& store = m_env.Settings;
    m_env.EditorOptions->SaveToRegistry(store);
    m_env.Programmer->SaveToRegistry(store);
    std::string err;
    if (!store.LoadError().empty()) {
        // A settings file that could not be read is kept as it is on purpose; the start said so
        // on the standard error stream, and so does the end (no write failed).
        std::fprintf(stderr, "Torvex IDE: the settings were not saved (%s)\n",
                     store.LoadError().c_str());
    } else if (!store.Save(&err))
        ShowMessageDialog("Unable to save the settings to " +
                              QString::fromStdString(store.FileName()) +
                              (err.empty() ? QString() : ":\n" + QString::fromStdString(err)),
                          TMsgDlgType::Error, mbOK);
    m_closing = true;
    e->accept();
}

void TMainForm::EndRequested() {
    // Written now: whoever asked may kill the program before the window has closed.
    SaveToRegistry();
    std::string err;
    if (!m_env.Settings.Save(&err))
        std::fprintf(stderr, "TorvexIDE: %s\n", err.c_str());
    WhenNotCompiling([this] {
        if (m_closing)
            return;
        if (!canAskPerson() && !keepUnsavedPagesAside()) {
            SetStatus("Not closed: an unsaved page could not be kept", TStatusImage::Error);
            return;
        }
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    });
}

bool TMainForm::canAskPerson() const {
    const QString platform = QGuiApplication::platformName();
    return isVisible() && platform != "offscreen" && platform != "minimal";
}

std::string TMainForm::RecoveredFolder() {
    return plat::joinPath(GetUserDataFolder(), "Recovered");
}

bool TMainForm::keepUnsavedPagesAside() {
    bool allKept = true;
    const std::string folder = RecoveredFolder();
    for (int i = 0; i < PageCount(); ++i) {
        TFileItem* page = PageAt(i);
        if (!page->Modified())
            continue;
        // A name of its own, so that an earlier copy is never replaced.
        const std::string base = plat::changeFileExt(page->ShortName, "");
        const std::string ext = plat::extractFileExt(page->ShortName);
        std::string name = plat::joinPath(folder, page->ShortName);
        for (int n = 2; plat::entryExists(name); ++n)
            name = plat::joinPath(folder, base + " (" + std::to_string(n) + ")" + ext);
        if (!plat::createDirs(folder) || !plat::writeFileAtomic(name, page->Text().View())) {
            std::fprintf(stderr, "TorvexIDE: unable to keep the unsaved page %s\n",
                         page->FileName.c_str());
            allKept = false;
            continue;
        }
        std::fprintf(stderr, "TorvexIDE: the unsaved page %s was kept as %s\n",
                     page->FileName.c_str(), name.c_str());
        page->Text().SetUnmodified();
    }
    return allKept;
}

void TMainForm::AppDeactivate() {
    HideKeywordHint();
}

void TMainForm::onEndpointReadable() {
    if (m_endpoint)
        m_endpoint->processPending();
}

int64_t TMainForm::AppMessage(const plat::Message& m) {
    // The plug-ins' messages go through the plug-in manager's hook first.
    if (TPluginMgr* plugins = PluginManager())
        if (auto handled = plugins->HandleMessage(m))
            return *handled;
    static const uint32_t closeRequest =
        plat::RegisterWindowMessage(plat::kCloseRequestMessageName);
    // Answered at once; what could change the page being compiled waits for the end of a
    // running compilation.
    if (m.msg == closeRequest && closeRequest != 0) {
        // Closed later from the event loop, not from inside the message handler.
        WhenNotCompiling(
            [this] { QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection); });
        return 1;
    }
    if (!m_env.Instance || m.msg != m_env.Instance->HandOverMessage())
        return 0;
    auto file = m_env.Instance->TakeHandOver(m);
    if (!file)
        return 1; // nothing waiting: handled, nothing to do
    QString name = QString::fromStdString(*file);
    WhenNotCompiling([this, name] {
        if (!name.isEmpty() && plat::fileExists(name.toStdString()))
            OpenFile(name);
        if (isMinimized())
            showNormal();
        raise();
        activateWindow();
        emit HandOverProcessed(name);
    });
    return 1;
}

plat::WindowHandle TMainForm::Handle() const {
    return m_endpoint ? m_endpoint->handle() : 0;
}

// ---------------------------------------------------------------------------------------------
// Panels, status and caption.

bool TMainForm::ExplorerPanelVisible() const {
    return !m_explorerPanel->isHidden();
}
bool TMainForm::ResultsPanelVisible() const {
    return !m_resultsPanel->isHidden();
}

void TMainForm::HideExplorerPanel() {
    m_explorerPanel->hide();
}

void TMainForm::ShowExplorerPanel() {
    m_explorerPanel->show();
    for (int i = 0; i < m_explorerBody->layout()->count(); ++i)
        if (QWidget* w = m_explorerBody->layout()->itemAt(i)->widget())
            w->show();
}

void TMainForm::HideResultsPanel() {
    m_resultsPanel->hide();
}

int TMainForm::ResultsPanelHeight() const {
    return m_resultsHeight;
}

void TMainForm::showResultsPanelFrame() {
    if (m_resultsPanel->isHidden()) {
        m_resultsPanel->show();
        applyResultsHeight();
        m_editor->ensureCursorVisible();
    }
    m_editor->setFocus();
}

void TMainForm::applyResultsHeight() {
    // Before the window is laid out the splitter's height means nothing: the sizes are set
    // once it is (FormShow).
    if (!m_shown)
        return;
    // The sizes must add up to the splitter's height, or the splitter shares out the
    // difference and the panel ends up with a part of the window rather than its height.
    const int total = m_vsplit->height() - m_vsplit->handleWidth();
    const int height = ClampPanelSize(m_resultsHeight, total, kResultsMinHeight, kEditorMinHeight);
    m_vsplit->setSizes({std::max(1, total - height), height});
}

int TMainForm::clampResultsHeight(int stored) const {
    if (!m_shown)
        return stored;
    return ClampPanelSize(stored, m_vsplit->height() - m_vsplit->handleWidth(), kResultsMinHeight,
                          kEditorMinHeight);
}

void TMainForm::SetExplorerWindow(QWidget* w) {
    m_explorerBody->layout()->addWidget(w);
}
void TMainForm::SetResultsWindow(QWidget* w) {
    m_resultsBody->layout()->addWidget(w);
}

void TMainForm::SetStatus(const QString& message, TStatusImage image) {
    m_savedStatusText = m_statusText[0]->text();
    m_savedStatusImage = m_statusImage;
    m_statusImage = image;
    m_statusIcon[0]->setPixmap(StatusImage(image));
    m_statusText[0]->setText(message);
    m_statusText[0]->setToolTip(message); // the panel may be too narrow for a long summary
    statusBar()->repaint();
}

void TMainForm::RestoreStatus() {
    m_statusImage = m_savedStatusImage;
    m_statusIcon[0]->setPixmap(StatusImage(m_savedStatusImage));
    m_statusText[0]->setText(m_savedStatusText);
    m_statusText[0]->setToolTip(m_savedStatusText);
}

QString TMainForm::StatusText() const {
    return m_statusText[0]->text();
}

void TMainForm::SetCaretText(const QString& text) {
    m_statusText[1]->setText(text);
}

void TMainForm::SetNotice(const QString& text, std::optional<TPanelImage> image) {
    m_statusText[2]->setText(text);
    if (!image)
        m_statusIcon[2]->clear();
    else
        m_statusIcon[2]->setPixmap(StatusImage(*image));
}

QString TMainForm::NoticeText() const {
    return m_statusText[2]->text();
}

void TMainForm::UpdateCaption() {
    QString caption = "Torvex IDE - ";
    if (const TFileItem* page = ActivePage())
        caption += QString::fromStdString(EditorOptions().FullTitleFilename ? page->FileName
                                                                            : page->ShortName);
    setWindowTitle(caption);
}

void TMainForm::SetProgramTitle(const QString& name, bool readOnly) {
    m_programTitle->setCaption(name);
    m_programTitle->setReadOnlySign(readOnly);
}

void TMainForm::ApplyLargeIcons(bool flag) {
    QSize s = flag ? QSize(24, 24) : QSize(16, 16);
    for (QToolBar* tb : {m_tbStandard, m_tbEdit, m_tbCompile, m_tbPlugin})
        tb->setIconSize(s);
}

void TMainForm::ApplyGrayIcons(bool flag) {
    // The commands, the title bars' buttons and the read-only sign, and the page tabs.
    for (QAction* a : findChildren<QAction*>()) {
        const QString icon = a->property("iconName").toString();
        if (!icon.isEmpty())
            a->setIcon(TorvexIcon(icon, flag));
    }
    for (QToolButton* b : findChildren<QToolButton*>()) {
        const QString icon = b->property("iconName").toString();
        if (!icon.isEmpty())
            b->setIcon(TorvexIcon(icon, flag));
    }
    for (TPanelTitle* title : {m_explorerTitle, m_programTitle, m_resultsTitle})
        title->setGrayIcons(flag);
    updateTabs();
    // The plug-ins' buttons (their menu items take the setting when the menu opens).
    if (PluginToolbarModel())
        BuildPluginToolbar();
}

void TMainForm::ApplyShowCaptions(bool flag) {
    for (QToolBar* tb : {m_tbStandard, m_tbEdit, m_tbCompile, m_tbPlugin})
        tb->setToolButtonStyle(flag ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
}

void TMainForm::paintEvent(QPaintEvent* e) {
    QMainWindow::paintEvent(e);
    // The dock: everything above the panels, behind the menu bar and the toolbars.
    const QWidget* central = centralWidget();
    const int bottom = central ? central->geometry().top() : 0;
    if (bottom <= 0 || !DockLookPainted(*style()))
        return;
    QPainter p(this);
    PaintDock(p, QRect(0, 0, width(), bottom), palette(), width());
}

void TMainForm::resizeEvent(QResizeEvent* e) {
    HideKeywordHint();
    QMainWindow::resizeEvent(e);
}

void TMainForm::StatusBarClick() {
    PopToggleViewClick();
}

void TMainForm::ViewExplorerClick() {
    if (ExplorerPanelVisible())
        HideExplorerPanel();
    else
        ShowExplorerPanel();
}

void TMainForm::OnHelpPopup() {
    // Rebuilt each time: every file of the compiler's Docs folder.
    FillDocumentsMenu();
}

void TMainForm::HelpAboutClick() {
    TFormAbout about(this);
    FillAboutCompilerInfo(about);
    about.exec();
}
