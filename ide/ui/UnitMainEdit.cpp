// The main window's editing commands: undo, redo and the clipboard, comment and uncomment,
// indent and outdent, the case changes, find, replace and find next with their dialogs, the
// "Edit" toolbar, the editor's pop-up menu, the enabling of all of these, the special line
// colours with the highlighted result line, and the bookmarks. The rules for lines and case
// live in the shell's edit rules; this file applies them to the editor.

#include "UnitMainEdit.h"

#include "TextUtil.h"
#include "UnitExplorer.h"
#include "UnitHint.h"
#include "UnitMain.h"
#include "UnitMainCompile.h"
#include "UnitResults.h"
#include "cDialogs.h"
#include "cEditRules.h"
#include "cEditorOptions.h"
#include "cFileItem.h"
#include "cImages.h"
#include "cLineColors.h"
#include "cPageDocument.h"
#include "cSymDatabase.h"

#include "TorvexLexer.h"
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <Qsci/qsciscintilla.h>
#include <algorithm>
#include <iterator>
#include <utility>

namespace {

using Sci = QsciScintillaBase;

/// The indicator that paints the text colour of specially coloured lines; its value is the
/// colour, so one indicator serves every colour.
constexpr int kLineTextIndicator = 30;
/// Background markers for specially coloured lines, one per colour shown at a time. The
/// bookmarks use 0-9 and the explorer's marks 14-22.
constexpr int kLineBackMarkers[] = {31, 30, 29, 28, 27, 26, 25, 24, 23, 13, 12, 11, 10};
constexpr int kBookmarkCount = 10;
constexpr int kGutterWidth = 20;

QColor toQColor(TColorRef c) {
    return QColor(ColorRefRed(c), ColorRefGreen(c), ColorRefBlue(c));
}
TColorRef toColorRef(const QColor& c) {
    return MakeColorRef(uint8_t(c.red()), uint8_t(c.green()), uint8_t(c.blue()));
}

/// The colour of the pool closest to c (when a page shows more colours than there are
/// markers).
size_t nearestColour(const std::vector<TColorRef>& pool, TColorRef c) {
    size_t best = 0;
    long bestDistance = -1;
    for (size_t i = 0; i < pool.size(); ++i) {
        const long dr = long(ColorRefRed(pool[i])) - ColorRefRed(c);
        const long dg = long(ColorRefGreen(pool[i])) - ColorRefGreen(c);
        const long db = long(ColorRefBlue(pool[i])) - ColorRefBlue(c);
        const long d = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

/// The gutter image of bookmark n: its digit on a small tab.
QPixmap bookmarkImage(int n) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0x1F, 0x4E, 0x9A));
    p.setBrush(QColor(0xCF, 0xE2, 0xFF));
    p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 3, 3);
    QFont f = p.font();
    f.setPixelSize(11);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString::number(n));
    return pm;
}

/// The bookmark a key press means (Ctrl with a digit, with or without Shift), or -1. With
/// Shift held the key reports the shifted symbol of the digit.
int bookmarkDigit(const QKeyEvent& k) {
    const Qt::KeyboardModifiers mods = k.modifiers() & ~Qt::KeypadModifier;
    if (!(mods & Qt::ControlModifier) || (mods & (Qt::AltModifier | Qt::MetaModifier)))
        return -1;
    const int key = k.key();
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return key - Qt::Key_0;
    if (mods & Qt::ShiftModifier) {
        static const int shifted[kBookmarkCount] = {
            Qt::Key_ParenRight, Qt::Key_Exclam,   Qt::Key_At,          Qt::Key_NumberSign,
            Qt::Key_Dollar,     Qt::Key_Percent,  Qt::Key_AsciiCircum, Qt::Key_Ampersand,
            Qt::Key_Asterisk,   Qt::Key_ParenLeft};
        for (int n = 0; n < kBookmarkCount; ++n)
            if (key == shifted[n])
                return n;
    }
    return -1;
}

/// Ctrl+Shift+I (block indent, 1), Ctrl+Shift+U (block unindent, -1) or neither (0).
int blockIndentKey(const QKeyEvent& k) {
    const Qt::KeyboardModifiers mods = k.modifiers() & ~Qt::KeypadModifier;
    if (mods != (Qt::ControlModifier | Qt::ShiftModifier))
        return 0;
    if (k.key() == Qt::Key_I)
        return 1;
    if (k.key() == Qt::Key_U)
        return -1;
    return 0;
}

int keyCode(Qt::KeyboardModifiers mods, Qt::Key key) {
    return QKeyCombination(mods, key).toCombined();
}

/// The editor's own key table as users of this environment know it: Ctrl+Y deletes the line,
/// Ctrl+Shift+Y the rest of the line, Ctrl+T the word; redo is Ctrl+Shift+Z only. The editor
/// library's own case keys go: its case changes would touch letters outside A-Z, and
/// Ctrl+Shift+U is block unindent here.
void applyEditorKeys(QsciScintilla& e) {
    QsciCommandSet* commands = e.standardCommands();
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    auto bind = [commands](QsciCommand::Command c, int key, int alternate) {
        if (QsciCommand* cmd = commands->find(c)) {
            // The alternate first: clearing an old alternate must not clear the new key.
            cmd->setAlternateKey(alternate);
            cmd->setKey(key);
        }
    };
    // Keys that are taken over below are released first.
    bind(QsciCommand::LineTranspose, 0, 0);
    bind(QsciCommand::SelectionUpperCase, 0, 0);
    bind(QsciCommand::SelectionLowerCase, 0, 0);
    bind(QsciCommand::Redo, keyCode(ctrlShift, Qt::Key_Z), 0);
    bind(QsciCommand::LineDelete, keyCode(ctrl, Qt::Key_Y), 0);
    bind(QsciCommand::DeleteLineRight, keyCode(ctrlShift, Qt::Key_Y),
         keyCode(ctrlShift, Qt::Key_Delete));
    bind(QsciCommand::DeleteWordRight, keyCode(ctrl, Qt::Key_Delete), keyCode(ctrl, Qt::Key_T));
}

