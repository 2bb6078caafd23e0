// The main window's compile and program commands: "Compile" (F9), "Compile and Program" (F10),
// "Program" and F11, the busy sign and cancelling while the compile session runs, showing its
// outcome, following a result to its line, the per-file version number and its dialog, the
// results window's place in the window, the Help menu's "Documents" and the About box's
// compiler lines.

#include "ui/UnitMainCompile.h"

#include "compiler/cBuildVersion.h"
#include "compiler/cCompileSession.h"
#include "compiler/cCompiler.h"
#include "compiler/cCompilerResults.h"
#include "compiler/cProject.h"
#include "explorer/cExplorer.h"
#include "language/cSymDatabase.h"
#include "options/cEditorOptions.h"
#include "platform/FileUtil.h"
#include "platform/Process.h"
#include "platform/TextUtil.h"
#include "shell/cFileItem.h"
#include "ui/TorvexApplication.h"
#include "ui/UnitAbout.h"
#include "ui/UnitExplorer.h"
#include "ui/UnitMain.h"
#include "ui/UnitResults.h"
#include "ui/UnitVersionBuild.h"
#include "ui/cActionNames.h"
#include "ui/cDialogs.h"
#include "ui/cImages.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <Qsci/qsciscintilla.h>

namespace {

QString toQ(const std::string& s) {
    return QString::fromStdString(s);
}
std::string toStd(const QString& s) {
    return s.toStdString();
}

/// While the compiler runs the window takes no input; Esc (anywhere) cancels the compilation
/// and the Cancel button stays usable.
class TCompileInputBlocker : public QObject {
public:
    TCompileInputBlocker(QWidget* allowed, std::function<void()> cancel, QObject* parent)
        : QObject(parent), m_allowed(allowed), m_cancel(std::move(cancel)) {}

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        switch (e->type()) {
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
            if (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape &&
                e->type() == QEvent::KeyPress)
                m_cancel();
            return true;
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::Close:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick: {
            auto* w = qobject_cast<QWidget*>(o);
            if (w && m_allowed && (w == m_allowed || m_allowed->isAncestorOf(w)))
                return false;
            return true;
        }
        default:
            return false;
        }
    }

private:
    QWidget* m_allowed;
    std::function<void()> m_cancel;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Building.

void TMainForm::buildCompileCommands() {
    m_compile = std::make_unique<TMainCompileState>();
    TCompiler& compiler = *m_env.Compiler;
    compiler.LoadPath(m_env.Settings);
    m_compile->Session = new TCompileSession(compiler, *m_env.Results, this);
    connect(m_compile->Session, &TCompileSession::Tick, this, [this] { compileTick(); });
    connect(m_compile->Session, &TCompileSession::Finished, this,
            [this](const TCompileOutcome& outcome) { RenderCompileOutcome(outcome); });

    QAction* compile =
        addAction(ActionName::Compile, "Compile", "compile", QKeySequence(Qt::Key_F9));
    QAction* compileProgram = addAction(ActionName::CompileAndProgram, "Compile and Program",
                                        "compileprogram", QKeySequence(Qt::Key_F10));
    QAction* program = addAction(ActionName::Program, "Program", "program");
    // F11 is not the "Program" button: it checks for the HEX file first.
    QAction* programKey =
        addAction(ActionName::ProgramKey, "Program", QString(), QKeySequence(Qt::Key_F11));
    for (QAction* a : {compile, compileProgram, programKey})
        a->setShortcutContext(Qt::WindowShortcut);
    QWidget::addAction(programKey);
    connect(compile, &QAction::triggered, this, [this] { SpeedCompileClick(); });
    connect(compileProgram, &QAction::triggered, this, [this] { SpeedCompileAndProgramClick(); });
    connect(program, &QAction::triggered, this, [this] { SpeedProgramClick(); });
    connect(programKey, &QAction::triggered, this, [this] { ProgramKeyClick(); });
    m_tbCompile->addAction(compile);
    m_tbCompile->addAction(compileProgram);
    m_tbCompile->addAction(program);
    ResetCompileHints();

    // The results window lives in the bottom panel for the life of the window.
    m_formResults = new TFormResults(*m_env.Results, m_resultsBody);
    SetResultsWindow(m_formResults);
    m_formResults->OnItemClick = [this](const TResultsRow& row) { GotoResult(&row); };
    m_formResults->OnToggle = [this] {
        if (TFileItem* page = ActivePage())
            page->ResultsView = m_formResults->Face();
    };
    m_formResults->OnVersionClick = [this] { ShowVersionDialog(); };
    // "&Results..." has something to show only when the results window has.
    connect(m_menuView, &QMenu::aboutToShow, this,
            [this] { Action(ActionName::ViewResults)->setEnabled(m_formResults->HasAnything()); });

    // A Cancel button in the status bar, shown only while the compiler runs.
    m_compile->CancelButton = new QToolButton(statusBar());
    m_compile->CancelButton->setObjectName("ButtonCancelCompile");
    m_compile->CancelButton->setText("Cancel");
    m_compile->CancelButton->setToolTip("Cancel the compilation (Esc)");
    m_compile->CancelButton->setAutoRaise(true);
    m_compile->CancelButton->hide();
    statusBar()->addPermanentWidget(m_compile->CancelButton);
    connect(m_compile->CancelButton, &QToolButton::clicked, this, [this] { CancelCompile(); });

    // The highlighted result line is painted with the pages' special line colours.
    connect(m_editor, &QsciScintilla::cursorPositionChanged, this, [this](int line, int index) {
        // Moving the caret without scrolling ends the highlight; a jump that scrolls keeps it.
        if (line == m_compile->HighlightCaretLine && index == m_compile->HighlightCaretIndex)
            return;
        m_compile->HighlightCaretLine = m_compile->HighlightCaretIndex = -1;
        const int top = m_editor->firstVisibleLine();
        if (m_compile->HighlightLine > 0 && top == m_compile->HighlightTop)
            ClearHighlightLine();
        m_compile->HighlightTop = top;
    });
    connect(this, &TMainForm::PageLoaded, this, [this] { ClearHighlightLine(); });
}

void TMainForm::ResetCompileHints() {
    Action(ActionName::Compile)->setToolTip("Compile Only (F9)");
    Action(ActionName::CompileAndProgram)->setToolTip("Compile and Program (F10)");
    Action(ActionName::Program)->setToolTip("Program (F11)");
}

TFormResults* TMainForm::FormResults() const {
    return m_formResults;
}
bool TMainForm::Compiling() const {
    return m_compile->Compiling;
}
TCompileSession& TMainForm::CompileSession() const {
    return *m_compile->Session;
}
int TMainForm::HighlightLine() const {
    return m_compile->HighlightLine;
}
QColor TMainForm::HighlightBackground() const {
    return m_compile->HighlightBackground;
}
QColor TMainForm::HighlightText() const {
    return m_compile->HighlightText;
}

// ---------------------------------------------------------------------------------------------
// The results of the page shown.

void TMainForm::LoadPageResults(TFileItem& page) {
    // While a compilation's outcome is shown the results object holds that compilation's
    // results, which the page opened for its first error carries too.
    if (!m_compile->RenderingOutcome)
        m_formResults->LoadResults(page.FileName);
    m_formResults->ShowPanel(page.ResultsView);
    m_formResults->SetVersion(QString());
    if (page.VersionEnabled)
        m_formResults->SetVersion(toQ(pageVersion(page).Text()));
    ResetCompileHints();
}

TBuildVersion TMainForm::pageVersion(const TFileItem& page) {
    return TBuildVersion{page.VersionEnabled, page.VersionRollover, page.VersionMajor,
                         page.VersionMinor,   page.VersionRelease,  page.VersionBuild};
}

void TMainForm::setPageVersion(TFileItem& page, const TBuildVersion& v) {
    page.VersionEnabled = v.Enabled;
    page.VersionMajor = v.Major;
    page.VersionMinor = v.Minor;
    page.VersionRelease = v.Release;
    page.VersionBuild = v.Build;
}

void TMainForm::ShowResultsPanel(TResultsFace view) {
    m_formResults->ShowPanel(view);
    if (!ResultsPanelVisible() && m_formResults->HasAnything())
        showResultsPanelFrame();
    m_editor->setFocus();
}

void TMainForm::PopViewResultsClick() {
    if (ResultsPanelVisible())
        HideResultsPanel();
    else if (TFileItem* page = ActivePage())
        ShowResultsPanel(page->ResultsView);
}

void TMainForm::PopToggleViewClick() {
    TFileItem* page = ActivePage();
    if (ResultsPanelVisible()) {
        m_formResults->Toggle();
        if (page)
            page->ResultsView = m_formResults->Face();
    } else if (page && m_formResults->HasAnything()) {
        ShowResultsPanel(page->ResultsView);
    }
}

// ---------------------------------------------------------------------------------------------
// Compiling.

void TMainForm::compileTick() {
    m_compile->BlinkOn = !m_compile->BlinkOn;
    m_statusIcon[0]->setPixmap(
        StatusImage(m_compile->BlinkOn ? TStatusImage::Busy : TStatusImage::Ready));
}

void TMainForm::CancelCompile() {
    if (!m_compile->Compiling)
        return;
    if (m_compile->WaitingForOutline)
        endCompileWithoutRun();
    else
        m_compile->Session->Cancel();
}

void TMainForm::WhenNotCompiling(std::function<void()> action) {
    if (m_compile->Compiling)
        m_compile->Deferred.push_back(std::move(action));
    else
        action();
}

void TMainForm::setCompileInputBlocked(bool blocked) {
    m_compile->Compiling = blocked;
    menuBar()->setEnabled(!blocked);
    for (QToolBar* tb : findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly))
        tb->setEnabled(!blocked);
    m_vsplit->setEnabled(!blocked);
    m_compile->CancelButton->setVisible(blocked);
    if (blocked) {
        m_compile->BlinkOn = true;
        m_compile->InputBlocker = new TCompileInputBlocker(
            m_compile->CancelButton, [this] { CancelCompile(); }, this);
        qApp->installEventFilter(m_compile->InputBlocker);
    } else {
        delete m_compile->InputBlocker;
        m_compile->InputBlocker = nullptr;
        m_editor->setFocus();
    }
}

