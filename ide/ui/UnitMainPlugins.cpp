// The main window's side of the plug-ins: the environment their commands act on, the
// notifications, the automatic start and the icon strips. The manager itself (definitions,
// processes, the channel) is in ide/plugins; this file only connects it to the page list, the
// editor, the outline parse, the compile session and the programmer commands.

#include "ui/UnitMainPlugins.h"

#include "compiler/cBuildVersion.h"
#include "compiler/cCompileSession.h"
#include "compiler/cCompiler.h"
#include "explorer/cExplorer.h"
#include "language/cSymDatabase.h"
#include "options/cEditorOptions.h"
#include "programmers/cProgrammerLaunch.h"
#include "programmers/cProgrammers.h"
#include "shell/cFileHeader.h"
#include "shell/cFileItem.h"
#include "shell/cPageList.h"
#include "shell/cPageRules.h"
#include "ui/TorvexApplication.h"
#include "ui/UnitExplorer.h"
#include "ui/UnitMain.h"
#include "ui/UnitMainProgram.h"
#include "ui/UnitResults.h"
#include "ui/cEditor.h"

#include "export/SynExportRTF.h"
#include "export/SynExportTindral.h"

#include "plugins/cPluginMgr.h"

#include "platform/FileInfo.h"
#include "platform/FileUtil.h"
#include "platform/Folders.h"
#include "platform/TextUtil.h"

#include <QApplication>
#include <QDate>
#include <QKeyEvent>
#include <QLocale>
#include <QTimer>

