// The results window (faces, usage summary, bars and their animation, the message list with its
// links) and the version dialog, on real widgets.

#include "QtTestSupport.h"
#include "TestSupport.h"
#include "compiler/cCompilerResults.h"
#include "platform/FileUtil.h"
#include "ui/UnitResults.h"
#include "ui/UnitVersionBuild.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTreeView>
#include <gtest/gtest.h>

using testing_support::qtApp;
using testing_support::waitFor;

namespace {

// Gives 1024 of 8192 program units and 45 of 368 RAM bytes at 20 MHz. Core 14 makes the summary
// count program words, while core 16 makes it count bytes.
void fillUsage(TCompilerResults& r, int core = 14) {
    r.Device = "16F877";
    r.ProgramUsed = 1024;
    r.ProgramSize = 8192;
    r.VariablesUsed = 45;
    r.RamSize = 368;
    r.Frequency = 20;
    r.Core = core;
}

// Only a line above zero gets a file name, which is what lets its row act as a link. Error and
// AsmError set HasErrors, and every other kind sets HasWarnings.
void addItem(TCompilerResults& r, uint8_t kind, int line, const std::string& message) {
    TResultsItem it;
    it.SetKind(kind);
    it.Line = line;
    it.Message = message;
    it.FileName = line > 0 ? "/w/prog.bas" : "";
    r.Items.push_back(it);
    if (kind == ResultsKind::Error || kind == ResultsKind::AsmError)
        r.HasErrors = true;
    else
        r.HasWarnings = true;
}

// The point is in viewport coordinates, which the mouse events below need.
QPoint rowCentre(QTreeView* view, int row) {
    return view->visualRect(view->model()->index(row, 0)).center();
}

} // namespace

// Percentages carry two decimals: 1024/8192 gives 12.50%, and 45/368 = 12.228... rounds to 12.23%.
TEST(ResultsWindow, UsageSummaryTexts) {
    qtApp();
    TCompilerResults r;
    fillUsage(r);
    TFormResults w(r);
    w.RefreshList();
    w.ShowPanel(TResultsFace::Summary);
    EXPECT_EQ(w.Face(), TResultsFace::Summary);
    EXPECT_EQ(w.TitleText(), "Compilation Success for Target Device 16F877 (20 MHz)");
    EXPECT_EQ(w.CodeText(), "1024 program words used from a possible 8192 (12.50%)");
    EXPECT_EQ(w.DataText(), "45 variable bytes used from a possible 368 (12.23%)");
    EXPECT_EQ(w.UsageSummary(), "1024 program words used, 45 variable bytes used");
    // No HEX file: no date and time.
    EXPECT_EQ(w.DateText(), "");
    EXPECT_EQ(w.TimeText(), "");

    // With frequency 0, the "(20 MHz)" part leaves the title. HexDate is seconds scaled by 10^9,
    // and once it is set the date and time texts fill in.
    r.Core = 16;
    r.Frequency = 0;
    r.HexDate = int64_t(1700000000) * 1000000000;
    w.RefreshList();
    EXPECT_EQ(w.TitleText(), "Compilation Success for Target Device 16F877");
    EXPECT_EQ(w.UsageSummary(), "1024 program bytes used, 45 variable bytes used");
    EXPECT_FALSE(w.DateText().isEmpty());
    EXPECT_FALSE(w.TimeText().isEmpty());
}

