// The main window's print commands, exports and rich-text copy. "Print Set&up...", "Print
// Pre&view...", "&Print" and the toolbar's "Print" give the print job the editor's text,
// highlighter and font with the active file's path as the title; save as exports HTML and RTF
// and saves write the commit format's display spelling through the page list; Copy and Cut
// place RTF beside the plain text on the clipboard.

#include "ui/UnitMainPrint.h"
#include "ui/UnitMain.h"

#include "export/SynExportHTML.h"
#include "export/SynExportRTF.h"
#include "export/SynExportTindral.h"
#include "language/SynHighlighterTORVEX.h"
#include "language/cSymDatabase.h"
#include "options/cEditorOptions.h"
#include "platform/FileUtil.h"
#include "shell/cFileItem.h"
#include "ui/TorvexApplication.h"
#include "ui/TorvexLexer.h"
#include "ui/UnitEditorOptions.h"
#include "ui/cActionNames.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QToolBar>
#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <Qsci/qsciscintilla.h>
#include <algorithm>

namespace {

using Sci = QsciScintillaBase;

/// The clipboard's names for RTF: the first is what word processors on this desktop ask for.
const char* const kRtfMimeTypes[] = {"text/rtf", "application/rtf"};

/// The editor's text as it stores it (UTF-8); valid until the text changes.
std::string_view documentBytes(const QsciScintilla& editor) {
    const long length = editor.SendScintilla(Sci::SCI_GETLENGTH);
    const char* text =
        static_cast<const char*>(editor.SendScintillaPtrResult(Sci::SCI_GETCHARACTERPOINTER));
    return text && length > 0 ? std::string_view(text, size_t(length)) : std::string_view();
}

/// A page's declared names stand in the database for the active page's while its text is
/// converted or exported: save all and save as also reach pages that are not shown.
class TDocumentSymbolsScope {
public:
    TDocumentSymbolsScope(TSymDatabase& db, TDeclaredNames* symbols)
        : m_db(db), m_old(db.DocumentSymbols) {
        m_db.DocumentSymbols = symbols;
    }
    ~TDocumentSymbolsScope() { m_db.DocumentSymbols = m_old; }
    TDocumentSymbolsScope(const TDocumentSymbolsScope&) = delete;
    TDocumentSymbolsScope& operator=(const TDocumentSymbolsScope&) = delete;

private:
    TSymDatabase& m_db;
    TDeclaredNames* m_old;
};

} // namespace

void TMainForm::buildPrintCommands() {
    m_print = std::make_unique<TMainPrintState>();
    addAction(ActionName::SpeedPrintSetup, "Print Set&up...");
    addAction(ActionName::FilePrintPreview, "Print Pre&view...");
    addAction(ActionName::FilePrint, "&Print", {}, QKeySequence("Ctrl+P"));
    addAction(ActionName::SpeedPrint, "Print", "print")->setIconText("Print");
    connect(Action(ActionName::SpeedPrintSetup), &QAction::triggered, this,
            [this] { SpeedPrintSetupClick(); });
    connect(Action(ActionName::FilePrintPreview), &QAction::triggered, this,
            [this] { FilePrintPreviewClick(); });
    connect(Action(ActionName::FilePrint), &QAction::triggered, this, [this] { FilePrintClick(); });
    connect(Action(ActionName::SpeedPrint), &QAction::triggered, this,
            [this] { SpeedPrintClick(); });

    // In the File menu between the recent files and "E&xit"; on the Standard toolbar last.
    QAction* exit = Action(ActionName::FileExit);
    for (const char* name :
         {ActionName::SpeedPrintSetup, ActionName::FilePrintPreview, ActionName::FilePrint})
        m_menuFile->insertAction(exit, Action(name));
    m_menuFile->insertSeparator(exit);
    m_tbStandard->addAction(Action(ActionName::SpeedPrint));

    // The editor's own copy and cut would put plain text alone on the clipboard: their keys
    // go to the window's commands, which add the rich text.
    QsciCommandSet* commands = m_editor->standardCommands();
    for (QsciCommand::Command c : {QsciCommand::SelectionCopy, QsciCommand::SelectionCut})
        if (QsciCommand* cmd = commands->find(c)) {
            cmd->setAlternateKey(0);
            cmd->setKey(0);
        }
    auto editorKeys = [this](const QList<QKeySequence>& keys, void (TMainForm::*click)()) {
        auto* a = new QAction(m_editor);
        a->setShortcuts(keys);
        a->setShortcutContext(Qt::WidgetShortcut);
        m_editor->addAction(a);
        connect(a, &QAction::triggered, this, [this, click] {
            if (m_editor->hasSelectedText())
                (this->*click)();
        });
    };
    editorKeys({QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert)},
               &TMainForm::EditCopyClick);
    editorKeys({QKeySequence(Qt::CTRL | Qt::Key_X), QKeySequence(Qt::SHIFT | Qt::Key_Delete)},
               &TMainForm::EditCutClick);
}

TPrintJob& TMainForm::PrintJob() const {
    return m_print->Job;
}

TFormPreview& TMainForm::FormPreview() {
    if (!m_print->Preview) {
        m_print->Preview = std::make_unique<TFormPreview>(m_print->Job, this);
        m_print->Preview->ShowAbout = [this] { HelpAboutClick(); };
    }
    return *m_print->Preview;
}

