// Folding, completion, zoom and find in files on a real main window (offscreen): fold levels in
// the editor, fold all and unfold all, folds kept per page, a caret moved into a fold, the text
// and the saved file untouched; the completion list while typing and on Ctrl+Space, with the
// keyword hint after a space as before; zoom by keys and wheel, for every page and remembered,
// with Ctrl+0 still going to bookmark 0; the find-in-files panel with a jump to a match. With
// TORVEX_SHOT_DIR set, pictures of each.

#include "QtTestSupport.h"
#include "TestSupport.h"
#include "explorer/cParseControl.h"
#include "language/cSymDatabase.h"
#include "options/cEditorOptions.h"
#include "platform/FileUtil.h"
#include "platform/Folders.h"
#include "platform/SettingsStore.h"
#include "shell/cFileItem.h"
#include "shell/cPageText.h"
#include "ui/TorvexApplication.h"
#include "ui/UnitExplorer.h"
#include "ui/UnitFindInFiles.h"
#include "ui/UnitHint.h"
#include "ui/UnitMain.h"
#include "ui/cActionNames.h"
#include "ui/cDialogs.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QTreeWidget>
#include <QWheelEvent>
#include <Qsci/qsciscintilla.h>
#include <cstdlib>
#include <gtest/gtest.h>

using testing_support::qtApp;
using testing_support::shot;
using testing_support::TempDir;
using testing_support::waitFor;

namespace {

using Sci = QsciScintillaBase;

/// A pop-up list (the completion list) drawn over the window in its pictures.
bool popupList(const QWidget* top) {
    return qobject_cast<const QListWidget*>(top) != nullptr;
}

const char* kProgram = "' blink a LED\r\n"         // 0
                       "' on PORTB.0\r\n"          // 1
                       "Dim Counter As Byte\r\n"   // 2
                       "Main:\r\n"                 // 3
                       "For Counter = 0 To 9\r\n"  // 4
                       "  If Counter = 5 Then\r\n" // 5
                       "    High PORTB.0\r\n"      // 6
                       "  Else\r\n"                // 7
                       "    Low PORTB.0\r\n"       // 8
                       "  EndIf\r\n"               // 9
                       "Next\r\n"                  // 10
                       "(* a note\r\n"             // 11
                       "   over lines *)\r\n"      // 12
                       "GoTo Main\r\n";            // 13

class EditorAids : public ::testing::Test {
protected:
    void SetUp() override {
        qtApp();
        plat::setAppFolderOverride(testing_support::binDir());
        env.SymbolDatabase.DatabaseFolder = testing_support::binDir();
        // The environment read the settings when the fixture was made: it starts again from none.
        plat::removeFile(TSettingsStore::CurrentUserFileName());
        env.Settings.Load();
        SetMessageDialogHandler([](const QString& text, TMsgDlgType, unsigned) {
            ADD_FAILURE() << "unexpected message box: " << text.toStdString();
            return int(mrCancel);
        });
        TEditorOptions& o = *env.EditorOptions;
        o.CodeFolding = folding;
        o.AutoComplete = true;
        o.EditorZoom = 0;
        m = std::make_unique<TMainForm>(env);
        m->LoadFromRegistry();
        m->resize(1000, 700);
        m->show();
        m->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m.get()));
        ASSERT_NE(m->ActivePage(), nullptr);
        e = m->Editor();
        e->setFocus();
    }
    void TearDown() override {
        SetMessageDialogHandler([](const QString&, TMsgDlgType, unsigned) { return int(mrNo); });
        m->close();
        m.reset();
        SetMessageDialogHandler({});
        plat::setAppFolderOverride("");
    }
    void setText(const std::string& text) {
        e->SendScintilla(Sci::SCI_SETTEXT, uintptr_t(0), text.c_str());
        e->SendScintilla(Sci::SCI_COLOURISE, 0L, -1L);
        QCoreApplication::processEvents();
    }
    long level(int line) const { return e->SendScintilla(Sci::SCI_GETFOLDLEVEL, long(line)); }
    bool header(int line) const { return level(line) & Sci::SC_FOLDLEVELHEADERFLAG; }
    bool shown(int line) const { return e->SendScintilla(Sci::SCI_GETLINEVISIBLE, long(line)); }
    void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(e, Qt::Key(key), mods);
        QCoreApplication::processEvents();
    }
    void type(const QString& text) {
        QTest::keyClicks(e, text);
        QCoreApplication::processEvents();
    }
    int caretLine() const {
        int l = 0, c = 0;
        e->getCursorPosition(&l, &c);
        return l;
    }
    /// The outline of the active page made from its text as it is now.
    void awaitOutline() {
        m->ExplorerLink()->RequestParse();
        ASSERT_TRUE(waitFor([&] { return m->ExplorerLink()->OutlineCurrent(); }, 30000));
    }

    bool folding = true;
    TEnvironment env;
    std::unique_ptr<TMainForm> m;
    TEditor* e = nullptr;
};

