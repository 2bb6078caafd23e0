// The plug-in pieces that use Qt: the scheduler over the event loop (with the manager and a
// real plug-in on it), the icon strips, and the Statistics sample's counts.

#include "PluginTestSupport.h"

#include "plugins/cPluginImages.h"
#include "plugins/cPluginSchedulerQt.h"

#include "platform/Folders.h"

#include "QtTestSupport.h"
#include "statistics/SourceStats.h"

#include <QPainter>
#include <csignal>
#include <gtest/gtest.h>

using namespace plugin_test;
using testing_support::TempDir;

// Both timers use 10 ms. The extra 50 ms wait gives them time to fire again, so unchanged counts
// show that the one-shot ran once and that Stop from inside the callback held.
TEST(PluginQt, SchedulerRunsTimersAndWatchesInTheEventLoop) {
    testing_support::qtApp();
    TQtPluginScheduler s;
    int once = 0, repeated = 0;
    s.StartTimer(10, false, [&] { ++once; });
    // rep is declared before the lambda, which captures it by reference. The first call, 10 ms
    // later, therefore sees the id that StartTimer returned.
    TPluginScheduler::TId rep = 0;
    rep = s.StartTimer(10, true, [&] {
        if (++repeated == 3)
            s.Stop(rep); // stopping from inside its own callback
    });
    ASSERT_TRUE(testing_support::waitFor([&] { return repeated == 3 && once == 1; }));
    QTest::qWait(50);
    EXPECT_EQ(repeated, 3);
    EXPECT_EQ(once, 1);
}

TEST(PluginQt, ManagerOnTheQtSchedulerServesARealPlugin) {
    testing_support::qtApp();
    plat::removeTree(GetUserPluginFolder());
    TempDir tmp;
    std::string log = tmp.file("ping.log");
    TQtPluginScheduler scheduler;
    TTestEnvironment env;
    std::unique_ptr<TPluginMgr> mgr;
    // The endpoint exists before the manager. Messages that arrive while mgr is still null, or
    // that the manager does not handle, return 0.
    plat::MessageEndpoint endpoint([&](const plat::Message& m) -> int64_t {
        return mgr ? mgr->HandleMessage(m).value_or(0) : 0;
    });
    // Watching the endpoint's descriptor makes the Qt event loop dispatch the manager-window
    // messages.
    scheduler.WatchReadable(endpoint.fd(), [&] { endpoint.processPending(); });
    mgr = std::make_unique<TPluginMgr>(scheduler);
    mgr->SetManagerWindow(endpoint.handle());
    mgr->SetEnvironment(&env);
    writeDefinition("p.znp", testPluginDefinition("Ping.x", log, "ping"));
    mgr->Reload();
    ASSERT_TRUE(mgr->Execute(*mgr->FindByCaption("Ping.x"), false));
    ASSERT_TRUE(testing_support::waitFor([&] { return logHas(log, "ping=1"); }, kWaitMs));
    // The watch timer removes the ended process.
    ASSERT_TRUE(testing_support::waitFor([&] { return mgr->Processes().empty(); }, kWaitMs));
    // Locals would destroy the endpoint before mgr. The explicit reset ends the manager while its
    // window endpoint and scheduler still exist.
    mgr.reset();
    plat::removeTree(GetUserPluginFolder());
}

TEST(PluginQt, IconStripsPlaceEachIconAtItsSlotAndFadeTheCopies) {
    testing_support::qtApp();
    TempDir tmp;
    QImage red(32, 32, QImage::Format_ARGB32);
    red.fill(QColor(255, 0, 0, 255));
    ASSERT_TRUE(red.save(QString::fromStdString(tmp.file("red.png"))));
    QImage half(16, 16, QImage::Format_ARGB32);
    half.fill(QColor(0, 0, 255, 100));
    ASSERT_TRUE(half.save(QString::fromStdString(tmp.file("blue.ico"))));
    std::string svg =
        tmp.write("green.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'>"
                               "<rect width='8' height='8' fill='#00ff00'/></svg>");

    TPluginDefinition a, b, c, none;
    a.ShowOnToolbar = b.ShowOnToolbar = c.ShowOnToolbar = none.ShowOnToolbar = true;
    a.HasIcon = b.HasIcon = c.HasIcon = true;
    a.IconFile = tmp.file("red.png");
    a.ImageIndex = 0;
    none.ImageIndex = -1; // no icon: its slot stays empty
    b.IconFile = tmp.file("blue.ico");
    b.ImageIndex = 1;
    c.IconFile = svg;
    c.ImageIndex = 2;
    // Slots follow ImageIndex, not list order. With a count of 4, the strips are 4 x 24 = 96 px
    // wide (large) and 4 x 16 = 64 px wide (small).
    TPluginImageStrips s = BuildPluginStrips({&a, &none, &b, &c}, 4);
    ASSERT_EQ(s.Large.size(), QSize(96, 24));
    ASSERT_EQ(s.Small.size(), QSize(64, 16));
    // Each probe is a slot's centre. Large x=12 and x=36 are slots 0 and 1, and small x=40 is slot
    // 2. The 16 px icon keeps its alpha of 100 when scaled to 24. No definition has index 3, so
    // x=84 stays transparent.
    EXPECT_EQ(s.Large.pixelColor(12, 12), QColor(255, 0, 0, 255));
    EXPECT_EQ(s.Large.pixelColor(36, 12).blue(), 255);
    EXPECT_EQ(s.Large.pixelColor(36, 12).alpha(), 100);
    EXPECT_EQ(s.Small.pixelColor(40, 8).green(), 255);
    EXPECT_EQ(s.Large.pixelColor(84, 12).alpha(), 0);        // the fourth slot
    EXPECT_EQ(s.LargeFaded.pixelColor(12, 12).alpha(), 153); // 255 x 60 %
    // The fade keeps 60 % of the alpha: 100 x 0.6 = 60.
    EXPECT_EQ(s.LargeFaded.pixelColor(36, 12).alpha(), 60);
    EXPECT_EQ(s.SmallFaded.pixelColor(8, 8), QColor(255, 0, 0, 153));

    // Percentages outside 0..100 leave the image unchanged, and 0 makes it fully transparent.
    EXPECT_EQ(FadeImage(s.Large, 101), s.Large);
    EXPECT_EQ(FadeImage(s.Large, -1), s.Large);
    EXPECT_EQ(FadeImage(s.Large, 0).pixelColor(12, 12).alpha(), 0);
    // A file that is not a valid image gives a null image instead of an error.
    EXPECT_TRUE(LoadPluginIcon(QString::fromStdString(tmp.write("bad.png", "nope")), 24).isNull());
    // No definition on the toolbar: empty strips.
    EXPECT_EQ(BuildPluginStrips({}, 0).Large.width(), 0);
}

