// The document pages of the main window: creating, showing, saving, reloading and closing
// pages, the tab row, the file history with the "&Reopen" menu, the page history, dropped
// files, and the pages' part of start-up and shutdown. The rules themselves (names, texts,
// encodings, the page information file, the lists) live in the shell's page units.

#include "UnitMain.h"
#include "UnitResults.h"

#include "FileInfo.h"
#include "FileUtil.h"
#include "SettingsStore.h"
#include "SynHighlighterTORVEX.h"
#include "TextUtil.h"
#include "TorvexApplication.h"
#include "TorvexLexer.h"
#include "cDialogs.h"
#include "cEditorOptions.h"
#include "cFileHeader.h"
#include "cImages.h"
#include "cPageDocument.h"
#include "cPageRules.h"
#include "cSymDatabase.h"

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
#include <Qsci/qscidocument.h>
#include <Qsci/qsciscintilla.h>

namespace {

using Sci = QsciScintillaBase;

std::string toStd(const QString& s) {
    return s.toStdString();
}
QString toQ(const std::string& s) {
    return QString::fromStdString(s);
}

/// A file name as pages keep it: absolute, with "." and ".." removed.
std::string fullName(const QString& fileName) {
    std::string name = plat::trim(toStd(fileName));
    if (name.empty() || IsUntitledName(name))
        return name;
    return plat::absolutePath(name);
}

/// Shows the busy cursor while alive.
struct BusyCursor {
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

QString dialogFilter(const std::vector<TFileFilter>& filters) {
    QStringList parts;
    for (const auto& f : filters)
        parts << toQ(f.Description);
    return parts.join(";;");
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction: the commands and the editor.

void TMainForm::buildPageActions() {
    addAction("FileNew", "&New", "new", QKeySequence("Ctrl+N"))->setIconText("New");
    addAction("FileOpen", "&Open", "open", QKeySequence("Ctrl+O"))->setIconText("Open");
    addAction("FileSave", "&Save", "save", QKeySequence("Ctrl+S"))->setIconText("Save");
    addAction("FileSaveAs", "S&ave As...");
    addAction("FileSaveAll", "Sa&ve All");
    addAction("FileClose", "C&lose Page");
    addAction("FileCloseAll", "Close &All");
    addAction("PopClose", "C&lose Page", {}, QKeySequence("Ctrl+F4"));
    QWidget::addAction(Action("PopClose")); // the editor pop-up's shortcut works everywhere
    Action("FileSave")->setEnabled(false);
    Action("FileSaveAll")->setEnabled(false);
    connect(Action("FileNew"), &QAction::triggered, this, [this] { FileNewClick(); });
    connect(Action("FileOpen"), &QAction::triggered, this, [this] { FileOpenClick(); });
    connect(Action("FileSave"), &QAction::triggered, this, [this] { FileSaveClick(); });
    connect(Action("FileSaveAs"), &QAction::triggered, this, [this] { FileSaveAsClick(); });
    connect(Action("FileSaveAll"), &QAction::triggered, this, [this] { FileSaveAllClick(); });
    connect(Action("FileClose"), &QAction::triggered, this, [this] { FileCloseClick(); });
    connect(Action("PopClose"), &QAction::triggered, this, [this] { FileCloseClick(); });
    connect(Action("FileCloseAll"), &QAction::triggered, this, [this] { FileCloseAllClick(); });

    addAction("SpeedExpBack", "Back", "back");
    addAction("SpeedExpForward", "Forward", "forward");
    Action("SpeedExpBack")->setEnabled(false);
    Action("SpeedExpForward")->setEnabled(false);
    connect(Action("SpeedExpBack"), &QAction::triggered, this, [this] { SpeedExpBackClick(); });
    connect(Action("SpeedExpForward"), &QAction::triggered, this,
            [this] { SpeedExpForwardClick(); });

    addAction("ViewEditorOptions", "&Editor Options...");
    connect(Action("ViewEditorOptions"), &QAction::triggered, this,
            [this] { ShowEditorOptions(); });

    // The toolbar look, also on every toolbar's pop-up menu.
    addAction("PopToolLargeIcons", "Large Icons")->setCheckable(true);
    addAction("PopToolGrayIcons", "Gray Icons")->setCheckable(true);
    addAction("PopToolShowCaptions", "Show Captions")->setCheckable(true);
    addAction("PopLockToolbar", "Lock Toolbars")->setCheckable(true);
    connect(Action("PopToolLargeIcons"), &QAction::triggered, this,
            [this] { PopToolLargeIconsClick(); });
    connect(Action("PopToolGrayIcons"), &QAction::triggered, this,
            [this] { PopToolGrayIconsClick(); });
    connect(Action("PopToolShowCaptions"), &QAction::triggered, this,
            [this] { PopToolShowCaptionsClick(); });
    connect(Action("PopLockToolbar"), &QAction::triggered, this, [this] { PopLockToolbarClick(); });
}

void TMainForm::setupEditor() {
    m_highlighter = std::make_unique<TSynTorvex>(&SymDatabase());
    m_lexer = new TTorvexLexer(*m_highlighter, m_editor);
    m_editor->setLexer(m_lexer);
    m_emptyDocument = std::make_unique<QsciDocument>();
    m_editor->setDocument(*m_emptyDocument);
    m_editor->setUtf8(true);
    m_editor->setEolMode(QsciScintilla::EolWindows);
    m_editor->installEventFilter(this);
    m_editor->viewport()->installEventFilter(this);
    connect(m_editor, &QsciScintilla::cursorPositionChanged, this,
            [this](int, int) { ShowCaretPosition(); });
    connect(m_editor, &QsciScintilla::modificationChanged, this,
            [this](bool m) { onEditorModified(m); });
    connect(m_editor, &QsciScintilla::selectionChanged, this, [this] { UpdateEditCommands(); });
    connect(m_editor, &QsciScintilla::textChanged, this, [this] {
        // A text change enables the Save commands at once (the modified flag may lag).
        if (m_shownPage && m_editor->isModified()) {
            Action("FileSave")->setEnabled(true);
            Action("FileSaveAll")->setEnabled(true);
        }
        updateUndoCommands();
    });
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int i) { onTabChanged(i); });
}

// ---------------------------------------------------------------------------------------------
// The page list.

TFileItem* TMainForm::PageAt(int index) const {
    if (index < 0 || index >= PageCount())
        return nullptr;
    return m_pages[size_t(index)]->Item.get();
}

TFileItem* TMainForm::ActivePage() const {
    return PageAt(m_activeIndex);
}

QString TMainForm::ActiveFileName() const {
    TFileItem* p = ActivePage();
    return p ? toQ(p->FileName) : QString();
}

int TMainForm::IndexOfPage(const TFileItem* page) const {
    for (int i = 0; i < PageCount(); ++i)
        if (m_pages[size_t(i)]->Item.get() == page)
            return i;
    return -1;
}

TPageDocument* TMainForm::slotOf(const TFileItem* page) const {
    int i = IndexOfPage(page);
    return i < 0 ? nullptr : m_pages[size_t(i)].get();
}

TFileItem* TMainForm::FindPage(const QString& fileName) const {
    std::string name = toStd(fileName);
    for (const auto& slot : m_pages)
        if (SameFileName(slot->Item->FileName, name))
            return slot->Item.get();
    return nullptr;
}

bool TMainForm::ActivatePageByName(const QString& fileName) {
    TFileItem* page = FindPage(fileName);
    if (!page)
        return false;
    int index = IndexOfPage(page);
    if (index != m_activeIndex || m_shownPage != m_pages[size_t(index)].get()) {
        StorePageState();
        SelectPage(index);
        LoadPageState();
    }
    return true;
}

void TMainForm::SelectPage(int index) {
    if (index < 0 || index >= PageCount())
        return;
    m_activeIndex = index;
    updateTabs();
    const TFileItem& page = *ActivePage();
    SetProgramTitle(toQ(PageCaption(page.FileName)),
                    !IsOnRemovableDrive(page.FileName) && plat::isReadOnlyFile(page.FileName));
}

void TMainForm::updateTabs() {
    m_updatingTabs = true;
    while (m_tabs->count() > PageCount())
        m_tabs->removeTab(m_tabs->count() - 1);
    while (m_tabs->count() < PageCount())
        m_tabs->addTab(QString());
    const QColor normal = palette().color(QPalette::WindowText);
    const QColor grey(0x80, 0x80, 0x80); // the grey-text colour; the disabled one is too faint
    for (int i = 0; i < PageCount(); ++i) {
        const TFileItem& page = *PageAt(i);
        QString caption = toQ(PageCaption(page.FileName));
        m_tabs->setTabText(i, caption.replace("&", "&&"));
        m_tabs->setTabToolTip(i, toQ(page.FileName));
        const bool active = i == m_activeIndex;
        m_tabs->setTabIcon(i, TorvexIcon(active ? "pageactive" : "page"));
        m_tabs->setTabTextColor(i, active ? normal : grey);
    }
    if (m_activeIndex >= 0)
        m_tabs->setCurrentIndex(m_activeIndex);
    m_updatingTabs = false;
}

void TMainForm::onTabChanged(int index) {
    if (m_updatingTabs || index == m_activeIndex || index < 0)
        return;
    pushPageHistory();
    StorePageState();
    SelectPage(index);
    LoadPageState();
}

void TMainForm::NextPageClick() {
    if (PageCount() == 0)
        return;
    StorePageState();
    pushPageHistory();
    SelectPage((m_activeIndex + 1) % PageCount());
    LoadPageState();
}

// ---------------------------------------------------------------------------------------------
// The editor and the pages' state.

std::string TMainForm::editorText() const {
    long length = m_editor->SendScintilla(Sci::SCI_GETLENGTH);
    const char* text =
        static_cast<const char*>(m_editor->SendScintillaPtrResult(Sci::SCI_GETCHARACTERPOINTER));
    return text && length > 0 ? std::string(text, size_t(length)) : std::string();
}

void TMainForm::replaceEditorText(const std::string& text) {
    const long pos = m_editor->SendScintilla(Sci::SCI_GETCURRENTPOS);
    m_editor->SendScintilla(Sci::SCI_BEGINUNDOACTION);
    m_editor->SendScintilla(Sci::SCI_SETTARGETSTART, 0);
    m_editor->SendScintilla(Sci::SCI_SETTARGETEND, m_editor->SendScintilla(Sci::SCI_GETLENGTH));
    m_editor->SendScintilla(Sci::SCI_REPLACETARGET, text.size(), text.c_str());
    m_editor->SendScintilla(Sci::SCI_ENDUNDOACTION);
    m_editor->SendScintilla(Sci::SCI_GOTOPOS, std::min<long>(pos, long(text.size())));
}

void TMainForm::showDocument(TPageDocument* slot) {
    if (slot == m_shownPage)
        return;
    // Putting the text in reports a modification; whether the page counts as modified is
    // decided by its own flag.
    const bool modified = slot && slot->Item->Modified;
    m_editor->setDocument(slot ? slot->Document : *m_emptyDocument);
    // Code page, line ends and tabs belong to the document, not to the editor.
    m_editor->setUtf8(true);
    m_editor->setEolMode(QsciScintilla::EolWindows);
    m_editor->setTabWidth(EditorOptions().TabWidth);
    m_editor->setIndentationsUseTabs(!EditorOptions().SpaceToTab);
    m_shownPage = slot;
    if (!slot)
        return;
    const std::string& lines = slot->Item->Lines;
    if (slot->Fresh) {
        // A page's first showing: its text is where the undo history starts.
        m_editor->SendScintilla(Sci::SCI_CLEARALL);
        m_editor->SendScintilla(Sci::SCI_APPENDTEXT, lines.size(), lines.c_str());
        m_editor->SendScintilla(Sci::SCI_EMPTYUNDOBUFFER);
        slot->Fresh = false;
    } else if (editorText() != lines) {
        // The page was reloaded while another page was shown: undoable, like any change.
        replaceEditorText(lines);
    }
    if (!modified)
        m_editor->setModified(false);
    slot->Item->Modified = m_editor->isModified();
}

void TMainForm::StorePageState() {
    TPageDocument* slot = m_shownPage;
    if (!slot)
        return;
    TFileItem& page = *slot->Item;
    long anchor = m_editor->SendScintilla(Sci::SCI_GETANCHOR);
    long caret = m_editor->SendScintilla(Sci::SCI_GETCURRENTPOS);
    auto charPos = [this](long pos) {
        return int32_t(m_editor->SendScintilla(Sci::SCI_COUNTCHARACTERS, 0, pos) + 1);
    };
    if (anchor != caret) {
        page.SelStart = charPos(std::min(anchor, caret));
        page.SelEnd = charPos(std::max(anchor, caret));
    } else {
        page.SelStart = page.SelEnd = 0;
    }
    long line = m_editor->SendScintilla(Sci::SCI_LINEFROMPOSITION, caret);
    long lineStart = m_editor->SendScintilla(Sci::SCI_POSITIONFROMLINE, line);
    page.CaretY = int32_t(line + 1);
    page.CaretX = int32_t(m_editor->SendScintilla(Sci::SCI_COUNTCHARACTERS, lineStart, caret) + 1);
    page.Modified = m_editor->isModified();
    page.Lines = editorText();
    page.ResultsVisible = ResultsPanelVisible();
    page.ResultsView = uint8_t(m_formResults->Face());
    page.ResultsHeight = ResultsPanelVisible() ? m_resultsPanel->height() : m_resultsHeight;
    page.StatusMessage = toStd(StatusText());
    page.StatusImage = StatusImageIndex();
}

void TMainForm::LoadPageState() {
    TPageDocument* slot = m_activeIndex >= 0 && m_activeIndex < PageCount()
                              ? m_pages[size_t(m_activeIndex)].get()
                              : nullptr;
    if (slot) {
        TFileItem& page = *slot->Item;
        if (slot == m_shownPage)
            page.Modified = m_editor->isModified(); // the editor holds the newest state
        CheckPageReload(&page);
        showDocument(slot);

        // Selection and caret: character positions, clamped to the text.
        const long length = m_editor->SendScintilla(Sci::SCI_GETLENGTH);
        auto posOfChar = [&](int32_t n) -> long {
            if (n <= 1)
                return 0;
            long p = m_editor->SendScintilla(Sci::SCI_POSITIONRELATIVE, 0, long(n - 1));
            return p <= 0 ? length : p;
        };
        const long lines = m_editor->SendScintilla(Sci::SCI_GETLINECOUNT);
        const long line = std::clamp<long>(page.CaretY - 1, 0, lines - 1);
        const long lineStart = m_editor->SendScintilla(Sci::SCI_POSITIONFROMLINE, line);
        const long lineEnd = m_editor->SendScintilla(Sci::SCI_GETLINEENDPOSITION, line);
        long caret = lineStart;
        if (page.CaretX > 1) {
            long p = m_editor->SendScintilla(Sci::SCI_POSITIONRELATIVE, lineStart,
                                             long(page.CaretX - 1));
            caret = (p <= 0 || p > lineEnd) ? lineEnd : p;
        }
        if (page.SelStart > 0 && page.SelEnd > page.SelStart) {
            long selStart = posOfChar(page.SelStart);
            long selEnd = posOfChar(page.SelEnd);
            // The caret stays at the end of the selection it was at.
            if (caret == selStart)
                m_editor->SendScintilla(Sci::SCI_SETSEL, selEnd, selStart);
            else
                m_editor->SendScintilla(Sci::SCI_SETSEL, selStart, selEnd);
        } else {
            m_editor->SendScintilla(Sci::SCI_GOTOPOS, caret);
        }
        m_editor->SendScintilla(Sci::SCI_SCROLLCARET);

        LoadPageResults(page);
        // The results of a file that has none any more are reset.
        const bool hasResults = page.HasErrorFile();
        if (!hasResults) {
            page.StatusMessage = "Ready";
            page.StatusImage = 0;
            page.ResultsVisible = false;
        }
        SetModified(page.Modified);
        SetStatus(toQ(page.StatusMessage), page.StatusImage);
        if (page.ResultsHeight > 0)
            m_resultsHeight = page.ResultsHeight;
        if (!ResultsPanelVisible() || hasResults) {
            if (!page.ResultsVisible && ResultsPanelVisible())
                HideResultsPanel();
            else if (page.ResultsVisible && !ResultsPanelVisible())
                ShowResultsPanel(page.ResultsView);
        }
        if (ResultsPanelVisible() && !hasResults)
            HideResultsPanel();
        UpdateCaption();
        ShowCaretPosition();
    }
    UpdateEditCommands();
    update();
    emit PageLoaded();
}

void TMainForm::NewPage(const QString& fileName, bool isNew) {
    HideResultsPanel();
    auto slot = std::make_unique<TPageDocument>();
    TFileItem& page = *slot->Item;
    page.LoadFromFile(toStd(fileName));
    if (isNew)
        page.Lines.clear();
    page.Modified = false;
    m_pages.push_back(std::move(slot));
    SelectPage(PageCount() - 1);
    showDocument(m_pages.back().get());
    SetModified(false);
    UpdateCaption();
    ShowCaretPosition();
    LoadPageState();
}

void TMainForm::AddPage(const QString& fileName) {
    auto slot = std::make_unique<TPageDocument>();
    slot->Item->LoadFromFile(toStd(fileName));
    m_pages.push_back(std::move(slot));
    SelectPage(PageCount() - 1);
}

void TMainForm::insertFileHeader() {
    TFileItem* page = ActivePage();
    if (!page || !EditorOptions().HeaderAuto || m_shownPage != m_pages[size_t(m_activeIndex)].get())
        return;
    const QDate today = QDate::currentDate();
    TFileHeaderValues v;
    v.FileName = page->FileName;
    v.Author = EditorOptions().Author;
    v.Copyright = EditorOptions().Copyright;
    v.Year = today.year();
    v.Date = toStd(QLocale::system().toString(today, QLocale::ShortFormat));
    // The header is where a new page starts: not a change to undo, and nothing to save yet.
    std::string text = FileHeaderText(v) + editorText();
    m_editor->SendScintilla(Sci::SCI_CLEARALL);
    m_editor->SendScintilla(Sci::SCI_APPENDTEXT, text.size(), text.c_str());
    m_editor->SendScintilla(Sci::SCI_EMPTYUNDOBUFFER);
    m_editor->setModified(false);
    m_editor->setCursorPosition(10, 0);
    page->CaretX = 1;
    page->CaretY = 11;
    page->Lines = text;
    page->Modified = false;
    SetModified(false);
    ShowCaretPosition();
}

void TMainForm::removePage(int index) {
    TPageDocument* slot = m_pages[size_t(index)].get();
    if (slot == m_shownPage)
        showDocument(nullptr);
    m_updatingTabs = true;
    m_tabs->removeTab(index);
    m_updatingTabs = false;
    m_pages.erase(m_pages.begin() + index);
}

void TMainForm::SetModified(bool flag) {
    if (!flag && m_shownPage && m_activeIndex >= 0 &&
        m_shownPage == m_pages[size_t(m_activeIndex)].get())
        m_editor->setModified(false);
    Action("FileSave")->setEnabled(flag);
    refreshSaveAll();
}

void TMainForm::onEditorModified(bool modified) {
    if (!m_shownPage)
        return;
    m_shownPage->Item->Modified = modified;
    Action("FileSave")->setEnabled(modified);
    refreshSaveAll();
}

void TMainForm::refreshSaveAll() {
    bool any = false;
    for (const auto& slot : m_pages)
        any = any || (slot.get() == m_shownPage ? m_editor->isModified() : slot->Item->Modified);
    Action("FileSaveAll")->setEnabled(any);
}

void TMainForm::ShowCaretPosition() {
    int line = 0, index = 0;
    m_editor->getCursorPosition(&line, &index);
    long pos = m_editor->SendScintilla(Sci::SCI_GETCURRENTPOS);
    long lineStart = m_editor->SendScintilla(Sci::SCI_POSITIONFROMLINE, long(line));
    long column = m_editor->SendScintilla(Sci::SCI_COUNTCHARACTERS, lineStart, pos) + 1;
    SetCaretText(QString("Ln %1 : Col %2").arg(line + 1).arg(column));
}

// ---------------------------------------------------------------------------------------------
// History lists.

void TMainForm::AddToFileHistory(const QString& fileName) {
    std::string name = toStd(fileName);
    if (IsUntitledName(name))
        return;
    m_fileHistory.Add(name);
}

void TMainForm::pushPageHistory() {
    if (TFileItem* page = ActivePage())
        m_pageHistory.Push(page->FileName);
    updateHistoryButtons();
}

void TMainForm::updateHistoryButtons() {
    Action("SpeedExpBack")->setEnabled(m_pageHistory.CanBack());
    Action("SpeedExpForward")->setEnabled(m_pageHistory.CanForward());
}

void TMainForm::goToHistoryName(const std::optional<std::string>& name) {
    if (name && !ActivatePageByName(toQ(*name))) {
        StorePageState();
        NewPage(toQ(*name), false);
    }
    updateHistoryButtons();
}

void TMainForm::SpeedExpBackClick() {
    if (!m_pageHistory.CanBack())
        return;
    goToHistoryName(m_pageHistory.Back(toStd(ActiveFileName())));
}

void TMainForm::SpeedExpForwardClick() {
    if (!m_pageHistory.CanForward())
        return;
    goToHistoryName(m_pageHistory.Forward(toStd(ActiveFileName())));
}

void TMainForm::OnFilePopup() {
    // Rebuilt from the history each time "&File" opens: existing files, newest first.
    m_menuReopen->clear();
    for (const auto& name : m_fileHistory.Items()) {
        if (IsOnRemovableDrive(name) || !plat::fileExists(name))
            continue;
        QString file = toQ(name);
        QAction* a = m_menuReopen->addAction(QString(file).replace("&", "&&"));
        connect(a, &QAction::triggered, this, [this, file] { MRUListClick(file); });
    }
    m_menuReopen->setEnabled(!m_menuReopen->isEmpty());
}

void TMainForm::MRUListClick(const QString& fileName) {
    if (!plat::fileExists(toStd(fileName)))
        return;
    {
        BusyCursor busy;
        if (!ActivatePageByName(fileName)) {
            StorePageState();
            NewPage(fileName, false);
        }
        AddToFileHistory(fileName);
    }
    ReadPageInfo(ActivePage());
    LoadPageState();
}

// ---------------------------------------------------------------------------------------------
// New, open, drop.

void TMainForm::FileNewClick() {
    StorePageState();
    NewPage(toQ(std::string(kUntitledName)), true);
    insertFileHeader();
}

void TMainForm::OpenFile(const QString& fileName) {
    const std::string name = fullName(fileName);
    if (name.empty())
        return;
    pushPageHistory();
    StorePageState();
    if (!ActivatePageByName(toQ(name))) {
        if (plat::fileExists(name)) {
            NewPage(toQ(name), false);
            AddToFileHistory(toQ(name));
            ReadPageInfo(ActivePage());
            LoadPageState();
        } else {
            NewPage(toQ(name), true);
            insertFileHeader();
        }
    }
    m_editor->setFocus();
}

bool TMainForm::OpenFileIfExists(const QString& fileName) {
    if (!plat::fileExists(fullName(fileName)))
        return false;
    OpenFile(fileName);
    return true;
}

QStringList TMainForm::ExecuteOpenDialog() {
    QFileDialog dlg(this, "Open", m_openFolder, dialogFilter(OpenDialogFilters()));
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFiles);
    dlg.setDefaultSuffix("bas");
    if (dlg.exec() != QDialog::Accepted)
        return {};
    return dlg.selectedFiles();
}