TEST_F(EditorAids, FoldLevelsFoldAllAndTheTextUntouched) {
    TempDir dir;
    const std::string file = dir.write("fold.bas", kProgram);
    ASSERT_NE(m->Pages().Open(file), nullptr);
    e->SendScintilla(Sci::SCI_COLOURISE, 0L, -1L);
    EXPECT_GT(e->marginWidth(2), 0);
    // The comment run, the loop, the IF with its ELSE and the block comment open folds.
    for (int line : {0, 4, 5, 7, 11})
        EXPECT_TRUE(header(line)) << line;
    for (int line : {1, 2, 3, 6, 8, 9, 10, 12, 13})
        EXPECT_FALSE(header(line)) << line;

    const std::string before = e->text().toStdString();
    m->Action(ActionName::EditFoldAll)->trigger();
    for (int line : {1, 5, 6, 9, 10, 12})
        EXPECT_FALSE(shown(line)) << line;
    for (int line : {0, 2, 3, 4, 11, 13})
        EXPECT_TRUE(shown(line)) << line;
    shot(*m, "folding-all", popupList);
    EXPECT_EQ(e->text().toStdString(), before);
    // Typed after the folds and saved: the file is the text, folded or not (without the
    // keyword formatting that saving may commit).
    m->EditorOptions().CommitFormat = false;
    e->SendScintilla(Sci::SCI_DOCUMENTEND);
    type("X");
    ASSERT_TRUE(m->Pages().Save(m->ActivePage()));
    EXPECT_EQ(testing_support::slurp(file), std::string(kProgram) + "X");
    for (int line : {1, 6, 12})
        EXPECT_FALSE(shown(line)) << line;

    m->Action(ActionName::EditUnfoldAll)->trigger();
    for (int line = 0; line < 14; ++line)
        EXPECT_TRUE(shown(line)) << line;

    // A search that finds text inside a contracted fold opens it.
    m->Action(ActionName::EditFoldAll)->trigger();
    ASSERT_FALSE(shown(6));
    e->setCursorPosition(0, 0);
    ASSERT_TRUE(e->Search("High", {}));
    EXPECT_EQ(caretLine(), 6);
    EXPECT_TRUE(waitFor([&] { return shown(6); }, 5000));
    shot(*m, "folding-search", popupList);
}

TEST_F(EditorAids, FoldsAreKeptPerPageWhileItIsOpen) {
    setText(kProgram);
    e->SendScintilla(Sci::SCI_FOLDLINE, 5L, long(Sci::SC_FOLDACTION_CONTRACT));
    e->setCursorPosition(13, 0);
    ASSERT_FALSE(shown(6));
    TFileItem* first = m->ActivePage();

    m->Pages().New();
    ASSERT_NE(m->ActivePage(), first);
    setText("For i = 0 To 1\r\n  x = 1\r\nNext\r\n");
    EXPECT_TRUE(shown(1)); // the other page's folds stay with it
    e->SendScintilla(Sci::SCI_FOLDLINE, 0L, long(Sci::SC_FOLDACTION_CONTRACT));
    TFileItem* second = m->ActivePage();

    m->Pages().ActivateIndex(m->Pages().IndexOf(first));
    EXPECT_FALSE(shown(6));
    EXPECT_TRUE(shown(4));
    EXPECT_TRUE(shown(8)); // only the IF's first branch was folded
    m->Pages().ActivateIndex(m->Pages().IndexOf(second));
    EXPECT_FALSE(shown(1));
}

