// The main window follows the desktop's palette: with a dark palette (and the option to follow
// it on) the editor takes the palette's text and base colours and the highlighter's dark
// scheme, where a person's own colours still win; with a light one, or the option off, the
// editor looks as it always has. The icons are drawn for the palette either way. A palette
// change while the program runs is followed at once.

#include "ui/UnitMain.h"

#include "options/cColorScheme.h"
#include "options/cEditorOptions.h"
#include "ui/TorvexLexer.h"
#include "ui/cEditor.h"
#include "ui/cImages.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>

namespace {

using Sci = QsciScintillaBase;

QColor fromBgr(long v) {
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

/// Watches the window for palette changes (the desktop switched between light and dark).
class TPaletteWatch : public QObject {
public:
    TPaletteWatch(TMainForm& main) : QObject(&main), m_main(main) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == &m_main &&
            (e->type() == QEvent::PaletteChange || e->type() == QEvent::ApplicationPaletteChange))
            m_main.ApplyPaletteScheme();
        return false;
    }

private:
    TMainForm& m_main;
};

} // namespace

/// The editor's own colours as the window first set them: what a light palette shows.
struct TEditorLook {
    QColor Caret;
    QColor MarginBack;
    QColor MarginFore;
};

bool TMainForm::PaletteIsDark() const {
    const QColor w = QApplication::palette().color(QPalette::Window);
    return IsDarkColor(uint8_t(w.red()), uint8_t(w.green()), uint8_t(w.blue()));
}

void TMainForm::WatchPalette() {
    m_editorLook = std::make_shared<TEditorLook>();
    m_editorLook->Caret = fromBgr(m_editor->SendScintilla(Sci::SCI_GETCARETFORE));
    m_editorLook->MarginBack =
        fromBgr(m_editor->SendScintilla(Sci::SCI_STYLEGETBACK, long(Sci::STYLE_LINENUMBER)));
    m_editorLook->MarginFore =
        fromBgr(m_editor->SendScintilla(Sci::SCI_STYLEGETFORE, long(Sci::STYLE_LINENUMBER)));
    m_iconsDark = IconsForDarkPalette();
    installEventFilter(new TPaletteWatch(*this));
}

void TMainForm::ApplyPaletteScheme() {
    if (!m_editorLook || !m_highlighter || !m_lexer)
        return;
    // The icons' ink follows the palette whatever the editor's option says.
    if (IconsForDarkPalette() != m_iconsDark) {
        m_iconsDark = !m_iconsDark;
        ApplyGrayIcons(EditorOptions().TVXGrayIcons);
        m_statusIcon[1]->setPixmap(StatusImage(TPanelImage::Caret));
    }
    const bool dark = EditorOptions().FollowDarkPalette && PaletteIsDark();
    if (!dark && !m_darkShown)
        return; // the light look is what ApplyEditorSettings has just set
    m_darkShown = dark;
    AssignSchemeAttributes(*m_highlighter, EditorOptions(), dark);
    const QPalette pal = QApplication::palette();
    if (dark) {
        m_lexer->SetDefaultColors(pal.color(QPalette::Text), pal.color(QPalette::Base));
        m_editor->setCaretForegroundColor(pal.color(QPalette::Text));
        m_editor->setMarginsBackgroundColor(pal.color(QPalette::Window));
        m_editor->setMarginsForegroundColor(pal.color(QPalette::WindowText));
        m_editor->setSelectionBackgroundColor(pal.color(QPalette::Highlight));
        m_editor->setSelectionForegroundColor(pal.color(QPalette::HighlightedText));
    } else {
        m_lexer->SetDefaultColors(Qt::black, Qt::white);
        m_editor->setCaretForegroundColor(m_editorLook->Caret);
        m_editor->setMarginsBackgroundColor(m_editorLook->MarginBack);
        m_editor->setMarginsForegroundColor(m_editorLook->MarginFore);
        m_editor->resetSelectionBackgroundColor();
        m_editor->resetSelectionForegroundColor();
    }
    m_editor->ApplyFoldColors();
    m_lexer->RestyleVisible();
}
