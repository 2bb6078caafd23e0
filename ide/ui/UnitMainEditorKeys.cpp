// The editor keys the main window adds to the editor's own key table: the selection modes
// (Ctrl+Shift+N normal, Ctrl+Shift+C column, Ctrl+Shift+L line), smart tabs, and Page Up,
// Page Down and the arrow keys handing the gutter back from a jump mark to the duplicate marks.
// Also the scroll hint: while the scroll bar's thumb is dragged, the line that will be at the
// top is named beside the mouse.

#include "ui/UnitMain.h"

#include "options/cEditorOptions.h"
#include "shell/cEditRules.h"
#include "ui/UnitExplorer.h"
#include "ui/cEditor.h"

#include <QCursor>
#include <QKeyEvent>
#include <QScrollBar>
#include <QToolTip>
#include <Qsci/qsciscintilla.h>
#include <string>

namespace {

using Sci = QsciScintillaBase;

/// The movement keys a selection mode changes, with the editor's commands that extend the
/// selection with them: as a stream (normal and line mode) and as a rectangle (column mode).
struct TMoveKey {
    int Key;
    unsigned Stream;
    unsigned Rectangle;
};

constexpr TMoveKey kMoveKeys[] = {
    {Qt::Key_Left, Sci::SCI_CHARLEFTEXTEND, Sci::SCI_CHARLEFTRECTEXTEND},
    {Qt::Key_Right, Sci::SCI_CHARRIGHTEXTEND, Sci::SCI_CHARRIGHTRECTEXTEND},
    {Qt::Key_Up, Sci::SCI_LINEUPEXTEND, Sci::SCI_LINEUPRECTEXTEND},
    {Qt::Key_Down, Sci::SCI_LINEDOWNEXTEND, Sci::SCI_LINEDOWNRECTEXTEND},
    {Qt::Key_Home, Sci::SCI_VCHOMEEXTEND, Sci::SCI_VCHOMERECTEXTEND},
    {Qt::Key_End, Sci::SCI_LINEENDEXTEND, Sci::SCI_LINEENDRECTEXTEND},
    {Qt::Key_PageUp, Sci::SCI_PAGEUPEXTEND, Sci::SCI_PAGEUPRECTEXTEND},
    {Qt::Key_PageDown, Sci::SCI_PAGEDOWNEXTEND, Sci::SCI_PAGEDOWNRECTEXTEND},
};

const TMoveKey* moveKey(int key) {
    for (const TMoveKey& m : kMoveKeys)
        if (m.Key == key)
            return &m;
    return nullptr;
}

/// Ctrl+Shift+N, Ctrl+Shift+C or Ctrl+Shift+L: the selection mode it asks for.
bool selectionModeKey(const QKeyEvent& k, TSelectionMode& mode) {
    if ((k.modifiers() & ~Qt::KeypadModifier) != (Qt::ControlModifier | Qt::ShiftModifier))
        return false;
    switch (k.key()) {
    case Qt::Key_N:
        mode = TSelectionMode::Normal;
        return true;
    case Qt::Key_C:
        mode = TSelectionMode::Column;
        return true;
    case Qt::Key_L:
        mode = TSelectionMode::Line;
        return true;
    default:
        return false;
    }
}

bool leavesDuplicateDisplay(int key) {
    switch (key) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        return true;
    default:
        return false;
    }
}

} // namespace

/// Sees the editor's keys before the editor does.
class TMainEditorKeys : public QObject {
public:
    TMainEditorKeys(TMainForm& main, QObject* parent) : QObject(parent), m_main(main) {}
    TSelectionMode Mode = TSelectionMode::Normal;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched != m_main.Editor() ||
            (e->type() != QEvent::KeyPress && e->type() != QEvent::ShortcutOverride))
            return false;
        auto* k = static_cast<QKeyEvent*>(e);
        TSelectionMode mode;
        if (selectionModeKey(*k, mode)) {
            // The keys belong to the editor, whatever shortcuts others have given them.
            k->accept();
            if (e->type() == QEvent::KeyPress)
                m_main.SetSelectionMode(mode);
            return true;
        }
        if (e->type() != QEvent::KeyPress)
            return false;
        if (leavesDuplicateDisplay(k->key()))
            if (TExplorerLink* link = m_main.ExplorerLink())
                link->LeaveDuplicateDisplay();
        const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
        if (mods == Qt::ShiftModifier && Mode != TSelectionMode::Normal)
            if (const TMoveKey* move = moveKey(k->key())) {
                m_main.ExtendSelection(move->Stream, move->Rectangle);
                return true;
            }
        if (k->key() == Qt::Key_Tab && mods == Qt::NoModifier)
            return m_main.EditorSmartTab();
        return false;
    }