bool TMainForm::Compile(bool /*saveAll*/, std::function<void(bool result)> then) {
    if (m_compile->Compiling)
        return false;
    TFileItem* page = ActivePage();
    // 1. An untitled page is given a name first.
    if (page && page->FileName == "Untitled.bas" && !DoFileSaveAs(page))
        return false;
    // 2. Files changed by other programs are read again.
    CheckAllPagesReload();
    // 3. The compiler installation.
    TCompiler& compiler = *m_env.Compiler;
    if (!compiler.FrontEndExists()) {
        if (compiler.LocateInstalled()) {
            // A compiler found anew may know other devices and include files.
            if (m_explorerLink)
                m_explorerLink->RequestParse();
        } else if (!SearchForCompiler() || !compiler.FrontEndExists()) {
            ShowMessageDialog("Unable to locate compiler", TMsgDlgType::Information, mbOK);
            return false;
        }
    }
    UpdateCaption();
    // 4. Every page is saved.
    if (!DoFileSaveAll())
        return false;
    // 5. The gutter's jump marks go: the results show where to look next.
    if (m_explorerLink)
        m_explorerLink->ClearMarks();
    // 6. There must be a file to compile.
    page = ActivePage();
    if (!page || !plat::fileExists(page->FileName)) {
        statusBar()->repaint();
        return false;
    }
    // 7. The busy state.
    SetStatus("Compiling, please wait...", TStatusImage::Busy);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (!EditorOptions().FullSummary)
        HideResultsPanel();
    m_editor->repaint();
    statusBar()->repaint();
    // 8. The window takes no input until the outcome has been shown; it keeps painting and
    // answering other programs meanwhile.
    setCompileInputBlocked(true);
    m_compile->Then = std::move(then);
    // 9. The project file must carry what the page declares (its device and oscillator), which
    // the page's outline knows: a page opened or changed a moment ago waits for its parse.
    const unsigned wait = ++m_compile->OutlineWait;
    m_compile->WaitingForOutline = true;
    auto start = [this, wait, fileName = page->FileName] {
        if (wait != m_compile->OutlineWait || !m_compile->WaitingForOutline)
            return; // cancelled while it waited
        m_compile->WaitingForOutline = false;
        startCompile(fileName);
    };
    if (m_explorerLink)
        m_explorerLink->WhenOutlineCurrent(std::move(start));
    else
        start();
    return true;
}

