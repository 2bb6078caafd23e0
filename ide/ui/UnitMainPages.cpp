// The document pages in the main window: the window shows the active page of the page list
// (its editing document in the one editor, its results and status in the panels), keeps the
// tab row and the history buttons in step with the list's notifications, answers the list's
// questions with dialogs, and forwards the page commands. The rules themselves live in the
// shell's page list.

#include "ui/UnitMain.h"
#include "ui/UnitResults.h"

#include "language/SynHighlighterTORVEX.h"
#include "options/cEditorOptions.h"
#include "platform/FileInfo.h"
#include "platform/FileUtil.h"
#include "platform/SettingsStore.h"
#include "shell/cPageRules.h"
#include "ui/TorvexApplication.h"
#include "ui/TorvexLexer.h"
#include "ui/cActionNames.h"
#include "ui/cDialogs.h"
#include "ui/cImages.h"
#include "ui/cPageDocument.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QTabBar>
#include <QToolBar>
#include <QUrl>

namespace {

// Conversions between the Qt strings of the window and the std::string names that the page list
// works with.
std::string toStd(const QString& s) {
    return s.toStdString();
}
QString toQ(const std::string& s) {
    return QString::fromStdString(s);
}

// Only each filter's Description reaches the dialog, joined with ";;", the separator Qt's file
// dialogs use between name filters. An empty vector gives an empty string.
QString dialogFilter(const std::vector<TFileFilter>& filters) {
    QStringList parts;
    for (const auto& f : filters)
        parts << toQ(f.Description);
    return parts.join(";;");
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction: the commands, the editor and the page list.

void TMainForm::buildPageActions() {
    // The action that addAction returns is used at once to give the command its short caption.
    addAction(ActionName::FileNew, "&New", "new", QKeySequence("Ctrl+N"))->setIconText("New");
    addAction(ActionName::FileOpen, "&Open", "open", QKeySequence("Ctrl+O"))->setIconText("Open");
    addAction(ActionName::FileSave, "&Save", "save", QKeySequence("Ctrl+S"))->setIconText("Save");
    addAction(ActionName::FileSaveAs, "S&ave As...");
    addAction(ActionName::FileSaveAll, "Sa&ve All");
    addAction(ActionName::FileClose, "C&lose Page");
    addAction(ActionName::FileCloseAll, "Close &All");
    // This pop-up command runs the same FileCloseClick as File > Close Page, but only this one
    // carries the Ctrl+F4 shortcut.
    addAction(ActionName::PopClose, "C&lose Page", {}, QKeySequence("Ctrl+F4"));
    // The QWidget:: qualifier is needed because the form's own addAction, which takes other
    // arguments, hides the base overload.
    QWidget::addAction(
        Action(ActionName::PopClose)); // the editor pop-up's shortcut works everywhere
    // Save and Save All start disabled. Text changes, SetModified, PageModifiedChanged and
    // refreshSaveAll enable them later.
    Action(ActionName::FileSave)->setEnabled(false);
    Action(ActionName::FileSaveAll)->setEnabled(false);
    // Each command goes through a lambda, so the handlers take no argument from the triggered
    // signal.
    connect(Action(ActionName::FileNew), &QAction::triggered, this, [this] { FileNewClick(); });
    connect(Action(ActionName::FileOpen), &QAction::triggered, this, [this] { FileOpenClick(); });
    connect(Action(ActionName::FileSave), &QAction::triggered, this, [this] { FileSaveClick(); });
    connect(Action(ActionName::FileSaveAs), &QAction::triggered, this,
            [this] { FileSaveAsClick(); });
    connect(Action(ActionName::FileSaveAll), &QAction::triggered, this,
            [this] { FileSaveAllClick(); });
    connect(Action(ActionName::FileClose), &QAction::triggered, this, [this] { FileCloseClick(); });
    connect(Action(ActionName::PopClose), &QAction::triggered, this, [this] { FileCloseClick(); });
    connect(Action(ActionName::FileCloseAll), &QAction::triggered, this,
            [this] { FileCloseAllClick(); });

    addAction(ActionName::SpeedExpBack, "Back", "back");
    addAction(ActionName::SpeedExpForward, "Forward", "forward");
    // Back and Forward stay disabled until updateHistoryButtons reads the page history, which it
    // does on each PageHistoryChanged.
    Action(ActionName::SpeedExpBack)->setEnabled(false);
    Action(ActionName::SpeedExpForward)->setEnabled(false);
    connect(Action(ActionName::SpeedExpBack), &QAction::triggered, this,
            [this] { SpeedExpBackClick(); });
    connect(Action(ActionName::SpeedExpForward), &QAction::triggered, this,
            [this] { SpeedExpForwardClick(); });

    addAction(ActionName::ViewEditorOptions, "&Editor Options...");
    connect(Action(ActionName::ViewEditorOptions), &QAction::triggered, this,
            [this] { ShowEditorOptions(); });

    // The toolbar look, also on every toolbar's pop-up menu.
    addAction(ActionName::PopToolLargeIcons, "Large Icons")->setCheckable(true);
    addAction(ActionName::PopToolGrayIcons, "Gray Icons")->setCheckable(true);
    addAction(ActionName::PopToolShowCaptions, "Show Captions")->setCheckable(true);
    addAction(ActionName::PopLockToolbar, "Lock Toolbars")->setCheckable(true);
    connect(Action(ActionName::PopToolLargeIcons), &QAction::triggered, this,
            [this] { PopToolLargeIconsClick(); });
    connect(Action(ActionName::PopToolGrayIcons), &QAction::triggered, this,
            [this] { PopToolGrayIconsClick(); });
    connect(Action(ActionName::PopToolShowCaptions), &QAction::triggered, this,
            [this] { PopToolShowCaptionsClick(); });
    connect(Action(ActionName::PopLockToolbar), &QAction::triggered, this,
            [this] { PopLockToolbarClick(); });
}

// The order matters here. The highlighter reads the symbol database. The lexer wraps the
// highlighter before the editor gets it. The documents are bound to the editor. The page list is
// created, and the window listens to it, before any page can be added, so no PageAdded is missed.
void TMainForm::setupEditor() {
    m_highlighter = std::make_unique<TSynTorvex>(&m_env.SymbolDatabase);
    m_lexer = new TTorvexLexer(*m_highlighter, m_editor);
    m_editor->setLexer(m_lexer);
    m_documents = std::make_unique<TPageDocuments>(*m_editor);
    // The editor shows no document until LoadPageState picks the active page.
    m_documents->Show(nullptr);
    // The cast picks the window's page-host side as the object the page list asks its questions
    // of.
    m_pages = std::make_unique<TPageList>(static_cast<TPageHost&>(*this), EditorOptions());
    m_pages->AddListener(this);
    m_editor->setUtf8(true);
    m_editor->setEolMode(QsciScintilla::EolWindows);
    // Two filters are installed. The editor one catches Ctrl+Tab, Back and Forward. The viewport
    // one catches file drops, which reach the viewport and not the editor widget; see eventFilter.
    m_editor->installEventFilter(this);
    m_editor->viewport()->installEventFilter(this);
    connect(m_editor, &QsciScintilla::cursorPositionChanged, this,
            [this](int, int) { ShowCaretPosition(); });
    connect(m_editor, &QsciScintilla::selectionChanged, this, [this] { UpdateEditCommands(); });
    connect(m_editor, &QsciScintilla::textChanged, this, [this] {
        // A text change enables the Save commands at once (the modified flag may lag).
        if (m_shownPage && m_shownPage->Modified()) {
            Action(ActionName::FileSave)->setEnabled(true);
            Action(ActionName::FileSaveAll)->setEnabled(true);
        }
        // The undo commands are refreshed on every change, whether or not the Save commands were
        // touched.
        updateUndoCommands();
    });
    // Tab clicks go to onTabChanged, which ignores the changes that updateTabs makes itself.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int i) { onTabChanged(i); });
}

// ---------------------------------------------------------------------------------------------
// The page list as other parts of the window reach it.

int TMainForm::PageCount() const {
    // These accessors and commands only forward to the page list, converting QString names to
    // std::string. How null pages, kNoPage or unknown names are handled is up to the list.
    return m_pages->Count();
}
TPageIndex TMainForm::ActiveIndex() const {
    return m_pages->ActiveIndex();
}
TFileItem* TMainForm::PageAt(TPageIndex index) const {
    return m_pages->At(index);
}
TFileItem* TMainForm::ActivePage() const {
    return m_pages->Active();
}
TPageIndex TMainForm::IndexOfPage(const TFileItem* page) const {
    return m_pages->IndexOf(page);
}
TFileItem* TMainForm::FindPage(const QString& fileName) const {
    return m_pages->Find(toStd(fileName));
}
QString TMainForm::ActiveFileName() const {
    return toQ(m_pages->ActiveFileName());
}
bool TMainForm::ActivatePageByName(const QString& fileName) {
    return m_pages->ActivateByName(toStd(fileName));
}
bool TMainForm::ClosePage(TFileItem* page) {
    return m_pages->Close(page);
}
bool TMainForm::CloseAllPages(bool canCancel) {
    return m_pages->CloseAll(canCancel);
}
void TMainForm::AddToFileHistory(const QString& fileName) {
    m_pages->AddToFileHistory(toStd(fileName));
}
void TMainForm::WritePageInfo(TFileItem* page) {
    m_pages->WritePageInfo(page);
}
void TMainForm::ReadPageInfo(TFileItem* page) {
    m_pages->ReadPageInfo(page);
}
bool TMainForm::DoFileSave(TFileItem* page) {
    return m_pages->Save(page);
}
bool TMainForm::DoFileSaveAs(TFileItem* page) {
    return m_pages->SaveAs(page);
}
bool TMainForm::DoFileSaveAll() {
    return m_pages->SaveAll();
}
bool TMainForm::CheckPageReload(TFileItem* page) {
    return m_pages->CheckReload(page);
}
bool TMainForm::CheckAllPagesReload() {
    return m_pages->CheckAllReload();
}
const TFileHistory& TMainForm::FileHistory() const {
    return m_pages->FileHistory();
}
const TPageHistory& TMainForm::PageHistory() const {
    return m_pages->PageHistory();
}
const std::vector<std::string>& TMainForm::ClosedFiles() const {
    return m_pages->ClosedFiles();
}
void TMainForm::pushPageHistory() {
    m_pages->PushPageHistory();
}

// ---------------------------------------------------------------------------------------------
// What the page list asks of the window.

TPageAnswer TMainForm::Ask(const TPageQuestion& question) {
    // The Cancel bit is added only when the question allows it. For example, CanCancel false gives
    // a Yes/No box.
    const unsigned buttons = mbYes | mbNo | (question.CanCancel ? unsigned(mbCancel) : 0u);
    // A box that could not be shown counts as Cancel.
    switch (ShowMessageDialog(toQ(question.Text), TMsgDlgType::Information, buttons)) {
    case mrYes:
        return TPageAnswer::Yes;
    case mrNo:
        return TPageAnswer::No;
    default:
        // An explicit Cancel lands here too.
        return TPageAnswer::Cancel;
    }
}

// The folder argument is ignored: ExecuteOpenDialog starts in the list's OpenFolder. A cancelled
// dialog gives an empty vector.
std::vector<std::string> TMainForm::ChooseFilesToOpen(const std::string& /*folder*/) {
    std::vector<std::string> files;
    for (const QString& f : ExecuteOpenDialog())
        files.push_back(toStd(f));
    return files;
}

// The folder is ignored here as well, because the save dialog starts in the list's SaveFolder.
std::optional<TSaveChoice> TMainForm::ChooseSaveName(const std::string& /*folder*/,
                                                     const std::string& suggestedName) {
    // The filter index is one-based and starts at the first filter. The dialog writes back the
    // chosen one, so picking the third filter returns 3.
    int filterIndex = 1;
    const QString chosen = ExecuteSaveDialog(toQ(suggestedName), filterIndex);
    // An empty name means the dialog was cancelled.
    if (chosen.isEmpty())
        return std::nullopt;
    return TSaveChoice{toStd(chosen), filterIndex};
}

void TMainForm::ShowError(const std::string& text) {
    ShowMessageDialog(toQ(text), TMsgDlgType::Error, mbOK);
}

std::unique_ptr<TPageText> TMainForm::CreateText() {
    return m_documents->Create();
}

TLocalDate TMainForm::Today() {
    const QDate today = QDate::currentDate();
    // The year as a number, and the date as text in the system locale's short format.
    return {today.year(), toStd(QLocale::system().toString(today, QLocale::ShortFormat))};
}

// This writes into m_shownPage, the page whose text the editor holds. That page is not the list's
// active page between an activation and the LoadPageState it triggers.
void TMainForm::StorePageState() {
    TFileItem* page = m_shownPage;
    if (!page)
        return;
    m_editor->StorePageState(*page);
    page->ResultsVisible = ResultsPanelVisible();
    page->ResultsView = m_formResults->Face();
    page->ResultsHeight = m_resultsHeight;
    page->StatusMessage = toStd(StatusText());
    // The image is stored as a plain number. LoadPageState maps values it does not know back to
    // Ready.
    page->StatusImage = int32_t(CurrentStatusImage());
}

// ---------------------------------------------------------------------------------------------
// What the page list tells the window.

void TMainForm::PageAdded(TFileItem& /*page*/, TPageIndex /*index*/) {
    // Only the tab row changes here. The page is shown once the list activates it.
    updateTabs();
}

void TMainForm::PageRemoved(TFileItem& page, TPageIndex /*index*/) {
    // The database must not keep pointing at the names of a page that is going.
    if (m_env.SymbolDatabase.DocumentSymbols == &page.Symbols)
        m_env.SymbolDatabase.DocumentSymbols = nullptr;
    // When the removed page is the one on screen, the editor lets go of its text first, and
    // m_shownPage is cleared so StorePageState cannot write into the departing page.
    if (&page == m_shownPage) {
        m_documents->Show(nullptr);
        m_shownPage = nullptr;
    }
    updateTabs();
    // Title and caption are refreshed here only when the last page goes.
    if (PageCount() == 0) {
        updateProgramTitle();
        UpdateCaption();
    }
}

// The argument is not needed, because LoadPageState reads the active page itself.
void TMainForm::PageActivated(TFileItem* /*page*/) {
    LoadPageState();
}

// Save follows only the active page, while Save All is rechecked over every page.
void TMainForm::PageModifiedChanged(TFileItem& page) {
    if (&page == ActivePage())
        Action(ActionName::FileSave)->setEnabled(page.Modified());
    refreshSaveAll();
}

// The tabs always show the new name. Caption, compile hints, title and Save are refreshed only for
// the active page.
void TMainForm::PageRenamed(TFileItem& page) {
    updateTabs();
    if (&page == ActivePage()) {
        Action(ActionName::FileSave)->setEnabled(page.Modified());
        UpdateCaption();
        ResetCompileHints();
        updateProgramTitle();
    }
}

// Only the page on screen reloads its editor state now. Other pages get theirs when LoadPageState
// shows them.
void TMainForm::PageTextReplaced(TFileItem& page) {
    if (&page != m_shownPage)
        return;
    m_editor->RestorePageState(page);
    ShowCaretPosition();
}

void TMainForm::PageHistoryChanged() {
    updateHistoryButtons();
}

// ---------------------------------------------------------------------------------------------
// Showing the active page.

void TMainForm::LoadPageState() {
    TFileItem* page = ActivePage();
    // The document is swapped only when the active page really changed. The tabs, title and status
    // below are refreshed in either case.
    if (page != m_shownPage) {
        m_documents->Show(page ? &page->Text() : nullptr);
        m_shownPage = page;
        // Code page, line ends and tabs belong to the document, not to the editor.
        m_editor->setUtf8(true);
        m_editor->setEolMode(QsciScintilla::EolWindows);
        m_editor->setTabWidth(EditorOptions().TabWidth);
        m_editor->setIndentationsUseTabs(!EditorOptions().SpaceToTab);
    }
    updateTabs();
    updateProgramTitle();
    if (page) {
        m_editor->RestorePageState(*page);
        LoadPageResults(*page);
        // The results of a file that has none any more are reset.
        const bool hasResults = page->HasErrorFile();
        // The reset is written into the page's record, so a later StorePageState keeps the page at
        // Ready with results hidden.
        if (!hasResults) {
            page->StatusMessage = "Ready";
            page->StatusImage = int32_t(TStatusImage::Ready);
            page->ResultsVisible = false;
        }
        // Passing false here also clears the modified flag of the page's text, as SetModified
        // does.
        SetModified(page->Modified());
        // The page's record keeps the image as a number; one it does not know shows as ready.
        const int32_t image = page->StatusImage;
        // For example, -1 or any value above Duplicates shows as Ready.
        SetStatus(toQ(page->StatusMessage), image >= 0 && image <= int32_t(TStatusImage::Duplicates)
                                                ? TStatusImage(image)
                                                : TStatusImage::Ready);
        // A height stored in a larger window, or by hand, never squeezes the editor here.
        if (page->ResultsHeight > 0)
            m_resultsHeight = clampResultsHeight(page->ResultsHeight);
        // The page's flag decides only when the panel is hidden now or the page has results. For
        // example, with the panel hidden, results present and ResultsVisible true, the panel opens
        // on the page's view. A visible panel for a page without results is left to the next
        // check, which hides it.
        if (!ResultsPanelVisible() || hasResults) {
            if (!page->ResultsVisible && ResultsPanelVisible())
                HideResultsPanel();
            else if (page->ResultsVisible && !ResultsPanelVisible())
                ShowResultsPanel(page->ResultsView);
        }
        if (ResultsPanelVisible() && !hasResults)
            HideResultsPanel();
    } else {
        // With no page, only Save All is re-evaluated against whatever pages remain.
        refreshSaveAll();
    }
    UpdateCaption();
    ShowCaretPosition();
    UpdateEditCommands();
    update();
    // PageLoaded is emitted last, after the editor, status, panel and commands are in step.
    emit PageLoaded();
}

void TMainForm::updateProgramTitle() {
    const TFileItem* page = ActivePage();
    if (!page) {
        SetProgramTitle(QString(), false);
        return;
    }
    // The read-only flag is raised only for a read-only file that is not on a removable drive.
    SetProgramTitle(toQ(PageCaption(page->FileName)),
                    !IsOnRemovableDrive(page->FileName) && plat::isReadOnlyFile(page->FileName));
}

void TMainForm::updateTabs() {
    // While set, this flag makes onTabChanged ignore the currentChanged signals that removing,
    // adding and selecting tabs cause, so they do not call back into the page list. No early
    // return leaves it set.
    m_updatingTabs = true;
    // Tabs are added or removed only at the end, and every tab's text is rewritten, so tab i
    // always shows page i. For example, 5 tabs and 3 pages removes tabs 4 and then 3.
    while (m_tabs->count() > PageCount())
        m_tabs->removeTab(m_tabs->count() - 1);
    while (m_tabs->count() < PageCount())
        m_tabs->addTab(QString());
    const QColor normal = palette().color(QPalette::WindowText);
    const QColor grey(0x80, 0x80, 0x80); // the grey-text colour; the disabled one is too faint
    const TPageIndex active = ActiveIndex();
    for (int i = 0; i < PageCount(); ++i) {
        const TFileItem& page = *PageAt(i);
        QString caption = toQ(PageCaption(page.FileName));
        // The ampersand is doubled so that a file name containing one shows it literally instead
        // of making a mnemonic.
        m_tabs->setTabText(i, caption.replace("&", "&&"));
        m_tabs->setTabToolTip(i, toQ(page.FileName));
        const bool isActive = i == active;
        m_tabs->setTabIcon(
            i, TorvexIcon(isActive ? "pageactive" : "page", EditorOptions().TVXGrayIcons));
        m_tabs->setTabTextColor(i, isActive ? normal : grey);
    }
    // With no active page, the current tab is left as it is.
    if (active != kNoPage)
        m_tabs->setCurrentIndex(active);
    m_updatingTabs = false;
}

void TMainForm::onTabChanged(int index) {
    // The bar reports -1 when it becomes empty.
    if (m_updatingTabs || index < 0)
        return;
    m_pages->ActivateIndex(index);
}

void TMainForm::NextPageClick() {
    m_pages->ActivateNext();
}

void TMainForm::SetModified(bool flag) {
    // Only false touches the page: it clears the text's modified flag. True just enables Save.
    if (!flag && m_shownPage)
        m_shownPage->Text().SetUnmodified();
    Action(ActionName::FileSave)->setEnabled(flag);
    refreshSaveAll();
}

void TMainForm::refreshSaveAll() {
    bool any = false;
    // The scan stops at the first modified page.
    for (int i = 0; i < PageCount() && !any; ++i)
        any = PageAt(i)->Modified();
    Action(ActionName::FileSaveAll)->setEnabled(any);
}

void TMainForm::ShowCaretPosition() {
    // Scintilla reports a byte position, which PointAt turns into the line and column shown.
    const TTextPoint p =
        m_editor->PointAt(m_editor->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
    SetCaretText(QString("Ln %1 : Col %2").arg(p.Line).arg(p.Column));
}

void TMainForm::AppActivate() {
    // Raising the window, activating it and starting plug-in auto-execution happen once, on the
    // first activation.
    if (!m_activatedOnce) {
        m_activatedOnce = true;
        raise();
        activateWindow();
        StartPluginAutoExecute();
    }
    // Once m_closing is set, the page list is no longer told of activations.
    if (m_closing)
        return;
    m_pages->AppActivated();
}

// ---------------------------------------------------------------------------------------------
// History lists.

void TMainForm::updateHistoryButtons() {
    // Both buttons follow the page history, which this refresh reads after each
    // PageHistoryChanged.
    Action(ActionName::SpeedExpBack)->setEnabled(PageHistory().CanBack());
    Action(ActionName::SpeedExpForward)->setEnabled(PageHistory().CanForward());
}

void TMainForm::SpeedExpBackClick() {
    m_pages->Back();
}

void TMainForm::SpeedExpForwardClick() {
    m_pages->Forward();
}

void TMainForm::OnFilePopup() {
    // Rebuilt from the history each time "&File" opens: existing files, newest first.
    m_menuReopen->clear();
    // Files on removable drives, and files that no longer exist, are left out of the menu.
    for (const auto& name : FileHistory().Items()) {
        if (IsOnRemovableDrive(name) || !plat::fileExists(name))
            continue;
        QString file = toQ(name);
        // The ampersand is doubled as in the tab captions. The lambda keeps its own copy of the
        // name, since the actions are cleared on the next opening.
        QAction* a = m_menuReopen->addAction(QString(file).replace("&", "&&"));
        connect(a, &QAction::triggered, this, [this, file] { MRUListClick(file); });
    }
    // The submenu is disabled when no history entry survives the checks.
    m_menuReopen->setEnabled(!m_menuReopen->isEmpty());
}

void TMainForm::MRUListClick(const QString& fileName) {
    m_pages->OpenRecent(toStd(fileName));
}

// ---------------------------------------------------------------------------------------------
// The page commands.

void TMainForm::FileNewClick() {
    m_pages->New();
}

void TMainForm::OpenFile(const QString& fileName) {
    m_pages->Open(toStd(fileName));
    // Focus returns to the editor whatever the list did with the name.
    m_editor->setFocus();
}

bool TMainForm::OpenFileIfExists(const QString& fileName) {
    // Existence is checked on the list's full form of the name, but OpenFile receives the name as
    // given.
    if (!plat::fileExists(TPageList::FullName(toStd(fileName))))
        return false;
    OpenFile(fileName);
    return true;
}

void TMainForm::FileOpenClick() {
    m_pages->OpenChosenFiles();
}

void TMainForm::FileSaveClick() {
    // ActivePage may be null, and the list decides what that means.
    DoFileSave(ActivePage());
}
void TMainForm::FileSaveAsClick() {
    DoFileSaveAs(ActivePage());
}
void TMainForm::FileSaveAllClick() {
    DoFileSaveAll();
}

void TMainForm::FileCloseClick() {
    ClosePage(ActivePage());
}

void TMainForm::FileCloseAllClick() {
    // This command goes through CloseAllCommand, not CloseAllPages, so its rules are the list's
    // command-level ones.
    m_pages->CloseAllCommand();
}

void TMainForm::FormEditDropFiles(const QStringList& files) {
    std::vector<std::string> names;
    for (const QString& f : files)
        names.push_back(toStd(f));
    m_pages->DropFiles(names);
}

QStringList TMainForm::ExecuteOpenDialog() {
    // The dialog starts in the list's OpenFolder and allows several existing files. A cancelled
    // dialog returns an empty list.
    QFileDialog dlg(this, "Open", toQ(m_pages->OpenFolder), dialogFilter(OpenDialogFilters()));
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFiles);
    dlg.setDefaultSuffix("bas");
    if (dlg.exec() != QDialog::Accepted)
        return {};
    return dlg.selectedFiles();
}

QString TMainForm::ExecuteSaveDialog(const QString& suggestedName, int& filterIndex) {
    // Which filters are offered depends on whether export is possible.
    const auto filters = SaveDialogFilters(CanExport());
    QStringList names;
    for (const auto& f : filters)
        names << toQ(f.Description);
    QString start = suggestedName;
    // The dialog reopens until it gets a usable name or is cancelled. After a warning, the
    // rejected name is preselected again.
    for (;;) {
        QFileDialog dlg(this, "Save As", toQ(m_pages->SaveFolder));
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setFileMode(QFileDialog::AnyFile);
        dlg.setNameFilters(names);
        // The index is one-based. An index outside the list, such as 0 or one past the last
        // filter, selects the first filter.
        dlg.selectNameFilter(names.value(filterIndex - 1, names.first()));
        dlg.setDefaultSuffix("bas");
        dlg.selectFile(start);
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return {};
        QString chosen = dlg.selectedFiles().first();
        // The index is written back one-based. A filter the list does not contain gives 0, which
        // the next round turns into the first filter.
        filterIndex = int(names.indexOf(dlg.selectedNameFilter())) + 1;
        const std::string path = toStd(chosen);
        // The chosen file's folder must exist, and an existing read-only file is refused.
        if (!plat::dirExists(plat::extractFileDir(path))) {
            ShowMessageDialog("The folder of " + chosen + " does not exist.", TMsgDlgType::Warning,
                              mbOK);
        } else if (plat::isReadOnlyFile(path)) {
            ShowMessageDialog(chosen + " is read-only. Use a different file name.",
                              TMsgDlgType::Warning, mbOK);
        } else {
            return chosen;
        }
        start = chosen;
    }
}

void TMainForm::dragEnterEvent(QDragEnterEvent* e) {
    // Any drag that carries URLs is accepted at entry; whether they are local files is checked
    // only on drop.
    if (e->mimeData()->hasUrls())
        e->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* e) {
    QStringList files;
    // Only local files are kept. If none remain, the drop is not accepted and nothing opens.
    for (const QUrl& url : e->mimeData()->urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    if (!files.isEmpty()) {
        e->acceptProposedAction();
        FormEditDropFiles(files);
    }
}

bool TMainForm::eventFilter(QObject* watched, QEvent* e) {
    if (watched == m_editor && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Only Ctrl alone matches, so Ctrl+Shift+Tab passes to the editor. Returning true keeps
        // the editor from seeing the key.
        if (k->key() == Qt::Key_Tab && k->modifiers() == Qt::ControlModifier) {
            NextPageClick();
            return true;
        }
        if (k->key() == Qt::Key_Back) {
            SpeedExpBackClick();
            return true;
        }
        if (k->key() == Qt::Key_Forward) {
            SpeedExpForwardClick();
            return true;
        }
    }
    if (watched == m_editor->viewport()) {
        // Files dropped on the editor open as pages; dragged text stays the editor's.
        if (e->type() == QEvent::DragEnter || e->type() == QEvent::DragMove) {
            // Accepting both DragEnter and DragMove is needed for the viewport to allow the drop.
            // Drags without URLs, such as dragged text, fall through to the editor.
            auto* d = static_cast<QDropEvent*>(e);
            if (d->mimeData()->hasUrls()) {
                d->acceptProposedAction();
                return true;
            }
        } else if (e->type() == QEvent::Drop) {
            auto* d = static_cast<QDropEvent*>(e);
            if (d->mimeData()->hasUrls()) {
                // The drop goes to the window's own handler, which keeps only local files.
                dropEvent(d);
                return true;
            }
        }
    }
    // Every other event goes to the base class.
    return QMainWindow::eventFilter(watched, e);
}

// ---------------------------------------------------------------------------------------------
// Start-up and shutdown.

void TMainForm::LoadPagesFromRegistry() {
    // The command-line arguments go to the page list together with the settings; the list decides
    // what to open.
    std::vector<std::string> arguments;
    for (const QString& a : m_env.Arguments)
        arguments.push_back(toStd(a));
    m_pages->LoadFromSettings(m_env.Settings, arguments);
}

void TMainForm::SavePagesToRegistry() {
    m_pages->SaveToSettings(m_env.Settings);
}

void TMainForm::FormShowPages() {
    m_pages->FirstShow();
}

bool TMainForm::ClosePagesForShutdown() {
    return m_pages->CloseForShutdown();
}