namespace {

/// The plug-ins' notification codes as the window posts them.
using torvex::TNotifyCode;

// Returns the file name without folder or extension, for example "C:/work/blink.bas" gives
// "blink".
std::string stem(const std::string& path) {
    return plat::extractFileName(plat::changeFileExt(path, ""));
}

/// Line ends as CR LF, whatever the editor keeps.
std::string withCrLf(std::string_view text) {
    // A lone CR, a lone LF and a CR LF pair each become one CR LF. For example, "a\rb\nc\r\n"
    // gives "a\r\nb\r\nc\r\n". The CR branch skips a following LF so a pair is not doubled. The
    // reserve leaves room for about one added byte per 32.
    std::string out;
    out.reserve(text.size() + text.size() / 32);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            out += "\r\n";
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

/// The bytes a plug-in gets of a page's text: the page's own encoding (a Latin-1 file stays
/// Latin-1), as its file would hold them.
std::string toPageEncoding(const TFileItem& page, std::string text) {
    // When the text cannot be converted to Latin-1, the UTF-8 bytes are returned unchanged.
    if (page.Encoding == TTextEncoding::Latin1)
        if (auto latin1 = plat::utf8ToLatin1(text))
            return *latin1;
    return text;
}

/// A plug-in's text in the editor's encoding (UTF-8): bytes that are not UTF-8 are Latin-1.
std::string fromPluginText(const std::string& text) {
    return plat::isValidUtf8(text) ? text : plat::latin1ToUtf8(text);
}

// Copies the page's version fields. `showVersion` uses the result for the text in the results
// window.
TBuildVersion versionOf(const TFileItem& page) {
    TBuildVersion v;
    v.Enabled = page.VersionEnabled;
    v.Rollover = page.VersionRollover;
    v.Major = page.VersionMajor;
    v.Minor = page.VersionMinor;
    v.Release = page.VersionRelease;
    v.Build = page.VersionBuild;
    return v;
}

/// The plug-in commands over the page list, the editor and the compile session.
class TMainPluginEnvironment final : public TPluginEnvironment {
public:
    explicit TMainPluginEnvironment(TMainForm& main) : m_main(main) {}

    // ---- the active page and the open pages ----
    bool HasActiveDocument() override { return active() != nullptr; }

    // Gives nullopt with no active page. The device and oscillator come from that page's outline
    // model, not from the editor.
    std::optional<TPluginDocumentValues> ActiveDocumentValues() override {
        TFileItem* page = active();
        if (!page)
            return std::nullopt;
        TPluginDocumentValues v;
        v.FileSource = page->FileName;
        const TExplorer& outline = model(*page);
        v.Device = outline.Device;
        v.Osc = outline.Osc;
        v.CompilerFolder = CompilerFolder();
        return v;
    }

    std::string ActiveDocumentPath() override {
        TFileItem* page = active();
        return page ? page->FileName : std::string();
    }

    std::optional<torvex::TDocumentInfo> DocumentInfo(const std::string& path) override {
        // The editor's state is stored into the pages before the lookup, so the page's text and
        // modified flag read below follow the editor.
        m_main.StorePageState();
        TFileItem* page = m_main.Pages().Find(path);
        if (!page)
            return std::nullopt;
        const TExplorer& outline = model(*page);
        torvex::TDocumentInfo d;
        d.Name = stem(page->FileName);
        d.Path = page->FileName;
        d.ZniFile = plat::changeFileExt(page->FileName, ".zni");
        d.AsmFile = plat::changeFileExt(page->FileName, ".asm");
        d.HexFile = plat::changeFileExt(page->FileName, ".hex");
        d.Device = outline.Device;
        d.Modified = page->Modified();
        d.CoreWidth = torvex::CoreWidthOfKind(outline.Core);
        d.Osc = outline.Osc;
        d.VersionEnabled = page->VersionEnabled;
        d.VersionMajor = page->VersionMajor;
        d.VersionMinor = page->VersionMinor;
        d.VersionRelease = page->VersionRelease;
        d.VersionBuild = page->VersionBuild;
        // Both lengths are one more than the byte counts, for example a 10-byte text reports 11.
        d.TextLength = static_cast<int32_t>(page->Text().Length()) + 1;
        d.RtfLength = static_cast<int32_t>(ActiveRtf().size()) + 1;
        return d;
    }

    int32_t PageCount() override { return m_main.Pages().Count(); }

    // Gives nullopt when the page list has no page at that index.
    std::optional<std::string> PagePath(int32_t index) override {
        TFileItem* page = m_main.Pages().At(index);
        return page ? std::optional(page->FileName) : std::nullopt;
    }

    // With no active page the list stays empty.
    std::vector<std::string> IncludeFiles(const std::string& fileName) override {
        std::vector<std::string> list;
        if (TFileItem* page = active())
            model(*page).IncludeFiles(fileName, list);
        return list;
    }

    std::string ActiveText() override {
        TFileItem* page = active();
        if (!page)
            return {};
        // Line ends become CR LF first. The Tindral conversion runs only when `CommitFormat` is
        // set. The text is then converted to the page's encoding.
        std::string text = withCrLf(m_main.Editor()->Bytes());
        if (m_main.EditorOptions().CommitFormat)
            TSynExporterTindral(m_main.Highlighter()).ConvertLines(text);
        return toPageEncoding(*page, std::move(text));
    }

    std::string ActiveRtf() override {
        TFileItem* page = active();
        if (!page)
            return {};
        TSynExporterRTF rtf(m_main.Highlighter());
        rtf.Title = page->FileName;
        return rtf.ExportText(m_main.Editor()->Bytes());
    }

    std::string SelectedText() override {
        TFileItem* page = active();
        if (!page)
            return {};
        TEditor* e = m_main.Editor();
        // The selection is taken as the editor's positions between its start and end, then given
        // CR LF line ends and the page's encoding.
        const long a = e->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART);
        const long b = e->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND);
        return toPageEncoding(*page, withCrLf(e->TextRange(a, b)));
    }

    torvex::TPoint Caret() override {
        TEditor* e = m_main.Editor();
        const TTextPoint p = e->PointAt(e->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
        // Returned with the column first, then the line.
        return {p.Column, p.Line};
    }

    torvex::TVisibleLines VisibleLines() override {
        TEditor* e = m_main.Editor();
        // The first visible line is made one-based. The count is the number of lines the editor
        // shows on screen.
        return {static_cast<int32_t>(e->firstVisibleLine()) + 1,
                static_cast<int32_t>(e->SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN))};
    }

    std::string ActiveDevice() override {
        TFileItem* page = active();
        return page ? model(*page).Device : std::string();
    }

    // The window counts as disabled while it is disabled or while a compile is running.
    bool WindowDisabled() override { return !m_main.isEnabled() || m_main.Compiling(); }