void TMainForm::startCompile(const std::string& fileName) {
    TFileItem* page = ActivePage();
    if (!page || !plat::iequals(page->FileName, fileName)) {
        endCompileWithoutRun();
        return;
    }
    // The project file carries the environment's device and oscillator.
    m_env.Project->SourceFile = page->FileName;
    std::string why;
    if (!m_env.Project->Write(m_env.SymbolDatabase, &why)) {
        // The compiler would read the target of an earlier run: nothing runs.
        endCompileWithoutRun();
        SetStatus(toQ("Unable to write the project file: " + why), TStatusImage::Error);
        return;
    }

    TCompileRequest request;
    request.SourceFile = page->FileName;
    if (m_explorerLink)
        m_explorerLink->ModelOf(*page).IncludeFiles(page->FileName, request.IncludeFiles);
    request.FullSummary = EditorOptions().FullSummary;
    request.AutoError = EditorOptions().AutoError;
    request.ClearUndo = EditorOptions().ClearUndo;
    if (!m_compile->Session->Start(request))
        endCompileWithoutRun();
}

void TMainForm::endCompileWithoutRun() {
    m_compile->WaitingForOutline = false;
    setCompileInputBlocked(false);
    QApplication::restoreOverrideCursor();
    RestoreStatus();
    emit CompileFinished(false);
    if (auto then = std::move(m_compile->Then)) {
        m_compile->Then = nullptr;
        then(false);
    }
    auto deferred = std::move(m_compile->Deferred);
    m_compile->Deferred.clear();
    for (auto& action : deferred)
        WhenNotCompiling(std::move(action));
}