TEST(PluginQt, StatisticsSampleCountsLinesStatementsAndLabels) {
    // Two comment lines: the leading apostrophe and the indented rem. The labels are Start and
    // Loop. The colon after HIGH LED splits off DELAYMS, while the colon inside the PRINT string
    // splits nothing and the trailing comment adds no statement.
    const TSourceStats s = CountSource("' A comment\r\n"
                                       "DEVICE 16F84A\r\n"
                                       "\r\n"
                                       "Start: HIGH LED : DELAYMS 100 ' blink\r\n"
                                       "PRINT \"a:b\"\r\n"
                                       "   rem also a comment\r\n"
                                       "Loop:\r\n"
                                       "GOTO Loop");
    EXPECT_EQ(s.Lines, 8);
    EXPECT_EQ(s.CommentLines, 2);
    EXPECT_EQ(s.BlankLines, 1);
    EXPECT_EQ(s.Labels, 2);
    EXPECT_EQ(s.Statements, 5); // DEVICE, HIGH, DELAYMS, PRINT, GOTO
    EXPECT_EQ(CountSource("").Lines, 0);
    // A lone LF and a lone CR each end a line, which gives 3.
    EXPECT_EQ(CountSource("a\nb\rc").Lines, 3);
}

TEST(PluginQt, TheStatisticsSampleConnectsRegistersAndClosesOnRequest) {
    testing_support::qtApp();
    plat::removeTree(GetUserPluginFolder());
    TQtPluginScheduler scheduler;
    TTestEnvironment env;
    std::unique_ptr<TPluginMgr> mgr;
    plat::MessageEndpoint endpoint([&](const plat::Message& m) -> int64_t {
        return mgr ? mgr->HandleMessage(m).value_or(0) : 0;
    });
    scheduler.WatchReadable(endpoint.fd(), [&] { endpoint.processPending(); });
    mgr = std::make_unique<TPluginMgr>(scheduler);
    mgr->SetManagerWindow(endpoint.handle());
    mgr->SetEnvironment(&env);
    TPluginDefinition d;
    d.Caption = "Statistics";
    d.Target = STATISTICS_SAMPLE;
    d.Parameters = "$PLUGIN";
    // With this instance mode, the second Execute below leaves a single process.
    d.InstanceMode = 1;
    writeDefinition("statistics.znp", d);
    mgr->Reload();
    ASSERT_TRUE(mgr->Execute(*mgr->FindByCaption("Statistics"), false));
    TPluginProcess* p = mgr->Processes().front().get();
    // A non-zero Window shows that the sample has connected and registered. Its pid is kept for
    // the checks after Shutdown.
    ASSERT_TRUE(testing_support::waitFor([&] { return p->Window != 0; }, kWaitMs));
    const pid_t pid = p->ProcessId();
    // Its second start brings the running window back instead of starting another.
    ASSERT_TRUE(mgr->Execute(*mgr->FindByCaption("Statistics"), false));
    EXPECT_EQ(mgr->Processes().size(), 1u);
    mgr->Shutdown();
    // It has ended once its window (its socket) is gone; the manager collects ended processes
    // no more after its shutdown, so the process itself may stay a zombie until the test ends.
    const bool ended =
        testing_support::waitFor([&] { return plat::WindowsOfProcess(pid).empty(); }, kWaitMs);
    EXPECT_TRUE(ended);
    if (!ended)
        ::kill(pid, SIGKILL); // never leave it holding the test's output open
    mgr.reset();
    plat::removeTree(GetUserPluginFolder());
}
