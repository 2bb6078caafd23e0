// The main window's editing commands: undo, redo and the clipboard, comment and uncomment,
// indent and outdent, the case changes, find, replace and find next with their dialogs, the
// "Edit" toolbar, the editor's pop-up menu, the enabling of all of these, the special line
// colours with the highlighted result line, and the bookmarks. The rules for lines and case
// live in the shell's edit rules; this file applies them to the editor.

#include "ui/UnitMainEdit.h"

#include "language/cSymDatabase.h"
#include "options/cEditorOptions.h"
#include "platform/TextUtil.h"
#include "shell/cEditRules.h"
#include "shell/cFileItem.h"
#include "shell/cLineColors.h"
#include "ui/TorvexApplication.h"
#include "ui/TorvexLexer.h"
#include "ui/UnitExplorer.h"
#include "ui/UnitHint.h"
#include "ui/UnitMain.h"
#include "ui/UnitMainCompile.h"
#include "ui/UnitResults.h"
#include "ui/cActionNames.h"
#include "ui/cDialogs.h"
#include "ui/cImages.h"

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

// Packs only the red, green and blue channels into a TColorRef; any alpha in the QColor is
// dropped.
TColorRef toColorRef(const QColor& c) {
    return MakeColorRef(uint8_t(c.red()), uint8_t(c.green()), uint8_t(c.blue()));
}

/// The bookmark a key press means (Ctrl with a digit, with or without Shift), or -1. With
/// Shift held the key reports the shifted symbol of the digit.
int bookmarkDigit(const QKeyEvent& k) {
    // The keypad flag is removed so that digits typed on the numeric keypad count the same as the
    // digits on the main row.
    const Qt::KeyboardModifiers mods = k.modifiers() & ~Qt::KeypadModifier;
    // Ctrl must be held and Alt and Meta must not be. Shift is left free because it chooses
    // between toggling and jumping.
    if (!(mods & Qt::ControlModifier) || (mods & (Qt::AltModifier | Qt::MetaModifier)))
        return -1;
    const int key = k.key();
    // Some key events report the plain digit even with Shift held. Those are taken directly, so
    // Ctrl+Shift+5 and Ctrl+5 both give 5 in that case.
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return key - Qt::Key_0;
    // The table is only read when Shift is held, so Ctrl with a bare symbol key such as Ctrl+#
    // means no bookmark.
    if (mods & Qt::ShiftModifier) {
        // Each symbol's index is the digit it is shifted from. For example, a press reported as
        // Key_NumberSign is found at index 3, so the result is bookmark 3.
        static const int shifted[TEditor::kBookmarkCount] = {
            Qt::Key_ParenRight, Qt::Key_Exclam,   Qt::Key_At,          Qt::Key_NumberSign,
            Qt::Key_Dollar,     Qt::Key_Percent,  Qt::Key_AsciiCircum, Qt::Key_Ampersand,
            Qt::Key_Asterisk,   Qt::Key_ParenLeft};
        for (int n = 0; n < TEditor::kBookmarkCount; ++n)
            if (key == shifted[n])
                return n;
    }
    // Any other key, or a shifted symbol that isn't in the table, means no bookmark.
    return -1;
}

/// Ctrl+Shift+I (block indent, 1), Ctrl+Shift+U (block unindent, -1) or neither (0).
int blockIndentKey(const QKeyEvent& k) {
    // The keypad flag is removed here as well, so the test below matches only the modifiers the
    // user chose.
    const Qt::KeyboardModifiers mods = k.modifiers() & ~Qt::KeypadModifier;
    if (mods != (Qt::ControlModifier | Qt::ShiftModifier))
        return 0;
    if (k.key() == Qt::Key_I)
        return 1;
    if (k.key() == Qt::Key_U)
        return -1;
    return 0;
}

// Joins modifiers and key into the single int that QsciCommand's setKey and setAlternateKey take.
// A key of 0 means no key.
int keyCode(Qt::KeyboardModifiers mods, Qt::Key key) {
    return QKeyCombination(mods, key).toCombined();
}

/// The editor's own key table as users of this environment know it: Ctrl+Y deletes the line,
/// Ctrl+Shift+Y the rest of the line, Ctrl+T the word; redo is Ctrl+Shift+Z only. The editor
/// library's own case keys go: its case changes would touch letters outside A-Z, and
/// Ctrl+Shift+U is block unindent here.
void applyEditorKeys(QsciScintilla& e) {
    // The command set is the editor's own, so these changes apply only to this editor.
    QsciCommandSet* commands = e.standardCommands();
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    // Passing 0 for both keys unbinds a command entirely. The releases below use this to free keys
    // for later bindings.
    auto bind = [commands](QsciCommand::Command c, int key, int alternate) {
        if (QsciCommand* cmd = commands->find(c)) {
            // The alternate first: clearing an old alternate must not clear the new key.
            cmd->setAlternateKey(alternate);
            // The main key is set after the alternate, as the comment above requires.
            cmd->setKey(key);
        }
    };
    // Keys that are taken over below are released first.
    bind(QsciCommand::LineTranspose, 0, 0);
    // The library's upper-case and lower-case commands lose their keys. Case changes go through
    // the Change Case actions and ChangeCaseOfSelection instead.
    bind(QsciCommand::SelectionUpperCase, 0, 0);
    bind(QsciCommand::SelectionLowerCase, 0, 0);
    // Redo gets no alternate, which leaves Ctrl+Y free for LineDelete on the next line.
    bind(QsciCommand::Redo, keyCode(ctrlShift, Qt::Key_Z), 0);
    bind(QsciCommand::LineDelete, keyCode(ctrl, Qt::Key_Y), 0);
    // Deleting to the end of the line keeps Ctrl+Shift+Delete as a second key next to
    // Ctrl+Shift+Y.
    bind(QsciCommand::DeleteLineRight, keyCode(ctrlShift, Qt::Key_Y),
         keyCode(ctrlShift, Qt::Key_Delete));
    // Ctrl+T becomes the second key for deleting the word to the right, the key released from
    // LineTranspose above.
    bind(QsciCommand::DeleteWordRight, keyCode(ctrl, Qt::Key_Delete), keyCode(ctrl, Qt::Key_T));
}