QString TMainForm::PreparePrintJob() {
    const QString title = ActiveFileName();
    const TEditorOptions& o = EditorOptions();
    m_print->Job.SetDocument(std::string(documentBytes(*m_editor)), *m_highlighter, EditorFont(o));
    TFormPreview& preview = FormPreview();
    preview.PreviewTitle = title;
    preview.UpdateHeaderFooter();
    return title;
}

void TMainForm::SpeedPrintSetupClick() {
    PrintSetup(m_print->Job, this);
}

void TMainForm::FilePrintPreviewClick() {
    PreparePrintJob();
    FormPreview().exec();
}

void TMainForm::FilePrintClick() {
    const QString title = PreparePrintJob();
    PrintWithDialog(m_print->Job, title, this);
}

void TMainForm::SpeedPrintClick() {
    const QString title = PreparePrintJob();
    PrintAllPages(m_print->Job, title, this);
}

// ---------------------------------------------------------------------------------------------
// Copy and cut with rich text.

QMimeData* TMainForm::SelectionMimeData() const {
    if (!m_editor->hasSelectedText())
        return nullptr;
    const TEditorOptions& o = EditorOptions();
    auto* mime = new QMimeData;
    std::string plain, rtfText;
    const bool rectangular = m_editor->SendScintilla(Sci::SCI_SELECTIONISRECTANGLE) != 0;
    TSynExporterRTF rtf(*m_highlighter);
    rtf.Title.clear();
    rtf.FontName = o.FontName;
    rtf.FontSize = o.FontSize;
    rtf.TabWidth = o.TabWidth;
    if (rectangular) {
        // The editor joins the rectangle's pieces; they are exported as lines of their own.
        plain = m_editor->selectedText().toStdString();
        rtfText = rtf.ExportText(plain);
        if (o.CommitFormat)
            TSynExporterTindral(*m_highlighter).ConvertLines(plain);
        // The editor's own mark that a rectangle was copied, so that pasting keeps its shape.
        mime->setData("text/x-qscintilla-rectangular", QByteArray());
    } else {
        // The selection's whole lines, scanned from the first line's start in the state the
        // editor's lexer left at the end of the line before, and to the last line's end, so
        // that a word cut by the selection is still known for what it is.
        const long start = m_editor->SendScintilla(Sci::SCI_GETSELECTIONSTART);
        const long end = m_editor->SendScintilla(Sci::SCI_GETSELECTIONEND);
        const long line = m_editor->SendScintilla(Sci::SCI_LINEFROMPOSITION, start);
        const long lineStart = m_editor->SendScintilla(Sci::SCI_POSITIONFROMLINE, line);
        const long lastLine = m_editor->SendScintilla(Sci::SCI_LINEFROMPOSITION, end);
        const long linesEnd = m_editor->SendScintilla(Sci::SCI_GETLINEENDPOSITION, lastLine);
        m_editor->SendScintilla(Sci::SCI_COLOURISE, 0UL, long(lineStart));
        const TRangeState state = TTorvexLexer::RangeAtLineStart(*m_editor, line);
        const std::string text(documentBytes(*m_editor).substr(
            size_t(lineStart), size_t(std::max(linesEnd, end) - lineStart)));
        const TExportRange range{size_t(start - lineStart), size_t(end - lineStart), state};
        rtfText = rtf.ExportRange(text, range);
        plain = o.CommitFormat ? TSynExporterTindral(*m_highlighter).ExportRange(text, range)
                               : text.substr(range.From, range.To - range.From);
    }
    mime->setText(QString::fromStdString(plain));
    const QByteArray rtfBytes = QByteArray::fromStdString(rtfText);
    for (const char* type : kRtfMimeTypes)
        mime->setData(type, rtfBytes);
    return mime;
}

void TMainForm::CopySelectionToClipboard() {
    if (QMimeData* mime = SelectionMimeData())
        QApplication::clipboard()->setMimeData(mime);
}

// ---------------------------------------------------------------------------------------------
// Exports and the commit format (the page list asks for them).

std::string TMainForm::DisplaySpelling(TFileItem& page, std::string_view text) {
    std::string converted(text);
    TDocumentSymbolsScope scope(m_env.SymbolDatabase, &page.Symbols);
    TSynExporterTindral(*m_highlighter).ConvertLines(converted);
    return converted;
}

bool TMainForm::ExportPage(TFileItem& page, TSaveFilterKind kind, const std::string& fileName,
                           std::string* err) {
    TDocumentSymbolsScope scope(m_env.SymbolDatabase, &page.Symbols);
    const std::string_view text = page.Text().View();
    if (kind == TSaveFilterKind::Html) {
        TSynExporterHTML html(*m_highlighter);
        html.Title = plat::extractFileName(fileName);
        html.TabWidth = EditorOptions().TabWidth;
        return html.ExportToFile(text, fileName, err);
    }
    TSynExporterRTF rtf(*m_highlighter);
    rtf.FontSize = 8;
    rtf.TabWidth = EditorOptions().TabWidth;
    return rtf.ExportToFile(text, fileName, err);
}
