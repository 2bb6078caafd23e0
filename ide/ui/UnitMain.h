#pragma once
// The main window: toolbars and menus at the top, the code explorer on the left, the editor
// with its page tabs in the middle, the results at the bottom and a three-panel status bar.
// It shows and forwards; the work it triggers lives in the subsystems' units.

#include "compiler/cResultsFace.h"
#include "platform/MessageLayer.h"
#include "shell/cPageList.h"
#include "ui/cEditor.h"
#include "ui/cImages.h"

#include <QHash>
#include <QMainWindow>
#include <QPixmap>
#include <QPointer>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
class QDragEnterEvent;
class QDropEvent;
class TEditorOptions;
class TFileItem;
class TSynTorvex;
class TTorvexLexer;
class TFormFindInFiles;
struct TEditorLook;
struct TEnvironment;
class TFormAbout;
class TFormHint;
class TFormResults;
class TFormSFR;
class TFormHelp;
class TExplorerSFR;
struct TBuildVersion;
struct TMainCompileState;
struct TMainProgramState;
class TProgrammer;
struct TSearchPlaces;
enum class TLoaderCommand;
struct TResultsRow;
class TPageDocuments;
struct TCompileOutcome;
class TCompileSession;
class TExplorerLink;
class TPluginEnvironment;
class TPlugin;
class TPluginMgr;
class TPluginToolbar;
class TSettingsStore;
struct TMainPluginState;
struct TMainPluginMenuState;
struct TPluginImageStrips;
class TFindDialog;
struct TMainEditState;
class TPrintJob;
class TFormPreview;
struct TMainPrintState;
class QMimeData;

/// A title bar of a panel: a caption on the left and a small toolbar at its right edge.
class TPanelTitle;
class TMainEditorKeys;

/// How Shift with a movement key selects in the editor (Ctrl+Shift+N, Ctrl+Shift+C,
/// Ctrl+Shift+L).
enum class TSelectionMode { Normal, Column, Line };

class TMainForm : public QMainWindow, private TPageHost, private TPageListener {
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
    /// The system asks the program to end (SIGTERM, SIGHUP): the settings are written at
    /// once, then the window closes the normal way when no compilation runs. Unsaved pages are
    /// asked about where a person can answer; where none can (no display), each is kept as a
    /// copy in the user's data folder ("Recovered"), never written over the user's file, and
    /// a page that cannot be kept keeps the window open.
    void EndRequested();
    /// Where EndRequested keeps the unsaved pages nobody could be asked about.
    static std::string RecoveredFolder();

    // ---- panels, status and caption ----
    void ShowExplorerPanel();
    void HideExplorerPanel();
    void ShowResultsPanel(TResultsFace view);
    void HideResultsPanel();
    bool ExplorerPanelVisible() const;
    bool ResultsPanelVisible() const;
    /// The results panel's height as the person chose it (what the pages store); the panel
    /// shows it as far as the window leaves the editor its minimum.
    int ResultsPanelHeight() const;
    /// Places a window into the explorer panel / results panel (their owners create them).
    void SetExplorerWindow(QWidget* w);
    void SetResultsWindow(QWidget* w);

    void SetStatus(const QString& message, TStatusImage image);
    void RestoreStatus();
    QString StatusText() const;
    TStatusImage CurrentStatusImage() const { return m_statusImage; }
    /// Status panel 1: the caret position text.
    void SetCaretText(const QString& text);
    /// Status panel 2: notices (database state, update state).
    void SetNotice(const QString& text, std::optional<TPanelImage> image = std::nullopt);
    QString NoticeText() const;
    void UpdateCaption();

    void ApplyLargeIcons(bool flag);
    void ApplyGrayIcons(bool flag);
    void ApplyShowCaptions(bool flag);

    // ---- parts other units reach ----
    TEditor* Editor() const { return m_editor; }
    /// The main highlighter (its attributes follow the editor options) and the editor's lexer.
    TSynTorvex& Highlighter() const { return *m_highlighter; }
    TTorvexLexer* Lexer() const { return m_lexer; }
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
    /// The code explorer: its window, the background parse and the pages' outlines.
    TExplorerLink* ExplorerLink() const { return m_explorerLink.get(); }

    /// The active page's full file name; empty while no page exists.
    QString ActiveFileName() const;

