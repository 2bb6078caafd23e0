// The main window's side of folding, completion and zoom: their commands, the completion list
// offered as a person types (when the options ask for it) or on Ctrl+Space, and the zoom that
// applies to every page and is remembered with the options.

#include "ui/UnitMain.h"
#include "ui/cActionNames.h"

#include "explorer/cCompletion.h"
#include "language/cSymDatabase.h"
#include "options/cEditorOptions.h"
#include "shell/cFileItem.h"
#include "ui/TorvexApplication.h"
#include "ui/TorvexLexer.h"
#include "ui/UnitExplorer.h"
#include "ui/cEditor.h"

#include <QAction>
#include <QMenu>

namespace {

using Sci = QsciScintillaBase;

/// The symbol kind a style paints (the case-forcing styles share their kind's).
int kindOfStyle(long style) {
    return style >= TTorvexLexer::kVariantBase ? int(style - TTorvexLexer::kVariantBase) / 3
                                               : int(style);
}

} // namespace

void TMainForm::CreateEditorAids() {
    m_completion = std::make_unique<TCompletionList>();
    WatchPalette();
    m_editor->TakeCtrlSpace();

    // Ctrl+Space needs no menu entry: the window holds the command so the key reaches it.
    QAction* complete = addAction(ActionName::EditCompleteWord, "Complete &Word", {},
                                  QKeySequence(Qt::CTRL | Qt::Key_Space));
    connect(complete, &QAction::triggered, this, [this] { ShowCompletionList(true); });
    QWidget::addAction(complete);

    m_menuView->addSeparator();
    QAction* zoomIn = addAction(ActionName::ViewZoomIn, "Zoom &In", {}, QKeySequence("Ctrl+="));
    zoomIn->setShortcuts({QKeySequence("Ctrl+="), QKeySequence("Ctrl++")});
    connect(zoomIn, &QAction::triggered, this, [this] { m_editor->zoomIn(); });
    QAction* zoomOut = addAction(ActionName::ViewZoomOut, "Zoom &Out", {}, QKeySequence("Ctrl+-"));
    connect(zoomOut, &QAction::triggered, this, [this] { m_editor->zoomOut(); });
    // Ctrl+0 goes to bookmark 0 in the editor, so the reset has a key of its own.
    QAction* zoomReset =
        addAction(ActionName::ViewZoomReset, "&Reset Zoom", {}, QKeySequence("Ctrl+Alt+0"));
    connect(zoomReset, &QAction::triggered, this, [this] { m_editor->zoomTo(0); });
    m_menuView->addActions({zoomIn, zoomOut, zoomReset});
    // The Edit menu keeps the entries it always had; folding is a matter of the view.
    m_menuView->addSeparator();
    QAction* foldAll = addAction(ActionName::EditFoldAll, "F&old All");
    connect(foldAll, &QAction::triggered, this, [this] { m_editor->FoldAll(); });
    QAction* unfoldAll = addAction(ActionName::EditUnfoldAll, "U&nfold All");
    connect(unfoldAll, &QAction::triggered, this, [this] { m_editor->UnfoldAll(); });
    m_menuView->addActions({foldAll, unfoldAll});
    connect(m_menuView, &QMenu::aboutToShow, this, [this, foldAll, unfoldAll] {
        foldAll->setEnabled(m_editor->Folding());
        unfoldAll->setEnabled(m_editor->Folding());
    });
    // Ctrl+wheel and the keys both end here: the one editor shows every page, so the zoom is
    // every page's, and the options keep it for the next start.
    connect(m_editor, &QsciScintillaBase::SCN_ZOOM, this, [this] {
        EditorOptions().EditorZoom = int32_t(m_editor->SendScintilla(Sci::SCI_GETZOOM));
    });

    connect(m_editor, &QsciScintillaBase::SCN_CHARADDED, this, [this](int ch) {
        if (!EditorOptions().AutoComplete || ch < 0 || ch > 255 ||
            !TSynTorvex::IsWordByte(uint8_t(ch)) || m_editor->CompletionShown())
            return;
        if (m_editor->WordBeforeCaret().size() >= EditorOptions().AutoCompleteChars)
            ShowCompletionList(false);
    });
}

void TMainForm::ApplyEditorAids() {
    const TEditorOptions& o = EditorOptions();
    m_editor->SetFolding(o.CodeFolding);
    if (m_editor->SendScintilla(Sci::SCI_GETZOOM) != o.EditorZoom)
        m_editor->zoomTo(o.EditorZoom);
    ApplyPaletteScheme();
}

bool TMainForm::ShowCompletionList(bool asked) {
    TFileItem* page = ActivePage();
    if (!page || !m_completion)
        return false;
    const QString word = m_editor->WordBeforeCaret();
    if (!asked) {
        // Not inside a comment or a string: the style of the word's first character tells.
        const long pos = m_editor->SendScintilla(Sci::SCI_GETCURRENTPOS);
        const long start = pos - long(word.toUtf8().size());
        m_editor->SendScintilla(Sci::SCI_COLOURISE, m_editor->SendScintilla(Sci::SCI_GETENDSTYLED),
                                pos);
        const int kind = kindOfStyle(m_editor->SendScintilla(Sci::SCI_GETSTYLEAT, start));
        if (kind == SymKind::Comment || kind == SymKind::String || kind == SymKind::AsmLine)
            return false;
    }
    const TExplorer* outline = m_explorerLink ? &m_explorerLink->ModelOf(*page) : nullptr;
    m_completion->Build(m_env.SymbolDatabase, outline);
    const std::vector<TCompletionItem> items = m_completion->Matching(word.toStdString());
    // A word typed out in full needs no list.
    if (!asked && items.size() == 1 &&
        QString::fromStdString(items[0].Name).compare(word, Qt::CaseInsensitive) == 0)
        return false;
    return m_editor->ShowCompletion(items, int(word.toUtf8().size()));
}