    std::string CompilerFolder() override { return m_main.Environment().Compiler->CompilerPath; }

    // ---- programmers ----
    std::string CurrentProgrammer() override { return m_main.Programmer().DisplayName(); }

    std::optional<TPluginProgrammerInfo> ProgrammerInfo(const std::string& displayName,
                                                        const std::string& hexFile,
                                                        const std::string& device) override {
        // The hex file and device are stored on the programmer before the lookup, so they stay set
        // even when the name is not found and nullopt is returned.
        TProgrammer& programmer = m_main.Programmer();
        programmer.HexFile = hexFile;
        programmer.TargetDevice = device;
        const TProgrammerObject* def = programmer.FindByName(displayName);
        if (!def)
            return std::nullopt;
        TPluginProgrammerInfo info;
        info.Path = def->Path;
        info.Filename = def->Filename;
        info.Params = def->Params;
        info.Hook = def->Hook;
        // The whole template, brackets included, with the macros the current programmer
        // would expand (MPLAB keeps its own); the hook program comes first as it would run.
        std::vector<std::string> args = SplitTemplateArguments(def->Params);
        // With MPLAB the template stays unexpanded. If expansion fails, the unexpanded arguments
        // are kept.
        if (!programmer.CurrentIsMPLAB()) {
            TMacroValues values;
            values.TargetDevice = device;
            values.HexFile = hexFile;
            values.AsmFile = plat::changeFileExt(hexFile, ".asm");
            TCommandLine line = ExpandTemplateArguments(args, values);
            if (line.ok())
                args = std::move(line.Arguments);
        }
        if (programmer.HasHook())
            args.insert(args.begin(), plat::joinPath(programmer.Path(), programmer.Filename()));
        // Arguments are joined with spaces, and those containing a space are quoted. For example,
        // {"prog", "C:/My Files/a.hex"} gives: prog "C:/My Files/a.hex".
        for (size_t i = 0; i < args.size(); ++i) {
            const bool quote = args[i].find(' ') != std::string::npos;
            info.Arguments += (i ? " " : "") + (quote ? "\"" + args[i] + "\"" : args[i]);
        }
        return info;
    }

    // The programmer names come first, followed by the programmer plug-ins' names from the
    // manager.
    std::vector<std::string> ProgrammerChoices() override {
        std::vector<std::string> list;
        m_main.Programmer().GetNames(list);
        if (TPluginMgr* mgr = m_main.PluginManager())
            mgr->GetProgrammerPlugins(list);
        return list;
    }

    bool PluginRedirect() override { return m_main.Programmer().PluginRedirect; }
    std::string PluginRedirectName() override { return m_main.Programmer().PluginRedirectName; }

    // ---- SET ----
    bool ActivateDocument(const std::string& path) override {
        return m_main.Pages().ActivateByName(path);
    }

    // A page that is already open is only activated and does not count as text set by a plug-in. A
    // name without an extension gets ".bas", so "blink" opens "blink.bas".
    void OpenDocument(const std::string& path) override {
        if (m_main.Pages().ActivateByName(path))
            return;
        std::string name = path;
        if (plat::extractFileExt(name).empty())
            name += ".bas";
        m_main.Pages().ActivateOrOpen(name);
        textSetByPlugin();
    }

    // Does nothing with no page or an empty editor. The clear is one undo step. Storing and then
    // reloading the page state makes the page list take up the emptied text.
    void ClearDocument() override {
        TFileItem* page = active();
        TEditor* e = m_main.Editor();
        if (!page || e->Bytes().empty())
            return;
        // The outline starts again with the database's target.
        TExplorer& outline = model(*page);
        outline.SetDevice(m_main.Environment().SymbolDatabase.Device);
        outline.Osc = m_main.Environment().SymbolDatabase.Osc;
        e->beginUndoAction();
        e->selectAll(true);
        e->removeSelectedText();
        e->endUndoAction();
        m_main.StorePageState();
        m_main.LoadPageState();
        textSetByPlugin();
    }

