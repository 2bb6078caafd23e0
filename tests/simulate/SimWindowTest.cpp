// The Simulate window: the timeline drawn from a recorded run (levels where the record puts
// them, zoom, scroll, cursor), and the whole window running a sample in the real gpsim.
#include "CompilerHarness.h"
#include "SimProgram.h"
#include "SimulateWindow.h"
#include "TimelineView.h"

#include "QtTestSupport.h"
#include "TestSupport.h"
#include "platform/FileUtil.h"

#include <QDir>
#include <QImage>
#include <QSignalSpy>
#include <QTableWidget>

#include <gtest/gtest.h>

using namespace sim;
using testing_support::TempDir;

namespace {

std::shared_ptr<const TSimSnapshot> recordedBlink() {
    std::string err;
    auto text = plat::readFile(std::string(TORVEX_TEST_DATA_DIR) + "/simulate/blink-2s.rec");
    EXPECT_TRUE(text);
    auto t = TSimTimeline::FromText(text.value_or(""), &err);
    EXPECT_TRUE(t) << err;
    auto snap = std::make_shared<TSimSnapshot>();
    if (t) {
        snap->Timeline = *t;
        snap->Cycle = t->EndCycle();
    }
    return snap;
}

void saveShot(QWidget& w, const char* name) {
    QByteArray dir = qgetenv("TORVEX_SHOT_DIR");
    if (!dir.isEmpty())
        w.grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(name));
}

// The colour of the canvas at the middle of a row's high or low line.
bool waveAt(const QImage& img, int x, int y) {
    for (int dy = -1; dy <= 1; ++dy) {
        QColor c = img.pixelColor(x, y + dy);
        if (c.green() > 150 && c.red() < 150)
            return true;
    }
    return false;
}

} // namespace

TEST(SimWindow, TheTimelineDrawsARecordedRun) {
    testing_support::qtApp();
    TSimulateWindow window;
    window.resize(1100, 700);
    window.show();
    auto snap = recordedBlink();
    window.ShowSnapshot(snap);
    TTimelineView* view = window.Timeline();
    ASSERT_EQ(view->Rows().size(), 1u); // only PORTB.0 moves in blink
    EXPECT_EQ(view->Rows()[0].Name, "PORTB.0");

    // Fitted: the whole run across the plot. The record is high from 0 to 0.5 s, low to 1 s...
    QWidget* canvas = view->findChild<QWidget*>("timelineCanvas");
    ASSERT_NE(canvas, nullptr);
    QImage img = canvas->grab().toImage();
    const double cpp = view->CyclesPerPixel();
    const double cyclesPerSecond = snap->Timeline.OscillatorHz() / 4;
    auto xAt = [&](double s) {
        return 72 + int((s * cyclesPerSecond - double(view->ViewStart())) / cpp);
    };
    const int rowTop = 22, high = rowTop + 4, low = rowTop + 22 - 4;
    for (double s : {0.25, 1.25}) {
        EXPECT_TRUE(waveAt(img, xAt(s), high)) << s;
        EXPECT_FALSE(waveAt(img, xAt(s), low)) << s;
    }
    for (double s : {0.75, 1.75}) {
        EXPECT_TRUE(waveAt(img, xAt(s), low)) << s;
        EXPECT_FALSE(waveAt(img, xAt(s), high)) << s;
    }
    saveShot(window, "simulate-recorded.png");

    // The cursor reports its time and the level there.
    QSignalSpy moved(view, &TTimelineView::cursorMoved);
    view->SetCursor(uint64_t(0.75 * cyclesPerSecond));
    ASSERT_EQ(moved.count(), 1);
    QString text = moved.at(0).at(0).toString();
    EXPECT_TRUE(text.contains("750 ms")) << text.toStdString();
    EXPECT_TRUE(text.contains("PORTB.0=0")) << text.toStdString();
    view->SetCursor(uint64_t(1.2 * cyclesPerSecond));
    EXPECT_TRUE(view->CursorText().contains("PORTB.0=1"));

    // Zooming in keeps the middle and halves the cycles per pixel; scrolling moves the start.
    uint64_t mid = view->ViewStart() + uint64_t(cpp * (canvas->width() - 72) / 2);
    view->ZoomIn();
    EXPECT_DOUBLE_EQ(view->CyclesPerPixel(), cpp / 2);
    uint64_t mid2 =
        view->ViewStart() + uint64_t(view->CyclesPerPixel() * (canvas->width() - 72) / 2);
    EXPECT_NEAR(double(mid2), double(mid), cpp * 2);
    view->SetView(uint64_t(0.4 * cyclesPerSecond), 100); // 100 cycles a pixel: 0.1 ms
    img = canvas->grab().toImage();
    EXPECT_TRUE(waveAt(img, 72 + 50, high));  // 0.405 s: still high
    EXPECT_TRUE(waveAt(img, 72 + 200, high)); // 0.42 s: still high
    view->SetView(uint64_t(0.45 * cyclesPerSecond), 100);
    img = canvas->grab().toImage();
    EXPECT_TRUE(waveAt(img, 72 + 600, low)); // 0.51 s: low
    view->ZoomToFit();
    EXPECT_EQ(view->ViewStart(), 0u);

    // All pins: every pin of the device gets a row.
    view->SetAllPins(true);
    EXPECT_GT(view->Rows().size(), 20u);
}

TEST(SimWindow, RunsCounterForOneSecondInTheRealSimulator) {
    if (!harness::picToolsAvailable())
        GTEST_SKIP() << "gpasm or gpsim is not installed";
    testing_support::qtApp();
    TempDir dir;
    ASSERT_TRUE(plat::copyFile(std::string(TORVEX_SOURCE_DIR) + "/data/samples/counter.bas",
                               dir.file("counter.bas"), true));
    auto build = harness::build(dir.path(), "counter.bas");
    auto files = programFiles(dir.file("counter.bas"), "");
    ASSERT_TRUE(plat::fileExists(files.Hex)) << build.app.output;
    auto info = programInfo(files, "", 0);
    TSimOptions o;
    o.HexFile = files.Hex;
    o.Device = info.Device;
    o.OscillatorHz = info.OscillatorHz;
    o.WorkFolder = dir.file("sim");

    TSimulateWindow window;
    window.show();
    QSignalSpy ended(&window, &TSimulateWindow::runEnded);
    window.StartSimulation(o, info.Variables);
    ASSERT_TRUE(testing_support::waitFor([&] { return ended.count() >= 1; }, 60000));
    window.SetRunTime(1, 2);
    EXPECT_EQ(window.RunCycles(), 1000000u);
    window.RunChosenTime();
    ASSERT_TRUE(testing_support::waitFor([&] { return ended.count() >= 2; }, 120000));
    const TSimTimeline* t = window.Timeline()->Timeline();
    ASSERT_NE(t, nullptr);
    EXPECT_GE(t->EndCycle(), 1000000u);
    // Ten steps a second: PORTB.0 changes at every step.
    EXPECT_GE(t->Edges(*t->PortIndex("portb"), 0).size(), 9u);
    auto* table = window.findChild<QTableWidget*>();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->item(0, 0)->text(), "Count");
    EXPECT_NE(table->item(0, 2)->text(), "—");
    saveShot(window, "simulate-counter.png");
}