TEST(ResultsWindow, VersionLabelAndItsClick) {
    qtApp();
    TCompilerResults r;
    TFormResults w(r);
    int clicks = 0;
    w.OnVersionClick = [&] { ++clicks; };
    // The version is stored even while there is no usage to show it beside, and it appears once
    // the summary panel is shown.
    w.SetVersion("1.0.0.3"); // no usage yet: nothing to show it with
    EXPECT_EQ(w.VersionLabelText(), "No version information (click to enable)");
    fillUsage(r);
    w.ShowPanel(TResultsFace::Summary);
    EXPECT_EQ(w.VersionLabelText(), "version 1.0.0.3"); // kept and shown with the summary
    // A version of blanks only counts as no version.
    w.SetVersion("  ");
    EXPECT_EQ(w.VersionLabelText(), "No version information (click to enable)");
    w.resize(580, 144);
    w.show();
    // Clicking the label calls OnVersionClick exactly once.
    QWidget* label = w.PanelSuccess()->findChild<QWidget*>("LabelVersion");
    ASSERT_NE(label, nullptr);
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

TEST(ResultsWindow, BarsGrowFromNothingWhenShown) {
    qtApp();
    TCompilerResults r;
    fillUsage(r);
    r.ProgramUsed = 2048; // 25 %
    TFormResults w(r);
    w.ShowPanel(TResultsFace::Summary);
    // Before the window is visible, the shown value is already the target. Showing it restarts the
    // bar from below, and the test waits up to 5000 ms for the animation to end.
    EXPECT_DOUBLE_EQ(w.CodeShown(), 25.0);
    w.resize(580, 144);
    w.show();
    EXPECT_TRUE(w.Animating());
    EXPECT_LT(w.CodeShown(), 25.0);
    ASSERT_TRUE(waitFor([&] { return !w.Animating(); }, 5000));
    EXPECT_DOUBLE_EQ(w.CodeShown(), 25.0);
    EXPECT_NEAR(w.DataShown(), 100.0 * 45 / 368, 1e-9);
    EXPECT_TRUE(w.CodeText().endsWith("(25.00%)"));

    // 25 % fills 25 pixels from the left margin of 2; the rest shows the panel colour.
    const QColor panel = w.PanelSuccess()->palette().color(QPalette::Window);
    // The fill starts at x = 2, so 25% covers x 2 to 26 and x = 27 is panel colour. At row 2, x =
    // 26 is unfilled while x = 25 is filled, which is the rounded end.
    QImage bar = w.BarCode()->grab().toImage();
    EXPECT_NE(bar.pixelColor(26, 6), panel);
    EXPECT_EQ(bar.pixelColor(27, 6), panel);
    EXPECT_EQ(bar.pixelColor(0, 0), panel);
    // The end of the filled part is rounded.
    EXPECT_EQ(bar.pixelColor(26, 2), panel);
    EXPECT_NE(bar.pixelColor(25, 2), panel);
}

TEST(ResultsWindow, BarPaintingAtTheEdges) {
    qtApp();
    const QColor panel(250, 250, 250);
    // At 0% the first fill column, x = 2, stays panel colour, and at 100% the fill reaches x =
    // 101.
    QImage empty = PaintResultsBar(0, panel);
    EXPECT_EQ(empty.pixelColor(2, 6), panel);
    QImage full = PaintResultsBar(100, panel);
    EXPECT_NE(full.pixelColor(101, 6), panel);
    // Values the compiler should never report still paint within the bar.
    for (double p : {-50.0, 250.0, 1e12, std::nan("")}) {
        QImage img = PaintResultsBar(p, panel);
        EXPECT_EQ(img.size(), QSize(104, 14));
    }
}

TEST(ResultsWindow, FacesAndToggling) {
    qtApp();
    TCompilerResults r;
    TFormResults w(r);
    int toggles = 0;
    w.OnToggle = [&] { ++toggles; };
    // Warnings only: the list, and nothing to toggle to.
    addItem(r, ResultsKind::Warning, 3, "unused");
    // With warnings but no usage, asking for the summary lands on the message list. Toggle then
    // does nothing and OnToggle is not called.
    w.ShowPanel(TResultsFace::Summary);
    EXPECT_EQ(w.Face(), TResultsFace::Messages);
    EXPECT_FALSE(w.CanToggle());
    w.Toggle();
    EXPECT_EQ(toggles, 0);
    // Warnings and usage: both ways.
    fillUsage(r);
    w.ShowPanel(TResultsFace::Messages);
    EXPECT_TRUE(w.CanToggle());
    w.Toggle();
    EXPECT_EQ(w.Face(), TResultsFace::Summary);
    EXPECT_TRUE(w.CanToggle());
    w.Toggle();
    EXPECT_EQ(w.Face(), TResultsFace::Messages);
    EXPECT_EQ(toggles, 2);
    EXPECT_TRUE(w.HasAnything());
    // Nothing at all: the panels stay as they were.
    r.Clear();
    w.ShowPanel(TResultsFace::Summary);
    EXPECT_EQ(w.Face(), TResultsFace::Messages);
    EXPECT_FALSE(w.HasAnything());
}

TEST(ResultsWindow, FirstErrorSkipsWarningsAndHints) {
    qtApp();
    TCompilerResults r;
    TFormResults w(r);
    addItem(r, ResultsKind::Warning, 1, "w");
    addItem(r, ResultsKind::Hint, 2, "h");
    w.RefreshList();
    EXPECT_FALSE(w.FirstError().has_value());
    // The assembler error has no line and is passed over too, so the first row returned is the
    // line-7 error. Its text names the file by base name only, and it is coloured dark red with
    // white text.
    addItem(r, ResultsKind::AsmError, 0, "asm");
    addItem(r, ResultsKind::Error, 7, "Syntax error!");
    addItem(r, ResultsKind::Error, 9, "later");
    w.RefreshList();
    auto first = w.FirstError();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->Line, 7);
    EXPECT_EQ(first->Text, "ERROR [Line 7] : Syntax error! (prog.bas)");
    EXPECT_EQ(first->FileName, "/w/prog.bas");
    EXPECT_EQ(first->LineColor, QColor(128, 0, 0));
    EXPECT_EQ(first->LineTextColor, QColor(255, 255, 255));
}