    void InsertFileHeader() override {
        TFileItem* page = active();
        if (!page)
            return;
        const TEditorOptions& options = m_main.EditorOptions();
        const QDate today = QDate::currentDate();
        TFileHeaderValues v;
        v.FileName = page->ShortName;
        v.Author = options.Author;
        v.Copyright = options.Copyright;
        v.Year = today.year();
        v.Date = QLocale::system().toString(today, QLocale::ShortFormat).toStdString();
        TEditor* e = m_main.Editor();
        int line = 0, index = 0;
        e->getCursorPosition(&line, &index);
        const int top = e->firstVisibleLine();
        const QString header = QString::fromStdString(FileHeaderText(v) + "\r\n");
        e->insertAt(header, 0, 0);
        // The caret stays on its text, which moved down.
        const int added = static_cast<int>(FileHeaderLines(v).size()) + 1;
        e->setCursorPosition(line + added, index);
        e->setFirstVisibleLine(top);
        textSetByPlugin();
    }

    // Without a position the text goes in at the caret. Text inserted before the caret pushes it
    // forward by the inserted byte count: 4 bytes at position 20 move a caret at 100 to 104. Text
    // inserted at or after the caret leaves the caret where it was.
    void InsertText(const std::string& text, std::optional<torvex::TPoint> at) override {
        TFileItem* page = active();
        if (!page)
            return;
        TEditor* e = m_main.Editor();
        const long caret = e->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
        const int top = e->firstVisibleLine();
        const long where = at ? e->PositionAt({at->Line, at->Column}) : caret;
        const std::string utf8 = fromPluginText(text);
        // Straight into the text as one undo step; the clipboard is left alone.
        e->SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, static_cast<unsigned long>(where),
                         utf8.c_str());
        const long back = where < caret ? caret + static_cast<long>(utf8.size()) : caret;
        e->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(back));
        e->setFirstVisibleLine(top);
        textSetByPlugin();
    }

    // The whole page text is replaced while the caret's line, column and top line are kept. The
    // save happens only when asked for and the file exists, is not read-only and is not on a
    // removable drive.
    void ReplaceText(const std::string& text, bool save) override {
        TFileItem* page = active();
        if (!page)
            return;
        TEditor* e = m_main.Editor();
        int line = 0, index = 0;
        e->getCursorPosition(&line, &index);
        const int top = e->firstVisibleLine();
        page->Text().Replace(withCrLf(fromPluginText(text)));
        e->setCursorPosition(line, index);
        e->setFirstVisibleLine(top);
        const std::string& name = page->FileName;
        if (save && plat::fileExists(name) && !plat::isReadOnlyFile(name) &&
            !IsOnRemovableDrive(name))
            m_main.DoFileSave(page);
        textSetByPlugin();
    }

    // `start` counts characters from 0, and a negative length selects nothing. For example, start
    // 0 and length 5 select from position 0 to the position five characters later.
    void SelectText(int32_t start, int32_t length) override {
        TEditor* e = m_main.Editor();
        // Character positions counted from 1, a line break counting two.
        const long from = positionOfChar(start + 1);
        const long to = positionOfChar(start + 1 + std::max(length, 0));
        e->SendScintilla(QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(from), to);
    }

    void MoveCaret(int32_t column, int32_t line) override {
        TEditor* e = m_main.Editor();
        e->SendScintilla(QsciScintillaBase::SCI_GOTOPOS,
                         static_cast<unsigned long>(e->PositionAt({line, column})));
    }

    // `line` is one-based, and any value below 1 shows the first line.
    void SetTopLine(int32_t line) override {
        m_main.Editor()->setFirstVisibleLine(std::max(line, 1) - 1);
    }

    // The new setting is shown only when the page is the active one.
    void SetVersionEnabled(const std::string& path, bool enabled) override {
        if (TFileItem* page = m_main.Pages().Find(path)) {
            page->VersionEnabled = enabled;
            showVersion(*page);
        }
    }

    void SetVersion(const std::string& path, int32_t major, int32_t minor, int32_t release,
                    int32_t build) override {
        if (TFileItem* page = m_main.Pages().Find(path)) {
            page->VersionMajor = major;
            page->VersionMinor = minor;
            page->VersionRelease = release;
            page->VersionBuild = build;
            showVersion(*page);
        }
    }

    // Returns 0 when the page is not open or its save fails. Returns 1 when it was saved or had
    // nothing to save.
    uint8_t SavePage(const std::string& path) override {
        TFileItem* page = m_main.Pages().Find(path);
        if (!page)
            return 0;
        m_main.StorePageState();
        if (!page->Modified())
            return 1;
        return m_main.DoFileSave(page) ? 1 : 0;
    }

    void AddLineColor(int32_t line, uint32_t background, uint32_t foreground) override {
        m_main.LineColorAdd(line, background, foreground);
    }
    void RemoveLineColor(int32_t line) override { m_main.LineColorRemove(line); }
    void ClearLineColors() override { m_main.LineColorsClear(); }

    // `done` is moved into a shared object so the copyable callback can hold it. When `Compile`
    // refuses to start, `done` hears false at once.
    void Compile(std::function<void(bool succeeded)> done) override {
        auto shared = std::make_shared<std::function<void(bool)>>(std::move(done));
        if (!m_main.Compile(true, [shared](bool result) { (*shared)(result); }))
            (*shared)(false);
    }

    void Program() override {
        // It may ask whether to compile first: asked from the event loop, not while the
        // plug-in's command is being answered.
        QTimer::singleShot(0, &m_main, [main = &m_main] { main->ProgramKeyClick(); });
    }

    // A known programmer is simply selected. Any other name is taken as a redirect plug-in, and
    // `ValidateRedirect` may clear the redirect. Plug-ins are notified only when the redirect
    // survives. The loader commands are refreshed in both cases, and the result is whether the
    // redirect stands.
    bool SelectProgrammer(const std::string& name) override {
        TProgrammer& programmer = m_main.Programmer();
        if (programmer.Exists(name)) {
            m_main.SelectProgrammerClick(QString::fromStdString(name));
            return true;
        }
        programmer.PluginRedirectName = name;
        programmer.PluginRedirect = true;
        ValidateRedirect(programmer, m_main.ProgramState().Host);
        if (programmer.PluginRedirect)
            m_main.NotifyPlugins(int(TNotifyCode::ProgrammerChanged));
        m_main.RefreshLoaderCommands();
        return programmer.PluginRedirect;
    }

    // A file that is already open is activated but still returns false. Files on a removable drive
    // or not present are refused. Only a successful open goes into the file history.
    bool OpenFile(const std::string& path) override {
        const std::string name = TPageList::FullName(path);
        if (m_main.Pages().Find(name)) {
            m_main.Pages().ActivateByName(name);
            return false;
        }
        if (IsOnRemovableDrive(name) || !plat::fileExists(name))
            return false;
        if (!m_main.Pages().Open(name))
            return false;
        m_main.AddToFileHistory(QString::fromStdString(name));
        textSetByPlugin();
        return true;
    }

    uint8_t ClosePage(const std::string& path) override {
        TFileItem* page = m_main.Pages().Find(path);
        return page && m_main.ClosePage(page) ? 1 : 0;
    }

    // Returns false when closing is refused. If no page remains, a new empty page is made, or the
    // given name is opened with ".bas" added when it has no extension.
    bool CloseAllPages(const std::string& newName) override {
        if (!m_main.Pages().CloseAll(true))
            return false;
        if (m_main.Pages().Count() == 0) {
            if (newName.empty()) {
                m_main.Pages().New();
            } else {
                std::string name = newName;
                if (plat::extractFileExt(name).empty())
                    name += ".bas";
                m_main.Pages().ActivateOrOpen(name);
            }
        }
        return true;
    }

    // Returns the previous setting so the plug-in can restore it later.
    bool SetReloadPrompt(bool prompt) override {
        TEditorOptions& options = m_main.EditorOptions();
        const bool old = options.FileChangePrompt;
        options.FileChangePrompt = prompt;
        return old;
    }

    void UpdateCheck(const std::string&, bool) override {
        // The online update check is not part of this environment.
    }

    void SetWindowEnabled(bool enabled) override { m_main.setEnabled(enabled); }

    /// Set by the window after commands that replace the editor's text.
    std::function<void()> OnTextSet;

