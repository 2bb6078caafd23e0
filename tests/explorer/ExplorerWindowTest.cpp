// The explorer window on its own (offscreen): the tree of an outline, remembered expansion
// across take-overs, sorting with categories in place, node images and texts, clicks, duplicate
// reports, following the caret, and its settings.

#include "ExplorerTestSupport.h"
#include "QtTestSupport.h"
#include "language/cSymDatabase.h"
#include "platform/SettingsStore.h"
#include "ui/UnitExplorer.h"

#include <QTreeView>
#include <gtest/gtest.h>

using testing_support::qtApp;
using testing_support::TempDir;

namespace {

// Test fixture: an offscreen explorer window wired to its own document, with each duplicate report
// recorded. Members are initialised in declaration order, so dir precedes db and db precedes form,
// which takes it.
struct Window {
    // The comma expression runs qtApp() while this first member is initialised, ahead of every
    // member that builds a widget.
    bool app = (qtApp(), true); // before any widget
    TempDir dir;
    TSymDatabase db{dir.path(), dir.file("user")};
    TExplorer document{TExplorerDefaults{}};
    TFormExplorer form{db};
    // Each entry is one duplicate report from the form, as (image, line).
    std::vector<std::pair<int, int>> duplicates;
    int reports = 0;

    // Begin clears the list, each find appends and End counts the run, so after a refresh
    // duplicates holds only the latest run, and is empty if that run found nothing.
    Window() {
        form.OnDuplicatesBegin = [this] { duplicates.clear(); };
        form.OnDuplicateFound = [this](int image, int line) {
            duplicates.emplace_back(image, line);
        };
        form.OnDuplicatesEnd = [this] { ++reports; };
        form.SetModel(&document);
        form.resize(250, 600);
        form.show();
    }
    // A finished parse of text taken over into the document, as the main window does it.
    void parse(const std::string& text) {
        // The file name is fixed; the click and caret tests compare against "/w/main.bas".
        TParseRequest r;
        r.FileName = "/w/main.bas";
        r.Text = text;
        TExplorer parsed(r.Defaults);
        RunOutlineParse(r, parsed);
        // The register is added by hand, so the device node always has PORTB as its one child.
        parsed.AddSfr("PORTB");
        // The form lets go of the document before its content is replaced by the parsed one, and
        // rebuilds its tree only afterwards.
        form.Detach();
        document.TakeFrom(parsed);
        form.Refresh();
    }
    // Scans only the top-level rows by item name; if nothing matches, the invalid index returned
    // stands for the root.
    QModelIndex top(const char* title) const {
        TExplorerTreeModel* m = form.TreeModel();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->Item(m->index(r, 0))->Name == title)
                return m->index(r, 0);
        return {};
    }
    // Joins the display texts of the parent's rows with single spaces, e.g. Variables holding b
    // then a gives "b a"; an invalid parent lists the top level.
    std::string childrenOf(const QModelIndex& parent) const {
        TExplorerTreeModel* m = form.TreeModel();
        std::string out;
        for (int r = 0; r < m->rowCount(parent); ++r)
            out +=
                (out.empty() ? "" : " ") + m->data(m->index(r, 0, parent)).toString().toStdString();
        return out;
    }
};

// Nine top-level rows: the device node and the eight categories listed in the sorting test.
// Variables keep source order, not sorted.
TEST(ExplorerWindow, TreeOfTheOutlineWithDefaultExpansion) {
    Window w;
    w.parse("DIM b\nDIM a\nSYMBOL K = 1\nLoop:\n");
    TExplorerTreeModel* m = w.form.TreeModel();
    ASSERT_EQ(9, m->rowCount());
    EXPECT_EQ("16F84", m->data(m->index(0, 0)).toString().toStdString());
    EXPECT_FALSE(w.form.TreeView()->isExpanded(m->index(0, 0))); // the device node
    EXPECT_TRUE(w.form.TreeView()->isExpanded(w.top("Variables")));
    EXPECT_EQ("b a", w.childrenOf(w.top("Variables")));
    EXPECT_EQ("PORTB", w.childrenOf(m->index(0, 0)));
}

