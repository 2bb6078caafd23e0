// The main window's side of "Find in Files": the command, the panel below the editor (made on
// first use), what the search gets from the pages, and showing a match that was activated.

#include "ui/UnitMain.h"
#include "ui/cActionNames.h"

#include "platform/FileUtil.h"
#include "shell/cFileItem.h"
#include "shell/cPageList.h"
#include "shell/cPageText.h"
#include "ui/UnitExplorer.h"
#include "ui/UnitFindInFiles.h"
#include "ui/cEditor.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

using Sci = QsciScintillaBase;

} // namespace

void TMainForm::CreateFindInFilesCommand() {
    QAction* a = addAction(ActionName::SearchInFiles, "Find in Fi&les...", "find",
                           QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    connect(a, &QAction::triggered, this, [this] { SearchInFilesClick(); });
    // The panel is shown from the View menu; the Edit menu keeps the entries it always had.
    m_menuView->addAction(a);
}

TFormFindInFiles* TMainForm::FindInFilesPanel() {
    if (m_findInFiles)
        return m_findInFiles;
    // The panel shares the program panel with the editor, below it, behind a splitter.
    auto* layout = qobject_cast<QVBoxLayout*>(m_programPanel->layout());
    const int at = layout->indexOf(m_editor);
    auto* split = new QSplitter(Qt::Vertical, m_programPanel);
    split->setObjectName("EditorFindSplitter");
    split->setChildrenCollapsible(false);
    split->setHandleWidth(4);
    layout->removeWidget(m_editor);
    split->addWidget(m_editor);
    m_findInFiles = new TFormFindInFiles(split);
    split->addWidget(m_findInFiles);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 0);
    layout->insertWidget(at, split, 1);
    split->show();
    m_editor->show();
    split->setSizes({qMax(200, split->height() - 220), 220});

    m_findInFiles->PrepareRequest = [this](TFindRequest& r) {
        // Copies of the pages' texts, the active page first: the search never reads a page
        // while it changes.
        TPageList& pages = Pages();
        const int active = pages.ActiveIndex();
        for (int i = -1; i < pages.Count(); ++i) {
            const TFileItem* page = pages.At(i < 0 ? active : i);
            if (!page || (i >= 0 && i == active))
                continue;
            r.Pages.push_back({page->FileName, page->Text().Copy()});
        }
        if (m_explorerLink && m_explorerLink->CompilerFolders)
            r.CompilerPath = m_explorerLink->CompilerFolders().first;
    };
    connect(m_findInFiles, &TFormFindInFiles::MatchActivated, this,
            [this](const QString& file, int line, int column, int length) {
                ShowFoundMatch(file, line, column, length);
            });
    connect(m_findInFiles, &TFormFindInFiles::CloseRequested, this, [this] {
        m_findInFiles->StopSearch();
        m_findInFiles->hide();
        m_editor->setFocus();
    });
    return m_findInFiles;
}

void TMainForm::SearchInFilesClick() {
    TFormFindInFiles* panel = FindInFilesPanel();
    if (panel->Folder().isEmpty()) {
        const QString active = ActiveFileName();
        const QFileInfo info(active);
        panel->SetFolder(info.isAbsolute() ? info.absolutePath()
                                           : QString::fromStdString(Pages().OpenFolder));
    }
    QString text = m_editor->selectedText();
    if (text.isEmpty() || text.contains('\n') || text.contains('\r'))
        text = m_editor->WordAtCaret(false);
    panel->show();
    panel->SetSearchText(text);
}

void TMainForm::ShowFoundMatch(const QString& file, int line, int column, int length) {
    const std::string name = file.toStdString();
    if (!Pages().Find(name)) {
        if (!plat::fileExists(name))
            return;
        AddToFileHistory(file);
    }
    if (!Pages().ActivateOrOpen(name))
        return;
    // Columns count characters: Scintilla moves by characters from the line's start.
    const long lineStart = m_editor->SendScintilla(Sci::SCI_POSITIONFROMLINE, long(line - 1));
    const long lineEnd = m_editor->SendScintilla(Sci::SCI_GETLINEENDPOSITION, long(line - 1));
    if (lineStart < 0)
        return;
    long from = m_editor->SendScintilla(Sci::SCI_POSITIONRELATIVE, lineStart, long(column));
    if (from <= 0 && column > 0)
        from = lineEnd;
    long to = m_editor->SendScintilla(Sci::SCI_POSITIONRELATIVE, from, long(length));
    if (to <= 0 || to > lineEnd)
        to = lineEnd;
    m_editor->SendScintilla(Sci::SCI_ENSUREVISIBLEENFORCEPOLICY, long(line - 1));
    m_editor->SendScintilla(Sci::SCI_SETSEL, from, to);
    m_editor->SendScintilla(Sci::SCI_SCROLLCARET);
    m_editor->setFocus();
}
