// The editor keys of the main window on a real window (offscreen): the selection modes
// Ctrl+Shift+N, Ctrl+Shift+C and Ctrl+Shift+L, smart tabs, and Page Up, Page Down and the arrow
// keys giving the gutter back to the duplicate marks after a jump from the code explorer.

#include "QtTestSupport.h"
#include "TestSupport.h"
#include "explorer/cExplorer.h"
#include "explorer/cParseControl.h"
#include "options/cEditorOptions.h"
#include "platform/FileUtil.h"
#include "platform/SettingsStore.h"
#include "shell/cFileItem.h"
#include "ui/TorvexApplication.h"
#include "ui/UnitExplorer.h"
#include "ui/UnitMain.h"
#include "ui/cDialogs.h"

#include <QScrollBar>
#include <QTest>
#include <QToolTip>
#include <Qsci/qsciscintilla.h>
#include <gtest/gtest.h>

using testing_support::qtApp;
using testing_support::TempDir;
using testing_support::waitFor;

namespace {

using Sci = QsciScintillaBase;

class MainEditorKeys : public ::testing::Test {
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
        m->ExplorerLink()->OnParseTaken = [this] { ++taken; };
        m->LoadFromRegistry();
        m->show();
        m->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m.get()));
        ASSERT_NE(m->ActivePage(), nullptr);
        e = m->Editor();
        e->setFocus();
    }
    void TearDown() override {
        m->ExplorerLink()->Close();
        for (int i = m->PageCount() - 1; i >= 0; --i)
            m->PageAt(i)->Text().SetUnmodified();
        m->close();
        m.reset();
        SetMessageDialogHandler({});
    }

    void setText(const std::string& text) {
        e->SendScintilla(Sci::SCI_SETTEXT, uintptr_t(0), text.c_str());
        QCoreApplication::processEvents();
    }
    std::string line(int n) const {
        std::string s = e->text(n - 1).toStdString();
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
            s.pop_back();
        return s;
    }
    /// Caret at 1-based line and column, remembered as the column Up and Down keep (as a click
    /// or a key would).
    void caret(int ln, int col) {
        e->setCursorPosition(ln - 1, col - 1);
        e->SendScintilla(Sci::SCI_CHOOSECARETX);
    }
    std::string caretAt() const {
        int l = 0, c = 0;
        e->getCursorPosition(&l, &c);
        return std::to_string(l + 1) + ":" + std::to_string(c + 1);
    }
    /// Every selection range as "line:col-line:col" (1-based), joined with blanks.
    std::string ranges() const {
        std::string out;
        const long n = e->SendScintilla(Sci::SCI_GETSELECTIONS);
        for (long i = 0; i < n; ++i) {
            long start = e->SendScintilla(Sci::SCI_GETSELECTIONNSTART, i);
            long end = e->SendScintilla(Sci::SCI_GETSELECTIONNEND, i);
            if (start == end)
                continue;
            int l1 = 0, c1 = 0, l2 = 0, c2 = 0;
            e->lineIndexFromPosition(int(start), &l1, &c1);
            e->lineIndexFromPosition(int(end), &l2, &c2);
            if (!out.empty())
                out += " ";
            out += std::to_string(l1 + 1) + ":" + std::to_string(c1 + 1) + "-" +
                   std::to_string(l2 + 1) + ":" + std::to_string(c2 + 1);
        }
        return out.empty() ? "none" : out;
    }
    void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(e, Qt::Key(key), mods);
        QCoreApplication::processEvents();
    }
    bool waitForParse() {
        const int before = taken;
        return waitFor([&] { return taken > before && !m->ExplorerLink()->Control().Running(); },
                       20000);
    }
    const TExplorerItem* find(const char* category, const char* name) {
        const TExplorer* outline = m->ExplorerLink()->Form().Model();
        if (!outline)
            return nullptr;
        for (int i = 0; i < outline->Root().ChildCount(); ++i) {
            const TExplorerItem* cat = outline->Root().Child(i);
            if (cat->Name != category)
                continue;
            for (int j = 0; j < cat->ChildCount(); ++j)
                if (cat->Child(j)->Name == name)
                    return cat->Child(j);
        }
        return nullptr;
    }
    /// The explorer's marks on a line (1-based): a bit per marker of the explorer.
    unsigned explorerMarks(int ln) const {
        unsigned mask = 0;
        for (int image = 3; image <= 11; ++image)
            mask |= 1u << (TExplorerLink::kFirstMarker + image);
        return e->markersAtLine(ln - 1) & mask;
    }

    TEnvironment env;
    std::unique_ptr<TMainForm> m;
    QsciScintilla* e = nullptr;
    int taken = 0;
};

} // namespace