// Expansion state is carried over from one parse to the next for nodes that keep their title.
TEST(ExplorerWindow, CollapsedCategoryStaysCollapsedAcrossParses) {
    Window w;
    w.parse("SYMBOL K = 1\n");
    w.form.TreeView()->collapse(w.top("Constants"));
    w.form.TreeView()->expand(w.top("16F84"));
    w.parse("SYMBOL K = 1\nSYMBOL J = 2\n");
    EXPECT_FALSE(w.form.TreeView()->isExpanded(w.top("Constants")));
    EXPECT_TRUE(w.form.TreeView()->isExpanded(w.top("16F84")));
    // The second clause also accepts a Variables category that has no children.
    EXPECT_TRUE(w.form.TreeView()->isExpanded(w.top("Variables")) ||
                !w.form.TreeModel()->rowCount(w.top("Variables")));
}

// Sort mode changes the order of items inside each category, but never the order of the categories
// themselves.
TEST(ExplorerWindow, SortingKeepsCategoriesInPlace) {
    Window w;
    int changes = 0;
    w.form.OnSortChanged = [&] {
        ++changes;
        w.form.Refresh();
    };
    w.parse("DIM zeta\nDIM Alpha\nDIM beta\nINCLUDE \"nothing.inc\"\n");
    EXPECT_EQ("zeta Alpha beta", w.childrenOf(w.top("Variables")));
    w.form.SetSortNodes(true);
    // Setting the same value again must not fire OnSortChanged, so changes stays at one.
    w.form.SetSortNodes(true);
    EXPECT_EQ(1, changes);
    EXPECT_EQ("Alpha beta zeta", w.childrenOf(w.top("Variables")));
    EXPECT_EQ("16F84 Includes Declares Constants Variables Alias and Modifiers Labels Macros "
              "Data Labels",
              w.childrenOf(QModelIndex()));
    w.form.SetSortNodes(false);
    EXPECT_EQ("zeta Alpha beta", w.childrenOf(w.top("Variables")));
}

// Images are worked out when asked for: a category's image follows its expanded state and whether
// it has children, and an item's image follows db.Core at the moment of the query, so changing
// Core needs no new parse.
TEST(ExplorerWindow, NodeImagesAndTexts) {
    Window w;
    w.db.SymbolFormat = 3; // declares in upper case
    w.parse("DIM s AS STRING * 4\nDIM x\nDIM x\nDECLARE lcd_lines 2\n");
    TExplorerTreeModel* m = w.form.TreeModel();
    QModelIndex vars = w.top("Variables");
    EXPECT_EQ(ExplorerImage::Open, m->ImageOf(vars));
    EXPECT_EQ(ExplorerImage::Empty, m->ImageOf(w.top("Labels")));
    w.form.TreeView()->collapse(vars);
    EXPECT_EQ(ExplorerImage::Category, m->ImageOf(vars));
    EXPECT_EQ(ExplorerImage::Unavailable, m->ImageOf(m->index(0, 0, vars))); // string on core 1
    EXPECT_EQ(ExplorerImage::Duplicate, m->ImageOf(m->index(1, 0, vars)));
    w.db.Core = 2;
    EXPECT_EQ(ExplorerImage::Variable, m->ImageOf(m->index(0, 0, vars)));
    w.db.Core = 1;
    // A register without bit descriptions; the device node is a folder like the categories.
    EXPECT_EQ(ExplorerImage::Unavailable, m->ImageOf(m->index(0, 0, w.top("16F84"))));
    EXPECT_EQ(ExplorerImage::Category, m->ImageOf(w.top("16F84")));
    w.form.TreeView()->expand(w.top("16F84"));
    EXPECT_EQ(ExplorerImage::Open, m->ImageOf(w.top("16F84")));
    EXPECT_EQ("LCD_LINES", w.childrenOf(w.top("Declares")));
}

TEST(ExplorerWindow, DuplicatesOfTopLevelCategoriesAreReported) {
    Window w;
    w.parse("DIM x\nDIM x\nINCLUDE \"a.inc\"\n");
    EXPECT_TRUE(w.form.HasDuplicates());
    EXPECT_EQ((std::vector<std::pair<int, int>>{{11, 1}, {11, 2}}), w.duplicates);
    // A parse without duplicates still runs Begin, which empties the earlier list.
    w.parse("DIM x\n");
    EXPECT_FALSE(w.form.HasDuplicates());
    EXPECT_TRUE(w.duplicates.empty());
}

