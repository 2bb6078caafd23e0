// The editing commands on a real main window (offscreen): comment and uncomment, the case
// changes, find, replace and find next with their dialogs, the enabling of the Edit commands,
// the pop-up menu and the "Edit" toolbar, special line colours and bookmarks.

#include "QtTestSupport.h"
#include "TestSupport.h"
#include "explorer/cParseControl.h"
#include "options/cEditorOptions.h"
#include "platform/FileUtil.h"
#include "platform/SettingsStore.h"
#include "shell/cFileItem.h"
#include "ui/TorvexApplication.h"
#include "ui/UnitExplorer.h"
#include "ui/UnitMain.h"
#include "ui/UnitMainEdit.h"
#include "ui/cActionNames.h"
#include "ui/cDialogs.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <Qsci/qsciscintilla.h>
#include <cstdlib>
#include <deque>
#include <gtest/gtest.h>

using testing_support::qtApp;
using testing_support::shot;
using testing_support::TempDir;
using testing_support::waitFor;

namespace {

using Sci = QsciScintillaBase;

/// Message boxes are recorded and answered OK.
struct Prompts {
    QStringList texts;
    std::vector<TMsgDlgType> kinds;
    std::vector<unsigned> buttons;
    Prompts() {
        SetMessageDialogHandler([this](const QString& text, TMsgDlgType kind, unsigned b) {
            texts << text;
            kinds.push_back(kind);
            buttons.push_back(b);
            return int(mrOk);
        });
    }
    ~Prompts() { SetMessageDialogHandler({}); }
};

class MainEdit : public ::testing::Test {
protected:
    void SetUp() override {
        qtApp();
        // The environment read the settings when the fixture was made: it starts again from none.
        plat::removeFile(TSettingsStore::CurrentUserFileName());
        env.Settings.Load();
        SetMessageDialogHandler([](const QString& text, TMsgDlgType, unsigned) {
            ADD_FAILURE() << "unexpected message box: " << text.toStdString();
            return int(mrCancel);
        });
        m = std::make_unique<TMainForm>(env);
        m->LoadFromRegistry();
        m->show();
        m->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m.get()));
        ASSERT_NE(m->ActivePage(), nullptr);
        e = m->Editor();
        e->setFocus();
    }
    void TearDown() override {
        // The pages' texts were changed on purpose: they are not saved.
        SetMessageDialogHandler([](const QString&, TMsgDlgType, unsigned) { return int(mrNo); });
        m->close();
        m.reset();
        SetMessageDialogHandler({});
    }

    /// The page's whole text, replaced in one step (lines joined with CR LF).
    void setText(const std::string& text) {
        e->SendScintilla(Sci::SCI_SETTEXT, uintptr_t(0), text.c_str());
        QCoreApplication::processEvents();
    }
    std::string text() const { return e->text().toStdString(); }
    std::string line(int n) const {
        std::string s = e->text(n - 1).toStdString();
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
            s.pop_back();
        return s;
    }
    /// Caret at 1-based line and column.
    void caret(int ln, int col) { e->setCursorPosition(ln - 1, col - 1); }
    /// Selection from (l1, c1) to (l2, c2), the caret at the second.
    void select(int l1, int c1, int l2, int c2) { e->setSelection(l1 - 1, c1 - 1, l2 - 1, c2 - 1); }
    std::string selection() const {
        int l1 = 0, c1 = 0, l2 = 0, c2 = 0;
        e->getSelection(&l1, &c1, &l2, &c2);
        if (l1 < 0)
            return "none";
        return std::to_string(l1 + 1) + ":" + std::to_string(c1 + 1) + "-" +
               std::to_string(l2 + 1) + ":" + std::to_string(c2 + 1);
    }
    std::string caretAt() const {
        int l = 0, c = 0;
        e->getCursorPosition(&l, &c);
        return std::to_string(l + 1) + ":" + std::to_string(c + 1);
    }
    void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(e, Qt::Key(key), mods);
        QCoreApplication::processEvents();
    }

    TEnvironment env;
    std::unique_ptr<TMainForm> m;
    QsciScintilla* e = nullptr;
};

} // namespace

