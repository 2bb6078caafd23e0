// The code explorer on a real main window (offscreen): typing a declaration shows it after the
// background parse, choosing it moves the caret to its line, page switches show each page's
// outline, include files open from the explorer, and the parse result reaches the database.

#include "QtTestSupport.h"
#include "TestSupport.h"
#include "explorer/cExplorer.h"
#include "explorer/cParseControl.h"
#include "language/cSymDatabase.h"
#include "options/cEditorOptions.h"
#include "platform/FileUtil.h"
#include "platform/SettingsStore.h"
#include "shell/cFileItem.h"
#include "ui/TorvexApplication.h"
#include "ui/UnitExplorer.h"
#include "ui/UnitMain.h"
#include "ui/cDialogs.h"

#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <Qsci/qsciscintilla.h>
#include <gtest/gtest.h>

using testing_support::qtApp;
using testing_support::TempDir;
using testing_support::waitFor;

namespace {

struct MainWindow {
    // The comma expression calls qtApp() before any other member is built, because members are
    // initialised in declaration order; the bool only holds that call's place.
    bool app = (qtApp(), true);
    TempDir dir;
    TEnvironment env;
    std::unique_ptr<TMainForm> main;
    // Counts the outlines the explorer link has taken over, raised by the OnParseTaken hook set in
    // the constructor; waitForParse compares against it.
    int taken = 0;