/// The editor's bookmark and block indent keys and its pop-up menu.
class TEditorInput : public QObject {
public:
    TEditorInput(TMainForm& main, QObject* parent) : QObject(parent), m_main(main) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == m_main.Editor() && e->type() == QEvent::KeyRelease) {
            auto* k = static_cast<QKeyEvent*>(e);
            if (k->key() == Qt::Key_Space && !k->isAutoRepeat())
                m_main.ShowParamHint();
            return false;
        }
        if (watched == m_main.Editor() &&
            (e->type() == QEvent::KeyPress || e->type() == QEvent::ShortcutOverride)) {
            auto* k = static_cast<QKeyEvent*>(e);
            if (k->key() == Qt::Key_F1 && k->modifiers() == Qt::NoModifier) {
                k->accept();
                if (e->type() == QEvent::KeyPress)
                    m_main.KeywordHelp();
                return true;
            }
            const int indent = blockIndentKey(*k);
            if (indent != 0) {
                k->accept();
                if (e->type() == QEvent::KeyPress)
                    m_main.EditBlockIndent(indent > 0);
                return true;
            }
            const int n = bookmarkDigit(*k);
            if (n < 0)
                return false;
            // The keys belong to the editor, whatever shortcuts others have given them.
            k->accept();
            if (e->type() == QEvent::KeyPress) {
                if (k->modifiers() & Qt::ShiftModifier)
                    m_main.ToggleBookmark(n);
                else
                    m_main.GotoBookmark(n);
            }
            return true;
        }
        if (watched == m_main.Editor()->viewport() && e->type() == QEvent::ContextMenu) {
            // The window's menu instead of the editor library's own.
            m_main.EditorPopupMenu()->popup(static_cast<QContextMenuEvent*>(e)->globalPos());
            return true;
        }
        return false;
    }

private:
    TMainForm& m_main;
};

/// Esc anywhere in the main window hides the keyword hint; the key goes on to its receiver.
class TEscapeWatch : public QObject {
public:
    TEscapeWatch(TMainForm& main, QObject* parent) : QObject(parent), m_main(main) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape &&
            watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == &m_main)
            m_main.HideKeywordHint();
        return false;
    }

private:
    TMainForm& m_main;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// The find and replace dialogs.

TFindDialog::TFindDialog(bool replace, QWidget* parent) : QDialog(parent), m_replace(replace) {
    setObjectName(replace ? "ReplaceDialog" : "FindDialog");
    setWindowTitle(replace ? "Replace" : "Find");
    setModal(false);

    auto* fields = new QGridLayout;
    m_findText = new QLineEdit(this);
    m_findText->setObjectName("FindText");
    auto* findLabel = new QLabel("Fi&nd what:", this);
    findLabel->setBuddy(m_findText);
    fields->addWidget(findLabel, 0, 0);
    fields->addWidget(m_findText, 0, 1);
    if (replace) {
        m_replaceText = new QLineEdit(this);
        m_replaceText->setObjectName("ReplaceText");
        auto* replaceLabel = new QLabel("Re&place with:", this);
        replaceLabel->setBuddy(m_replaceText);
        fields->addWidget(replaceLabel, 1, 0);
        fields->addWidget(m_replaceText, 1, 1);
    }

    m_wholeWord = new QCheckBox("Match &whole word only", this);
    m_wholeWord->setObjectName("WholeWord");
    m_matchCase = new QCheckBox("Match &case", this);
    m_matchCase->setObjectName("MatchCase");
    auto* checks = new QVBoxLayout;
    checks->addWidget(m_wholeWord);
    checks->addWidget(m_matchCase);
    checks->addStretch(1);

    auto* direction = new QGroupBox("Direction", this);
    m_up = new QRadioButton("&Up", direction);
    m_up->setObjectName("DirectionUp");
    m_down = new QRadioButton("&Down", direction);
    m_down->setObjectName("DirectionDown");
    m_down->setChecked(true);
    auto* dirLayout = new QHBoxLayout(direction);
    dirLayout->addWidget(m_up);
    dirLayout->addWidget(m_down);

    auto* options = new QHBoxLayout;
    options->addLayout(checks);
    options->addWidget(direction);

    auto* left = new QVBoxLayout;
    left->addLayout(fields);
    left->addLayout(options);

    auto* buttons = new QVBoxLayout;
    m_findNext = new QPushButton("&Find Next", this);
    m_findNext->setObjectName("FindNext");
    m_findNext->setDefault(true);
    buttons->addWidget(m_findNext);
    if (replace) {
        m_replaceButton = new QPushButton("&Replace", this);
        m_replaceButton->setObjectName("Replace");
        m_replaceAll = new QPushButton("Replace &All", this);
        m_replaceAll->setObjectName("ReplaceAll");
        buttons->addWidget(m_replaceButton);
        buttons->addWidget(m_replaceAll);
    }
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("Cancel");
    buttons->addWidget(cancel);
    buttons->addStretch(1);

    auto* top = new QHBoxLayout(this);
    top->addLayout(left, 1);
    top->addLayout(buttons);

    connect(m_findText, &QLineEdit::textChanged, this, [this] { updateButtons(); });
    connect(m_findNext, &QPushButton::clicked, this, [this] {
        if (OnFind)
            OnFind();
    });
    if (replace) {
        connect(m_replaceButton, &QPushButton::clicked, this, [this] {
            if (OnReplace)
                OnReplace();
        });
        connect(m_replaceAll, &QPushButton::clicked, this, [this] {
            if (OnReplaceAll)
                OnReplaceAll();
        });
    }
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    updateButtons();
}

void TFindDialog::updateButtons() {
    // Nothing to look for: nothing to press.
    const bool any = !m_findText->text().isEmpty();
    m_findNext->setEnabled(any);
    if (m_replaceButton) {
        m_replaceButton->setEnabled(any);
        m_replaceAll->setEnabled(any);
    }
}

QString TFindDialog::FindText() const {
    return m_findText->text();
}
void TFindDialog::SetFindText(const QString& text) {
    m_findText->setText(text);
}
QString TFindDialog::ReplaceText() const {
    return m_replaceText ? m_replaceText->text() : QString();
}
void TFindDialog::SetReplaceText(const QString& text) {
    if (m_replaceText)
        m_replaceText->setText(text);
}
bool TFindDialog::WholeWord() const {
    return m_wholeWord->isChecked();
}
void TFindDialog::SetWholeWord(bool on) {
    m_wholeWord->setChecked(on);
}
bool TFindDialog::MatchCase() const {
    return m_matchCase->isChecked();
}
void TFindDialog::SetMatchCase(bool on) {
    m_matchCase->setChecked(on);
}
bool TFindDialog::Down() const {
    return m_down->isChecked();
}
void TFindDialog::SetDown(bool down) {
    (down ? m_down : m_up)->setChecked(true);
}