class EditorAidsOff : public EditorAids {
protected:
    void SetUp() override {
        folding = false;
        EditorAids::SetUp();
    }
};

TEST_F(EditorAidsOff, WithoutTheSettingNothingFoldsAndNoMarginShows) {
    setText(kProgram);
    EXPECT_EQ(e->marginWidth(2), 0);
    m->Action(ActionName::EditFoldAll)->trigger();
    for (int line = 0; line < 14; ++line)
        EXPECT_TRUE(shown(line)) << line;
    // Turned on from the options: the levels are there at once.
    m->EditorOptions().CodeFolding = true;
    m->ApplyEditorOptions();
    EXPECT_TRUE(header(4));
    EXPECT_GT(e->marginWidth(2), 0);
}

TEST_F(EditorAids, CompletionWhileTypingAndOnCtrlSpace) {
    setText("Dim Counter As Byte\r\nDim Countdown As Word\r\n");
    awaitOutline();
    e->SendScintilla(Sci::SCI_DOCUMENTEND);
    type("Co");
    EXPECT_FALSE(e->CompletionShown()); // two letters are not enough
    type("u");
    ASSERT_TRUE(e->CompletionShown());
    shot(*m, "completion", popupList);
    type("nte");
    press(Qt::Key_Return);
    EXPECT_FALSE(e->CompletionShown());
    EXPECT_TRUE(e->text().endsWith("Counter"));

    // A space ends the list and types itself; after a keyword the hint shows as before.
    press(Qt::Key_Return);
    type("hig");
    ASSERT_TRUE(e->CompletionShown());
    press(Qt::Key_Space);
    EXPECT_FALSE(e->CompletionShown());
    EXPECT_TRUE(e->text().endsWith("hig "));
    type("\bh");
    press(Qt::Key_Space);
    EXPECT_TRUE(m->FormHint()->isVisible());
    EXPECT_EQ(m->FormHint()->Keyword, "high");

    // Ctrl+Space asks also with one letter; nothing is offered inside a comment while typing.
    press(Qt::Key_Return);
    type("D");
    EXPECT_FALSE(e->CompletionShown());
    press(Qt::Key_Space, Qt::ControlModifier);
    EXPECT_TRUE(e->CompletionShown());
    press(Qt::Key_Escape);
    type(" ' Cou");
    EXPECT_FALSE(e->CompletionShown());

    // Off in the options: typing shows nothing, Ctrl+Space still does.
    m->EditorOptions().AutoComplete = false;
    press(Qt::Key_Return);
    type("Cou");
    EXPECT_FALSE(e->CompletionShown());
    press(Qt::Key_Space, Qt::ControlModifier);
    EXPECT_TRUE(e->CompletionShown());
}