void TMainForm::FileOpenClick() {
    const QStringList files = ExecuteOpenDialog();
    if (files.isEmpty())
        return;
    {
        BusyCursor busy;
        for (const QString& f : files) {
            const QString name = toQ(fullName(f));
            StorePageState();
            if (!ActivatePageByName(name)) {
                NewPage(name, false);
                AddToFileHistory(name);
                ReadPageInfo(ActivePage());
            }
            m_openFolder = toQ(plat::extractFileDir(toStd(name)));
        }
    }
    LoadPageState();
}

void TMainForm::FormEditDropFiles(const QStringList& files) {
    if (files.isEmpty())
        return;
    pushPageHistory();
    StorePageState();
    for (const QString& f : files) {
        const std::string name = fullName(f);
        if (!plat::fileExists(name) || FindPage(toQ(name)))
            continue;
        AddPage(toQ(name));
        AddToFileHistory(toQ(name));
        SelectPage(PageCount() - 1);
        LoadPageState();
    }
}

void TMainForm::dragEnterEvent(QDragEnterEvent* e) {
    if (e->mimeData()->hasUrls())
        e->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* e) {
    QStringList files;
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
            auto* d = static_cast<QDropEvent*>(e);
            if (d->mimeData()->hasUrls()) {
                d->acceptProposedAction();
                return true;
            }
        } else if (e->type() == QEvent::Drop) {
            auto* d = static_cast<QDropEvent*>(e);
            if (d->mimeData()->hasUrls()) {
                dropEvent(d);
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, e);
}