    /// The editor and environment settings of the environment.
    TEditorOptions& EditorOptions() const;
    /// Toolbar look and editor settings from the options (start-up, and after the dialog).
    void ApplyEditorOptions();
    /// "&Editor Options...": the options dialog, modal; its result is applied.
    void ShowEditorOptions();

    // ---- pages (UnitMainPages.cpp) ----
    /// The open pages and their rules; the window shows the active page and forwards the page
    /// commands to it.
    TPageList& Pages() const { return *m_pages; }
    int PageCount() const;
    /// Index of the active page; -1 while there is none.
    TPageIndex ActiveIndex() const;
    TFileItem* ActivePage() const;
    /// nullptr outside 0 ... PageCount() - 1.
    TFileItem* PageAt(TPageIndex index) const;
    TPageIndex IndexOfPage(const TFileItem* page) const;
    /// The first page whose file name equals fileName without regard to case.
    TFileItem* FindPage(const QString& fileName) const;
    /// Makes the page of that file active (storing the old page, loading the new); false when
    /// no page has the file.
    bool ActivatePageByName(const QString& fileName);
    /// Activates or opens the file; a file that does not exist opens as an empty page of that
    /// name with the file header. The editor gets the focus.
    virtual void OpenFile(const QString& fileName);
    /// Like OpenFile for an existing file; false and nothing else when it does not exist.
    bool OpenFileIfExists(const QString& fileName);
    /// Copies the editor's state into the page it shows / shows the active page in the editor
    /// and the panels.
    void StorePageState() override;
    void LoadPageState();
    /// Closes a page with prompting; false when the user cancelled or saving failed.
    bool ClosePage(TFileItem* page);
    /// Closes every page; false when a close was cancelled (the rest stay open).
    bool CloseAllPages(bool canCancel);
    /// The Save commands follow the flag (false also makes the active page's text count as
    /// saved); "Sa&ve All" follows every page's state.
    void SetModified(bool flag);
    void AddToFileHistory(const QString& fileName);
    void WritePageInfo(TFileItem* page);
    void ReadPageInfo(TFileItem* page);
    /// Save, save as and save all; false when nothing was saved (cancelled or failed).
    bool DoFileSave(TFileItem* page);
    bool DoFileSaveAs(TFileItem* page);
    bool DoFileSaveAll();
    /// Reloads a page whose file changed on disk (asking first as the options and its unsaved
    /// changes require); true when it was reloaded.
    bool CheckPageReload(TFileItem* page);
    bool CheckAllPagesReload();
    /// Status panel 1: "Ln " + line + " : " + "Col " + column.
    void ShowCaretPosition();
    /// Enables the Edit commands from the editor's state.
    void UpdateEditCommands();

    const TFileHistory& FileHistory() const;
    const TPageHistory& PageHistory() const;
    const std::vector<std::string>& ClosedFiles() const;
    QMenu* MenuReopen() const { return m_menuReopen; }

    // ---- page commands ----
    void FileNewClick();
    void FileOpenClick();
    void FileSaveClick();
    void FileSaveAsClick();
    void FileSaveAllClick();
    void FileCloseClick();
    void FileCloseAllClick();
    void MRUListClick(const QString& fileName);
    void OnFilePopup();
    void FormEditDropFiles(const QStringList& files);
    void SpeedExpBackClick();
    void SpeedExpForwardClick();
    /// Ctrl+Tab in the editor: the next tab (after the last, the first).
    void NextPageClick();
    /// The application became active: pages changed on disk are reloaded.
    void AppActivate();

    // ---- the file dialogs (tests answer them) ----
    /// The files chosen in the open dialog; empty when cancelled.
    virtual QStringList ExecuteOpenDialog();
    /// The name chosen in the save dialog, and the chosen filter (1-based); empty when
    /// cancelled.
    virtual QString ExecuteSaveDialog(const QString& suggestedName, int& filterIndex);