private:
    TFileItem* active() const { return m_main.ActivePage(); }

    TExplorer& model(const TFileItem& page) const { return m_main.ExplorerLink()->ModelOf(page); }

    // `n` is a one-based character number. Numbers of 1 or less map to position 0. Scintilla
    // counts `n - 1` characters from the start. A result of 0 or less, as for a count past the
    // end, maps to the document length.
    long positionOfChar(int32_t n) const {
        TEditor* e = m_main.Editor();
        if (n <= 1)
            return 0;
        const long p = e->SendScintilla(QsciScintillaBase::SCI_POSITIONRELATIVE, 0L, long(n - 1));
        return p <= 0 ? e->SendScintilla(QsciScintillaBase::SCI_GETLENGTH) : p;
    }

    // Only the active page's version is shown. The text is cleared first, so a disabled version
    // leaves it empty.
    void showVersion(TFileItem& page) {
        if (&page != active())
            return;
        m_main.FormResults()->SetVersion(QString());
        if (page.VersionEnabled)
            m_main.FormResults()->SetVersion(QString::fromStdString(versionOf(page).Text()));
    }

    void textSetByPlugin() {
        if (OnTextSet)
            OnTextSet();
    }

    TMainForm& m_main;
};

/// Page changes for notification 2, and page loads for notification 3.
class TPluginPageListener final : public TPageListener {
public:
    explicit TPluginPageListener(TMainForm& main) : m_main(main) {}
    void PageActivated(TFileItem* page) override { m_main.PluginPageLoaded(page); }
    // A replaced text is reported only for the active page.
    void PageTextReplaced(TFileItem& page) override {
        if (&page == m_main.ActivePage())
            m_main.PluginPageLoaded(&page);
    }

private:
    TMainForm& m_main;
};