/// The editor's bookmark and block indent keys and its pop-up menu.
class TEditorInput : public QObject {
public:
    // Holds a reference to the main window, so the filter must not outlive it. Making the window
    // its parent, as buildEditCommands does, ensures this.
    TEditorInput(TMainForm& main, QObject* parent) : QObject(parent), m_main(main) {}

protected:
    // Watches two objects. It handles key events on the editor itself and the context menu on the
    // editor's viewport, where a scroll area receives its mouse events.
    bool eventFilter(QObject* watched, QEvent* e) override {
        // The parameter hint is offered when Space is released rather than pressed, so the space
        // is already in the text when the word before it is read.
        if (watched == m_main.Editor() && e->type() == QEvent::KeyRelease) {
            auto* k = static_cast<QKeyEvent*>(e);
            // Auto-repeat is ignored so that holding Space does not show the hint over and over.
            if (k->key() == Qt::Key_Space && !k->isAutoRepeat())
                m_main.ShowParamHint();
            // Key releases always go on to the editor.
            return false;
        }
        if (watched == m_main.Editor() &&
            (e->type() == QEvent::KeyPress || e->type() == QEvent::ShortcutOverride)) {
            auto* k = static_cast<QKeyEvent*>(e);
            if (k->key() == Qt::Key_F1 && k->modifiers() == Qt::NoModifier) {
                // Accepting the override claims F1 for the editor before any window shortcut can
                // take it.
                k->accept();
                // The action runs only on the KeyPress, so one press acts once although the filter
                // sees the key twice.
                if (e->type() == QEvent::KeyPress)
                    m_main.KeywordHelp();
                // Returning true keeps the editor from seeing F1 at all.
                return true;
            }
            // Block indent and unindent use the same two-event pattern. The override is claimed
            // and the command runs on the KeyPress.
            const int indent = blockIndentKey(*k);
            if (indent != 0) {
                k->accept();
                // A value of 1 indents and -1 unindents, as blockIndentKey returns.
                if (e->type() == QEvent::KeyPress)
                    m_main.EditBlockIndent(indent > 0);
                return true;
            }
            const int n = bookmarkDigit(*k);
            // Any key that isn't a bookmark key falls through to the editor and its own key table.
            if (n < 0)
                return false;
            // The keys belong to the editor, whatever shortcuts others have given them.
            k->accept();
            // On the KeyPress, Shift toggles the bookmark and the plain Ctrl+digit jumps to it.
            if (e->type() == QEvent::KeyPress) {
                // The Shift test uses the raw modifiers. bookmarkDigit has already rejected Alt
                // and Meta and required Ctrl.
                if (k->modifiers() & Qt::ShiftModifier)
                    m_main.ToggleBookmark(n);
                else
                    m_main.GotoBookmark(n);
            }
            return true;
        }
        // The window's pop-up menu is shown at the mouse's screen position. Returning true stops
        // the editor library from opening its own menu as well.
        if (watched == m_main.Editor()->viewport() && e->type() == QEvent::ContextMenu) {
            // The window's menu instead of the editor library's own.
            m_main.EditorPopupMenu()->popup(static_cast<QContextMenuEvent*>(e)->globalPos());
            return true;
        }
        // Every other event on the watched objects passes through untouched.
        return false;
    }

private:
    TMainForm& m_main;
};

/// Esc anywhere in the main window hides the keyword hint; the key goes on to its receiver.
class TEscapeWatch : public QObject {
public:
    // Installed on the application, so it sees events for every object. The window is its parent,
    // which keeps the reference valid for the filter's lifetime.
    TEscapeWatch(TMainForm& main, QObject* parent) : QObject(parent), m_main(main) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        // Only key presses sent to widgets inside the main window count. Escape in another
        // top-level window, such as a dialog, leaves the hint alone.
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape &&
            watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == &m_main)
            m_main.HideKeywordHint();
        // Always returns false, so Escape still reaches its receiver after the hint is hidden.
        return false;
    }

private:
    // The main window whose hint is hidden; it is also the filter's parent.
    TMainForm& m_main;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// The find and replace dialogs.