    // ---- compile and program (UnitMainCompile.cpp) ----
    /// The results window in the bottom panel.
    TFormResults* FormResults() const;
    /// "Compile" (F9): prepares the active page (a name, reloads, the compiler, saving) and
    /// starts a compilation of it; true when it started. The window then keeps painting and
    /// answering messages while its input is blocked; the outcome is shown once, then
    /// CompileFinished is emitted and then(result) is called, where result is true when the
    /// compiler ran without errors and produced a usage summary.
    bool Compile(bool saveAll, std::function<void(bool result)> then = {});
    /// From the start of a compilation until its outcome has been shown.
    bool Compiling() const;
    /// Stops a running compilation (Esc, or the status bar's Cancel button).
    void CancelCompile();
    /// The compile session (start, cancel, running, outcome; the plug-in hooks).
    TCompileSession& CompileSession() const;
    /// Runs the action now, or after the running compilation has been shown when one runs:
    /// requests from other programs that could change the page being compiled wait so.
    void WhenNotCompiling(std::function<void()> action);
    void SpeedCompileClick();
    void SpeedCompileAndProgramClick();
    void SpeedProgramClick();
    /// F11: programs the HEX file, or asks to compile first when there is none.
    void ProgramKeyClick();
    void ProgramActive(const QString& device);
    void AskCompileThenProgram();
    /// The programmer definitions start programmers through this; until one is set,
    /// LaunchProgrammer says that no programmer is set up.
    void SetProgrammerLauncher(
        std::function<void(const QString& hexFile, const QString& device)> launcher);
    void LaunchProgrammer(const QString& hexFile, const QString& device);
    /// The active file's HEX file (the name may not exist).
    QString ActiveHexFile() const;
    /// Shows the row's file at its line, highlighted in the row's colours.
    void GotoResult(const TResultsRow* item);
    void SetHighlightLine(int line, const QColor& background, const QColor& text);
    void ClearHighlightLine();
    int HighlightLine() const;
    QColor HighlightBackground() const;
    QColor HighlightText() const;
    void ShowVersionDialog();
    void IncrementVersion(TFileItem* page);
    /// The hints of the three compile buttons.
    void ResetCompileHints();
    /// The About box's compiler lines.
    void FillAboutCompilerInfo(TFormAbout& about) const;

    // ---- editing commands (UnitMainEdit.cpp) ----
    void EditUndoClick();
    void EditRedoClick();
    void EditCutClick();
    void EditCopyClick();
    void EditPasteClick();
    void EditDeleteClick();
    void EditSelectAllClick();
    /// The editor's pop-up menu (and the program panel's drop-down) opening.
    void PopupMenuPopup();
    /// "Comment" (Ctrl+B) and "Uncomment" (Ctrl+Shift+B) of the touched lines.
    void SpeedCommentBlockClick();
    void SpeedUnCommentBlockClick();
    /// "Indent" and "Outdent": the editor's Tab and Shift+Tab.
    void SpeedIndentClick();
    void SpeedOutdentClick();
    /// Ctrl+Shift+I and Ctrl+Shift+U: the selected lines, or the caret's line, move by one
    /// indentation step.
    void EditBlockIndent(bool indent);
    /// The case changes of the selection.
    void PopUppercaseClick();
    void PopLowercaseClick();
    void PopCapSentenceClick();
    void PopCapWordClick();
    /// "&Find...", "&Replace..." and "Find &Next".
    void SearchFindClick();
    void SearchReplaceClick();
    void SearchNextClick();
    /// The buttons of the find and replace dialogs.
    void FindDialogFind();
    void ReplaceDialogFind();
    void ReplaceDialogReplace();
    void ReplaceDialogReplaceAll();
    /// The find and replace dialogs (made on first use).
    TFindDialog& FindDialog();
    TFindDialog& ReplaceDialog();
    /// Searches from the caret, wrapping around once; selects the match. When there is none,
    /// the caret and the top line stay and the not-found message is shown.
    bool SearchText(const QString& text, bool wholeWord, bool matchCase, bool down);
    /// Replaces every occurrence in the text as one undo step; returns how many.
    int ReplaceAllText(const QString& text, const QString& replacement, bool wholeWord,
                       bool matchCase, bool down);
    /// The editor's pop-up menu and the "Change C&ase" sub-menu.
    QMenu* EditorPopupMenu() const;
    QMenu* ChangeCaseMenu() const;
    /// Special line colours of the active page (the plug-in commands); colours are 0x00BBGGRR.
    /// Nothing happens while no page is active.
    void LineColorAdd(int line, uint32_t background, uint32_t text);
    void LineColorRemove(int line);
    /// Clears the line colours of every page.
    void LineColorsClear();
    /// Paints the active page's line colours and the highlighted result line.
    void RepaintLineColors();
    /// Ctrl+Shift+0 ... 9: sets bookmark n on the caret's line, or removes it from there.
    void ToggleBookmark(int n);
    /// Ctrl+0 ... 9: the caret goes to bookmark n.
    void GotoBookmark(int n);
    /// The line of bookmark n in the shown page (1-based), 0 when it is not set.
    int BookmarkLine(int n) const;
    /// The keyword hint window (one for the window's life).
    TFormHint* FormHint() const { return m_formHint; }
    /// The parameter hint of the word just typed (the space bar released); true when shown.
    bool ShowParamHint();
    /// F1 in the editor: the help of the hint's keyword or of the word at the caret.
    void KeywordHelp();
    /// Hides the keyword hint window when it is shown.
    void HideKeywordHint();