/// The editor's key and mouse events that report the selection (notification 8).
class TSelectionWatch final : public QObject {
public:
    TSelectionWatch(TMainForm& main, TMainPluginState& state)
        : QObject(&main), m_main(main), m_state(state) {}

protected:
    // A key press with Shift marks a keyboard selection. The selection is reported on the key
    // release after Shift is let go, not on every change. A mouse release always reports it and
    // clears the mark. The event is still passed on.
    bool eventFilter(QObject* watched, QEvent* e) override {
        switch (e->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(e)->modifiers() & Qt::ShiftModifier)
                m_state.ShiftAtKeyDown = true;
            break;
        case QEvent::KeyRelease:
            if (m_state.ShiftAtKeyDown &&
                !(QApplication::keyboardModifiers() & Qt::ShiftModifier)) {
                m_state.ShiftAtKeyDown = false;
                m_main.ReportSelectionToPlugins();
            }
            break;
        case QEvent::MouseButtonRelease:
            m_state.ShiftAtKeyDown = false;
            m_main.ReportSelectionToPlugins();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, e);
    }

private:
    TMainForm& m_main;
    TMainPluginState& m_state;
};

} // namespace

TMainPluginState::TMainPluginState() = default;

// `Alive` is reset first, so any plug-in answer still pending sees it expired and touches nothing.
// The manager's hooks into the window are then cleared before the listener and the event filter
// go.
TMainPluginState::~TMainPluginState() {
    Alive.reset();
    if (Manager) {
        Manager->Shutdown();
        Manager->SetEnvironment(nullptr);
        Manager->SetManagerWindow(0);
        Manager->OnPluginsChanged = nullptr;
        Manager->CommandsMustWait = nullptr;
        Manager->RunWhenReady = nullptr;
    }
    if (Pages && Listener)
        Pages->RemoveListener(Listener.get());
    delete EditorWatch;
}

TPluginMgr* TMainForm::PluginManager() const {
    return m_env.Plugins.get();
}

const TPluginImageStrips& TMainForm::PluginImages() const {
    return m_pluginState->Images;
}

TPluginEnvironment& TMainForm::PluginEnvironment() const {
    return *m_pluginState->Environment;
}

// Without a manager the notification is dropped.
void TMainForm::NotifyPlugins(int code) {
    if (TPluginMgr* mgr = PluginManager())
        mgr->Notify(static_cast<TNotifyCode>(code));
}

// Nothing is reported without a manager or an active page.
void TMainForm::ReportSelectionToPlugins() {
    TPluginMgr* mgr = PluginManager();
    if (!mgr || !ActivePage())
        return;
    mgr->NotifySelection(m_pluginState->Environment->SelectedText());
}