void TFindDialog::Present() {
    show();
    raise();
    activateWindow();
    m_findText->setFocus();
    m_findText->selectAll();
}

// ---------------------------------------------------------------------------------------------
// Building.

void TMainForm::buildEditActions() {
    m_edit = std::make_unique<TMainEditState>();

    // Cut, copy, paste and delete show their keys without binding them: the editor has them.
    addAction("EditUndo", "&Undo", "undo", QKeySequence("Ctrl+Z"))->setIconText("Undo");
    addAction("EditRedo", "&Redo", "redo", QKeySequence("Ctrl+Shift+Z"))->setIconText("Redo");
    addAction("EditCut", "&Cut\tCtrl+X", "cut")->setIconText("Cut");
    addAction("EditCopy", "C&opy\tCtrl+C", "copy")->setIconText("Copy");
    addAction("EditPaste", "&Paste\tCtrl+V", "paste")->setIconText("Paste");
    addAction("EditDelete", "&Delete\tCtrl+Del");
    addAction("EditSelectAll", "&Select All", {}, QKeySequence("Ctrl+A"));
    for (const char* name : {"EditUndo", "EditRedo", "EditCut", "EditCopy", "EditPaste"})
        Action(name)->setToolTip(Action(name)->iconText());
    connect(Action("EditUndo"), &QAction::triggered, this, [this] { EditUndoClick(); });
    connect(Action("EditRedo"), &QAction::triggered, this, [this] { EditRedoClick(); });
    connect(Action("EditCut"), &QAction::triggered, this, [this] { EditCutClick(); });
    connect(Action("EditCopy"), &QAction::triggered, this, [this] { EditCopyClick(); });
    connect(Action("EditPaste"), &QAction::triggered, this, [this] { EditPasteClick(); });
    connect(Action("EditDelete"), &QAction::triggered, this, [this] { EditDeleteClick(); });
    connect(Action("EditSelectAll"), &QAction::triggered, this, [this] { EditSelectAllClick(); });
    Action("EditPaste")->setEnabled(false);

    // The toolbar's line commands; their keys work also while the toolbar is hidden.
    addAction("SearchFind", "&Find...", "find", QKeySequence("Ctrl+F"))->setIconText("Find");
    addAction("SearchReplace", "&Replace...", "replace", QKeySequence("Ctrl+R"))
        ->setIconText("Replace");
    addAction("SearchNext", "Find &Next", {}, QKeySequence(Qt::Key_F3));
    addAction("SpeedIndent", "Indent", "indent")->setToolTip("Indent (Tab)");
    addAction("SpeedOutdent", "Outdent", "outdent")->setToolTip("Outdent (Shift+Tab)");
    addAction("SpeedCommentBlock", "Comment", "comment", QKeySequence("Ctrl+B"))
        ->setToolTip("Comment Line");
    addAction("SpeedUnCommentBlock", "Uncomment", "uncomment", QKeySequence("Ctrl+Shift+B"))
        ->setToolTip("Uncomment Line");
    Action("SearchFind")->setToolTip("Find");
    Action("SearchReplace")->setToolTip("Replace");
    connect(Action("SearchFind"), &QAction::triggered, this, [this] { SearchFindClick(); });
    connect(Action("SearchReplace"), &QAction::triggered, this, [this] { SearchReplaceClick(); });
    connect(Action("SearchNext"), &QAction::triggered, this, [this] { SearchNextClick(); });
    connect(Action("SpeedIndent"), &QAction::triggered, this, [this] { SpeedIndentClick(); });
    connect(Action("SpeedOutdent"), &QAction::triggered, this, [this] { SpeedOutdentClick(); });
    connect(Action("SpeedCommentBlock"), &QAction::triggered, this,
            [this] { SpeedCommentBlockClick(); });
    connect(Action("SpeedUnCommentBlock"), &QAction::triggered, this,
            [this] { SpeedUnCommentBlockClick(); });

    addAction("PopUppercase", "&Uppercase", {}, QKeySequence("Ctrl+F5"));
    addAction("PopLowercase", "&Lowercase", {}, QKeySequence("Ctrl+Alt+F5"));
    addAction("PopCapSentence", "Capitalise &Sentence", {}, QKeySequence("Alt+F5"));
    addAction("PopCapWord", "Capitalise &Words", {}, QKeySequence("Shift+F5"));
    connect(Action("PopUppercase"), &QAction::triggered, this, [this] { PopUppercaseClick(); });
    connect(Action("PopLowercase"), &QAction::triggered, this, [this] { PopLowercaseClick(); });
    connect(Action("PopCapSentence"), &QAction::triggered, this, [this] { PopCapSentenceClick(); });
    connect(Action("PopCapWord"), &QAction::triggered, this, [this] { PopCapWordClick(); });

    for (const char* name :
         {"SearchFind", "SearchReplace", "SearchNext", "SpeedCommentBlock", "SpeedUnCommentBlock",
          "PopUppercase", "PopLowercase", "PopCapSentence", "PopCapWord"})
        QWidget::addAction(Action(name));

    // The pop-up menu's "&Save Page" shows the key of "&Save" and follows its state.
    addAction("PopSave", "&Save Page\tCtrl+S");
    connect(Action("PopSave"), &QAction::triggered, this, [this] { FileSaveClick(); });
    Action("PopSave")->setEnabled(Action("FileSave")->isEnabled());
    connect(Action("FileSave"), &QAction::changed, this,
            [this] { Action("PopSave")->setEnabled(Action("FileSave")->isEnabled()); });
}