// ---------------------------------------------------------------------------------------------
// Saving.

void TMainForm::reportSaveFailure(const TFileItem& page, const std::string& why) {
    QString text = "Unable to save " + toQ(page.FileName);
    if (!why.empty())
        text += ":\n" + toQ(why);
    ShowMessageDialog(text, TMsgDlgType::Error, mbOK);
}

bool TMainForm::DoFileSave(TFileItem* page) {
    if (!page)
        return false;
    if (IsUntitledName(page->FileName) || IsOnRemovableDrive(page->FileName) ||
        !plat::fileExists(page->FileName) || plat::isReadOnlyFile(page->FileName))
        return DoFileSaveAs(page);
    TPageDocument* slot = slotOf(page);
    std::string why;
    if (slot && slot == m_shownPage) {
        {
            BusyCursor busy;
            page->Lines = editorText();
            if (!page->SaveToFile(&why)) {
                reportSaveFailure(*page, why);
                return false;
            }
            AddToFileHistory(toQ(page->FileName));
            m_editor->setModified(false);
            SetModified(false);
        }
        StorePageState();
        WritePageInfo(page);
    } else {
        BusyCursor busy;
        if (!page->SaveToFile(&why)) {
            reportSaveFailure(*page, why);
            return false;
        }
        page->Modified = false;
        WritePageInfo(page);
        refreshSaveAll();
    }
    return true;
}