// A null page clears the pending reload and uses an empty file name. `PageChanged` is sent only
// when the page pointer or its file name differs from the last one, so a reload of the same page
// does not repeat it.
void TMainForm::PluginPageLoaded(TFileItem* page) {
    TMainPluginState& s = *m_pluginState;
    s.ReloadPending = page != nullptr;
    const std::string file = page ? page->FileName : std::string();
    if (page != s.LastActivePage || file != s.LastActiveFile) {
        s.LastActivePage = page;
        s.LastActiveFile = file;
        NotifyPlugins(int(TNotifyCode::PageChanged));
    }
}

// Arms the 500 ms single-shot timer once. `AutoExecuteArmed` is not cleared here, so later calls
// do nothing.
void TMainForm::StartPluginAutoExecute() {
    TMainPluginState& s = *m_pluginState;
    if (s.AutoExecuteArmed || !PluginManager())
        return;
    s.AutoExecuteArmed = true;
    s.AutoExecuteTimer->start();
}

// Builds the icon strips from every definition the manager holds.
void TMainForm::rebuildPluginImages() {
    TPluginMgr* mgr = PluginManager();
    if (!mgr)
        return;
    std::vector<const TPluginDefinition*> defs;
    for (int i = 0; i < mgr->Count(); ++i)
        defs.push_back(&mgr->Item(i));
    m_pluginState->Images = BuildPluginStrips(defs, mgr->ToolbarSlotCount());
}