private:
    TMainForm& m_main;
};

void TMainForm::buildEditorKeys() {
    m_editorKeys = new TMainEditorKeys(*this, this);
    m_editor->installEventFilter(m_editorKeys);
    QScrollBar* bar = m_editor->verticalScrollBar();
    connect(bar, &QScrollBar::sliderMoved, this, [this](int value) {
        // The scroll bar counts shown lines; folded text makes them differ from text lines.
        const long line = m_editor->SendScintilla(Sci::SCI_DOCLINEFROMVISIBLE, long(value));
        QToolTip::showText(QCursor::pos(), QString("Line %1").arg(line + 1), m_editor);
    });
    connect(bar, &QScrollBar::sliderReleased, this, [] { QToolTip::hideText(); });
}

TSelectionMode TMainForm::SelectionMode() const {
    return m_editorKeys ? m_editorKeys->Mode : TSelectionMode::Normal;
}

void TMainForm::SetSelectionMode(TSelectionMode mode) {
    m_editorKeys->Mode = mode;
}

void TMainForm::ExtendSelection(unsigned streamCommand, unsigned rectangleCommand) {
    switch (SelectionMode()) {
    case TSelectionMode::Normal:
        m_editor->SendScintilla(streamCommand);
        break;
    case TSelectionMode::Column:
        m_editor->SendScintilla(rectangleCommand);
        break;
    case TSelectionMode::Line: {
        // The selection grows as a stream and then covers the whole lines of its anchor and
        // its caret; the editor keeps that shape until the next move.
        m_editor->SendScintilla(streamCommand);
        const long anchor = m_editor->SendScintilla(Sci::SCI_GETANCHOR);
        const long caret = m_editor->SendScintilla(Sci::SCI_GETCURRENTPOS);
        const long anchorLine = m_editor->SendScintilla(Sci::SCI_LINEFROMPOSITION, anchor);
        const long caretLine = m_editor->SendScintilla(Sci::SCI_LINEFROMPOSITION, caret);
        auto lineStart = [this](long line) {
            return long(m_editor->SendScintilla(Sci::SCI_POSITIONFROMLINE, line));
        };
        auto lineEnd = [this](long line) {
            return long(m_editor->SendScintilla(Sci::SCI_GETLINEENDPOSITION, line));
        };
        if (caret >= anchor)
            m_editor->SendScintilla(Sci::SCI_SETSEL, lineStart(anchorLine), lineEnd(caretLine));
        else
            m_editor->SendScintilla(Sci::SCI_SETSEL, lineEnd(anchorLine), lineStart(caretLine));
        break;
    }
    }
}

bool TMainForm::EditorSmartTab() {
    if (!EditorOptions().SmartTab || m_editor->isReadOnly() || m_editor->hasSelectedText())
        return false;
    int line = 0, index = 0;
    m_editor->getCursorPosition(&line, &index);
    // The guide is the nearest line above that holds more than blanks.
    std::string above;
    for (int l = line - 1; l >= 0; --l) {
        std::string text = m_editor->text(l).toStdString();
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        if (!IsBlankText(text)) {
            above = std::move(text);
            break;
        }
    }
    if (above.empty())
        return false;
    const long caret = m_editor->SendScintilla(Sci::SCI_GETCURRENTPOS);
    const int column = int(m_editor->SendScintilla(Sci::SCI_GETCOLUMN, caret));
    const int target = SmartTabColumn(above, column, m_editor->tabWidth());
    if (target < 0)
        return false;
    // Blanks, not tabs: only blanks reach any column.
    const std::string blanks(size_t(target - column), ' ');
    m_editor->SendScintilla(Sci::SCI_REPLACESEL, blanks.c_str());
    return true;
}
