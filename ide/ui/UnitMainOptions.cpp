// The main window's side of the editor options: applying them to the toolbars and the editor,
// the toolbar look commands of the "&Toolbars" menu, and showing the options dialog.

#include "ui/UnitMain.h"

#include "language/SynHighlighterTORVEX.h"
#include "language/cSymDatabase.h"
#include "options/cEditorOptions.h"
#include "platform/SettingsStore.h"
#include "ui/TorvexApplication.h"
#include "ui/TorvexLexer.h"
#include "ui/UnitEditorOptions.h"
#include "ui/UnitExplorer.h"

#include <QAction>
#include <QFontMetrics>
#include <QToolBar>
#include <Qsci/qsciscintilla.h>

// Applies the editor options held in the shared environment to the window. ApplyEditorOptions does
// the toolbar part first and then the editor part, which ends by handing folding, zoom and the
// palette to ApplyEditorAids. Each "&Toolbars" menu command flips one option and applies only that
// setting. ShowEditorOptions runs the options dialog, and only when it is accepted does it apply
// the options, save them to the settings store, announce them and ask for a new outline parse.
TEditorOptions& TMainForm::EditorOptions() const {
    return *m_env.EditorOptions;
}

void TMainForm::ApplyEditorOptions() {
    ApplyToolbarOptions();
    ApplyEditorSettings();
}

void TMainForm::ApplyToolbarOptions() {
    const TEditorOptions& o = EditorOptions();
    // PopLockToolbarClick locks the same five toolbars, so a toolbar added here must be added
    // there too.
    for (QToolBar* tb : {m_tbStandard, m_tbEdit, m_tbCompile, m_tbPlugin, m_tbHistory})
        tb->setMovable(!o.LockToolbar);
    ApplyLargeIcons(o.TVXLargeIcons);
    ApplyGrayIcons(o.TVXGrayIcons);
    ApplyShowCaptions(o.TVXShowCaptions);
}

void TMainForm::ApplyEditorSettings() {
    const TEditorOptions& o = EditorOptions();
    const QFont font = EditorFont(o);
    // The highlighter takes the colours and styles of the options; the lexer paints with them.
    m_highlighter->AssignAttributes(o.Highlighter);
    m_lexer->SetBaseFont(font);
    m_editor->setFont(font);
    m_editor->setMarginsFont(font);
    m_editor->setMarginType(0, QsciScintilla::NumberMargin);
    m_editor->setMarginLineNumbers(0, o.ShowLineNumbers);
    // The number margin is as wide as six digits in the editor font, so numbers up to 999999 fit;
    // a width of 0 hides it.
    m_editor->setMarginWidth(0, o.ShowLineNumbers ? QFontMetrics(font).horizontalAdvance("000000")
                                                  : 0);
    if (o.ShowRightGutter) {
        m_editor->setEdgeMode(QsciScintilla::EdgeLine);
        m_editor->setEdgeColumn(o.RightGutterWidth);
    } else {
        m_editor->setEdgeMode(QsciScintilla::EdgeNone);
    }
    m_editor->setIndentationsUseTabs(!o.SpaceToTab);
    m_editor->setTabWidth(o.TabWidth);
    m_editor->setAutoIndent(o.AutoIndent);
    m_editor->setTabIndents(true);
    m_editor->setBackspaceUnindents(true);
    // The stored zoom is reapplied only when it differs from the editor's current zoom.
    ApplyEditorAids();
}

void TMainForm::PopToolLargeIconsClick() {
    EditorOptions().TVXLargeIcons = !EditorOptions().TVXLargeIcons;
    ApplyLargeIcons(EditorOptions().TVXLargeIcons);
}

void TMainForm::PopToolGrayIconsClick() {
    EditorOptions().TVXGrayIcons = !EditorOptions().TVXGrayIcons;
    ApplyGrayIcons(EditorOptions().TVXGrayIcons);
}

void TMainForm::PopToolShowCaptionsClick() {
    EditorOptions().TVXShowCaptions = !EditorOptions().TVXShowCaptions;
    ApplyShowCaptions(EditorOptions().TVXShowCaptions);
}

void TMainForm::PopLockToolbarClick() {
    EditorOptions().LockToolbar = !EditorOptions().LockToolbar;
    for (QToolBar* tb : {m_tbStandard, m_tbEdit, m_tbCompile, m_tbPlugin, m_tbHistory})
        tb->setMovable(!EditorOptions().LockToolbar);
}

void TMainForm::ShowEditorOptions() {
    HideKeywordHint();
    TEditorOptions& options = EditorOptions();
    TFormEditorOptions dlg(options, m_env.SymbolDatabase, this);
    // Symbol format changes restyle every page while the dialog is still open, before it is
    // accepted or cancelled.
    dlg.OnSymbolFormatChange = [this] { m_lexer->RestyleAll(); };
    if (dlg.exec() == QDialog::Accepted) {
        ApplyEditorOptions();
        UpdateCaption();
        TSettingsStore& store = m_env.Settings;
        // The options go into the store first, because the database's save then writes the whole
        // store.
        options.SaveToRegistry(store);
        m_env.SymbolDatabase.SaveSettings(store); // also saves the store
        emit EditorOptionsApplied();
        if (m_explorerLink)
            m_explorerLink->RequestParse();
    }
    // This runs on cancel too.
    RefreshLoaderCommands();
}