void TMainForm::RenderCompileOutcome(const TCompileOutcome& outcome) {
    setCompileInputBlocked(false);
    QApplication::restoreOverrideCursor();
    if (!outcome.Skipped) {
        // A line highlighted for an earlier run's error belongs to results that are gone.
        ClearHighlightLine();
        // The results object holds this compilation's results: they are shown, not read again.
        m_formResults->RefreshList();
        TFileItem* compiled = FindPage(toQ(outcome.SourceFile));
        if (outcome.AdvanceBuild && compiled) {
            IncrementVersion(compiled);
            m_formResults->SetVersion(QString());
            if (compiled->VersionEnabled)
                m_formResults->SetVersion(toQ(pageVersion(*compiled).Text()));
        }
        if (outcome.JumpToFirstError) {
            const std::optional<TResultsRow> first =
                outcome.FirstError ? std::optional(TFormResults::RowOf(*outcome.FirstError))
                                   : std::nullopt;
            m_compile->RenderingOutcome = true;
            GotoResult(first ? &*first : nullptr);
            m_compile->RenderingOutcome = false;
        }
        if (outcome.Panel == TResultsPanelAction::Show)
            ShowResultsPanel(outcome.Face);
        else if (outcome.Panel == TResultsPanelAction::Hide)
            HideResultsPanel();
        if (outcome.ClearUndo) {
            m_editor->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
            UpdateEditCommands();
        }
    }
    // Set after the jump: the page opened for the first error shows this outcome too.
    SetStatus(toQ(outcome.StatusText), outcome.StatusImage);
    if (TFileItem* page = ActivePage()) {
        if (!outcome.Skipped) {
            page->ResultsView = m_formResults->Face();
            StorePageState();
        }
        WritePageInfo(page);
    }
    emit CompileFinished(outcome.Result);
    if (auto then = std::move(m_compile->Then)) {
        m_compile->Then = nullptr;
        then(outcome.Result);
    }
    // What waited for the compilation runs now, in the order it came; a new compilation
    // started by one of them makes the rest wait again.
    auto deferred = std::move(m_compile->Deferred);
    m_compile->Deferred.clear();
    for (size_t i = 0; i < deferred.size(); ++i) {
        if (m_compile->Compiling) {
            m_compile->Deferred.insert(m_compile->Deferred.begin(), deferred.begin() + long(i),
                                       deferred.end());
            break;
        }
        deferred[i]();
    }
}