    MainWindow() {
        // Any message box during a test counts as a failure and answers Cancel, so a dialog can
        // never block the offscreen run.
        SetMessageDialogHandler([](const QString& text, TMsgDlgType, unsigned) {
            ADD_FAILURE() << "unexpected message box: " << text.toStdString();
            return int(mrCancel);
        });
        main = std::make_unique<TMainForm>(env);
        main->ExplorerLink()->OnParseTaken = [this] { ++taken; };
        // The shipped device descriptions beside the test's programs.
        main->ExplorerLink()->CompilerFolders = [] {
            return std::make_pair(testing_support::binDir(),
                                  testing_support::binDir() + "/Includes");
        };
        // Settings are read before the window is shown; the settings test relies on this to see
        // what an earlier window saved.
        main->LoadFromRegistry();
        main->show();
    }
    ~MainWindow() {
        // The link is closed first, which leaves no parse running (as the closing test checks)
        // while the pages and the window go away.
        main->ExplorerLink()->Close();
        // Typed text is not saved: the pages close without asking.
        for (int i = main->PageCount() - 1; i >= 0; --i)
            main->PageAt(i)->Text().SetUnmodified();
        main->close();
        main.reset();
        // Puts the default handler back so the failing one does not outlive this window.
        SetMessageDialogHandler(nullptr);
    }
    TFormExplorer& form() { return main->ExplorerLink()->Form(); }
    QsciScintilla& editor() { return *main->Editor(); }
    /// Waits until a parse started after this call has been taken over.
    bool waitForParse() {
        // Only a take-over counted after this point satisfies the wait, and the control must also
        // be idle, so no newer parse is still in flight; false after 20 seconds.
        const int before = taken;
        return waitFor([&] { return taken > before && !main->ExplorerLink()->Control().Running(); },
                       20000);
    }
    // Searches only top-level categories and their direct children, so names inside an include's
    // own categories are not found; null while the form has no outline yet.
    const TExplorerItem* find(const char* category, const char* name) {
        const TExplorer* outline = form().Model();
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
};

TEST(ExplorerMainForm, TypedDimAppearsAndChoosingItMovesTheCaret) {
    MainWindow w;
    std::string text = "' a program\r\nPrint 1\r\n\r\n";
    for (int i = 0; i < 200; ++i)
        text += "Print " + std::to_string(i) + "\r\n"; // enough lines to scroll
    const std::string file = w.dir.write("prog.bas", text);
    w.main->OpenFile(QString::fromStdString(file));
    ASSERT_TRUE(w.waitForParse());
    // The first parse must not list a name that is only typed later.
    EXPECT_EQ(nullptr, w.find("Variables", "Counter"));

    // Type a declaration on line 3 as a user would.
    w.editor().setFocus();
    w.editor().setCursorPosition(2, 0);
    QTest::keyClicks(&w.editor(), "DIM Counter AS BYTE");
    // Scrolls back to the top, so the later check that choosing the item scrolls its line to the
    // top is not passed by accident.
    w.editor().setFirstVisibleLine(0);
    // Typing alone starts the background parse; nothing here requests one.
    ASSERT_TRUE(waitFor([&] { return w.find("Variables", "Counter") != nullptr; }, 20000));
    const TExplorerItem* item = w.find("Variables", "Counter");
    EXPECT_EQ(3, item->Line);
    // The tree shows it too, under the expanded "Variables".
    QModelIndex index = w.form().TreeModel()->IndexOf(item);
    ASSERT_TRUE(index.isValid());
    EXPECT_TRUE(w.form().TreeView()->isExpanded(index.parent()));
    // The highlighter now knows the name.
    EXPECT_EQ(SymKind::Identifier, w.env.SymbolDatabase.GetKind("counter"));

    // The caret is moved away first, so the position read afterwards comes from the click.
    w.editor().setCursorPosition(0, 0);
    w.form().ClickItem(item);
    int line = -1, col = -1;
    w.editor().getCursorPosition(&line, &col);
    EXPECT_EQ(2, line);
    EXPECT_EQ(0, col);
    EXPECT_EQ(2, w.editor().firstVisibleLine()); // the declaration's line is the top line
}

TEST(ExplorerMainForm, AutoSelectSelectsTheNameOnItsLine) {
    MainWindow w;
    // A global editor option, switched on for this test and off again at its end.
    EditorOptions().AutoSelect = true;
    // The name is indented by two spaces, so the selection has to start at column 2, not at the
    // line's start.
    const std::string file = w.dir.write("sel.bas", "\r\n\r\n  SYMBOL Limit = 10\r\n");
    w.main->OpenFile(QString::fromStdString(file));
    ASSERT_TRUE(waitFor([&] { return w.find("Constants", "Limit") != nullptr; }, 20000));
    w.form().ClickItem(w.find("Constants", "Limit"));
    EXPECT_EQ("Limit", w.editor().selectedText().toStdString());
    int line = -1, col = -1;
    w.editor().getCursorPosition(&line, &col);
    EXPECT_EQ(2, line);
    EditorOptions().AutoSelect = false;
}

TEST(ExplorerMainForm, EachPageShowsItsOwnOutlineAndDevice) {
    MainWindow w;
    // Count the signals, to check that the page's device and XTAL are each announced exactly once.
    int deviceChanges = 0, oscChanges = 0;
    QObject::connect(w.main.get(), &TMainForm::DeviceChanged, [&] { ++deviceChanges; });
    QObject::connect(w.main.get(), &TMainForm::OscChanged, [&] { ++oscChanges; });
    const std::string a = w.dir.write("a.bas", "DEVICE 16F877\r\nXTAL = 8\r\nDIM inA\r\n");
    const std::string b = w.dir.write("b.bas", "DIM inB\r\n");
    w.main->OpenFile(QString::fromStdString(a));
    ASSERT_TRUE(waitFor([&] { return w.find("Variables", "inA") != nullptr; }, 20000));
    EXPECT_EQ("16F877", w.env.SymbolDatabase.Device);
    EXPECT_TRUE(w.env.SymbolDatabase.SourceDeclaresDevice);
    EXPECT_EQ(8, w.env.SymbolDatabase.Osc);
    EXPECT_TRUE(w.env.SymbolDatabase.SourceDeclaresXtal);
    EXPECT_EQ(1, deviceChanges);
    EXPECT_EQ(1, oscChanges);
    // Registers of the declared device are listed under its node.
    const TExplorerItem* deviceNode = w.form().Model()->Root().Child(0);
    EXPECT_EQ("16F877", deviceNode->Name);
    // The registers come from the shipped device descriptions that CompilerFolders points at.
    EXPECT_GT(deviceNode->ChildCount(), 30);

    w.main->OpenFile(QString::fromStdString(b));
    ASSERT_TRUE(waitFor([&] { return w.find("Variables", "inB") != nullptr; }, 20000));
    EXPECT_EQ(nullptr, w.find("Variables", "inA"));
    // b.bas declares neither a device nor an XTAL, so the database goes back to 16F84 and 4 and
    // the flag is cleared.
    EXPECT_EQ("16F84", w.env.SymbolDatabase.Device);
    EXPECT_FALSE(w.env.SymbolDatabase.SourceDeclaresDevice);
    EXPECT_EQ(4, w.env.SymbolDatabase.Osc);

    ASSERT_TRUE(w.main->ActivatePageByName(QString::fromStdString(a)));
    EXPECT_NE(nullptr, w.find("Variables", "inA")); // shown at once, before any parse
    EXPECT_EQ("16F877", w.env.SymbolDatabase.Device);
}

TEST(ExplorerMainForm, IncludesAreListedAndOpenFromTheExplorer) {
    MainWindow w;
    w.dir.write("lib.inc", "SYMBOL LibConst = 1\r\n");
    // The include is written in upper case, but the explorer lists it under the file's name on
    // disk, lib.inc.
    const std::string main = w.dir.write("main.bas", "INCLUDE \"LIB.INC\"\r\nDIM x\r\n");
    w.main->OpenFile(QString::fromStdString(main));
    ASSERT_TRUE(waitFor([&] { return w.find("Includes", "lib.inc") != nullptr; }, 20000));
    const TExplorerItem* inc = w.find("Includes", "lib.inc");
    // The include node holds only its non-empty categories, here just Constants.
    ASSERT_EQ(1, inc->ChildCount());
    EXPECT_EQ("Constants", inc->Child(0)->Name);
    // Clicking an include opens that file and makes it the active page.
    w.form().ClickItem(inc);
    ASSERT_NE(nullptr, w.main->ActivePage());
    EXPECT_EQ(w.dir.file("lib.inc"), w.main->ActivePage()->FileName);
}

TEST(ExplorerMainForm, DuplicatesShowInTheStatusBar) {
    MainWindow w;
    const std::string file = w.dir.write("dup.bas", "DIM x\r\nDIM x\r\n");
    w.main->OpenFile(QString::fromStdString(file));
    // The status text is set once a parse finds x declared twice.
    ASSERT_TRUE(waitFor([&] { return w.main->StatusText() == "Duplicate(s) found"; }, 20000));
    EXPECT_EQ(TStatusImage::Duplicates, w.main->CurrentStatusImage());
    EXPECT_TRUE(w.form().HasDuplicates());
    // Both lines carry a mark in the gutter.
    const int marker = TExplorerLink::kFirstMarker + ExplorerImage::Duplicate;
    EXPECT_NE(0u, w.editor().markersAtLine(0) & (1u << marker));
    EXPECT_NE(0u, w.editor().markersAtLine(1) & (1u << marker));
    // Removing the second declaration clears the report.
    w.editor().setSelection(1, 0, 2, 0);
    w.editor().removeSelectedText();
    ASSERT_TRUE(waitFor([&] { return w.main->StatusText() != "Duplicate(s) found"; }, 20000));
    EXPECT_FALSE(w.form().HasDuplicates());
}

TEST(ExplorerMainForm, SortNodesFromTheTitleMenu) {
    MainWindow w;
    const std::string file = w.dir.write("s.bas", "DIM b\r\nDIM a\r\n");
    w.main->OpenFile(QString::fromStdString(file));
    ASSERT_TRUE(waitFor([&] { return w.find("Variables", "a") != nullptr; }, 20000));
    // The drop button is found by its object name; its menu must hold the link's sort action.
    auto* drop = w.main->findChild<QToolButton*>("SpeedExplorerDrop");
    ASSERT_NE(nullptr, drop);
    QAction* sort = w.main->ExplorerLink()->SortAction();
    EXPECT_TRUE(drop->menu()->actions().contains(sort));
    sort->trigger();
    EXPECT_TRUE(w.form().SortNodes());
    EXPECT_TRUE(sort->isChecked());
    TExplorerTreeModel* m = w.form().TreeModel();
    QModelIndex vars = m->IndexOf(w.find("Variables", "a")).parent();
    // Once sorted, "a" is the first row under Variables even though it was declared second.
    EXPECT_EQ("a", m->data(m->index(0, 0, vars)).toString().toStdString());
    // Triggering the checkable action again switches sorting off.
    sort->trigger();
    EXPECT_FALSE(w.form().SortNodes());
}

TEST(ExplorerMainForm, ClosingWhileAParseRunsWaitsForIt) {
    MainWindow w;
    std::string big;
    // A large file, so that Close finds a parse under way.
    for (int i = 0; i < 20000; ++i)
        big += "DIM v" + std::to_string(i) + "\r\n";
    const std::string file = w.dir.write("big.bas", big);
    w.main->OpenFile(QString::fromStdString(file));
    w.main->ExplorerLink()->RequestParse();
    w.main->ExplorerLink()->Close();
    // Close returns only once no parse is running, and a request after Close starts none.
    EXPECT_FALSE(w.main->ExplorerLink()->Control().Running());
    w.main->ExplorerLink()->RequestParse();
    EXPECT_FALSE(w.main->ExplorerLink()->Control().Running());
}

TEST(ExplorerMainForm, SettingsAreSavedWithTheWindow) {
    {
        MainWindow w;
        w.main->HideExplorerPanel();
        w.main->ExplorerLink()->Form().SetSortNodes(true);
        w.main->SaveToRegistry();
    }
    // Reads the CodeEx values that SaveToRegistry wrote: the panel's visibility and the sort flag.
    const std::unique_ptr<TSettingsStore> store = TSettingsStore::OpenCurrentUser();
    EXPECT_EQ(false, store->ReadBool(SettingsKey("CodeEx"), "Visible"));
    EXPECT_EQ(true, store->ReadBool(SettingsKey("CodeEx"), "SortNodes"));
    // A new window reads them back in its constructor through LoadFromRegistry.
    MainWindow again;
    EXPECT_FALSE(again.main->ExplorerPanelVisible());
    EXPECT_TRUE(again.form().SortNodes());
}

} // namespace