TEST_F(MainEdit, CommentWithoutSelectionKeepsTheCaretAfterTheSameCharacter) {
    setText("x = 1\r\n  y = 2\r\n\r\nz\r\n");
    e->setModified(false);
    caret(2, 5); // before "="
    press(Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(line(2), "'  y = 2");
    EXPECT_EQ(caretAt(), "2:6");
    EXPECT_TRUE(e->isModified());
    EXPECT_TRUE(m->Action(ActionName::FileSave)->isEnabled());
    // Uncomment puts it back; a blank line and a line without the sign stay as they are.
    press(Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(line(2), "  y = 2");
    EXPECT_EQ(caretAt(), "2:5");
    caret(3, 1);
    m->SpeedCommentBlockClick();
    EXPECT_EQ(line(3), "");
    m->SpeedUnCommentBlockClick();
    EXPECT_EQ(text(), "x = 1\r\n  y = 2\r\n\r\nz\r\n");
}

TEST_F(MainEdit, CommentAndUncommentASelection) {
    setText("a = 1\r\n\r\nb = 2\r\nc = 3\r\n");
    // Three lines, one blank: two change and the end moves right by two.
    select(1, 1, 3, 2);
    m->SpeedCommentBlockClick();
    EXPECT_EQ(text(), "'a = 1\r\n\r\n'b = 2\r\nc = 3\r\n");
    EXPECT_EQ(selection(), "1:2-3:3");
    // One undo step takes the whole command back.
    m->EditUndoClick();
    EXPECT_EQ(text(), "a = 1\r\n\r\nb = 2\r\nc = 3\r\n");

    // A selection made with Shift+Down ends at column 1 of the next line: that line counts.
    caret(3, 1);
    press(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(selection(), "3:1-4:1");
    m->SpeedCommentBlockClick();
    EXPECT_EQ(text(), "a = 1\r\n\r\n'b = 2\r\n'c = 3\r\n");
    EXPECT_EQ(selection(), "3:2-4:2");
    m->SpeedUnCommentBlockClick();
    EXPECT_EQ(text(), "a = 1\r\n\r\nb = 2\r\nc = 3\r\n");
    EXPECT_EQ(selection(), "3:1-4:1");

    // Code before the sign, or a ";" comment: nothing changes and the selection stays.
    setText("x = 1 ' note\r\n; asm\r\n");
    select(1, 1, 2, 3);
    m->SpeedUnCommentBlockClick();
    EXPECT_EQ(text(), "x = 1 ' note\r\n; asm\r\n");
    EXPECT_EQ(selection(), "1:1-2:3");
}

TEST_F(MainEdit, CaseChangesWorkOnTheSelectionOnly) {
    setText("print \"hello world\" ' my_var.value\r\n");
    caret(1, 1);
    m->UpdateEditCommands();
    EXPECT_FALSE(m->ChangeCaseMenu()->menuAction()->isEnabled());
    m->PopUppercaseClick(); // no selection: nothing happens
    EXPECT_EQ(line(1), "print \"hello world\" ' my_var.value");

    select(1, 1, 1, 20);
    EXPECT_TRUE(m->ChangeCaseMenu()->menuAction()->isEnabled());
    m->PopCapWordClick();
    EXPECT_EQ(line(1), "Print \"Hello World\" ' my_var.value");
    EXPECT_EQ(selection(), "1:1-1:20");
    press(Qt::Key_F5, Qt::ControlModifier); // Uppercase
    EXPECT_EQ(line(1), "PRINT \"HELLO WORLD\" ' my_var.value");
    press(Qt::Key_F5, Qt::ControlModifier | Qt::AltModifier); // Lowercase
    EXPECT_EQ(line(1), "print \"hello world\" ' my_var.value");
    select(1, 21, 1, 36);
    press(Qt::Key_F5, Qt::AltModifier); // Capitalise Sentence: the full stop starts one
    EXPECT_EQ(line(1), "print \"hello world\" ' My_var.Value");
    press(Qt::Key_F5, Qt::ShiftModifier); // Capitalise Words
    EXPECT_EQ(line(1), "print \"hello world\" ' My_Var.Value");
}

TEST_F(MainEdit, FindTakesTheWordAndWrapsAround) {
    setText("dim count as byte\r\ncount = 1\r\nrecount = count + 1\r\n");
    caret(2, 3); // inside "count"
    m->SearchFindClick();
    TFindDialog& dlg = m->FindDialog();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_FALSE(dlg.isModal());
    EXPECT_EQ(dlg.windowTitle(), "Find");
    EXPECT_EQ(dlg.FindText(), "count");
    EXPECT_TRUE(dlg.Down());
    EXPECT_FALSE(dlg.WholeWord());
    EXPECT_EQ(selection(), "2:1-2:6"); // the word became selected

    // Down from the selected word: "recount", then the last "count", then round to line 1.
    dlg.findChild<QPushButton*>("FindNext")->click();
    EXPECT_EQ(selection(), "3:3-3:8");
    m->FindDialogFind();
    EXPECT_EQ(selection(), "3:11-3:16");
    m->FindDialogFind();
    EXPECT_EQ(selection(), "1:5-1:10");

    // Whole words only: "recount" is skipped; upwards from line 1 wraps to the end.
    dlg.SetWholeWord(true);
    dlg.SetDown(false);
    caret(1, 1);
    m->FindDialogFind();
    EXPECT_EQ(selection(), "3:11-3:16");
    m->FindDialogFind();
    EXPECT_EQ(selection(), "2:1-2:6");
    // Match case: "COUNT" is not there.
    dlg.SetMatchCase(true);
    dlg.SetFindText("COUNT");
    Prompts prompts;
    m->FindDialogFind();
    ASSERT_EQ(prompts.texts.size(), 1);
    EXPECT_EQ(prompts.texts[0], "Search string 'COUNT' not found");
}

TEST_F(MainEdit, NotFoundKeepsTheCaretAndTheTopLine) {
    std::string t;
    for (int i = 1; i <= 300; ++i)
        t += "x" + std::to_string(i) + " = " + std::to_string(i) + "\r\n";
    setText(t);
    caret(150, 3);
    e->setFirstVisibleLine(140);
    QCoreApplication::processEvents();
    TFindDialog& dlg = m->FindDialog();
    Prompts prompts;
    for (bool down : {true, false}) {
        dlg.SetDown(down);
        dlg.SetFindText("nowhere");
        m->FindDialogFind();
        EXPECT_EQ(caretAt(), "150:3");
        EXPECT_EQ(selection(), "none");
        EXPECT_EQ(e->firstVisibleLine(), 140);
    }
    ASSERT_EQ(prompts.texts.size(), 2);
    EXPECT_EQ(prompts.texts[0], "Search string 'nowhere' not found");
    EXPECT_EQ(prompts.kinds[0], TMsgDlgType::Information);
    EXPECT_EQ(prompts.buttons[0], unsigned(mbOK));

    // Upwards, what stands on the last line is found too.
    setText("a\r\nb\r\nlast word");
    caret(1, 1);
    dlg.SetFindText("word");
    m->FindDialogFind();
    EXPECT_EQ(selection(), "3:6-3:10");
    EXPECT_EQ(prompts.texts.size(), 2);
}

TEST_F(MainEdit, FindNextUsesTheSelectionTheDialogOrTheWord) {
    setText("alpha beta\r\nbeta alpha\r\n");
    // Nothing selected and no search text yet: the word at the caret goes into the dialog.
    caret(1, 2);
    press(Qt::Key_F3);
    EXPECT_TRUE(m->FindDialog().isVisible());
    EXPECT_EQ(m->FindDialog().FindText(), "alpha");
    EXPECT_EQ(selection(), "none");
    m->FindDialog().hide();
    // The user comes back to the editor.
    QApplication::setActiveWindow(m.get());
    e->setFocus();
    // With a search text, F3 searches.
    press(Qt::Key_F3);
    EXPECT_EQ(selection(), "2:6-2:11");
    // A selection becomes the search text.
    select(1, 7, 1, 11);
    m->SearchNextClick();
    EXPECT_EQ(m->FindDialog().FindText(), "beta");
    EXPECT_EQ(selection(), "2:1-2:5");
}

TEST_F(MainEdit, ReplaceAndReplaceAll) {
    setText("led = 0\r\nled2 = led\r\nhigh led\r\n");
    caret(1, 2);
    m->SearchReplaceClick();
    TFindDialog& dlg = m->ReplaceDialog();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.windowTitle(), "Replace");
    EXPECT_EQ(dlg.FindText(), "led");
    EXPECT_TRUE(dlg.WholeWord()); // the replace dialog starts with whole words and down
    EXPECT_TRUE(dlg.Down());
    EXPECT_EQ(selection(), "1:1-1:4");
    dlg.SetReplaceText("lamp");

    // Replace: the selection goes, the next whole word is selected.
    dlg.findChild<QPushButton*>("Replace")->click();
    EXPECT_EQ(line(1), "lamp = 0");
    EXPECT_EQ(selection(), "2:8-2:11");
    m->ReplaceDialogReplace();
    EXPECT_EQ(line(2), "led2 = lamp");
    EXPECT_EQ(selection(), "3:6-3:9");

    // Replace all: every occurrence, whatever the caret, in one undo step; the caret stays.
    m->EditUndoClick();
    m->EditUndoClick();
    EXPECT_EQ(text(), "led = 0\r\nled2 = led\r\nhigh led\r\n");
    caret(2, 3);
    dlg.findChild<QPushButton*>("ReplaceAll")->click();
    EXPECT_EQ(text(), "lamp = 0\r\nled2 = lamp\r\nhigh lamp\r\n");
    EXPECT_EQ(caretAt(), "2:3");
    m->EditUndoClick();
    EXPECT_EQ(text(), "led = 0\r\nled2 = led\r\nhigh led\r\n");

    // A replacement that holds the search text is not replaced again, in either direction.
    for (bool down : {true, false}) {
        setText("a a\r\na");
        dlg.SetWholeWord(false);
        dlg.SetDown(down);
        EXPECT_EQ(m->ReplaceAllText("a", "aa", false, false, down), 3);
        EXPECT_EQ(text(), "aa aa\r\naa");
    }
}

TEST_F(MainEdit, EnablingFollowsTheEditor) {
    setText("   \r\n");
    m->UpdateEditCommands();
    EXPECT_FALSE(m->Action(ActionName::EditSelectAll)->isEnabled()); // only blanks
    EXPECT_FALSE(m->Action(ActionName::EditCut)->isEnabled());
    EXPECT_FALSE(m->Action(ActionName::EditCopy)->isEnabled());
    EXPECT_FALSE(m->Action(ActionName::EditDelete)->isEnabled());
    EXPECT_FALSE(m->ChangeCaseMenu()->menuAction()->isEnabled());

    setText("x = 1\r\n");
    select(1, 1, 1, 2);
    EXPECT_TRUE(m->Action(ActionName::EditSelectAll)->isEnabled());
    EXPECT_TRUE(m->Action(ActionName::EditCut)->isEnabled());
    EXPECT_TRUE(m->Action(ActionName::EditCopy)->isEnabled());
    EXPECT_TRUE(m->Action(ActionName::EditDelete)->isEnabled());
    EXPECT_TRUE(m->ChangeCaseMenu()->menuAction()->isEnabled());
    EXPECT_TRUE(m->Action(ActionName::EditUndo)->isEnabled());

    // Paste follows the clipboard.
    QApplication::clipboard()->clear();
    QCoreApplication::processEvents();
    EXPECT_FALSE(m->Action(ActionName::EditPaste)->isEnabled());
    m->EditCopyClick();
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::clipboard()->text(), "x");
    EXPECT_TRUE(m->Action(ActionName::EditPaste)->isEnabled());

    // Delete removes the selection; the pop-up menu's "&Save Page" follows "&Save".
    m->EditDeleteClick();
    EXPECT_EQ(line(1), " = 1");
    EXPECT_TRUE(m->Action(ActionName::FileSave)->isEnabled());
    EXPECT_TRUE(m->Action(ActionName::PopSave)->isEnabled());
    m->SetModified(false);
    EXPECT_FALSE(m->Action(ActionName::PopSave)->isEnabled());
}

TEST_F(MainEdit, ToolbarAndPopupMenu) {
    QStringList items;
    for (QAction* a : m->ToolbarEdit()->actions())
        items << (a->isSeparator() ? QString("|") : a->iconText() + "/" + a->toolTip());
    EXPECT_EQ(items.join(","), "Find/Find,Replace/Replace,|,Indent/Indent (Tab),"
                               "Outdent/Outdent (Shift+Tab),|,Comment/Comment Line,"
                               "Uncomment/Uncomment Line");
    EXPECT_EQ(m->Action(ActionName::SpeedCommentBlock)->shortcut(), QKeySequence("Ctrl+B"));
    EXPECT_EQ(m->Action(ActionName::SpeedUnCommentBlock)->shortcut(), QKeySequence("Ctrl+Shift+B"));

    QStringList popup;
    for (QAction* a : m->EditorPopupMenu()->actions())
        if (a->isVisible())
            popup << (a->isSeparator() ? QString("|") : a->text());
    EXPECT_EQ(popup.join(","),
              "Plu&gin,&Cut\tCtrl+X,C&opy\tCtrl+C,&Paste\tCtrl+V,|,&Delete\tCtrl+Del,"
              "&Select All,|,Change C&ase,|,&Find...,&Replace...,|,"
              "&Save Page\tCtrl+S,|,&Results...,Code E&xplorer...,|,"
              "C&lose Page");
    QStringList cases;
    for (QAction* a : m->ChangeCaseMenu()->actions())
        cases << a->text() + " " + a->shortcut().toString();
    EXPECT_EQ(cases.join(","), "&Uppercase Ctrl+F5,&Lowercase Ctrl+Alt+F5,"
                               "Capitalise &Sentence Alt+F5,Capitalise &Words Shift+F5");

    QStringList edit;
    for (QAction* a : m->MenuEdit()->actions())
        if (!a->isSeparator())
            edit << a->text();
    EXPECT_TRUE(edit.contains("Change C&ase"));
    EXPECT_EQ(edit.mid(edit.indexOf("Change C&ase")).join(","),
              "Change C&ase,&Find...,&Replace...,Find &Next");

    // The program panel's title has the same menu as its drop-down.
    auto* drop = m->findChild<QToolButton*>("SpeedProgramDrop");
    ASSERT_NE(drop, nullptr);
    EXPECT_EQ(drop->menu(), m->EditorPopupMenu());

    // Opening it refreshes the commands and ticks the panels.
    setText("x\r\n");
    select(1, 1, 1, 2);
    m->Action(ActionName::EditCut)->setEnabled(false);
    emit m->EditorPopupMenu()->aboutToShow();
    EXPECT_TRUE(m->Action(ActionName::EditCut)->isEnabled());
    EXPECT_EQ(m->Action(ActionName::ViewExplorer)->isChecked(), m->ExplorerPanelVisible());
    EXPECT_FALSE(m->Action(ActionName::ViewResults)->isEnabled()); // no results yet

    // A right click in the editor shows it.
    QContextMenuEvent ev(QContextMenuEvent::Mouse, QPoint(20, 10),
                         e->viewport()->mapToGlobal(QPoint(20, 10)));
    QApplication::sendEvent(e->viewport(), &ev);
    EXPECT_TRUE(waitFor([&] { return m->EditorPopupMenu()->isVisible(); }, 20000));
    m->EditorPopupMenu()->hide();
}

TEST_F(MainEdit, IndentAndOutdent) {
    m->EditorOptions().SpaceToTab = true;
    m->EditorOptions().TabWidth = 4;
    m->ApplyEditorOptions();
    setText("a\r\nb\r\n");
    select(1, 1, 2, 2);
    m->SpeedIndentClick();
    EXPECT_EQ(text(), "    a\r\n    b\r\n");
    m->SpeedOutdentClick();
    EXPECT_EQ(text(), "a\r\nb\r\n");
}

TEST_F(MainEdit, EditorKeyTable) {
    m->EditorOptions().SpaceToTab = true;
    m->EditorOptions().TabWidth = 4;
    m->ApplyEditorOptions();
    // Block indent and unindent: the caret's line, or the selected lines (a block ending at
    // column 1 leaves that line alone); the library's case key no longer upper-cases.
    setText("a\r\nb\r\nc\r\n");
    caret(2, 2);
    press(Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(text(), "a\r\n    b\r\nc\r\n");
    select(1, 1, 3, 1);
    press(Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(text(), "    a\r\n        b\r\nc\r\n");
    press(Qt::Key_U, Qt::ControlModifier | Qt::ShiftModifier);
    press(Qt::Key_U, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(text(), "a\r\nb\r\nc\r\n");

    // Ctrl+T deletes the word, Ctrl+Shift+Y the rest of the line, Ctrl+Y the line.
    setText("dim count as byte\r\nx = 1\r\ny = 2\r\n");
    caret(1, 5);
    press(Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(line(1), "dim as byte");
    press(Qt::Key_Y, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(line(1), "dim ");
    caret(2, 3);
    press(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(text(), "dim \r\ny = 2\r\n");
    // Undo and redo (Ctrl+Shift+Z) of that.
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(text(), "dim \r\nx = 1\r\ny = 2\r\n");
    press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(text(), "dim \r\ny = 2\r\n");
}

TEST_F(MainEdit, LineColoursAndTheHighlightedLine) {
    setText("one\r\ntwo\r\nthree\r\nfour\r\n");
    caret(1, 1);
    e->setFocus();
    QCoreApplication::processEvents();
    // The background of a line far right of its text, as painted.
    auto backAt = [&](int ln) {
        const long pos = e->SendScintilla(Sci::SCI_POSITIONFROMLINE, long(ln - 1));
        const int y = int(e->SendScintilla(Sci::SCI_POINTYFROMPOSITION, 0UL, pos)) + 3;
        QImage img = e->viewport()->grab().toImage();
        return QColor(img.pixel(img.width() - 10, y));
    };
    const QColor normal = backAt(2);
    m->LineColorAdd(2, 0x00FF00, 0x000000); // green on black (0x00BBGGRR)
    m->LineColorAdd(2, 0x0000FF, 0xFFFFFF); // a second one for the line: not painted
    m->LineColorAdd(4, 0xFF0000, 0xFFFFFF); // blue
    EXPECT_EQ(backAt(2), QColor(0, 255, 0));
    EXPECT_EQ(backAt(4), QColor(0, 0, 255));
    EXPECT_EQ(backAt(3), normal);
    ASSERT_EQ(m->ActivePage()->LineColors.Count(), 3);

    // Removing the line removes the first entry; the second then shows.
    m->LineColorRemove(2);
    EXPECT_EQ(backAt(2), QColor(255, 0, 0));

    // The highlighted result line is painted on top, and the colour comes back after it.
    m->SetHighlightLine(4, QColor(0x80, 0, 0), QColor(255, 255, 255));
    EXPECT_EQ(backAt(4), QColor(0x80, 0, 0));
    m->ClearHighlightLine();
    EXPECT_EQ(backAt(4), QColor(0, 0, 255));

    // Colours stay on their line numbers when lines are inserted above them.
    caret(1, 1);
    e->SendScintilla(Sci::SCI_INSERTTEXT, 0UL, "zero\r\n");
    QCoreApplication::processEvents();
    EXPECT_TRUE(waitFor([&] { return backAt(5) == normal; }, 20000));
    EXPECT_EQ(backAt(4), QColor(0, 0, 255));

    // Another page has none; coming back shows them again. Clear empties every page.
    m->FileNewClick();
    EXPECT_EQ(backAt(2), normal);
    EXPECT_EQ(backAt(4), normal);
    m->PageTabs()->setCurrentIndex(0);
    EXPECT_EQ(backAt(4), QColor(0, 0, 255));
    m->LineColorsClear();
    EXPECT_EQ(backAt(4), normal);
    EXPECT_TRUE(m->ActivePage()->LineColors.Empty());
}

TEST_F(MainEdit, BookmarksByKey) {
    setText("one\r\ntwo\r\nthree\r\n");
    caret(2, 3);
    press(Qt::Key_1, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(m->BookmarkLine(1), 2);
    caret(3, 2);
    press(Qt::Key_At, Qt::ControlModifier | Qt::ShiftModifier); // Shift+2 as the keyboard says
    EXPECT_EQ(m->BookmarkLine(2), 3);
    caret(1, 1);
    press(Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(caretAt(), "2:3");
    press(Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(caretAt(), "3:2");
    EXPECT_EQ(text(), "one\r\ntwo\r\nthree\r\n"); // the keys typed nothing
    // Setting it again on its line removes it; going to a bookmark that is not set stays.
    press(Qt::Key_2, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(m->BookmarkLine(2), 0);
    press(Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(caretAt(), "3:2");
}

TEST_F(MainEdit, CommandsRequestAParse) {
    int taken = 0;
    m->ExplorerLink()->OnParseTaken = [&] { ++taken; };
    ASSERT_TRUE(waitFor([&] { return !m->ExplorerLink()->Control().Running(); }));
    QTest::qWait(TExplorerLink::kParseDelayMs * 2);
    taken = 0;
    setText("symbol x = 1\r\n");
    ASSERT_TRUE(waitFor([&] { return taken > 0; }));
    taken = 0;
    // Copying changes no text, so only the command asks for the parse.
    select(1, 1, 1, 7);
    m->EditCopyClick();
    EXPECT_TRUE(waitFor([&] { return taken > 0; }, 20000));
}

TEST_F(MainEdit, PictureWithTheEditToolbarAndTheFindDialog) {
    m->ToolbarEdit()->show();
    setText("' a program\r\nhigh portb.0\r\npause 500\r\nlow portb.0\r\n");
    caret(2, 7);
    m->SearchFindClick();
    EXPECT_TRUE(m->ToolbarEdit()->isVisible());
    EXPECT_TRUE(m->FindDialog().isVisible());
    QCoreApplication::processEvents();
    shot(*m, "edit-window");
    shot(m->FindDialog(), "find-dialog");
}