void TMainForm::buildPluginHooks() {
    // The state, environment and timer are created before the check for a manager, so
    // `PluginEnvironment()` and the timer exist even without plug-ins.
    m_pluginState = std::make_unique<TMainPluginState>();
    TMainPluginState& s = *m_pluginState;
    auto env = std::make_unique<TMainPluginEnvironment>(*this);
    // A plug-in that set the editor's text hears of it after the next outline parse.
    env->OnTextSet = [this] {
        m_pluginState->ReloadPending = true;
        if (m_explorerLink)
            m_explorerLink->RequestParse();
    };
    s.Environment = std::move(env);
    s.AutoExecuteTimer = new QTimer(this);
    s.AutoExecuteTimer->setObjectName("TimerPluginAutoExecute");
    s.AutoExecuteTimer->setSingleShot(true);
    s.AutoExecuteTimer->setInterval(500);
    connect(s.AutoExecuteTimer, &QTimer::timeout, this, [this] {
        if (TPluginMgr* mgr = PluginManager())
            mgr->AutoExecute();
    });

    TPluginMgr* mgr = PluginManager();
    if (!mgr)
        return; // an environment without plug-ins (some tests)
    s.Manager = mgr;
    s.Pages = &Pages();
    mgr->SetManagerWindow(Handle());
    mgr->SetEnvironment(s.Environment.get());
    // On a change the manager reloads, and the icons are rebuilt before the toolbar and menu, in
    // the same order as the customise dialog uses.
    mgr->OnPluginsChanged = [this](TPluginMgr& m) {
        m.Reload();
        rebuildPluginImages();
        PluginDefinitionsChanged();
    };
    rebuildPluginImages();
    // Commands that could change the page being compiled wait for the compilation, except
    // while the plug-ins are asked about it (they may change the text before it runs).
    mgr->CommandsMustWait = [this] { return Compiling() && m_pluginState->Asking == 0; };
    mgr->RunWhenReady = [this](std::function<void()> f) { WhenNotCompiling(std::move(f)); };

    // ---- pages and the outline parse ----
    s.Listener = std::make_unique<TPluginPageListener>(*this);
    Pages().AddListener(s.Listener.get());
    connect(m_explorerLink.get(), &TExplorerLink::DeviceChanged, this,
            [this] { NotifyPlugins(int(TNotifyCode::DeviceChanged)); });
    connect(m_explorerLink.get(), &TExplorerLink::OscChanged, this,
            [this] { NotifyPlugins(int(TNotifyCode::OscChanged)); });
    // After an outline parse, `TextReloaded` is sent once for each pending reload, once the
    // outline reflects the new text.
    connect(m_explorerLink.get(), &TExplorerLink::ParseTaken, this, [this] {
        if (m_pluginState->ReloadPending) {
            m_pluginState->ReloadPending = false;
            NotifyPlugins(int(TNotifyCode::TextReloaded));
        }
    });

    // ---- the selection ----
    auto* watch = new TSelectionWatch(*this, s);
    s.EditorWatch = watch;
    m_editor->installEventFilter(watch);
    m_editor->viewport()->installEventFilter(watch);
    connect(m_editor, &QsciScintilla::selectionChanged, this, [this] {
        // A selection made by keyboard is reported when the keys are released.
        if (!m_pluginState->ShiftAtKeyDown)
            ReportSelectionToPlugins();
    });

    // ---- compiling ----
    TCompileSession& session = CompileSession();
    // Without a manager the compile runs at once. Otherwise `Asking` is raised until the plug-ins
    // answer. A reply of 1 fails the compile, 2 skips it and any other value runs it. If the
    // window state is gone, nothing is answered.
    session.BeforeCompile = [this](const TCompileRequest&,
                                   std::function<void(TCompileReply)> answer) {
        TPluginMgr* m = PluginManager();
        if (!m) {
            answer(TCompileReply::Run);
            return;
        }
        ++m_pluginState->Asking;
        std::weak_ptr<bool> alive = m_pluginState->Alive;
        m->NotifyAndWait(TNotifyCode::CompileStarting,
                         [this, alive, answer = std::move(answer)](const TPluginNotifyAnswer& a) {
                             if (alive.expired())
                                 return;
                             --m_pluginState->Asking;
                             answer(a.CompileReply == 1   ? TCompileReply::Fail
                                    : a.CompileReply == 2 ? TCompileReply::Skip
                                                          : TCompileReply::Run);
                         });
    };
    // Skipped compiles notify nothing. When `Result` is false but `Succeeded` is true, neither
    // notification is sent.
    session.AfterCompile = [this](const TCompileOutcome& outcome) {
        if (outcome.Skipped)
            return;
        if (outcome.Result)
            NotifyPlugins(int(TNotifyCode::CompileSucceeded));
        else if (!outcome.Succeeded)
            NotifyPlugins(int(TNotifyCode::CompileFailed));
    };

    // ---- programming ----
    TMainProgramState& program = ProgramState();
    program.NotifyPlugins = [this](int code) { NotifyPlugins(code); };
    program.ProgrammerPlugins = [this] {
        std::vector<std::string> list;
        if (TPluginMgr* m = PluginManager())
            m->GetProgrammerPlugins(list);
        return list;
    };
    // Gives nullopt when no plug-in has the caption, and otherwise whether it is a programmer
    // plug-in.
    program.Host.FindRedirectPlugin = [this](const std::string& caption) -> std::optional<bool> {
        TPluginMgr* m = PluginManager();
        const TPlugin* p = m ? m->FindByCaption(caption) : nullptr;
        return p ? std::optional<bool>(p->ProgrammerPlugin) : std::nullopt;
    };
    // Fails when there is no manager, no plug-in with the caption, or `Execute` reports failure.
    program.Host.StartRedirectPlugin = [this](const std::string& caption) {
        TPluginMgr* m = PluginManager();
        const TPlugin* p = m ? m->FindByCaption(caption) : nullptr;
        return p && m->Execute(*p, true);
    };
    // Without a manager nothing takes over. While the plug-ins decide, `Asking` stays raised so
    // their commands need not wait for a compile.
    program.Host.PluginsTakeOver = [this](std::function<void(bool)> then) {
        TPluginMgr* m = PluginManager();
        if (!m) {
            then(false);
            return;
        }
        ++m_pluginState->Asking;
        std::weak_ptr<bool> alive = m_pluginState->Alive;
        m->NotifyAndWait(TNotifyCode::ProgrammerStarting,
                         [this, alive, then = std::move(then)](const TPluginNotifyAnswer& a) {
                             if (alive.expired())
                                 return;
                             --m_pluginState->Asking;
                             then(a.TakenOver);
                         });
    };
}

void TMainForm::ShutdownPlugins() {
    // The running plug-ins are asked to close; the window's hooks stay until it goes.
    if (TPluginMgr* mgr = PluginManager())
        mgr->Shutdown();
}