void TMainForm::buildEditCommands() {
    // The "Change C&ase" sub-menu: one menu, shown in the Edit menu and the pop-up menu.
    m_edit->ChangeCaseMenu = new QMenu("Change C&ase", this);
    m_edit->ChangeCaseMenu->setObjectName("MenuChangeCase");
    for (const char* name : {"PopUppercase", "PopLowercase", "PopCapSentence", "PopCapWord"})
        m_edit->ChangeCaseMenu->addAction(Action(name));

    m_menuEdit->addSeparator();
    m_menuEdit->addMenu(m_edit->ChangeCaseMenu);
    m_menuEdit->addSeparator();
    for (const char* name : {"SearchFind", "SearchReplace", "SearchNext"})
        m_menuEdit->addAction(Action(name));

    m_tbEdit->addAction(Action("SearchFind"));
    m_tbEdit->addAction(Action("SearchReplace"));
    m_tbEdit->addSeparator();
    m_tbEdit->addAction(Action("SpeedIndent"));
    m_tbEdit->addAction(Action("SpeedOutdent"));
    m_tbEdit->addSeparator();
    m_tbEdit->addAction(Action("SpeedCommentBlock"));
    m_tbEdit->addAction(Action("SpeedUnCommentBlock"));

    // The editor's pop-up menu, also the program panel title's drop-down.
    QMenu* menu = new QMenu(this);
    menu->setObjectName("PopupMenu");
    for (const char* name : {"EditCut", "EditCopy", "EditPaste"})
        menu->addAction(Action(name));
    menu->addSeparator();
    menu->addAction(Action("EditDelete"));
    menu->addAction(Action("EditSelectAll"));
    menu->addSeparator();
    menu->addMenu(m_edit->ChangeCaseMenu);
    menu->addSeparator();
    menu->addAction(Action("SearchFind"));
    menu->addAction(Action("SearchReplace"));
    menu->addSeparator();
    menu->addAction(Action("PopSave"));
    menu->addSeparator();
    menu->addAction(Action("ViewResults"));
    menu->addAction(Action("ViewExplorer"));
    menu->addSeparator();
    menu->addAction(Action("PopClose"));
    connect(menu, &QMenu::aboutToShow, this, [this] { PopupMenuPopup(); });
    m_edit->EditorMenu = menu;

    QToolBar* titleTools = programTitleTools();
    auto* drop = new QToolButton(titleTools);
    drop->setObjectName("SpeedProgramDrop");
    drop->setIcon(TorvexIcon("dropdown"));
    drop->setToolTip("Menu");
    drop->setMenu(menu);
    drop->setPopupMode(QToolButton::InstantPopup);
    drop->setAutoRaise(true);
    titleTools->insertWidget(titleTools->actions().value(0), drop);

    applyEditorKeys(*m_editor);
    auto* input = new TEditorInput(*this, this);
    m_editor->installEventFilter(input);
    m_editor->viewport()->installEventFilter(input);

    // The keyword hint goes away whenever what it points at may have moved.
    m_formHint = new TFormHint(SymDatabase(), this);
    qApp->installEventFilter(new TEscapeWatch(*this, this));
    connect(m_editor, &QsciScintilla::cursorPositionChanged, this,
            [this](int, int) { hideHintWhenMoved(); });
    connect(m_editor, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int) { hideHintWhenMoved(); });
    connect(m_editor->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int) { hideHintWhenMoved(); });
    connect(m_editor->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int) { hideHintWhenMoved(); });

    // The gutter: bookmarks and the explorer's marks; the line colour markers paint lines.
    m_editor->setMarginType(1, QsciScintilla::SymbolMargin);
    m_editor->setMarginWidth(1, kGutterWidth);
    unsigned gutterMask = (1u << kBookmarkCount) - 1;
    for (int image = 3; image <= 11; ++image)
        gutterMask |= 1u << (TExplorerLink::kFirstMarker + image);
    m_editor->setMarginMarkerMask(1, int(gutterMask));
    for (int n = 0; n < kBookmarkCount; ++n)
        m_editor->markerDefine(bookmarkImage(n), n);
    m_editor->SendScintilla(Sci::SCI_INDICSETSTYLE, kLineTextIndicator, Sci::INDIC_TEXTFORE);
    m_editor->SendScintilla(Sci::SCI_INDICSETFLAGS, kLineTextIndicator,
                            Sci::SC_INDICFLAG_VALUEBEFORE);

    // Line colours stay on their line numbers: an edit that moves text repaints them.
    connect(m_editor, &QsciScintilla::textChanged, this, [this] {
        const TFileItem* page = ActivePage();
        if (m_edit->LineColorsPainted || (page && !page->LineColors.Empty()))
            RepaintLineColors();
    });
    connect(this, &TMainForm::PageLoaded, this, [this] { RepaintLineColors(); });

    if (QClipboard* cb = QApplication::clipboard()) {
        m_edit->ClipboardHasText = !cb->text().isEmpty();
        connect(cb, &QClipboard::dataChanged, this, [this, cb] {
            m_edit->ClipboardHasText = !cb->text().isEmpty();
            UpdateEditCommands();
        });
    }
    UpdateEditCommands();
}

QMenu* TMainForm::EditorPopupMenu() const {
    return m_edit->EditorMenu;
}
QMenu* TMainForm::ChangeCaseMenu() const {
    return m_edit->ChangeCaseMenu;
}

// ---------------------------------------------------------------------------------------------
// Enabling.

bool TMainForm::editorTextBlank() const {
    // Asked at every selection change: the text is read until its first visible character
    // rather than copied.
    const long length = m_editor->SendScintilla(Sci::SCI_GETLENGTH);
    for (long pos = 0; pos < length; ++pos) {
        const auto c = static_cast<unsigned char>(m_editor->SendScintilla(Sci::SCI_GETCHARAT, pos));
        if (c > ' ')
            return false;
    }
    return true;
}

void TMainForm::updateUndoCommands() {
    Action("EditUndo")->setEnabled(m_editor->isUndoAvailable());
    Action("EditRedo")->setEnabled(m_editor->isRedoAvailable());
    Action("EditSelectAll")->setEnabled(!editorTextBlank());
}

void TMainForm::UpdateEditCommands() {
    const bool selected = m_editor->hasSelectedText();
    updateUndoCommands();
    Action("EditPaste")->setEnabled(m_edit->ClipboardHasText && !m_editor->isReadOnly());
    Action("EditCut")->setEnabled(selected);
    Action("EditCopy")->setEnabled(selected);
    Action("EditDelete")->setEnabled(selected);
    if (m_edit->ChangeCaseMenu)
        m_edit->ChangeCaseMenu->menuAction()->setEnabled(selected);
}

void TMainForm::PopupMenuPopup() {
    UpdateEditCommands();
    Action("ViewResults")->setEnabled(m_formResults && m_formResults->HasAnything());
    Action("ViewResults")->setChecked(ResultsPanelVisible());
    Action("ViewExplorer")->setChecked(ExplorerPanelVisible());
}

void TMainForm::requestParse() {
    if (m_explorerLink)
        m_explorerLink->RequestParse();
}

// ---------------------------------------------------------------------------------------------
// Undo, redo, the clipboard.