    // ---- editor keys (UnitMainEditorKeys.cpp) ----
    TSelectionMode SelectionMode() const;
    void SetSelectionMode(TSelectionMode mode);
    /// Shift with a movement key: the selection grows in the selection mode (the editor's
    /// stream and rectangle commands for that key).
    void ExtendSelection(unsigned streamCommand, unsigned rectangleCommand);
    /// Tab with the option SmartTab: blanks up to the next word of the line above; false when
    /// the option is off, something is selected or no line above guides the caret.
    bool EditorSmartTab();

    // ---- printing and the rich-text copy (UnitMainPrint.cpp) ----
    /// "Print Set&up...": the printer set-up dialog.
    void SpeedPrintSetupClick();
    /// "Print Pre&view...": the preview window, modal, of the editor's text.
    void FilePrintPreviewClick();
    /// "&Print" (Ctrl+P): the print dialog, then the pages chosen.
    void FilePrintClick();
    /// The toolbar's "Print": every page without a dialog (into a PDF file the user names
    /// when there is no printer).
    void SpeedPrintClick();
    TPrintJob& PrintJob() const;
    /// The preview window (made on first use).
    TFormPreview& FormPreview();
    /// Gives the print job the editor's text, highlighter and font and the preview the active
    /// file's path as its title; returns the title.
    QString PreparePrintJob();
    /// The clipboard's content for the selection: the plain text (in the display spelling
    /// with "CommitFormat") and the same text as RTF. nullptr without a selection.
    QMimeData* SelectionMimeData() const;
    /// Puts the selection on the clipboard in both forms at once.
    void CopySelectionToClipboard();
    /// The HTML and RTF exports of save as, and the commit format's display spelling of a
    /// page (with that page's declared names).
    bool CanExport() override { return true; }
    bool ExportPage(TFileItem& page, TSaveFilterKind kind, const std::string& fileName,
                    std::string* err) override;
    std::string DisplaySpelling(TFileItem& page, std::string_view text) override;

    // ---- programmers and the bootloader (UnitMainProgram.cpp) ----
    /// The programmer definitions and the current programmer.
    TProgrammer& Programmer() const;
    /// The programmer started last, the drop-down, and the slots other subsystems fill.
    TMainProgramState& ProgramState() const;
    /// The "Program" button's drop-down (rebuilt each time it opens).
    QMenu* ProgrammerMenu() const;
    void PopProgrammerPopup();
    void SelectProgrammerClick(const QString& displayName);
    void SelectProgrammerPluginClick(const QString& caption);
    /// The loader buttons' enabled state, and whether the View menu's loader items show.
    void RefreshLoaderCommands();
    /// A bootloader command for the active file.
    void LoaderClick(TLoaderCommand command);

    // ---- register viewer (UnitMainSFR.cpp) ----
    /// The register viewer (one for the window's life).
    TFormSFR* FormSFR() const { return m_formSFR; }
    /// Shows a register of the explorer in the register viewer; the editor keeps the focus.
    void ShowRegister(const TExplorerSFR& sfr);
    /// Inserts the register viewer's generated lines at the caret as one undoable edit.
    void InsertSFRCode();
    // ---- plug-ins (UnitMainPlugins.cpp) ----
    /// The plug-in manager of the environment; nullptr in an environment without one.
    TPluginMgr* PluginManager() const;
    /// What plug-in commands act on (the pages, the editor, the compile session).
    TPluginEnvironment& PluginEnvironment() const;
    /// The plug-ins' icon strips (rebuilt whenever the definitions change).
    const TPluginImageStrips& PluginImages() const;
    /// Posts a notification (a code of the plug-in channel) to the running plug-ins.
    void NotifyPlugins(int code);
    /// Notification 8 to the plug-ins whose last fetched selection differs from the editor's.
    void ReportSelectionToPlugins();
    /// A page was loaded into the editor: notification 2 when another page became active, and
    /// notification 3 after the next outline parse.
    void PluginPageLoaded(TFileItem* page);
    /// The first activation: the plug-ins marked for automatic start run 500 ms later.
    void StartPluginAutoExecute();
    /// Closes the running plug-ins (the window is closing).
    void ShutdownPlugins();

