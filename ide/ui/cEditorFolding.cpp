// The editor's folding, zoom and completion list: the fold margin over the levels the lexer
// works out while it colours, folding and unfolding everything, a page's contracted folds kept
// and put back while it is open, and the completion list with its kind icons. Folding only
// hides lines from view: the text and the saved file never change.

#include "ui/TorvexLexer.h"
#include "ui/cEditor.h"
#include "ui/cImages.h"

#include <QGuiApplication>
#include <QPainter>
#include <QWheelEvent>
#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>

#include <algorithm>

namespace {

using Sci = QsciScintillaBase;

/// The margin of the fold symbols (0 line numbers, 1 bookmarks and marks).
constexpr int kFoldMargin = 2;

/// Characters that end a completion: the list closes and the character is typed as usual (a
/// space after a keyword still brings its hint).
constexpr const char* kCompletionStops = " \t()[],=:;'\"<>&|^.!?/%";

} // namespace

void TEditor::SetFolding(bool on) {
    if (on == m_folding)
        return;
    m_folding = on;
    if (auto* lx = qobject_cast<TTorvexLexer*>(lexer()))
        lx->SetFolding(on);
    if (on) {
        setFolding(QsciScintilla::BoxedTreeFoldStyle, kFoldMargin);
        // The control library opens a contracted fold whose header an edit took away (so no
        // line stays hidden) when it hears of fold changes.
        SendScintilla(
            SCI_SETMODEVENTMASK,
            static_cast<unsigned long>(SendScintilla(SCI_GETMODEVENTMASK) | SC_MOD_CHANGEFOLD));
        SendScintilla(SCI_SETAUTOMATICFOLD, long(SC_AUTOMATICFOLD_SHOW));
        ApplyFoldColors();
    } else {
        SendScintilla(SCI_FOLDALL, long(SC_FOLDACTION_EXPAND));
        setFolding(QsciScintilla::NoFoldStyle, kFoldMargin);
        SendScintilla(SCI_SETAUTOMATICFOLD, 0L);
        SendScintilla(SCI_SETMODEVENTMASK,
                      static_cast<unsigned long>(SendScintilla(SCI_GETMODEVENTMASK) &
                                                 ~long(SC_MOD_CHANGEFOLD)));
    }
}

void TEditor::ApplyFoldColors() {
    if (!m_folding)
        return;
    const QPalette pal = palette();
    setFoldMarginColors(pal.color(QPalette::Window), pal.color(QPalette::Window));
    for (int marker = int(SC_MARKNUM_FOLDEREND); marker <= int(SC_MARKNUM_FOLDEROPEN); ++marker) {
        SendScintilla(SCI_MARKERSETFORE, static_cast<unsigned long>(marker),
                      pal.color(QPalette::Base));
        SendScintilla(SCI_MARKERSETBACK, static_cast<unsigned long>(marker),
                      pal.color(QPalette::Mid));
    }
}

void TEditor::FoldAll() {
    if (m_folding)
        SendScintilla(SCI_FOLDALL, long(SC_FOLDACTION_CONTRACT));
}

void TEditor::UnfoldAll() {
    if (m_folding)
        SendScintilla(SCI_FOLDALL, long(SC_FOLDACTION_EXPAND));
}

std::vector<int> TEditor::ContractedFolds() const {
    std::vector<int> lines;
    if (!m_folding)
        return lines;
    for (long line = SendScintilla(SCI_CONTRACTEDFOLDNEXT, 0L); line >= 0;
         line = SendScintilla(SCI_CONTRACTEDFOLDNEXT, line + 1))
        lines.push_back(int(line));
    return lines;
}

void TEditor::RestoreContractedFolds(const std::vector<int>& lines) {
    if (!m_folding || lines.empty())
        return;
    const long count = SendScintilla(SCI_GETLINECOUNT);
    // The lines up to the last fold need their levels: styled from where styling stopped.
    const long last = std::min<long>(count - 1, long(lines.back()) + 2);
    SendScintilla(SCI_COLOURISE, SendScintilla(SCI_GETENDSTYLED),
                  SendScintilla(SCI_POSITIONFROMLINE, last + 1 < count ? last + 1 : last));
    for (int line : lines) {
        if (line < 0 || line >= count)
            continue;
        if (SendScintilla(SCI_GETFOLDLEVEL, long(line)) & SC_FOLDLEVELHEADERFLAG)
            SendScintilla(SCI_FOLDLINE, long(line), long(SC_FOLDACTION_CONTRACT));
    }
}