void TMainForm::EditUndoClick() {
    m_editor->undo();
    UpdateEditCommands();
    requestParse();
}

void TMainForm::EditRedoClick() {
    m_editor->redo();
    UpdateEditCommands();
    requestParse();
}

void TMainForm::EditCutClick() {
    // Plain text only: the rich-text copy and the commit format come with the exporter.
    m_editor->cut();
    requestParse();
}

void TMainForm::EditCopyClick() {
    m_editor->copy();
    requestParse();
}

void TMainForm::EditPasteClick() {
    m_editor->paste();
    requestParse();
}

void TMainForm::EditDeleteClick() {
    m_editor->removeSelectedText();
    requestParse();
}

void TMainForm::EditSelectAllClick() {
    m_editor->selectAll();
}

// ---------------------------------------------------------------------------------------------
// Line commands and case changes.

namespace {

TTextPoint pointAt(const QsciScintilla& e, long pos) {
    const long line = e.SendScintilla(Sci::SCI_LINEFROMPOSITION, pos);
    const long lineStart = e.SendScintilla(Sci::SCI_POSITIONFROMLINE, line);
    const long column = e.SendScintilla(Sci::SCI_COUNTCHARACTERS, lineStart, pos);
    return {int(line + 1), int(column + 1)};
}

long positionAt(const QsciScintilla& e, TTextPoint p) {
    const long lines = e.SendScintilla(Sci::SCI_GETLINECOUNT);
    const long line = std::clamp<long>(p.Line - 1, 0, lines - 1);
    const long lineStart = e.SendScintilla(Sci::SCI_POSITIONFROMLINE, line);
    const long lineEnd = e.SendScintilla(Sci::SCI_GETLINEENDPOSITION, line);
    if (p.Column <= 1)
        return lineStart;
    const long pos = e.SendScintilla(Sci::SCI_POSITIONRELATIVE, lineStart, long(p.Column - 1));
    return pos <= 0 || pos > lineEnd ? lineEnd : pos;
}

std::string textRange(const QsciScintilla& e, long start, long end) {
    if (end <= start)
        return {};
    std::string bytes(size_t(end - start) + 1, '\0');
    e.SendScintilla(Sci::SCI_GETTEXTRANGE, start, end, bytes.data());
    bytes.resize(size_t(end - start));
    return bytes;
}

/// The word around position at: [start, end), empty when there is none. Word characters never
/// include a line break, so the word lies on at's line.
std::pair<long, long> wordRangeAt(const QsciScintilla& e, long at) {
    const long start =
        e.SendScintilla(Sci::SCI_WORDSTARTPOSITION, static_cast<unsigned long>(at), 1L);
    const long end = e.SendScintilla(Sci::SCI_WORDENDPOSITION, static_cast<unsigned long>(at), 1L);
    return {start, end};
}

} // namespace

void TMainForm::lineCommand(bool comment) {
    if (!ActivePage() || m_editor->isReadOnly())
        return;
    const long anchor = m_editor->SendScintilla(Sci::SCI_GETANCHOR);
    const long caret = m_editor->SendScintilla(Sci::SCI_GETCURRENTPOS);
    TLineBlock block;
    block.SelStart = pointAt(*m_editor, std::min(anchor, caret));
    block.SelEnd = pointAt(*m_editor, std::max(anchor, caret));
    const TLineRange lines = TouchedLines(block.SelStart, block.SelEnd);
    block.FirstLine = lines.First;
    const char* text =
        static_cast<const char*>(m_editor->SendScintillaPtrResult(Sci::SCI_GETCHARACTERPOINTER));
    if (!text)
        return;
    for (int line = lines.First; line <= lines.Last; ++line) {
        const long start = m_editor->SendScintilla(Sci::SCI_POSITIONFROMLINE, long(line - 1));
        const long end = m_editor->SendScintilla(Sci::SCI_GETLINEENDPOSITION, long(line - 1));
        block.Lines.emplace_back(text + start, size_t(end - start));
    }
    const TLineCommandResult r = comment ? CommentLines(block) : UncommentLines(block);
    if (r.Changes.empty())
        return;
    m_editor->SendScintilla(Sci::SCI_BEGINUNDOACTION);
    // From the last line up, so the earlier lines' positions still hold.
    for (auto it = r.Changes.rbegin(); it != r.Changes.rend(); ++it) {
        const long pos =
            m_editor->SendScintilla(Sci::SCI_POSITIONFROMLINE, long(it->Line - 1)) + it->Offset;
        if (comment)
            m_editor->SendScintilla(Sci::SCI_INSERTTEXT, uintptr_t(pos), "'");
        else
            m_editor->SendScintilla(Sci::SCI_DELETERANGE, static_cast<unsigned long>(pos), 1L);
    }
    m_editor->SendScintilla(Sci::SCI_ENDUNDOACTION);
    const long newStart = positionAt(*m_editor, r.SelStart);
    const long newEnd = positionAt(*m_editor, r.SelEnd);
    // The caret stays at the end of the selection it was at.
    if (caret < anchor)
        m_editor->SendScintilla(Sci::SCI_SETSEL, static_cast<unsigned long>(newEnd), newStart);
    else
        m_editor->SendScintilla(Sci::SCI_SETSEL, static_cast<unsigned long>(newStart), newEnd);
    SetModified(true);
    requestParse();
}

void TMainForm::SpeedCommentBlockClick() {
    lineCommand(true);
}
void TMainForm::SpeedUnCommentBlockClick() {
    lineCommand(false);
}

void TMainForm::SpeedIndentClick() {
    m_editor->SendScintilla(Sci::SCI_TAB);
    m_editor->setFocus();
    requestParse();
}

void TMainForm::SpeedOutdentClick() {
    m_editor->SendScintilla(Sci::SCI_BACKTAB);
    m_editor->setFocus();
    requestParse();
}

void TMainForm::EditBlockIndent(bool indent) {
    if (!ActivePage() || m_editor->isReadOnly())
        return;
    int first = 0, index = 0, last = 0, lastIndex = 0;
    m_editor->getSelection(&first, &index, &last, &lastIndex);
    if (first < 0) {
        m_editor->getCursorPosition(&first, &index);
        last = first;
    } else if (last > first && lastIndex == 0) {
        // A block selected down to the start of a line ends on the line before.
        --last;
    }
    m_editor->beginUndoAction();
    for (int line = first; line <= last; ++line) {
        if (indent)
            m_editor->indent(line);
        else
            m_editor->unindent(line);
    }
    m_editor->endUndoAction();
    requestParse();
}