TEST(ResultsWindow, RowsLookLikeLinksOnlyWithALineAndAllReportClicks) {
    qtApp();
    TCompilerResults r;
    addItem(r, ResultsKind::Error, 12, "Syntax error!");
    addItem(r, ResultsKind::Error, 0, "Unable to find TvPrc");
    TFormResults w(r);
    std::vector<TResultsRow> clicked;
    w.OnItemClick = [&](const TResultsRow& row) { clicked.push_back(row); };
    w.ShowPanel(TResultsFace::Messages);
    w.resize(580, 144);
    w.show();
    QTreeView* view = w.TreeView();
    ASSERT_EQ(w.RowCount(), 2);
    // Hovering sets HotRow only on a row that has a line, and a row without one gives -1.
    QTest::mouseMove(view->viewport(), rowCentre(view, 0));
    EXPECT_TRUE(waitFor([&] { return w.HotRow() == 0; }, 2000));
    QTest::mouseMove(view->viewport(), rowCentre(view, 1));
    EXPECT_TRUE(waitFor([&] { return w.HotRow() == -1; }, 2000));
    // Left presses on either row reach OnItemClick in press order, while the right press is not
    // reported.
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, rowCentre(view, 1));
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, rowCentre(view, 0));
    QTest::mousePress(view->viewport(), Qt::RightButton, {}, rowCentre(view, 0));
    ASSERT_EQ(clicked.size(), 2u);
    EXPECT_EQ(clicked[0].Line, 0);
    EXPECT_EQ(clicked[1].Line, 12);
    EXPECT_EQ(view->model()->data(view->model()->index(0, 0)).toString(),
              "ERROR [Line 12] : Syntax error! (prog.bas)");
}

TEST(ResultsWindow, LoadResultsReadsTheFilesOfTheSource) {
    qtApp();
    testing_support::TempDir t;
    std::string src = t.write("blink.bas", "x\r\n");
    // LoadResults reads the ".tde" beside the source. Its single error becomes one row, and no
    // usage summary is found.
    t.write("blink.tde", "ERROR\r\nError at Line [2] In file [" + src + "] *** Bad! ***\r\n");
    TCompilerResults r;
    TFormResults w(r);
    w.LoadResults(src);
    EXPECT_EQ(w.RowCount(), 1);
    EXPECT_TRUE(w.HasMessages());
    EXPECT_FALSE(w.HasUsage());
}

TEST(VersionDialog, BoxesFilterTypingAndOkMakesValuesSound) {
    qtApp();
    TFormBuildVersion dlg;
    EXPECT_EQ(dlg.windowTitle(), "Version Information");
    TBuildVersion v{true, 255, 1, 2, 3, 4};
    dlg.SetVersion(v);
    // Box(3) is the fourth part.
    EXPECT_EQ(dlg.Box(3)->text(), "4");
    EXPECT_TRUE(dlg.EnableBox()->isChecked());

    TVersionBox* build = dlg.Box(3);
    build->setText("");
    // Only digits are typed in, and a fourth digit is refused.
    QTest::keyClicks(build, "3a0-0"); // letters and signs are dropped
    EXPECT_EQ(build->text(), "300");
    QTest::keyClicks(build, "7"); // a fourth digit is dropped too
    EXPECT_EQ(build->text(), "300");
    dlg.Box(2)->setText("");
    dlg.EnableBox()->setChecked(false);
    // OkClick caps 300 to 255 and turns an empty box into 0. Version then takes the parts from the
    // boxes and Enabled from the check box.
    dlg.OkClick();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(build->text(), "255");
    EXPECT_EQ(dlg.Box(2)->text(), "0");
    TBuildVersion out = dlg.Version();
    EXPECT_EQ(out.Text(), "1.2.0.255");
    EXPECT_FALSE(out.Enabled);
}

TEST(VersionDialog, UpDownWrapsWithinTheRollover) {
    qtApp();
    TFormBuildVersion dlg;
    dlg.SetVersion(TBuildVersion{true, 9, 0, 0, 0, 9});
    // Stepping wraps at the rollover: up from 9 gives 0, and down from 0 gives 9.
    dlg.Box(3)->stepBy(1);
    EXPECT_EQ(dlg.Box(3)->text(), "0");
    dlg.Box(3)->stepBy(-1);
    EXPECT_EQ(dlg.Box(3)->text(), "9");
}