    // ---- the plug-in menu and toolbar (UnitMainPluginMenu.cpp, UnitMainPluginToolbar.cpp) ----
    /// The "Plu&gin" menu: the View menu's, also in the editor's pop-up and behind the program
    /// panel's "Plugins" button.
    QMenu* PluginMenu() const;
    QToolButton* PluginsButton() const;
    /// The editor pop-up's submenu of the redirect plug-in's choices (hidden without any).
    QMenu* RedirectMenu() const;
    /// Rebuilds the Plugin menu from the definitions.
    void BuildPluginMenu();
    /// Enables the items of that menu that carry a plug-in by the enable rules.
    void UpdatePluginMenuState(QMenu* menu);
    /// A Plugin menu item or toolbar button: starts the plug-in of that definition file.
    void PluginMenuItemClick(const QString& definitionFile);
    /// The editor's pop-up opens: the redirect plug-in's choices for the active document.
    void PopRedirectPopup();
    /// The redirect submenu opens: the current choice is checked.
    void RedirectMenuPopup();
    /// A choice of the redirect submenu (its full text; empty for the default item).
    void RedirectChoiceClick(const QString& hint);
    /// The plug-in toolbar's model; nullptr in an environment without plug-ins.
    TPluginToolbar* PluginToolbarModel() const;
    void BuildPluginToolbar();
    void UpdatePluginToolbarState();
    /// "Customise Plugin Toolbar...": the dialog, modal.
    void PopToolCustPluginClick();
    /// The definitions changed: the toolbar's model follows, the toolbar is rebuilt (and shown
    /// only with a plug-in button) and so is the Plugin menu.
    void PluginDefinitionsChanged();
    /// The icon of a slot of the plug-ins' image strips (none for -1).
    QIcon PluginIcon(int imageIndex) const;

    // ---- help (UnitMainHelp.cpp) ----
    /// The help window, made on first use.
    TFormHelp* FormHelp();
    /// "&Help Topics...": the help's contents.
    void HelpTopicsClick();