void TMainForm::changeCase(int change) {
    if (!ActivePage() || !m_editor->hasSelectedText() || m_editor->isReadOnly())
        return;
    const long anchor = m_editor->SendScintilla(Sci::SCI_GETANCHOR);
    const long caret = m_editor->SendScintilla(Sci::SCI_GETCURRENTPOS);
    const long start = std::min(anchor, caret);
    const long end = std::max(anchor, caret);
    const std::string before = textRange(*m_editor, start, end);
    const std::string after = ChangeCase(before, TCaseChange(change));
    if (after != before) {
        // Same length (only ASCII letters change): the selection stays as it was.
        m_editor->SendScintilla(Sci::SCI_SETTARGETSTART, start);
        m_editor->SendScintilla(Sci::SCI_SETTARGETEND, end);
        m_editor->SendScintilla(Sci::SCI_REPLACETARGET, uintptr_t(after.size()), after.c_str());
        m_editor->SendScintilla(Sci::SCI_SETSEL, static_cast<unsigned long>(anchor), caret);
    }
    requestParse();
}

void TMainForm::PopUppercaseClick() {
    changeCase(int(TCaseChange::Upper));
}
void TMainForm::PopLowercaseClick() {
    changeCase(int(TCaseChange::Lower));
}
void TMainForm::PopCapSentenceClick() {
    changeCase(int(TCaseChange::Sentence));
}
void TMainForm::PopCapWordClick() {
    changeCase(int(TCaseChange::Words));
}

// ---------------------------------------------------------------------------------------------
// Find, replace, find next.

TFindDialog& TMainForm::FindDialog() {
    if (!m_edit->FindDialog) {
        m_edit->FindDialog = new TFindDialog(false, this);
        m_edit->FindDialog->OnFind = [this] { FindDialogFind(); };
    }
    return *m_edit->FindDialog;
}

TFindDialog& TMainForm::ReplaceDialog() {
    if (!m_edit->ReplaceDialog) {
        m_edit->ReplaceDialog = new TFindDialog(true, this);
        m_edit->ReplaceDialog->SetWholeWord(true);
        m_edit->ReplaceDialog->OnFind = [this] { ReplaceDialogFind(); };
        m_edit->ReplaceDialog->OnReplace = [this] { ReplaceDialogReplace(); };
        m_edit->ReplaceDialog->OnReplaceAll = [this] { ReplaceDialogReplaceAll(); };
    }
    return *m_edit->ReplaceDialog;
}

QString TMainForm::wordAtCaret(bool select) {
    const auto [start, end] =
        wordRangeAt(*m_editor, m_editor->SendScintilla(Sci::SCI_GETCURRENTPOS));
    if (end <= start)
        return {};
    if (select)
        m_editor->SendScintilla(Sci::SCI_SETSEL, static_cast<unsigned long>(start), end);
    return QString::fromStdString(textRange(*m_editor, start, end));
}

void TMainForm::SearchFindClick() {
    const QString selected = m_editor->selectedText();
    QString text;
    if (!IsBlankText(selected.toStdString()))
        text = selected;
    else
        text = wordAtCaret(true);
    TFindDialog& dlg = FindDialog();
    if (!text.isEmpty())
        dlg.SetFindText(text);
    dlg.Present();
}

void TMainForm::SearchReplaceClick() {
    const bool selected = m_editor->hasSelectedText();
    TFindDialog& dlg = ReplaceDialog();
    dlg.SetFindText(wordAtCaret(!selected));
    dlg.Present();
}

void TMainForm::SearchNextClick() {
    TFindDialog& dlg = FindDialog();
    const QString selected = m_editor->selectedText();
    if (!IsBlankText(selected.toStdString())) {
        dlg.SetFindText(selected);
        FindDialogFind();
    } else if (!dlg.FindText().isEmpty()) {
        FindDialogFind();
    } else {
        dlg.SetFindText(wordAtCaret(false));
        dlg.Present();
    }
}

void TMainForm::FindDialogFind() {
    const TFindDialog& dlg = FindDialog();
    SearchText(dlg.FindText(), dlg.WholeWord(), dlg.MatchCase(), dlg.Down());
}

void TMainForm::ReplaceDialogFind() {
    const TFindDialog& dlg = ReplaceDialog();
    SearchText(dlg.FindText(), dlg.WholeWord(), dlg.MatchCase(), dlg.Down());
}

void TMainForm::ReplaceDialogReplace() {
    const TFindDialog& dlg = ReplaceDialog();
    if (m_editor->hasSelectedText() && !m_editor->isReadOnly()) {
        const long start = m_editor->SendScintilla(Sci::SCI_GETSELECTIONSTART);
        m_editor->replaceSelectedText(dlg.ReplaceText());
        // Searching up goes on before the replacement, not into it.
        if (!dlg.Down())
            m_editor->SendScintilla(Sci::SCI_GOTOPOS, start);
        SetModified(true);
    }
    SearchText(dlg.FindText(), dlg.WholeWord(), dlg.MatchCase(), dlg.Down());
    requestParse();
}

void TMainForm::ReplaceDialogReplaceAll() {
    const TFindDialog& dlg = ReplaceDialog();
    if (ReplaceAllText(dlg.FindText(), dlg.ReplaceText(), dlg.WholeWord(), dlg.MatchCase(),
                       dlg.Down()) > 0)
        SetModified(true);
    requestParse();
}