void TMainForm::IncrementVersion(TFileItem* page) {
    if (!page)
        return;
    TBuildVersion v = pageVersion(*page);
    v.Increment();
    setPageVersion(*page, v);
}

// ---------------------------------------------------------------------------------------------
// Programming.

void TMainForm::SetProgrammerLauncher(
    std::function<void(const QString& hexFile, const QString& device)> launcher) {
    m_compile->ProgrammerLauncher = std::move(launcher);
}

void TMainForm::LaunchProgrammer(const QString& hexFile, const QString& device) {
    if (m_compile->ProgrammerLauncher) {
        m_compile->ProgrammerLauncher(hexFile, device);
        return;
    }
    // Without a HEX file there is nothing to program, and nothing is said.
    if (!plat::fileExists(toStd(hexFile)))
        return;
    SetStatus(kNoProgrammerText, TStatusImage::Error);
}

QString TMainForm::ActiveHexFile() const {
    TFileItem* page = ActivePage();
    return page ? toQ(DerivedFileName(page->FileName, ".hex")) : QString();
}

void TMainForm::ProgramActive(const QString& device) {
    if (ActivePage())
        LaunchProgrammer(ActiveHexFile(), device);
}

void TMainForm::AskCompileThenProgram() {
    TFileItem* page = ActivePage();
    if (!page)
        return;
    const QString hexName = toQ(plat::extractFileName(toStd(ActiveHexFile())));
    const QString text = "Torvex IDE is unable to locate '" + hexName +
                         "'. Do you want to compile and assemble '" + toQ(page->ShortName) +
                         "' now?";
    if (ShowMessageDialog(text, TMsgDlgType::Confirmation, mbYes | mbNo) != mrYes)
        return;
    compileThenProgram();
}

void TMainForm::compileThenProgram() {
    Compile(true, [this](bool result) {
        // The device of the moment the compilation ended, as the command always used.
        if (result)
            ProgramActive(toQ(m_env.SymbolDatabase.Device));
    });
}

void TMainForm::SpeedCompileClick() {
    Compile(true);
}

void TMainForm::SpeedCompileAndProgramClick() {
    compileThenProgram();
}

void TMainForm::SpeedProgramClick() {
    ProgramActive(toQ(m_env.SymbolDatabase.Device));
}

void TMainForm::ProgramKeyClick() {
    if (!ActivePage())
        return;
    // The symbol database holds the device of the page shown (from its outline).
    if (plat::fileExists(toStd(ActiveHexFile())))
        LaunchProgrammer(ActiveHexFile(), toQ(m_env.SymbolDatabase.Device));
    else
        AskCompileThenProgram();
}

// ---------------------------------------------------------------------------------------------
// Following a result.

void TMainForm::GotoResult(const TResultsRow* item) {
    if (!item)
        return;
    const std::string file = toStd(item->FileName);
    if (file.empty() || !plat::fileExists(file))
        return;
    if (!plat::iequals(file, toStd(ActiveFileName()))) {
        pushPageHistory();
        AddToFileHistory(item->FileName);
    }
    Pages().ActivateOrOpen(toStd(item->FileName));
    if (item->Line < 0)
        return;
    const int line = std::max(item->Line - 1, 0);
    m_editor->setCursorPosition(line, 0);
    m_editor->setFirstVisibleLine(line);
    SetHighlightLine(item->Line, item->LineColor, item->LineTextColor);
    m_editor->setFocus();
    TFileItem* page = ActivePage();
    if (page && page->HasErrorFile() && page->ResultsView == TResultsFace::Messages)
        ShowResultsPanel(TResultsFace::Messages);
}