TFindDialog::TFindDialog(bool replace, QWidget* parent) : QDialog(parent), m_replace(replace) {
    // One class builds both dialogs. The object names tell them apart, and so do the replace
    // widgets, which exist only when replace is true.
    setObjectName(replace ? "ReplaceDialog" : "FindDialog");
    setWindowTitle(replace ? "Replace" : "Find");
    // The dialog is non-modal, so it stays open while the user keeps working in the editor between
    // searches.
    setModal(false);

    auto* fields = new QGridLayout;
    m_findText = new QLineEdit(this);
    m_findText->setObjectName("FindText");
    auto* findLabel = new QLabel("Fi&nd what:", this);
    findLabel->setBuddy(m_findText);
    fields->addWidget(findLabel, 0, 0);
    fields->addWidget(m_findText, 0, 1);
    // Without replace, the replace field and buttons are never created. ReplaceText,
    // SetReplaceText and updateButtons test for them before use.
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
    // Searches run downwards until the user picks Up. The two radio buttons share a parent, so
    // checking one clears the other.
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
    // As the default button, Find Next is what Enter presses while the find field has focus.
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

    // The buttons follow the find text on every edit, so an emptied field disables them at once.
    connect(m_findText, &QLineEdit::textChanged, this, [this] { updateButtons(); });
    connect(m_findNext, &QPushButton::clicked, this, [this] {
        // The callbacks are set by the window after construction. An unset one makes its button do
        // nothing.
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
    // Cancel only hides the dialog, because reject closes without deleting it. The window keeps
    // the same dialog and its settings for the next use.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Called once here so that a dialog opened with an empty find field starts with its buttons
    // disabled.
    updateButtons();
}

void TFindDialog::updateButtons() {
    // Nothing to look for: nothing to press.
    const bool any = !m_findText->text().isEmpty();
    m_findNext->setEnabled(any);
    // m_replaceButton and m_replaceAll are created together, so testing one of them covers both.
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
    // The find-only dialog has no replacement field and reports an empty replacement.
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

// Used for a dialog that is new and for one that is already open. Raising and activating bring an
// open one forward instead of leaving it behind the window.
void TFindDialog::Present() {
    show();
    raise();
    activateWindow();
    m_findText->setFocus();
    // The whole find text is selected, so typing replaces it outright.
    m_findText->selectAll();
}

// ---------------------------------------------------------------------------------------------
// Building.

void TMainForm::buildEditActions() {
    // The edit state is created first because every later edit method, including
    // buildEditCommands, reaches it through m_edit.
    m_edit = std::make_unique<TMainEditState>();

    // Cut, copy, paste and delete show their keys without binding them: the editor has them.
    addAction(ActionName::EditUndo, "&Undo", "undo", QKeySequence("Ctrl+Z"))->setIconText("Undo");
    addAction(ActionName::EditRedo, "&Redo", "redo", QKeySequence("Ctrl+Shift+Z"))
        ->setIconText("Redo");
    addAction(ActionName::EditCut, "&Cut\tCtrl+X", "cut")->setIconText("Cut");
    addAction(ActionName::EditCopy, "C&opy\tCtrl+C", "copy")->setIconText("Copy");
    addAction(ActionName::EditPaste, "&Paste\tCtrl+V", "paste")->setIconText("Paste");
    // Delete has only a shown key, like cut, copy and paste, and no icon.
    addAction(ActionName::EditDelete, "&Delete\tCtrl+Del");
    addAction(ActionName::EditSelectAll, "&Select All", {}, QKeySequence("Ctrl+A"));
    for (const char* name : {ActionName::EditUndo, ActionName::EditRedo, ActionName::EditCut,
                             ActionName::EditCopy, ActionName::EditPaste})
        Action(name)->setToolTip(Action(name)->iconText());
    connect(Action(ActionName::EditUndo), &QAction::triggered, this, [this] { EditUndoClick(); });
    connect(Action(ActionName::EditRedo), &QAction::triggered, this, [this] { EditRedoClick(); });
    connect(Action(ActionName::EditCut), &QAction::triggered, this, [this] { EditCutClick(); });
    connect(Action(ActionName::EditCopy), &QAction::triggered, this, [this] { EditCopyClick(); });
    connect(Action(ActionName::EditPaste), &QAction::triggered, this, [this] { EditPasteClick(); });
    connect(Action(ActionName::EditDelete), &QAction::triggered, this,
            [this] { EditDeleteClick(); });
    connect(Action(ActionName::EditSelectAll), &QAction::triggered, this,
            [this] { EditSelectAllClick(); });
    // Paste starts disabled. buildEditCommands enables it once it has checked the clipboard.
    Action(ActionName::EditPaste)->setEnabled(false);

    // The toolbar's line commands; their keys work also while the toolbar is hidden.
    addAction(ActionName::SearchFind, "&Find...", "find", QKeySequence("Ctrl+F"))
        ->setIconText("Find");
    addAction(ActionName::SearchReplace, "&Replace...", "replace", QKeySequence("Ctrl+R"))
        ->setIconText("Replace");
    addAction(ActionName::SearchNext, "Find &Next", {}, QKeySequence(Qt::Key_F3));
    addAction(ActionName::SpeedIndent, "Indent", "indent")->setToolTip("Indent (Tab)");
    addAction(ActionName::SpeedOutdent, "Outdent", "outdent")->setToolTip("Outdent (Shift+Tab)");
    addAction(ActionName::SpeedCommentBlock, "Comment", "comment", QKeySequence("Ctrl+B"))
        ->setToolTip("Comment Line");
    addAction(ActionName::SpeedUnCommentBlock, "Uncomment", "uncomment",
              QKeySequence("Ctrl+Shift+B"))
        ->setToolTip("Uncomment Line");
    Action(ActionName::SearchFind)->setToolTip("Find");
    Action(ActionName::SearchReplace)->setToolTip("Replace");
    connect(Action(ActionName::SearchFind), &QAction::triggered, this,
            [this] { SearchFindClick(); });
    connect(Action(ActionName::SearchReplace), &QAction::triggered, this,
            [this] { SearchReplaceClick(); });
    connect(Action(ActionName::SearchNext), &QAction::triggered, this,
            [this] { SearchNextClick(); });
    connect(Action(ActionName::SpeedIndent), &QAction::triggered, this,
            [this] { SpeedIndentClick(); });
    connect(Action(ActionName::SpeedOutdent), &QAction::triggered, this,
            [this] { SpeedOutdentClick(); });
    connect(Action(ActionName::SpeedCommentBlock), &QAction::triggered, this,
            [this] { SpeedCommentBlockClick(); });
    connect(Action(ActionName::SpeedUnCommentBlock), &QAction::triggered, this,
            [this] { SpeedUnCommentBlockClick(); });

    addAction(ActionName::PopUppercase, "&Uppercase", {}, QKeySequence("Ctrl+F5"));
    addAction(ActionName::PopLowercase, "&Lowercase", {}, QKeySequence("Ctrl+Alt+F5"));
    addAction(ActionName::PopCapSentence, "Capitalise &Sentence", {}, QKeySequence("Alt+F5"));
    addAction(ActionName::PopCapWord, "Capitalise &Words", {}, QKeySequence("Shift+F5"));
    connect(Action(ActionName::PopUppercase), &QAction::triggered, this,
            [this] { PopUppercaseClick(); });
    connect(Action(ActionName::PopLowercase), &QAction::triggered, this,
            [this] { PopLowercaseClick(); });
    connect(Action(ActionName::PopCapSentence), &QAction::triggered, this,
            [this] { PopCapSentenceClick(); });
    connect(Action(ActionName::PopCapWord), &QAction::triggered, this,
            [this] { PopCapWordClick(); });

    // These actions are added to the window itself so their keys work wherever focus is in it.
    // QWidget:: picks Qt's overload, which TMainForm's own addAction(name, ...) would otherwise
    // hide.
    for (const char* name :
         {ActionName::SearchFind, ActionName::SearchReplace, ActionName::SearchNext,
          ActionName::SpeedCommentBlock, ActionName::SpeedUnCommentBlock, ActionName::PopUppercase,
          ActionName::PopLowercase, ActionName::PopCapSentence, ActionName::PopCapWord})
        QWidget::addAction(Action(name));

    // The pop-up menu's "&Save Page" shows the key of "&Save" and follows its state.
    addAction(ActionName::PopSave, "&Save Page\tCtrl+S");
    // Save Page runs the same handler as File Save. It saves the active page, like File Save.
    connect(Action(ActionName::PopSave), &QAction::triggered, this, [this] { FileSaveClick(); });
    // The initial state is copied now; QAction::changed, which also fires on enabling, keeps it in
    // step afterwards.
    Action(ActionName::PopSave)->setEnabled(Action(ActionName::FileSave)->isEnabled());
    connect(Action(ActionName::FileSave), &QAction::changed, this, [this] {
        Action(ActionName::PopSave)->setEnabled(Action(ActionName::FileSave)->isEnabled());
    });
}

// Must run after buildEditActions and after the Edit menu, the Edit toolbar, the editor and the
// View, File Save and close actions exist, since it only adds what those made.
void TMainForm::buildEditCommands() {
    // The "Change C&ase" sub-menu: one menu, shown in the Edit menu and the pop-up menu.
    m_edit->ChangeCaseMenu = new QMenu("Change C&ase", this);
    // The same QMenu object is added to both the Edit menu and the pop-up menu, so enabling it
    // once through UpdateEditCommands covers both places.
    m_edit->ChangeCaseMenu->setObjectName("MenuChangeCase");
    for (const char* name : {ActionName::PopUppercase, ActionName::PopLowercase,
                             ActionName::PopCapSentence, ActionName::PopCapWord})
        m_edit->ChangeCaseMenu->addAction(Action(name));

    m_menuEdit->addSeparator();
    m_menuEdit->addMenu(m_edit->ChangeCaseMenu);
    m_menuEdit->addSeparator();
    for (const char* name :
         {ActionName::SearchFind, ActionName::SearchReplace, ActionName::SearchNext})
        m_menuEdit->addAction(Action(name));

    m_tbEdit->addAction(Action(ActionName::SearchFind));
    m_tbEdit->addAction(Action(ActionName::SearchReplace));
    m_tbEdit->addSeparator();
    m_tbEdit->addAction(Action(ActionName::SpeedIndent));
    m_tbEdit->addAction(Action(ActionName::SpeedOutdent));
    m_tbEdit->addSeparator();
    m_tbEdit->addAction(Action(ActionName::SpeedCommentBlock));
    m_tbEdit->addAction(Action(ActionName::SpeedUnCommentBlock));

    // The editor's pop-up menu, also the program panel title's drop-down.
    QMenu* menu = new QMenu(this);
    menu->setObjectName("PopupMenu");
    for (const char* name : {ActionName::EditCut, ActionName::EditCopy, ActionName::EditPaste})
        menu->addAction(Action(name));
    menu->addSeparator();
    menu->addAction(Action(ActionName::EditDelete));
    menu->addAction(Action(ActionName::EditSelectAll));
    menu->addSeparator();
    menu->addMenu(m_edit->ChangeCaseMenu);
    menu->addSeparator();
    menu->addAction(Action(ActionName::SearchFind));
    menu->addAction(Action(ActionName::SearchReplace));
    menu->addSeparator();
    menu->addAction(Action(ActionName::PopSave));
    menu->addSeparator();
    menu->addAction(Action(ActionName::ViewResults));
    menu->addAction(Action(ActionName::ViewExplorer));
    menu->addSeparator();
    menu->addAction(Action(ActionName::PopClose));
    // The pop-up menu refreshes its enabled and checked states just before each showing, whichever
    // of its two openers is used.
    connect(menu, &QMenu::aboutToShow, this, [this] { PopupMenuPopup(); });
    m_edit->EditorMenu = menu;

    QToolBar* titleTools = programTitleTools();
    auto* drop = new QToolButton(titleTools);
    drop->setObjectName("SpeedProgramDrop");
    drop->setIcon(TorvexIcon("dropdown"));
    drop->setProperty("iconName", "dropdown");
    drop->setToolTip("Menu");
    drop->setMenu(menu);
    drop->setPopupMode(QToolButton::InstantPopup);
    drop->setAutoRaise(true);
    // The drop button is placed in front of the program title bar's first action.
    titleTools->insertWidget(titleTools->actions().value(0), drop);

    // The key table changes come before the filter is installed. Keys the filter passes on then
    // meet the remapped table.
    applyEditorKeys(*m_editor);
    auto* input = new TEditorInput(*this, this);
    // Both objects are filtered: the editor for keys and the viewport for the context menu. The
    // same TEditorInput tells them apart by the watched object.
    m_editor->installEventFilter(input);
    m_editor->viewport()->installEventFilter(input);

    // The keyword hint goes away whenever what it points at may have moved.
    m_formHint = new TFormHint(m_env.SymbolDatabase, this);
    // The Escape watch is installed on the application so that it sees Escape whichever widget in
    // the window has focus.
    qApp->installEventFilter(new TEscapeWatch(*this, this));
    connect(m_editor, &QsciScintilla::cursorPositionChanged, this,
            [this](int, int) { hideHintWhenMoved(); });
    // Caret moves, editor UI updates and both scroll bars all lead to hideHintWhenMoved. It hides
    // the hint only when the caret position or the scroll offsets differ from where the hint was
    // shown.
    connect(m_editor, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int) { hideHintWhenMoved(); });
    connect(m_editor->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int) { hideHintWhenMoved(); });
    connect(m_editor->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int) { hideHintWhenMoved(); });

    // The gutter: bookmarks and the explorer's marks; the line colour markers paint lines.
    m_editor->SetUpGutter();

    // Line colours stay on their line numbers: an edit that moves text repaints them.
    connect(m_editor, &QsciScintilla::textChanged, this, [this] {
        const TFileItem* page = ActivePage();
        if (m_editor->LineColorsPainted() || (page && !page->LineColors.Empty()))
            RepaintLineColors();
    });
    // A newly loaded page gets its own colours painted, or those of the previous page cleared.
    connect(this, &TMainForm::PageLoaded, this, [this] { RepaintLineColors(); });

    // Whether the clipboard holds text is kept in m_edit and updated on dataChanged. Enabling
    // Paste then needs no clipboard read each time.
    if (QClipboard* cb = QApplication::clipboard()) {
        m_edit->ClipboardHasText = !cb->text().isEmpty();
        connect(cb, &QClipboard::dataChanged, this, [this, cb] {
            m_edit->ClipboardHasText = !cb->text().isEmpty();
            // A clipboard change from any program re-enables or disables Paste at once.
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

void TMainForm::updateUndoCommands() {
    Action(ActionName::EditUndo)->setEnabled(m_editor->isUndoAvailable());
    Action(ActionName::EditRedo)->setEnabled(m_editor->isRedoAvailable());
    // Select All is disabled when the editor's text is blank.
    Action(ActionName::EditSelectAll)->setEnabled(!m_editor->TextBlank());
}

void TMainForm::UpdateEditCommands() {
    const bool selected = m_editor->hasSelectedText();
    updateUndoCommands();
    // Paste needs text on the clipboard and an editor that isn't read-only.
    Action(ActionName::EditPaste)->setEnabled(m_edit->ClipboardHasText && !m_editor->isReadOnly());
    // Cut, Copy, Delete and the Change Case sub-menu all depend only on whether text is selected.
    Action(ActionName::EditCut)->setEnabled(selected);
    Action(ActionName::EditCopy)->setEnabled(selected);
    Action(ActionName::EditDelete)->setEnabled(selected);
    if (m_edit->ChangeCaseMenu)
        m_edit->ChangeCaseMenu->menuAction()->setEnabled(selected);
}

void TMainForm::PopupMenuPopup() {
    UpdateEditCommands();
    // The results entry is enabled only when a results panel exists and has something to show. Its
    // check mark shows whether the panel is visible.
    Action(ActionName::ViewResults)->setEnabled(m_formResults && m_formResults->HasAnything());
    Action(ActionName::ViewResults)->setChecked(ResultsPanelVisible());
    Action(ActionName::ViewExplorer)->setChecked(ExplorerPanelVisible());
}

void TMainForm::requestParse() {
    // With no explorer link the edit commands simply don't ask for a parse.
    if (m_explorerLink)
        m_explorerLink->RequestParse();
}

// ---------------------------------------------------------------------------------------------
// Undo, redo, the clipboard.

void TMainForm::EditUndoClick() {
    m_editor->undo();
    // Undo and redo change what can be undone next, so the enabling is refreshed straight after.
    UpdateEditCommands();
    requestParse();
}

void TMainForm::EditRedoClick() {
    m_editor->redo();
    UpdateEditCommands();
    requestParse();
}

void TMainForm::EditCutClick() {
    // The selection is copied through CopySelectionToClipboard before it is removed from the text.
    CopySelectionToClipboard();
    m_editor->removeSelectedText();
    requestParse();
}

void TMainForm::EditCopyClick() {
    CopySelectionToClipboard();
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

void TMainForm::lineCommand(bool comment) {
    // Nothing happens without an active page. A command that changed no line leaves the page
    // unmodified and requests no parse.
    if (!ActivePage() || !m_editor->LineCommand(comment))
        return;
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
    // SCI_TAB and SCI_BACKTAB are the editor's Tab and Shift+Tab commands. With several lines
    // selected they indent or outdent the lines.
    m_editor->SendScintilla(Sci::SCI_TAB);
    // A toolbar click takes focus, so focus is returned to the editor for further typing.
    m_editor->setFocus();
    requestParse();
}

void TMainForm::SpeedOutdentClick() {
    m_editor->SendScintilla(Sci::SCI_BACKTAB);
    m_editor->setFocus();
    requestParse();
}

void TMainForm::EditBlockIndent(bool indent) {
    if (!ActivePage())
        return;
    m_editor->BlockIndent(indent);
    requestParse();
}

void TMainForm::changeCase(int change) {
    if (!ActivePage())
        return;
    // The int passed in is one of the TCaseChange values sent by the four handlers below, cast
    // back here.
    m_editor->ChangeCaseOfSelection(TCaseChange(change));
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
    // Created on first use and kept. Its text, options and direction carry over from one search to
    // the next.
    if (!m_edit->FindDialog) {
        m_edit->FindDialog = new TFindDialog(false, this);
        m_edit->FindDialog->OnFind = [this] { FindDialogFind(); };
    }
    return *m_edit->FindDialog;
}

TFindDialog& TMainForm::ReplaceDialog() {
    if (!m_edit->ReplaceDialog) {
        m_edit->ReplaceDialog = new TFindDialog(true, this);
        // Whole word is turned on only when the Replace dialog is created; a later choice by the
        // user stays.
        m_edit->ReplaceDialog->SetWholeWord(true);
        m_edit->ReplaceDialog->OnFind = [this] { ReplaceDialogFind(); };
        m_edit->ReplaceDialog->OnReplace = [this] { ReplaceDialogReplace(); };
        m_edit->ReplaceDialog->OnReplaceAll = [this] { ReplaceDialogReplaceAll(); };
    }
    return *m_edit->ReplaceDialog;
}

QString TMainForm::wordAtCaret(bool select) {
    return m_editor->WordAtCaret(select);
}

void TMainForm::SearchFindClick() {
    const QString selected = m_editor->selectedText();
    QString text;
    // Non-blank selected text is searched for. Otherwise the word at the caret is used and
    // selected.
    if (!IsBlankText(selected.toStdString()))
        text = selected;
    else
        text = wordAtCaret(true);
    TFindDialog& dlg = FindDialog();
    // An empty word leaves the dialog's previous find text in place.
    if (!text.isEmpty())
        dlg.SetFindText(text);
    dlg.Present();
}

void TMainForm::SearchReplaceClick() {
    const bool selected = m_editor->hasSelectedText();
    TFindDialog& dlg = ReplaceDialog();
    // The find field always takes the word at the caret, even an empty one. The word is selected
    // only when nothing was selected before.
    dlg.SetFindText(wordAtCaret(!selected));
    dlg.Present();
}

void TMainForm::SearchNextClick() {
    TFindDialog& dlg = FindDialog();
    const QString selected = m_editor->selectedText();
    // Find Next has three cases. A non-blank selection becomes the search text; otherwise the
    // dialog's last text is searched again. Only when both are empty does the dialog open, showing
    // the word at the caret.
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
    // Find Next and the Find dialog use the Find dialog's settings. The Replace dialog keeps its
    // own settings, read in ReplaceDialogFind.
    const TFindDialog& dlg = FindDialog();
    SearchText(dlg.FindText(), dlg.WholeWord(), dlg.MatchCase(), dlg.Down());
}

void TMainForm::ReplaceDialogFind() {
    const TFindDialog& dlg = ReplaceDialog();
    SearchText(dlg.FindText(), dlg.WholeWord(), dlg.MatchCase(), dlg.Down());
}

void TMainForm::ReplaceDialogReplace() {
    const TFindDialog& dlg = ReplaceDialog();
    // The current selection is replaced first, then the next match is searched for and selected,
    // so repeated presses step through the text.
    if (m_editor->ReplaceSelection(dlg.ReplaceText(), dlg.Down()))
        SetModified(true);
    SearchText(dlg.FindText(), dlg.WholeWord(), dlg.MatchCase(), dlg.Down());
    requestParse();
}

void TMainForm::ReplaceDialogReplaceAll() {
    const TFindDialog& dlg = ReplaceDialog();
    // The page is marked modified only when at least one replacement was made.
    if (ReplaceAllText(dlg.FindText(), dlg.ReplaceText(), dlg.WholeWord(), dlg.MatchCase(),
                       dlg.Down()) > 0)
        SetModified(true);
    requestParse();
}

bool TMainForm::SearchText(const QString& text, bool wholeWord, bool matchCase, bool down) {
    // Empty text returns false without a message.
    if (text.isEmpty())
        return false;
    if (m_editor->Search(text, {wholeWord, matchCase, down}))
        return true;
    // A failed search tells the user and returns false. A found match is selected by the editor's
    // Search.
    ShowMessageDialog("Search string '" + text + "' not found", TMsgDlgType::Information, mbOK);
    return false;
}

int TMainForm::ReplaceAllText(const QString& text, const QString& replacement, bool wholeWord,
                              bool matchCase, bool down) {
    return m_editor->ReplaceAll(text, replacement, {wholeWord, matchCase, down});
}

// ---------------------------------------------------------------------------------------------
// Special line colours and the highlighted result line.

void TMainForm::LineColorAdd(int line, uint32_t background, uint32_t text) {
    // Colours belong to the active page; with no page open the call does nothing.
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
    // The editor is repainted only when the line really had a colour to remove.
    if (page->LineColors.Remove(line))
        RepaintLineColors();
}

void TMainForm::LineColorsClear() {
    // Clears the colours of every open page, but only the page on screen needs repainting.
    for (int i = 0; i < PageCount(); ++i)
        PageAt(i)->LineColors.Clear();
    RepaintLineColors();
}

void TMainForm::RepaintLineColors() {
    // The page's colours are used only when the page on screen is also the active page. Otherwise
    // no page colours are painted.
    const TFileItem* page = m_shownPage && m_shownPage == ActivePage() ? m_shownPage : nullptr;
    THighlightedLine highlight;
    // Until the compile state exists, the highlight keeps its default-constructed values.
    // HighlightLine 0 means no result line is highlighted.
    if (m_compile) {
        highlight.Line = m_compile->HighlightLine;
        highlight.BackColor = toColorRef(m_compile->HighlightBackground);
        highlight.TextColor = toColorRef(m_compile->HighlightText);
    }
    // The page's colours and the result-line highlight are merged by PaintedLineColors and painted
    // in one pass.
    m_editor->PaintLineColors(PaintedLineColors(page ? &page->LineColors : nullptr, highlight));
}

// ---------------------------------------------------------------------------------------------
// Bookmarks.

void TMainForm::ToggleBookmark(int n) {
    TFileItem* page = ActivePage();
    // Bookmark numbers outside 0 to kBookmarkCount-1, or a call with no active page, are ignored.
    if (n < 0 || n >= TEditor::kBookmarkCount || !page)
        return;
    // The document keeps the bookmark's line; the page keeps its column.
    const int column = m_editor->ToggleBookmark(n);
    // A column of 0 or less leaves the stored column for that bookmark as it was.
    if (column > 0)
        page->BookmarkColumns[size_t(n)] = column;
}

void TMainForm::GotoBookmark(int n) {
    const TFileItem* page = ActivePage();
    if (n < 0 || n >= TEditor::kBookmarkCount || !page)
        return;
    // The column kept on the page goes with the jump, so the caret can return to the column as
    // well as the line.
    m_editor->GotoBookmark(n, page->BookmarkColumns[size_t(n)]);
}

int TMainForm::BookmarkLine(int n) const {
    return m_editor->BookmarkLine(n);
}

// ---------------------------------------------------------------------------------------------
// Keyword hints.

void TMainForm::HideKeywordHint() {
    if (m_formHint)
        m_formHint->HideHint();
}

TMainForm::THintAnchor TMainForm::hintAnchor() const {
    // Records the caret position, the first visible line and the horizontal scroll offset. A
    // change in any one of these means the hint may point at the wrong place.
    return {m_editor->SendScintilla(Sci::SCI_GETCURRENTPOS),
            m_editor->SendScintilla(Sci::SCI_GETFIRSTVISIBLELINE),
            m_editor->SendScintilla(Sci::SCI_GETXOFFSET)};
}

void TMainForm::hideHintWhenMoved() {
    // The hint is hidden only when it is visible and the editor has moved since it was shown. For
    // example, scrolling down one line changes the first visible line and hides it.
    if (m_formHint && m_formHint->isVisible() && !(hintAnchor() == m_hintAnchor))
        m_formHint->HideHint();
}

bool TMainForm::editorLineVisible(int line) const {
    return m_editor->LineOnScreen(line);
}

bool TMainForm::paramHintWord(QString& keyword, long& start, int& line) const {
    // Returns false when there is no usable word. On success, keyword holds the word in lower-case
    // ASCII, start its position and line the caret's line.
    const long pos = m_editor->SendScintilla(Sci::SCI_GETCURRENTPOS);
    line = int(m_editor->SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(pos)));
    // Just after the space that was typed, the word is the one before it.
    long at = pos;
    // At the very start of the text there is no character before the caret to look at.
    if (pos > 0) {
        const int before =
            int(m_editor->SendScintilla(Sci::SCI_GETCHARAT, static_cast<unsigned long>(pos - 1)));
        if (before == ' ' || before == '\t')
            at = pos - 1;
    }
    const auto [wordStart, end] = m_editor->WordRangeAt(at);
    start = wordStart;
    // An empty range means there is no word at that position.
    if (end <= start)
        return false;
    // A word that begins on an earlier line than the caret is rejected.
    if (m_editor->SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(start)) !=
        line)
        return false;
    // The lexer knows strings and comments (block comments too): ask it for the word's kind,
    // styling the line first since styling otherwise waits for painting.
    m_editor->SendScintilla(Sci::SCI_COLOURISE, 0UL, end);
    const int style =
        int(m_editor->SendScintilla(Sci::SCI_GETSTYLEAT, static_cast<unsigned long>(start)));
    // Variant styles start at kVariantBase and come in groups of three, so one kind is found by
    // dividing. For example, style kVariantBase + 7 gives kind 2. Lower styles are kinds
    // themselves.
    const int kind =
        style >= TTorvexLexer::kVariantBase ? (style - TTorvexLexer::kVariantBase) / 3 : style;
    // No hint is shown for words inside strings or comments.
    if (kind == SymKind::String || kind == SymKind::Comment)
        return false;
    // The word is lower-cased only in ASCII, matching the case-insensitive keyword lookup.
    keyword = QString::fromStdString(plat::toLowerAscii(m_editor->TextRange(start, end)));
    return true;
}

bool TMainForm::ShowParamHint() {
    // Returns true only when a hint was actually shown. KeywordHelp relies on this to decide
    // whether to fall back to help.
    if (!m_formHint || !EditorOptions().ShowParamHint)
        return false;
    QString keyword;
    long start = 0;
    int line = 0;
    // No hint is shown for a word on a line scrolled out of view.
    if (!paramHintWord(keyword, start, line) || !editorLineVisible(line))
        return false;
    // SetKeyword returning false is taken as no hint for this word, so nothing is shown.
    if (!m_formHint->SetKeyword(keyword))
        return false;
    // The window's own screen rectangle is handed to the hint as its bounds.
    m_formHint->Bounds = QRect(mapToGlobal(QPoint(0, 0)), size());
    m_formHint->TextHeight =
        int(m_editor->SendScintilla(Sci::SCI_TEXTHEIGHT, static_cast<unsigned long>(line)));
    // The point is the top left of the word's first character, in viewport coordinates. It is
    // mapped to the screen, and the hint is placed 16 pixels lower.
    const QPoint at(int(m_editor->SendScintilla(Sci::SCI_POINTXFROMPOSITION, 0UL, start)),
                    int(m_editor->SendScintilla(Sci::SCI_POINTYFROMPOSITION, 0UL, start)));
    const QPoint screen = m_editor->viewport()->mapToGlobal(at);
    m_formHint->PlaceAt(line, screen.x(), screen.y() + 16);
    // The anchor is taken as the hint appears. Later moves are compared against this state.
    m_hintAnchor = hintAnchor();
    m_formHint->ShowHint();
    return true;
}

// F1 tries each step in turn. A visible hint opens its help and then hides; otherwise a new hint
// is shown, or the last one is shown again for the caret's line. Only when none of these work does
// help open for the word at the caret.
void TMainForm::KeywordHelp() {
    if (!m_formHint)
        return;
    int caretLine = 0, caretIndex = 0;
    m_editor->getCursorPosition(&caretLine, &caretIndex);
    // With parameter hints turned off in the options, F1 goes straight to the help for the word at
    // the caret.
    if (EditorOptions().ShowParamHint) {
        if (m_formHint->isVisible()) {
            if (m_formHint->OpenHelp()) {
                m_formHint->HideHint();
                return;
            }
        } else {
            if (ShowParamHint())
                return;
            // ShowAgain re-shows the hint for the caret's line. A new anchor is taken so that
            // hideHintWhenMoved compares against this showing.
            if (editorLineVisible(caretLine) && m_formHint->ShowAgain(caretLine)) {
                m_hintAnchor = hintAnchor();
                return;
            }
        }
    }
    // Help is offered only for a word on a visible line.
    if (!editorLineVisible(caretLine))
        return;
    const QString word = wordAtCaret(false);
    // An empty word at the caret opens no help.
    if (!word.isEmpty())
        m_formHint->OpenHelpOf(QString::fromStdString(plat::toLowerAscii(word.toStdString())));
}