bool TMainForm::SearchText(const QString& text, bool wholeWord, bool matchCase, bool down) {
    if (text.isEmpty())
        return false;
    const QByteArray what = text.toUtf8();
    const long flags =
        (wholeWord ? Sci::SCFIND_WHOLEWORD : 0) | (matchCase ? Sci::SCFIND_MATCHCASE : 0);
    auto findFrom = [&](long from) {
        const long length = m_editor->SendScintilla(Sci::SCI_GETLENGTH);
        m_editor->SendScintilla(Sci::SCI_SETSEARCHFLAGS, flags);
        m_editor->SendScintilla(Sci::SCI_SETTARGETSTART, from);
        m_editor->SendScintilla(Sci::SCI_SETTARGETEND, down ? length : 0L);
        const long pos =
            m_editor->SendScintilla(Sci::SCI_SEARCHINTARGET, uintptr_t(what.size()), what.data());
        if (pos < 0)
            return false;
        const long end = m_editor->SendScintilla(Sci::SCI_GETTARGETEND);
        // The caret goes to the end the search moves on from.
        if (down)
            m_editor->SendScintilla(Sci::SCI_SETSEL, static_cast<unsigned long>(pos), end);
        else
            m_editor->SendScintilla(Sci::SCI_SETSEL, static_cast<unsigned long>(end), pos);
        return true;
    };
    const long anchor = m_editor->SendScintilla(Sci::SCI_GETANCHOR);
    const long caret = m_editor->SendScintilla(Sci::SCI_GETCURRENTPOS);
    // From the caret, past a selected match rather than into it again.
    if (findFrom(down ? std::max(anchor, caret) : std::min(anchor, caret)))
        return true;
    const int top = m_editor->firstVisibleLine();
    // Once more over the whole text: from its start, or upwards from its very end (the last
    // line's start would miss what stands on the last line).
    if (findFrom(down ? 0L : m_editor->SendScintilla(Sci::SCI_GETLENGTH)))
        return true;
    m_editor->SendScintilla(Sci::SCI_SETSEL, static_cast<unsigned long>(anchor), caret);
    m_editor->setFirstVisibleLine(top);
    ShowMessageDialog("Search string '" + text + "' not found", TMsgDlgType::Information, mbOK);
    return false;
}

int TMainForm::ReplaceAllText(const QString& text, const QString& replacement, bool wholeWord,
                              bool matchCase, bool down) {
    if (text.isEmpty() || m_editor->isReadOnly())
        return 0;
    const QByteArray what = text.toUtf8();
    const QByteArray with = replacement.toUtf8();
    const long flags =
        (wholeWord ? Sci::SCFIND_WHOLEWORD : 0) | (matchCase ? Sci::SCFIND_MATCHCASE : 0);
    const TTextPoint caret = pointAt(*m_editor, m_editor->SendScintilla(Sci::SCI_GETCURRENTPOS));
    const int top = m_editor->firstVisibleLine();
    int count = 0;
    m_editor->SendScintilla(Sci::SCI_BEGINUNDOACTION);
    m_editor->SendScintilla(Sci::SCI_SETSEARCHFLAGS, flags);
    long from = down ? 0 : m_editor->SendScintilla(Sci::SCI_GETLENGTH);
    for (;;) {
        m_editor->SendScintilla(Sci::SCI_SETTARGETSTART, from);
        m_editor->SendScintilla(Sci::SCI_SETTARGETEND,
                                down ? m_editor->SendScintilla(Sci::SCI_GETLENGTH) : 0L);
        const long pos =
            m_editor->SendScintilla(Sci::SCI_SEARCHINTARGET, uintptr_t(what.size()), what.data());
        if (pos < 0)
            break;
        const long replaced =
            m_editor->SendScintilla(Sci::SCI_REPLACETARGET, uintptr_t(with.size()), with.data());
        ++count;
        // Never into the replacement itself: it may hold the search text again.
        from = down ? pos + replaced : pos;
        if (!down && from == 0)
            break;
    }
    m_editor->SendScintilla(Sci::SCI_ENDUNDOACTION);
    // The caret goes back to its line and column, as far as they still exist.
    m_editor->SendScintilla(Sci::SCI_GOTOPOS, positionAt(*m_editor, caret));
    m_editor->setFirstVisibleLine(top);
    return count;
}

// ---------------------------------------------------------------------------------------------
// Special line colours and the highlighted result line.

void TMainForm::LineColorAdd(int line, uint32_t background, uint32_t text) {
    TFileItem* page = ActivePage();
    if (!page)
        return;
    page->LineColors.Add(line, background, text);
    RepaintLineColors();
}

void TMainForm::LineColorRemove(int line) {
    TFileItem* page = ActivePage();
    if (!page)
        return;
    if (page->LineColors.Remove(line))
        RepaintLineColors();
}

void TMainForm::LineColorsClear() {
    for (int i = 0; i < PageCount(); ++i)
        PageAt(i)->LineColors.Clear();
    RepaintLineColors();
}

void TMainForm::RepaintLineColors() {
    // Everything painted before goes, also what another page left in this document.
    for (int marker : kLineBackMarkers)
        m_editor->markerDeleteAll(marker);
    m_editor->SendScintilla(Sci::SCI_SETINDICATORCURRENT, kLineTextIndicator);
    m_editor->SendScintilla(Sci::SCI_INDICATORCLEARRANGE, 0L,
                            m_editor->SendScintilla(Sci::SCI_GETLENGTH));
    m_edit->LineColorsPainted = false;

    const TFileItem* page = nullptr;
    if (m_shownPage && m_activeIndex >= 0 && m_shownPage == m_pages[size_t(m_activeIndex)].get())
        page = m_shownPage->Item.get();
    THighlightedLine highlight;
    if (m_compile) {
        highlight.Line = m_compile->HighlightLine;
        highlight.BackColor = toColorRef(m_compile->HighlightBackground);
        highlight.TextColor = toColorRef(m_compile->HighlightText);
    }
    const std::vector<TLineColor> painted =
        PaintedLineColors(page ? &page->LineColors : nullptr, highlight);
    const int lines = m_editor->lines();
    std::vector<TColorRef> pool; // the background colour of each marker in use
    for (const TLineColor& c : painted) {
        if (c.Line > lines)
            break;
        auto it = std::find(pool.begin(), pool.end(), c.BackColor);
        size_t slot = size_t(it - pool.begin());
        if (it == pool.end()) {
            if (pool.size() < std::size(kLineBackMarkers)) {
                pool.push_back(c.BackColor);
                const int marker = kLineBackMarkers[slot];
                m_editor->markerDefine(QsciScintilla::Background, marker);
                m_editor->setMarkerBackgroundColor(toQColor(c.BackColor), marker);
            } else {
                slot = nearestColour(pool, c.BackColor);
            }
        }
        m_editor->markerAdd(c.Line - 1, kLineBackMarkers[slot]);
        const long start = m_editor->SendScintilla(Sci::SCI_POSITIONFROMLINE, long(c.Line - 1));
        const long end = m_editor->SendScintilla(Sci::SCI_GETLINEENDPOSITION, long(c.Line - 1));
        m_editor->SendScintilla(Sci::SCI_SETINDICATORVALUE,
                                long(c.TextColor & Sci::SC_INDICVALUEMASK) | Sci::SC_INDICVALUEBIT);
        m_editor->SendScintilla(Sci::SCI_INDICATORFILLRANGE, static_cast<unsigned long>(start),
                                end - start);
        m_edit->LineColorsPainted = true;
    }
}