TEST(ExplorerWindow, ClicksCarryTheNodeData) {
    Window w;
    std::vector<TExplorerClick> clicks;
    w.form.OnItemClick = [&](const TExplorerClick& c) { clicks.push_back(c); };
    w.parse("\n\nDIM counter AS WORD\n");
    TExplorerTreeModel* m = w.form.TreeModel();
    w.form.ClickItem(m->Item(m->index(0, 0, w.top("Variables"))));
    w.form.ClickItem(m->Item(m->index(0, 0, w.top("16F84"))));
    ASSERT_EQ(2u, clicks.size());
    EXPECT_FALSE(clicks[0].IsRegister);
    EXPECT_EQ("counter", clicks[0].Name);
    EXPECT_EQ(3, clicks[0].Line);
    EXPECT_EQ(ExplorerImage::Variable, clicks[0].Image);
    EXPECT_EQ("/w/main.bas", clicks[0].FileName);
    // A click on a register node carries the register's data in Sfr, not a source position.
    EXPECT_TRUE(clicks[1].IsRegister);
    EXPECT_EQ("PORTB", clicks[1].Sfr.Name);
}

TEST(ExplorerWindow, FollowsTheCaretOntoDeclarations) {
    Window w;
    w.parse("DIM a\nPrint a\nSYMBOL K = 1\n");
    TExplorerTreeModel* m = w.form.TreeModel();
    w.form.FollowCaret("/w/main.bas", 3);
    EXPECT_EQ("K", m->Item(w.form.TreeView()->currentIndex())->Name);
    // The file name matches despite differing case.
    w.form.FollowCaret("/W/MAIN.BAS", 1);
    EXPECT_EQ("a", m->Item(w.form.TreeView()->currentIndex())->Name);
    w.form.FollowCaret("/w/main.bas", 2);
    EXPECT_TRUE(w.form.TreeView()->selectionModel()->selectedIndexes().isEmpty());
    // Inside a collapsed category nothing is opened for the caret.
    w.form.TreeView()->collapse(w.top("Constants"));
    w.form.FollowCaret("/w/main.bas", 3);
    EXPECT_FALSE(w.form.TreeView()->isExpanded(w.top("Constants")));
    EXPECT_TRUE(w.form.TreeView()->selectionModel()->selectedIndexes().isEmpty());
}

TEST(ExplorerWindow, ClearAndShowModel) {
    Window w;
    w.parse("DIM a\n");
    int requests = 0;
    w.form.OnRequestParse = [&] { ++requests; };
    // Clear removes the items but keeps the nine top-level rows.
    w.form.Clear();
    EXPECT_EQ(0, w.form.TreeModel()->rowCount(w.top("Variables")));
    EXPECT_EQ(9, w.form.TreeModel()->rowCount());
    TExplorer fresh{TExplorerDefaults{}};
    fresh.Root().ClearChildren();
    w.form.SetModel(&fresh);
    w.form.ShowModel(true);
    // ShowModel(true) asks for a parse once through OnRequestParse.
    EXPECT_EQ(1, requests);
    EXPECT_EQ(9, w.form.TreeModel()->rowCount()); // an empty model gets its categories
}

// Width, visibility and sort mode survive a save and load round trip through a settings file.
TEST(ExplorerWindow, Settings) {
    qtApp();
    TempDir dir;
    TSettingsStore store(dir.file("TorvexIDE.conf"));
    TSymDatabase db(dir.path(), dir.file("user"));
    TFormExplorer form(db);
    form.LoadSettings(store);
    EXPECT_EQ(TFormExplorer::kDefaultWidth, form.ExplorerWidth);
    EXPECT_TRUE(form.ExplorerVisible);
    EXPECT_FALSE(form.SortNodes());
    form.ExplorerWidth = 240;
    form.ExplorerVisible = false;
    form.SetSortNodes(true);
    form.SaveSettings(store);
    TFormExplorer again(db);
    again.LoadSettings(store);
    EXPECT_EQ(240, again.ExplorerWidth);
    EXPECT_FALSE(again.ExplorerVisible);
    EXPECT_TRUE(again.SortNodes());
    // One value missing: all three return to their defaults.
    store.DeleteValue(SettingsKey("CodeEx"), "Visible");
    TFormExplorer third(db);
    third.LoadSettings(store);
    EXPECT_EQ(TFormExplorer::kDefaultWidth, third.ExplorerWidth);
    EXPECT_TRUE(third.ExplorerVisible);
    EXPECT_FALSE(third.SortNodes());
}

} // namespace