QString TMainForm::ExecuteSaveDialog(const QString& suggestedName, int& filterIndex) {
    const auto filters = SaveDialogFilters(false);
    QStringList names;
    for (const auto& f : filters)
        names << toQ(f.Description);
    QString start = suggestedName;
    for (;;) {
        QFileDialog dlg(this, "Save As", m_saveFolder);
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setFileMode(QFileDialog::AnyFile);
        dlg.setNameFilters(names);
        dlg.selectNameFilter(names.value(filterIndex - 1, names.first()));
        dlg.setDefaultSuffix("bas");
        dlg.selectFile(start);
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return {};
        QString chosen = dlg.selectedFiles().first();
        filterIndex = int(names.indexOf(dlg.selectedNameFilter())) + 1;
        const std::string path = toStd(chosen);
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

bool TMainForm::DoFileSaveAs(TFileItem* page) {
    if (!page)
        return false;
    StorePageState();
    int filterIndex = 1;
    QString chosen = ExecuteSaveDialog(toQ(plat::changeFileExt(page->ShortName, "")), filterIndex);
    if (chosen.isEmpty())
        return false;
    std::string name = fullName(chosen);
    if (plat::extractFileExt(plat::extractFileName(name)).empty()) {
        // A name without extension takes the chosen filter's, else the default one.
        const auto filters = SaveDialogFilters(false);
        std::string pattern = filterIndex >= 1 && filterIndex <= int(filters.size())
                                  ? filters[size_t(filterIndex - 1)].Pattern
                                  : "*.bas";
        name += pattern == "*.*" ? ".bas" : pattern.substr(1);
    }
    // (The HTML and rich-text filters join here when the exporters exist.)
    TPageDocument* slot = slotOf(page);
    const bool shown = slot && slot == m_shownPage;
    {
        BusyCursor busy;
        if (shown)
            StorePageState();
        std::string why;
        if (!page->SaveAs(name, &why)) {
            reportSaveFailure(*page, why);
            return false;
        }
        WritePageInfo(page);
        updateTabs();
        AddToFileHistory(toQ(name));
        if (shown) {
            m_editor->setModified(false);
            SetModified(page->Modified);
            UpdateCaption();
            SelectPage(m_activeIndex);
        }
    }
    m_saveFolder = toQ(plat::extractFileDir(name));
    refreshSaveAll();
    return true;
}

bool TMainForm::DoFileSaveAll() {
    StorePageState();
    bool ok = true;
    for (int i = 0; i < PageCount() && ok; ++i) {
        TFileItem* page = PageAt(i);
        TPageDocument* slot = m_pages[size_t(i)].get();
        if (!IsUntitledName(page->FileName)) {
            if (plat::fileExists(page->FileName)) {
                if (plat::isReadOnlyFile(page->FileName)) {
                    ok = DoFileSaveAs(page);
                } else {
                    BusyCursor busy;
                    const bool shown = slot == m_shownPage;
                    if (shown)
                        page->Lines = editorText();
                    std::string why;
                    ok = page->SaveToFile(&why);
                    if (ok) {
                        AddToFileHistory(toQ(page->FileName));
                        if (shown) {
                            m_editor->setModified(false);
                            SetModified(false);
                        }
                    } else {
                        reportSaveFailure(*page, why);
                    }
                }
            } else {
                ok = DoFileSaveAs(page);
            }
        } else if (slot == m_shownPage ? m_editor->isModified() : page->Modified) {
            ok = DoFileSaveAs(page);
        }
    }
    refreshSaveAll();
    return ok;
}

void TMainForm::FileSaveClick() {
    DoFileSave(ActivePage());
}
void TMainForm::FileSaveAsClick() {
    DoFileSaveAs(ActivePage());
}
void TMainForm::FileSaveAllClick() {
    DoFileSaveAll();
}

// ---------------------------------------------------------------------------------------------
// Reloading files changed by other programs.

bool TMainForm::CheckPageReload(TFileItem* page) {
    if (!page || !page->ChangedOnDisk())
        return false;
    TPageDocument* slot = slotOf(page);
    const bool shown = slot && slot == m_shownPage;
    // Unsaved changes are never thrown away without asking, whatever the option says.
    const bool unsaved = shown ? m_editor->isModified() : page->Modified;
    if (EditorOptions().FileChangePrompt || unsaved) {
        QString text =
            "The date or time stamp for " + toQ(page->FileName) + " has changed. Reload?";
        if (unsaved)
            text += "\n\nThe page has changes that are not saved; reloading discards them.";
        if (ShowMessageDialog(text, TMsgDlgType::Information, mbYes | mbNo) != mrYes)
            return false;
    }
    page->LoadFromFile(page->FileName);
    if (shown) {
        replaceEditorText(page->Lines);
        m_editor->setModified(false);
        if (m_pages[size_t(m_activeIndex)].get() == slot)
            SetModified(false);
    }
    refreshSaveAll();
    return true;
}

bool TMainForm::CheckAllPagesReload() {
    bool any = false;
    for (int i = 0; i < PageCount(); ++i)
        any = CheckPageReload(PageAt(i)) || any;
    return any;
}

void TMainForm::AppActivate() {
    if (!m_activatedOnce) {
        m_activatedOnce = true;
        raise();
        activateWindow();
    }
    // The questions below may hand the activation back and forth: check once at a time.
    if (m_checkingReload || m_closing)
        return;
    m_checkingReload = true;
    StorePageState(); // a reloaded page is shown again with the caret where it was
    TFileItem* active = ActivePage();
    if (active && plat::fileExists(active->FileName) && CheckPageReload(active))
        LoadPageState();
    // The other pages; the active one was just asked about and is not asked twice.
    for (int i = 0; i < PageCount(); ++i)
        if (PageAt(i) != active)
            CheckPageReload(PageAt(i));
    m_checkingReload = false;
}

// ---------------------------------------------------------------------------------------------
// Closing.

bool TMainForm::CloseActivePage(bool canCancel) {
    if (m_activeIndex < 0 || m_activeIndex >= PageCount())
        return true;
    TPageDocument* slot = m_pages[size_t(m_activeIndex)].get();
    TFileItem* page = slot->Item.get();
    const bool modified = slot == m_shownPage ? m_editor->isModified() : page->Modified;
    if (modified) {
        if (slot != m_shownPage)
            LoadPageState();
        if (!AskSaveBeforeClose(page, canCancel))
            return false;
    }
    const int index = IndexOfPage(page);
    m_closedFiles.push_back(page->FileName);
    removePage(index);
    if (PageCount() > 0) {
        SelectPage(index > 0 ? index - 1 : 0);
    } else {
        m_activeIndex = -1;
        updateTabs();
        SetProgramTitle(QString(), false);
        UpdateCaption();
    }
    return true;
}

bool TMainForm::AskSaveBeforeClose(TFileItem* page, bool canCancel) {
    int r = ShowMessageDialog("Do you want to save the changes made to " + toQ(page->ShortName) +
                                  "?",
                              TMsgDlgType::Information,
                              canCancel ? (mbYes | mbNo | mbCancel) : (mbYes | mbNo));
    // A box that could not be shown counts as Cancel; a failed save keeps the page.
    if (r == mrYes)
        return DoFileSave(page);
    return r == mrNo;
}

bool TMainForm::CloseOtherPage(TFileItem* page, bool canCancel) {
    if (page->Modified && !AskSaveBeforeClose(page, canCancel))
        return false;
    const int index = IndexOfPage(page);
    m_closedFiles.push_back(page->FileName);
    removePage(index);
    int active = m_activeIndex;
    if (index <= active)
        --active;
    SelectPage(std::clamp(active, 0, PageCount() - 1));
    return true;
}

bool TMainForm::ClosePage(TFileItem* page) {
    if (!page || IndexOfPage(page) < 0)
        return false;
    m_pageHistory.Push(page->FileName);
    updateHistoryButtons();
    if (page == ActivePage()) {
        StorePageState();
        WritePageInfo(page);
        m_closedFiles.clear();
        const bool closed = CloseActivePage(true);
        if (PageCount() == 0) {
            NewPage(toQ(std::string(kUntitledName)), true);
            insertFileHeader();
            StorePageState();
        }
        LoadPageState();
        return closed;
    }
    WritePageInfo(page);
    m_closedFiles.clear();
    return CloseOtherPage(page, true);
}

bool TMainForm::CloseAllPages(bool canCancel) {
    pushPageHistory();
    StorePageState();
    m_closedFiles.clear();
    const std::string before = toStd(ActiveFileName());
    bool closedAll = true;
    while (PageCount() > 0) {
        SelectPage(0);
        if (!CloseActivePage(canCancel)) {
            closedAll = false;
            break;
        }
    }
    if (PageCount() > 0 &&
        (toStd(ActiveFileName()) != before || m_shownPage != m_pages[size_t(m_activeIndex)].get()))
        LoadPageState();
    return closedAll;
}

void TMainForm::FileCloseClick() {
    ClosePage(ActivePage());
}

void TMainForm::FileCloseAllClick() {
    StorePageState();
    for (int i = 0; i < PageCount(); ++i)
        WritePageInfo(PageAt(i));
    m_closedFiles.clear();
    CloseAllPages(true);
    if (PageCount() == 0) {
        FileNewClick();
        StorePageState();
    }
}

// ---------------------------------------------------------------------------------------------
// The page information file.

void TMainForm::WritePageInfo(TFileItem* page) {
    if (page)
        page->WritePageInfo(); // a page information file that cannot be written is no loss
}

void TMainForm::ReadPageInfo(TFileItem* page) {
    if (page)
        page->ReadPageInfo();
}

// ---------------------------------------------------------------------------------------------
// Start-up and shutdown.

void TMainForm::LoadPagesFromRegistry() {
    const TSettingsStore& store = TSettingsStore::CurrentUser();
    m_fileHistory.Load(store);

    if (EditorOptions().OpenLastFile) {
        TFileItemsList items = ReadFileItems(store);
        if (items.exists) {
            for (const auto& name : items.names) {
                // Only saved files: an untitled page has no file to come back to.
                if (!plat::isAbsolutePath(name) || IsOnRemovableDrive(name) ||
                    !plat::fileExists(name) || FindPage(toQ(name)))
                    continue;
                AddPage(toQ(name));
                AddToFileHistory(toQ(name));
            }
            if (ActivePage()) {
                LoadPageState();
                UpdateCaption();
                ShowCaretPosition();
            }
        }
    }

    if (!store.KeyExists(SettingsKey("Editor")))
        return;
    bool shown = false;
    if (m_env.Arguments.isEmpty()) {
        auto last = store.ReadString(SettingsKey("Editor"), "LastFile");
        if (last && FindPage(toQ(*last)))
            shown = ActivatePageByName(toQ(*last));
    } else {
        const std::string file = fullName(m_env.Arguments.first());
        if (!file.empty() && plat::fileExists(file)) {
            if (!ActivatePageByName(toQ(file))) {
                StorePageState();
                NewPage(toQ(file), false);
            }
            AddToFileHistory(toQ(file));
            shown = true;
        }
    }
    if (!shown && PageCount() > 0) {
        SelectPage(0);
        LoadPageState();
    }
}

void TMainForm::SavePagesToRegistry() {
    TSettingsStore& store = TSettingsStore::CurrentUser();
    m_fileHistory.Save(store);
    WriteFileItems(store, m_closedFiles);
    std::string last = m_lastFile;
    if (last.empty() && ActivePage())
        last = ActivePage()->FileName;
    store.WriteString(SettingsKey("Editor"), "LastFile", last);
}

void TMainForm::FormShowPages() {
    if (PageCount() == 0)
        FileNewClick();
    if (EditorOptions().DefaultSourceEnabled)
        m_openFolder = m_saveFolder = toQ(EditorOptions().DefaultSourceFolder);
    for (int i = 0; i < PageCount(); ++i)
        ReadPageInfo(PageAt(i));
    LoadPageState();
}

bool TMainForm::ClosePagesForShutdown() {
    StorePageState();
    for (int i = 0; i < PageCount(); ++i)
        WritePageInfo(PageAt(i));
    m_lastFile = toStd(ActiveFileName());
    return CloseAllPages(true);
}