TEST_F(MainEditorKeys, SelectionModesShapeWhatShiftWithAMovementKeySelects) {
    struct Case {
        const char* name;
        Qt::Key modeKey;
        TSelectionMode mode;
        int startLine;              // the caret starts in column 2 of it
        std::vector<Qt::Key> moves; // each with Shift
        std::string expected;
    };
    const Case cases[] = {
        {"normal", Qt::Key_N, TSelectionMode::Normal, 1, {Qt::Key_Down, Qt::Key_Right}, "1:2-2:3"},
        {"column",
         Qt::Key_C,
         TSelectionMode::Column,
         1,
         {Qt::Key_Down, Qt::Key_Right},
         "1:2-1:3 2:2-2:3"},
        {"column, three lines, to the line end",
         Qt::Key_C,
         TSelectionMode::Column,
         1,
         {Qt::Key_Down, Qt::Key_Down, Qt::Key_End},
         "1:2-1:5 2:2-2:5 3:2-3:5"},
        {"line", Qt::Key_L, TSelectionMode::Line, 1, {Qt::Key_Down}, "1:1-2:5"},
        {"line, back above the anchor",
         Qt::Key_L,
         TSelectionMode::Line,
         2,
         {Qt::Key_Down, Qt::Key_Up, Qt::Key_Up},
         "1:1-2:5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setText("abcd\r\nefgh\r\nijkl\r\nmnop\r\n");
        caret(c.startLine, 2);
        press(c.modeKey, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(m->SelectionMode(), c.mode);
        for (Qt::Key k : c.moves)
            press(k, Qt::ShiftModifier);
        EXPECT_EQ(ranges(), c.expected);
        // A movement key without Shift leaves the selection, whatever the mode.
        press(Qt::Key_Down);
        EXPECT_EQ(ranges(), "none");
        // The mode stays until another is chosen; the text is never changed by these keys.
        EXPECT_EQ(m->SelectionMode(), c.mode);
        EXPECT_EQ(line(1), "abcd");
        press(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(m->SelectionMode(), TSelectionMode::Normal);
    }
}

TEST_F(MainEditorKeys, ColumnSelectionCopiesAndDeletesTheBlock) {
    setText("abcd\r\nefgh\r\n");
    caret(1, 2);
    press(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    press(Qt::Key_Down, Qt::ShiftModifier);
    press(Qt::Key_Right, Qt::ShiftModifier);
    press(Qt::Key_Right, Qt::ShiftModifier);
    press(Qt::Key_Delete);
    EXPECT_EQ(line(1), "ad");
    EXPECT_EQ(line(2), "eh");
    // One undo step brings the block back.
    e->undo();
    EXPECT_EQ(line(1), "abcd");
    EXPECT_EQ(line(2), "efgh");
}

TEST_F(MainEditorKeys, SmartTabFollowsTheWordsOfTheLineAbove) {
    env.EditorOptions->SmartTab = true;
    setText("dim  x as byte\r\n\r\n\r\n");
    caret(3, 1); // a blank line lies between: the line above it guides
    press(Qt::Key_Tab);
    EXPECT_EQ(caretAt(), "3:6");
    EXPECT_EQ(line(3), "     ");
    press(Qt::Key_Tab);
    EXPECT_EQ(caretAt(), "3:8");
    EXPECT_EQ(line(3), "       ");
    // Beyond the last word of the guide Tab is the editor's own again: to the next tab stop.
    caret(1, 12);
    press(Qt::Key_Tab);
    EXPECT_EQ(line(1).size(), std::string("dim  x as b").size() + 1 + 3);
    // Each smart tab is one undo step.
    e->undo();
    e->undo();
    EXPECT_EQ(line(3), "     ");

    // Without the option Tab goes to the next tab stop.
    env.EditorOptions->SmartTab = false;
    setText("dim  x as byte\r\n\r\n");
    caret(2, 1);
    press(Qt::Key_Tab);
    EXPECT_EQ(caretAt(), "2:" + std::to_string(1 + (e->indentationsUseTabs() ? 1 : 4)));

    // The first line has no guide; a selection is indented as a block.
    env.EditorOptions->SmartTab = true;
    setText("x\r\n    dim  y\r\n");
    caret(1, 1);
    press(Qt::Key_Tab);
    EXPECT_EQ(caretAt(), "1:" + std::to_string(1 + (e->indentationsUseTabs() ? 1 : 4)));
    setText("a\r\nb\r\n");
    e->setSelection(0, 0, 1, 1);
    press(Qt::Key_Tab);
    EXPECT_NE(line(1), "a");
    EXPECT_NE(line(2), "b");
}

TEST_F(MainEditorKeys, MovementKeysGiveTheGutterBackToTheDuplicates) {
    struct Case {
        Qt::Key key;
        bool leaves;
    };
    const Case cases[] = {
        {Qt::Key_PageUp, true}, {Qt::Key_PageDown, true}, {Qt::Key_Left, true},
        {Qt::Key_Right, true},  {Qt::Key_Up, true},       {Qt::Key_Down, true},
        {Qt::Key_Home, false},  {Qt::Key_End, false},
    };
    setText("DIM x\r\nDIM x\r\nDIM y\r\n");
    ASSERT_TRUE(waitFor([&] { return m->StatusText() == "Duplicate(s) found"; }, 20000));
    ASSERT_TRUE(waitFor([&] { return !m->ExplorerLink()->Control().Running(); }, 20000));
    ASSERT_NE(explorerMarks(1), 0u);
    ASSERT_NE(explorerMarks(2), 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(QTest::toString(QKeySequence(c.key)));
        // A jump from the explorer: its mark alone is in the gutter.
        const TExplorerItem* y = find("Variables", "y");
        ASSERT_NE(y, nullptr);
        m->ExplorerLink()->Form().ClickItem(y);
        EXPECT_EQ(explorerMarks(1), 0u);
        EXPECT_EQ(explorerMarks(2), 0u);
        EXPECT_NE(explorerMarks(3), 0u);
        press(c.key);
        EXPECT_EQ(explorerMarks(1) != 0, c.leaves);
        EXPECT_EQ(explorerMarks(2) != 0, c.leaves);
        EXPECT_EQ(explorerMarks(3) != 0, !c.leaves);
        EXPECT_EQ(m->StatusText(), "Duplicate(s) found");
    }
}

TEST_F(MainEditorKeys, DraggingTheScrollBarNamesTheTopLine) {
    std::string text;
    for (int i = 1; i <= 300; ++i)
        text += "' line " + std::to_string(i) + "\r\n";
    setText(text);
    QScrollBar* bar = e->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 40);
    bar->setSliderDown(true);
    bar->setSliderPosition(40); // as a drag of the thumb does
    ASSERT_TRUE(waitFor([] { return QToolTip::isVisible(); }, 5000));
    EXPECT_EQ(QToolTip::text(), "Line 41");
    bar->setSliderDown(false);
    EXPECT_TRUE(waitFor([] { return !QToolTip::isVisible(); }, 5000));
}