void TEditor::RevealCaretLine() {
    if (!m_folding)
        return;
    const long line = SendScintilla(SCI_LINEFROMPOSITION, SendScintilla(SCI_GETCURRENTPOS));
    if (!SendScintilla(SCI_GETLINEVISIBLE, line)) {
        SendScintilla(SCI_ENSUREVISIBLEENFORCEPOLICY, line);
        SendScintilla(SCI_SCROLLCARET);
    }
}

// ---------------------------------------------------------------------------------------------
// Completion.

QString TEditor::WordBeforeCaret() const {
    const long pos = SendScintilla(SCI_GETCURRENTPOS);
    const long lineStart =
        SendScintilla(SCI_POSITIONFROMLINE, SendScintilla(SCI_LINEFROMPOSITION, pos));
    long start = pos;
    std::string_view text = Bytes();
    while (start > lineStart && size_t(start) <= text.size() &&
           TSynTorvex::IsWordByte(uint8_t(text[size_t(start - 1)])))
        --start;
    return QString::fromUtf8(text.data() + start, qsizetype(pos - start));
}

bool TEditor::ShowCompletion(const std::vector<TCompletionItem>& items, int prefixLength) {
    if (items.empty())
        return false;
    if (!m_completionImages) {
        // Drawn for the screen's device pixels, so the icons are sharp on high-DPI screens.
        const qreal dpr = std::max<qreal>(1.0, devicePixelRatioF());
        for (int k = 0; k <= int(TCompletionKind::Macro); ++k) {
            QPixmap pm = CompletionImage(TCompletionKind(k), int(16 * dpr + 0.5));
            pm.setDevicePixelRatio(dpr);
            registerImage(k + 1, pm);
        }
        m_completionImages = true;
    }
    QByteArray list;
    for (const TCompletionItem& item : items) {
        if (!list.isEmpty())
            list += '\n';
        list += QByteArray::fromStdString(item.Name);
        list += '?';
        list += QByteArray::number(int(item.Kind) + 1);
    }
    SendScintilla(SCI_AUTOCSETSEPARATOR, long('\n'));
    SendScintilla(SCI_AUTOCSETTYPESEPARATOR, long('?'));
    SendScintilla(SCI_AUTOCSETIGNORECASE, 1L);
    SendScintilla(SCI_AUTOCSETCASEINSENSITIVEBEHAVIOUR,
                  long(SC_CASEINSENSITIVEBEHAVIOUR_IGNORECASE));
    SendScintilla(SCI_AUTOCSETORDER, long(SC_ORDER_PERFORMSORT));
    SendScintilla(SCI_AUTOCSETAUTOHIDE, 1L);
    SendScintilla(SCI_AUTOCSETDROPRESTOFWORD, 0L);
    SendScintilla(SCI_AUTOCSETMAXHEIGHT, 12L);
    SendScintilla(SCI_AUTOCSTOPS, 0UL, kCompletionStops);
    SendScintilla(SCI_AUTOCSHOW, long(prefixLength), list.constData());
    return SendScintilla(SCI_AUTOCACTIVE) != 0;
}

bool TEditor::CompletionShown() const {
    return SendScintilla(SCI_AUTOCACTIVE) != 0;
}

void TEditor::TakeCtrlSpace() {
    // The control library binds Ctrl+Space to its own word list; the environment's list
    // answers it instead.
    if (QsciCommand* c = standardCommands()->boundTo((Qt::CTRL | Qt::Key_Space).toCombined()))
        c->setKey(0);
}

void TEditor::changeEvent(QEvent* e) {
    QsciScintilla::changeEvent(e);
    if (e->type() == QEvent::PaletteChange)
        ApplyFoldColors();
}

void TEditor::wheelEvent(QWheelEvent* e) {
    if (!(e->modifiers() & Qt::ControlModifier)) {
        QsciScintilla::wheelEvent(e);
        return;
    }
    // One step per notch; a touchpad's small deltas add up to notches.
    m_wheelZoom += e->angleDelta().y();
    while (m_wheelZoom >= 120) {
        zoomIn();
        m_wheelZoom -= 120;
    }
    while (m_wheelZoom <= -120) {
        zoomOut();
        m_wheelZoom += 120;
    }
    e->accept();
}