// ---------------------------------------------------------------------------------------------
// Bookmarks.

void TMainForm::ToggleBookmark(int n) {
    const TFileItem* page = ActivePage();
    if (n < 0 || n >= kBookmarkCount || !page)
        return;
    int line = 0, index = 0;
    m_editor->getCursorPosition(&line, &index);
    if (m_editor->markersAtLine(line) & (1u << n)) {
        m_editor->markerDelete(line, n);
        return;
    }
    m_editor->markerDeleteAll(n);
    m_editor->markerAdd(line, n);
    auto& columns = m_edit->BookmarkColumns[page];
    columns[size_t(n)] = pointAt(*m_editor, m_editor->SendScintilla(Sci::SCI_GETCURRENTPOS)).Column;
}

void TMainForm::GotoBookmark(int n) {
    const TFileItem* page = ActivePage();
    if (n < 0 || n >= kBookmarkCount || !page)
        return;
    const int line = m_editor->markerFindNext(0, 1u << n);
    if (line < 0)
        return;
    int column = 1;
    if (auto it = m_edit->BookmarkColumns.find(page); it != m_edit->BookmarkColumns.end())
        column = std::max(it->second[size_t(n)], 1);
    m_editor->SendScintilla(Sci::SCI_GOTOPOS, positionAt(*m_editor, {line + 1, column}));
}

int TMainForm::BookmarkLine(int n) const {
    if (n < 0 || n >= kBookmarkCount)
        return 0;
    const int line = m_editor->markerFindNext(0, 1u << n);
    return line < 0 ? 0 : line + 1;
}

// ---------------------------------------------------------------------------------------------
// Keyword hints.

void TMainForm::HideKeywordHint() {
    if (m_formHint)
        m_formHint->HideHint();
}

TMainForm::THintAnchor TMainForm::hintAnchor() const {
    return {m_editor->SendScintilla(Sci::SCI_GETCURRENTPOS),
            m_editor->SendScintilla(Sci::SCI_GETFIRSTVISIBLELINE),
            m_editor->SendScintilla(Sci::SCI_GETXOFFSET)};
}

void TMainForm::hideHintWhenMoved() {
    if (m_formHint && m_formHint->isVisible() && !(hintAnchor() == m_hintAnchor))
        m_formHint->HideHint();
}

bool TMainForm::editorLineVisible(int line) const {
    const long first = m_editor->SendScintilla(Sci::SCI_GETFIRSTVISIBLELINE);
    const long onScreen = m_editor->SendScintilla(Sci::SCI_LINESONSCREEN);
    const long shown =
        m_editor->SendScintilla(Sci::SCI_VISIBLEFROMDOCLINE, static_cast<unsigned long>(line));
    return m_editor->SendScintilla(Sci::SCI_GETLINEVISIBLE, static_cast<unsigned long>(line)) &&
           shown >= first && shown < first + std::max(1L, onScreen);
}

bool TMainForm::paramHintWord(QString& keyword, long& start, int& line) const {
    const long pos = m_editor->SendScintilla(Sci::SCI_GETCURRENTPOS);
    line = int(m_editor->SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(pos)));
    // Just after the space that was typed, the word is the one before it.
    long at = pos;
    if (pos > 0) {
        const int before =
            int(m_editor->SendScintilla(Sci::SCI_GETCHARAT, static_cast<unsigned long>(pos - 1)));
        if (before == ' ' || before == '\t')
            at = pos - 1;
    }
    const auto [wordStart, end] = wordRangeAt(*m_editor, at);
    start = wordStart;
    if (end <= start)
        return false;
    if (m_editor->SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(start)) !=
        line)
        return false;
    // The lexer knows strings and comments (block comments too): ask it for the word's kind,
    // styling the line first since styling otherwise waits for painting.
    m_editor->SendScintilla(Sci::SCI_COLOURISE, 0UL, end);
    const int style =
        int(m_editor->SendScintilla(Sci::SCI_GETSTYLEAT, static_cast<unsigned long>(start)));
    const int kind =
        style >= TTorvexLexer::kVariantBase ? (style - TTorvexLexer::kVariantBase) / 3 : style;
    if (kind == SymKind::String || kind == SymKind::Comment)
        return false;
    keyword = QString::fromStdString(plat::toLowerAscii(textRange(*m_editor, start, end)));
    return true;
}

bool TMainForm::ShowParamHint() {
    if (!m_formHint || !EditorOptions().ShowParamHint)
        return false;
    QString keyword;
    long start = 0;
    int line = 0;
    if (!paramHintWord(keyword, start, line) || !editorLineVisible(line))
        return false;
    if (!m_formHint->SetKeyword(keyword))
        return false;
    m_formHint->Bounds = QRect(mapToGlobal(QPoint(0, 0)), size());
    m_formHint->TextHeight =
        int(m_editor->SendScintilla(Sci::SCI_TEXTHEIGHT, static_cast<unsigned long>(line)));
    const QPoint at(int(m_editor->SendScintilla(Sci::SCI_POINTXFROMPOSITION, 0UL, start)),
                    int(m_editor->SendScintilla(Sci::SCI_POINTYFROMPOSITION, 0UL, start)));
    const QPoint screen = m_editor->viewport()->mapToGlobal(at);
    m_formHint->PlaceAt(line, screen.x(), screen.y() + 16);
    m_hintAnchor = hintAnchor();
    m_formHint->ShowHint();
    return true;
}

void TMainForm::KeywordHelp() {
    if (!m_formHint)
        return;
    int caretLine = 0, caretIndex = 0;
    m_editor->getCursorPosition(&caretLine, &caretIndex);
    if (EditorOptions().ShowParamHint) {
        if (m_formHint->isVisible()) {
            if (m_formHint->OpenHelp()) {
                m_formHint->HideHint();
                return;
            }
        } else {
            if (ShowParamHint())
                return;
            if (editorLineVisible(caretLine) && m_formHint->ShowAgain(caretLine)) {
                m_hintAnchor = hintAnchor();
                return;
            }
        }
    }
    if (!editorLineVisible(caretLine))
        return;
    const QString word = wordAtCaret(false);
    if (!word.isEmpty())
        m_formHint->OpenHelpOf(QString::fromStdString(plat::toLowerAscii(word.toStdString())));
}