TEST_F(EditorAids, ZoomForEveryPageRememberedAndCtrl0StillABookmark) {
    setText("a\r\nb\r\nc\r\nd\r\n");
    press(Qt::Key_Equal, Qt::ControlModifier);
    press(Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_EQ(e->SendScintilla(Sci::SCI_GETZOOM), 2);
    press(Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(e->SendScintilla(Sci::SCI_GETZOOM), 1);
    EXPECT_EQ(m->EditorOptions().EditorZoom, 1);
    // The wheel with Ctrl held zooms the same way.
    QWheelEvent wheel(QPointF(50, 50), e->viewport()->mapToGlobal(QPointF(50, 50)), QPoint(),
                      QPoint(0, 120), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(e->viewport(), &wheel);
    EXPECT_EQ(m->EditorOptions().EditorZoom, 2);

    // Ctrl+0 is still bookmark 0.
    e->setCursorPosition(2, 0);
    press(Qt::Key_0, Qt::ControlModifier | Qt::ShiftModifier);
    e->setCursorPosition(0, 0);
    press(Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(caretLine(), 2);
    EXPECT_EQ(e->SendScintilla(Sci::SCI_GETZOOM), 2);

    // Another page shows at the same zoom; the zoom is stored with the options.
    m->Pages().New();
    EXPECT_EQ(e->SendScintilla(Sci::SCI_GETZOOM), 2);
    m->EditorOptions().SaveToRegistry(env.Settings);
    TEditorOptions again{m->Environment().SymbolDatabase};
    again.LoadFromRegistry(env.Settings);
    EXPECT_EQ(again.EditorZoom, 2);
    m->Action(ActionName::ViewZoomReset)->trigger();
    EXPECT_EQ(e->SendScintilla(Sci::SCI_GETZOOM), 0);
    EXPECT_EQ(m->EditorOptions().EditorZoom, 0);
}

TEST_F(EditorAids, FindInFilesPanelListsByFileAndJumps) {
    TempDir dir;
    dir.write("a.bas", "Dim Total As Word\r\nTotal = 1\r\n");
    dir.write("lib/b.inc", "x = 2\r\ny = Total\r\n");
    dir.write("c.txt", "Total\r\n");
    setText("Total = Total + 1\r\n");
    e->setCursorPosition(0, 2);

    m->SearchInFilesClick();
    TFormFindInFiles* panel = m->FindInFilesPanel();
    ASSERT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->SearchField()->text(), "Total"); // the word at the caret
    panel->ScopeBox()->setCurrentIndex(2);
    panel->SetFolder(QString::fromStdString(dir.path()));
    ASSERT_TRUE(panel->StartSearch());
    ASSERT_TRUE(waitFor([&] { return !panel->Searching(); }, 30000));
    QTreeWidget* tree = panel->ResultsTree();
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(tree->topLevelItem(1)->childCount(), 1);
    EXPECT_TRUE(panel->StatusText().startsWith("3 matches in 2 of 2 files"));
    shot(*m, "find-in-files", popupList);

    // A match opens its file with the match selected.
    emit tree->itemActivated(tree->topLevelItem(1)->child(0), 0);
    ASSERT_NE(m->ActivePage(), nullptr);
    EXPECT_EQ(m->ActivePage()->FileName, dir.file("lib/b.inc"));
    EXPECT_EQ(e->selectedText(), "Total");
    EXPECT_EQ(caretLine(), 1);

    // The open pages as they stand, unsaved text included.
    setText("y = Total\r\nTotal\r\n");
    panel->ScopeBox()->setCurrentIndex(1);
    ASSERT_TRUE(panel->StartSearch());
    ASSERT_TRUE(waitFor([&] { return !panel->Searching(); }, 30000));
    EXPECT_EQ(tree->topLevelItemCount(), 2);

    // Bad input is said in the panel.
    panel->RegexBox()->setChecked(true);
    panel->SearchField()->setText("(");
    EXPECT_FALSE(panel->StartSearch());
    EXPECT_TRUE(panel->StatusText().contains("regular expression"));
}

TEST_F(EditorAids, AFindInALargeFolderCanBeStopped) {
    TempDir dir;
    std::string body = "x = 1 ' needle\r\n";
    for (int i = 0; i < 300; ++i)
        body += "Dim Value" + std::to_string(i) + " As Byte\r\n";
    const int files = 2000;
    for (int i = 0; i < files; ++i)
        dir.write("f" + std::to_string(i) + ".bas", body);
    m->SearchInFilesClick();
    TFormFindInFiles* panel = m->FindInFilesPanel();
    panel->SearchField()->setText("needle");
    panel->ScopeBox()->setCurrentIndex(2);
    panel->SetFolder(QString::fromStdString(dir.path()));
    ASSERT_TRUE(panel->StartSearch());
    EXPECT_TRUE(panel->Searching());
    // Stopped at once: the thread has read a few of the files at most.
    panel->StopSearch();
    ASSERT_TRUE(waitFor([&] { return !panel->Searching(); }, 30000));
    EXPECT_TRUE(panel->StatusText().endsWith("(stopped)")) << panel->StatusText().toStdString();
    EXPECT_LT(panel->ResultsTree()->topLevelItemCount(), files);
    // And a search to the end finds every file.
    ASSERT_TRUE(panel->StartSearch());
    ASSERT_TRUE(waitFor([&] { return !panel->Searching(); }, 120000));
    EXPECT_EQ(panel->ResultsTree()->topLevelItemCount(), files);
}

} // namespace
