// The progress window, on the offscreen platform: how it looks, what the driver shows in it,
// and that closing it while the run goes on asks for a cancel.

#include "frontend/MainWindow.h"
#include "TestSupport.h"
#include "frontend/Main.h"
#include "platform/FileUtil.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <gtest/gtest.h>

#include <sstream>

using namespace tvplus;

namespace {

// Returns one QApplication, built on the first call and reused by every later test, so each test
// calls this before it makes any widget. The argument count and array are static because
// QApplication keeps referring to them for as long as it lives.
QApplication& app() {
    static int argc = 1;
    static char name[] = "test_frontend_window";
    static char* argv[] = {name, nullptr};
    // Never destroyed: Qt's own objects would otherwise go before it at exit.
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}

// Renders the widget into an image and samples its middle pixel, so the tests check the colour
// that is actually painted rather than a property that merely claims it.
QColor centreOf(QWidget* w) {
    QImage img = w->grab().toImage();
    return img.pixelColor(img.width() / 2, img.height() / 2);
}

} // namespace

TEST(MainForm, LooksAsDescribed) {
    app();
    TMainForm form;
    form.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(form.windowTitle(), "Torvex Compiler");
    EXPECT_TRUE(form.windowFlags() & Qt::Tool);
    EXPECT_FALSE(form.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    // Equal minimum and maximum sizes mean the window cannot be resized.
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    EXPECT_EQ(form.InfoLabel()->text(), "Loading File");
    EXPECT_TRUE(form.InfoLabel()->font().bold());
    EXPECT_TRUE(form.InfoLabel()->alignment() & Qt::AlignHCenter);
    EXPECT_FALSE(form.Gauge()->isTextVisible());
    EXPECT_FALSE(form.GaugeIsRed());

    form.SetGaugeMax(10);
    form.SetGaugePos(10);
    EXPECT_EQ(centreOf(form.Gauge()), QColor(0, 255, 0)); // lime
    // QProgressBar shows a busy animation when its range is zero, so a maximum of 0 is raised to
    // 1.
    form.SetGaugeMax(0);
    EXPECT_EQ(form.Gauge()->maximum(), 1) << "never a busy indicator";

    // Turning red also fills the bar, so the red shows across its whole width.
    form.SetGaugeRed();
    EXPECT_TRUE(form.GaugeIsRed());
    EXPECT_EQ(form.Gauge()->value(), form.Gauge()->maximum());
    EXPECT_EQ(centreOf(form.Gauge()), QColor(255, 0, 0));
}

TEST(MainForm, ClosingWhileRunningAsksForCancel) {
    app();
    TMainForm form;
    int cancels = 0;
    form.OnCancel = [&] { ++cancels; };
    form.show();
    form.SetRunning(true);
    // While a run is going on, close() is refused and the window stays open, and the refusal
    // counts as one cancel request.
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &escape);
    // One request came from the refused close and one from Escape, so the count is 2.
    EXPECT_EQ(cancels, 2);
    form.SetRunning(false);
    EXPECT_TRUE(form.close());
}

// Runs the front end against a source file that does not exist. Run returns 1, the window shows
// the error with a red gauge, and an error file with CRLF line ends is written beside the source.
TEST(MainForm, ShowsTheRun) {
    app();
    testing_support::TempDir dir("window");
    TMainForm form;
    form.show();
    std::ostringstream out;
    TFrontEnd fe(form, out);
    fe.ReadSettings({dir.file("missing.bas")}, dir.path(), dir.path());
    EXPECT_EQ(fe.Run(), 1);
    EXPECT_EQ(form.windowTitle(), "Torvex");
    EXPECT_EQ(form.InfoLabel()->text(), "Error. No Such File!");
    EXPECT_TRUE(form.GaugeIsRed());
    EXPECT_EQ(testing_support::slurp(dir.file("missing.tde")),
              "ERROR\r\nFile " + dir.file("missing.bas") + " cannot be found\r\n");
}