void TMainForm::SetHighlightLine(int line, const QColor& background, const QColor& text) {
    m_compile->HighlightLine = line;
    m_compile->HighlightBackground = background;
    m_compile->HighlightText = text;
    m_compile->HighlightTop = m_editor->firstVisibleLine();
    m_editor->getCursorPosition(&m_compile->HighlightCaretLine, &m_compile->HighlightCaretIndex);
    RepaintLineColors();
}

void TMainForm::ClearHighlightLine() {
    const bool shown = m_compile->HighlightLine > 0;
    m_compile->HighlightLine = 0;
    m_compile->HighlightBackground = QColor(0x80, 0x00, 0x00);
    m_compile->HighlightText = QColor(0xFF, 0xFF, 0xFF);
    if (shown)
        RepaintLineColors();
}

// ---------------------------------------------------------------------------------------------
// The version dialog.

void TMainForm::ShowVersionDialog() {
    TFileItem* page = ActivePage();
    if (!page)
        return;
    TFormBuildVersion dlg(this);
    dlg.SetVersion(pageVersion(*page));
    if (dlg.exec() != QDialog::Accepted)
        return;
    // The page may have gone while the dialog was open.
    if ((page = ActivePage()) == nullptr)
        return;
    setPageVersion(*page, dlg.Version());
    m_formResults->SetVersion(QString());
    if (page->VersionEnabled)
        m_formResults->SetVersion(toQ(pageVersion(*page).Text()));
    NotifyPlugins(12); // the version information was changed
}

// ---------------------------------------------------------------------------------------------
// The Help menu's documents and the About box's compiler lines.

void TMainForm::FillDocumentsMenu() {
    m_menuDocuments->clear();
    m_menuDocuments->setEnabled(false);
    const std::string& folder = m_env.Compiler->CompilerPath;
    if (folder.empty())
        return;
    std::string docs;
    for (const auto& e : plat::listDir(folder))
        if (e.isDir && plat::iequals(e.name, "Docs"))
            docs = plat::joinPath(folder, e.name);
    if (docs.empty())
        return;
    for (const auto& e : plat::listDir(docs)) {
        if (e.isDir)
            continue;
        const std::string path = plat::joinPath(docs, e.name);
        const std::string ext = plat::extractFileExt(e.name);
        QString caption = toQ(e.name.substr(0, e.name.size() - ext.size()));
        QAction* a = m_menuDocuments->addAction(caption.replace("&", "&&"));
        a->setStatusTip(toQ(path));
        a->setToolTip(toQ(path));
        connect(a, &QAction::triggered, this, [path] { plat::openWithSystem(path); });
    }
    m_menuDocuments->setEnabled(!m_menuDocuments->isEmpty());
}

void TMainForm::FillAboutCompilerInfo(TFormAbout& about) const {
    TFormAbout::CompilerInfo info;
    TCompiler& compiler = *m_env.Compiler;
    // The compiler is looked for as F9 would look for it, so a bundled compiler that nothing
    // has used yet is not reported missing.
    info.installed = compiler.FrontEndExists() || compiler.LocateInstalled();
    if (info.installed) {
        info.productName = toQ(compiler.CompilerProductName(1));
        info.legalText = toQ(compiler.CompilerLegalText(1));
        info.frontEndVersion = toQ(compiler.FrontEndVersion());
        for (int i = 0; i < 4; ++i) {
            std::string v = compiler.CompilerVersion(i);
            if (!v.empty())
                info.compilerVersions << toQ(v);
        }
    }
    about.SetCompilerInfo(info);
}