    // ---- compile and program options (UnitMainOptionsDlg.cpp) ----
    /// "&Compile and Program Options...": the dialog, modal; then the loader commands, the
    /// caption and a new parse.
    void ShowOptions();
    /// On the first run, when no compiler can be found, the options dialog is offered.
    /// True when it was shown.
    bool OfferOptionsOnFirstRun();
    /// "&Install New Programmer..." of the "Program" drop-down: the install wizard.
    void InstallProgrammerClick();
    /// The folder search window for any of the names: the folder found, or nothing.
    std::optional<std::string> FolderSearch(const std::string& caption,
                                            const std::vector<std::string>& names);
    /// Before a compilation, when the compiler is neither where it was nor where its
    /// installation record says: the folder search for it. True when it was found (it is then
    /// the compiler folder).
    bool SearchForCompiler();
    /// Where the folder searches of the window look; unset, this machine's places.
    void SetSearchPlaces(std::optional<TSearchPlaces> places);

signals:
    /// A taken-over parse changed the active document's device / oscillator.
    void DeviceChanged();
    void OscChanged();
    /// The hand-over of a second start was processed (tests wait for it).
    void HandOverProcessed(const QString& fileName);
    /// The outcome of a compilation has been shown; result as Compile's then.
    void CompileFinished(bool result);
    /// A page was loaded into the editor and the panels (other parts refresh their views).
    void PageLoaded();
    /// The editor options were changed in the options dialog and applied (a new parse, hiding
    /// the keyword hint and the like hang on this).
    void EditorOptionsApplied();

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    /// The dock's background behind the menu bar and the toolbars.
    void paintEvent(QPaintEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    void FormShow();
    void LoadSymbolDatabase();
    void FormClose(QCloseEvent* e);
    /// A person can answer the save questions: a real display, and the window is shown.
    bool canAskPerson() const;
    /// Copies each unsaved page into RecoveredFolder() and counts it as saved; false when one
    /// could not be copied (it stays unsaved).
    bool keepUnsavedPagesAside();
    void AppDeactivate();

    // ---- pages (UnitMainPages.cpp) ----
    void buildPageActions();
    void setupEditor();
    void LoadPagesFromRegistry();
    void SavePagesToRegistry();
    void FormShowPages();
    /// Shutdown: stores and writes every page and closes them all with prompting.
    bool ClosePagesForShutdown();
    void updateTabs();
    void updateHistoryButtons();
    void pushPageHistory();
    void refreshSaveAll();
    void onTabChanged(int index);
    /// The program panel's title and read-only sign follow the active page.
    void updateProgramTitle();
    // What the page list asks of the window.
    TPageAnswer Ask(const TPageQuestion& question) override;
    std::vector<std::string> ChooseFilesToOpen(const std::string& folder) override;
    std::optional<TSaveChoice> ChooseSaveName(const std::string& folder,
                                              const std::string& suggestedName) override;
    void ShowError(const std::string& text) override;
    std::unique_ptr<TPageText> CreateText() override;
    TLocalDate Today() override;
    // What the page list tells the window.
    void PageAdded(TFileItem& page, TPageIndex index) override;
    void PageRemoved(TFileItem& page, TPageIndex index) override;
    void PageActivated(TFileItem* page) override;
    void PageModifiedChanged(TFileItem& page) override;
    void PageRenamed(TFileItem& page) override;
    void PageTextReplaced(TFileItem& page) override;
    void PageHistoryChanged() override;
    void ApplyToolbarOptions();
    void ApplyEditorSettings();
    void PopToolLargeIconsClick();
    void PopToolGrayIconsClick();
    void PopToolShowCaptionsClick();
    void PopLockToolbarClick();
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

    // ---- folding, completion and zoom (UnitMainEditorAids.cpp) ----
    void CreateEditorAids();
    void ApplyEditorAids();

public:
    /// The completion list for the word before the caret; asked is Ctrl+Space (also without a
    /// word, and inside comments). False when nothing was shown.
    bool ShowCompletionList(bool asked);
    // ---- find in files (UnitMainSearch.cpp) ----
    void SearchInFilesClick();
    /// The panel, made on first use.
    TFormFindInFiles* FindInFilesPanel();
    /// Shows a match: file (opened when needed), line (1-based), column and length in
    /// characters, selected.
    void ShowFoundMatch(const QString& file, int line, int column, int length);
    // ---- the desktop's palette (UnitMainTheme.cpp) ----
    /// The editor's colours for the palette as it is now (a dark palette with the option on
    /// gives the dark scheme), and the icons drawn for it.
    void ApplyPaletteScheme();
    bool PaletteIsDark() const;

private:
    void CreateFindInFilesCommand();
    std::unique_ptr<TCompletionList> m_completion;
    TFormFindInFiles* m_findInFiles = nullptr;
    void WatchPalette();
    std::shared_ptr<TEditorLook> m_editorLook; ///< the editor's colours before any dark scheme
    bool m_darkShown = false;
    bool m_iconsDark = false; ///< the icons are drawn with the dark palette's light ink

    TEnvironment& m_env;
    TEditor* m_editor = nullptr;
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
    TStatusImage m_savedStatusImage = TStatusImage::Ready;
    TStatusImage m_statusImage = TStatusImage::Ready;
    int m_resultsHeight = 100;
    int m_explorerWidth = 185;
    bool m_shown = false;
    bool m_closing = false;
    bool m_activatedOnce = false;
    std::unique_ptr<plat::MessageEndpoint> m_endpoint;
    QSocketNotifier* m_notifier = nullptr;
    QHash<QString, QAction*> m_actions;
    /// The pages' editing documents (freed after the pages that live in them).
    std::unique_ptr<TPageDocuments> m_documents;
    std::unique_ptr<TPageList> m_pages;
    /// Freed before the pages it listens to and the windows it uses (members go before child
    /// widgets).
    std::unique_ptr<TExplorerLink> m_explorerLink;

    std::unique_ptr<TSynTorvex> m_highlighter;
    TTorvexLexer* m_lexer = nullptr;

    // ---- pages ----
    /// The page whose document the editor shows (nullptr: the empty document).
    TFileItem* m_shownPage = nullptr;
    QMenu* m_menuReopen = nullptr;
    bool m_updatingTabs = false;
    // ---- compile and program (UnitMainCompile.cpp) ----
    void buildCompileCommands();
    /// The results window takes the page's results, face and version.
    void LoadPageResults(TFileItem& page);
    void FillDocumentsMenu();
    /// The busy sign blinks while the front end runs.
    void compileTick();
    /// "Compile and Program": compiles, and programs the HEX file after a success.
    void compileThenProgram();
    void setCompileInputBlocked(bool blocked);
    /// Writes the project file and starts the session for the page of that file (still the
    /// active one), once its outline is current.
    void startCompile(const std::string& fileName);
    /// Ends a compilation that never ran (cancelled or refused before the compiler started):
    /// the input comes back and the waiting requests run.
    void endCompileWithoutRun();
    /// Shows the outcome of a compilation, once; then the command's continuation and the
    /// requests that waited.
    void RenderCompileOutcome(const TCompileOutcome& outcome);
    /// Shows the results panel itself (sizes and place).
    void showResultsPanelFrame();
    /// Gives the shown results panel its height, as far as the editor keeps its minimum.
    void applyResultsHeight();
    /// A stored height as far as this window, laid out, can show it.
    int clampResultsHeight(int stored) const;
    static TBuildVersion pageVersion(const TFileItem& page);
    static void setPageVersion(TFileItem& page, const TBuildVersion& v);
    TFormResults* m_formResults = nullptr;
    std::unique_ptr<TMainCompileState> m_compile;
    // ---- printing (UnitMainPrint.cpp) ----
    void buildPrintCommands();
    std::unique_ptr<TMainPrintState> m_print;
    // ---- programmers (UnitMainProgram.cpp) ----
    void buildProgramCommands();
    /// Watches the programmer or loader just started, to reap it when it ends.
    void watchProgrammerProcess();
    std::unique_ptr<TMainProgramState> m_program;
    // ---- plug-ins (UnitMainPlugins.cpp) ----
    void buildPluginHooks();
    void rebuildPluginImages();
    std::unique_ptr<TMainPluginState> m_pluginState;
    // ---- compile and program options (UnitMainOptionsDlg.cpp) ----
    void buildOptionsCommands();
    /// Tells the plug-ins (notifications 10 and 11) through the programmer state's slot.
    void notifyPlugins(int code);
    std::shared_ptr<const TSearchPlaces> m_searchPlaces;
    // ---- the plug-in menu and toolbar ----
    void buildPluginMenu();
    void buildPluginToolbar();
    void updatePluginToggle();
    void showPluginToolbarIfUsed();
    void LoadPluginToolbarVisibility();
    void SavePluginToolbar(TSettingsStore& store) const;
    TPlugin* findPluginDefinition(const std::string& definitionFile) const;
    std::unique_ptr<TMainPluginMenuState> m_pluginMenu;
    // ---- editing commands (UnitMainEdit.cpp) ----
    void buildEditActions();
    void buildEditCommands();
    /// Undo, redo and select all follow the editor after a change.
    void updateUndoCommands();
    void requestParse();
    void lineCommand(bool comment);
    void changeCase(int change);
    QString wordAtCaret(bool select);
    bool editorTextBlank() const;
    /// The program panel title's toolbar (the drop-down with the pop-up menu goes there).
    QToolBar* programTitleTools() const;
    std::unique_ptr<TMainEditState> m_edit;
    /// The keyword and its place for the parameter hint; false when nothing is to be shown.
    bool paramHintWord(QString& keyword, long& start, int& line) const;
    bool editorLineVisible(int line) const;
    /// Caret and scroll position when the hint was shown: the editor reports them after a
    /// key has been handled, so only a real change hides the hint.
    struct THintAnchor {
        long Caret = -1;
        long TopLine = -1;
        long XOffset = -1;
        bool operator==(const THintAnchor&) const = default;
    };
    THintAnchor hintAnchor() const;
    void hideHintWhenMoved();
    THintAnchor m_hintAnchor;
    TFormHint* m_formHint = nullptr;
    // ---- editor keys (UnitMainEditorKeys.cpp) ----
    void buildEditorKeys();
    TMainEditorKeys* m_editorKeys = nullptr;
    // ---- register viewer (UnitMainSFR.cpp) ----
    void buildRegisterViewer();
    TFormSFR* m_formSFR = nullptr;
    // ---- help (UnitMainHelp.cpp) ----
    void buildHelp();
    void releaseHelp();
    QPointer<TFormHelp> m_formHelp; ///< made again if a dialog it belonged to took it along
};

/// The one main window while it exists (null before and after).
TMainForm* MainForm();
