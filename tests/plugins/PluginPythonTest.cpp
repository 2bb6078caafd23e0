// The pure-Python module against the real manager: the same scenarios as the SDK's test
// plug-in, written with the module, give the same logs.

#include "PluginTestSupport.h"

#include "platform/Folders.h"

#include <cstdlib>
#include <gtest/gtest.h>

using namespace plugin_test;
using testing_support::slurp;
using testing_support::TempDir;

namespace {

// Each test starts and ends with the user plug-in folder removed, so definition files from one
// test, or from an aborted earlier run, never turn up in another test's Reload. The test is
// skipped rather than failed when no interpreter exists at PYTHON3.
class PluginPython : public ::testing::Test {
protected:
    void SetUp() override {
        plat::removeTree(GetUserPluginFolder());
        if (!plat::fileExists(PYTHON3))
            GTEST_SKIP() << "no Python 3 interpreter at " << PYTHON3;
        // The module is found where the SDK keeps it.
        setenv("PYTHONPATH", PLUGIN_PY_DIR, 1);
        // The variables are set with overwrite on, and the plug-in processes the manager starts
        // inherit them. Python then writes no bytecode cache next to the SDK module.
        setenv("PYTHONDONTWRITEBYTECODE", "1", 1);
    }
    void TearDown() override { plat::removeTree(GetUserPluginFolder()); }

    // Runs the interpreter with the script first, then the $PLUGIN placeholder, the quoted log
    // path and the unquoted scenario words. For example, log /t/py.log with scenario roundtrip
    // gives "<script>" $PLUGIN "/t/py.log" roundtrip. Leaving the scenario unquoted lets it carry
    // an option, as in "listen --answer=skip".
    TPluginDefinition pythonDefinition(const std::string& caption, const std::string& log,
                                       const std::string& scenario) {
        TPluginDefinition d;
        d.Caption = caption;
        d.Target = PYTHON3;
        d.Parameters =
            "\"" + std::string(TEST_PLUGIN_PY) + "\" $PLUGIN \"" + log + "\" " + scenario;
        d.InstanceMode = 2;
        return d;
    }
};

} // namespace

// The definition must be written before Reload, or FindByCaption has nothing to find. The whole
// log and the environment's action log are compared line by line with the same expectations the
// SDK's test plug-in must meet.
TEST_F(PluginPython, EveryGetAndSetCodeRoundTrips) {
    TempDir tmp;
    std::string log = tmp.file("py.log");
    TManagerHost host;
    writeDefinition("py.znp", pythonDefinition("Py.x", log, "roundtrip"));
    host.Mgr->Reload();
    ASSERT_TRUE(host.Mgr->Execute(*host.Mgr->FindByCaption("Py.x"), false));
    ASSERT_TRUE(host.RunUntil([&] { return logHas(log, "done"); })) << slurp(log);
    EXPECT_EQ(logLines(log), roundtripLog());
    EXPECT_EQ(host.Env.Log, roundtripActions());
}

TEST_F(PluginPython, NotificationsAnswersAndTheBusyState) {
    TempDir tmp;
    std::string log = tmp.file("listen.log");
    std::string guardLog = tmp.file("guard.log");
    TManagerHost host;
    writeDefinition("l.znp", pythonDefinition("Listen.x", log, "listen --answer=skip"));
    writeDefinition("g.znp", pythonDefinition("Guard.x", guardLog, "busy-guard"));
    host.Mgr->Reload();
    ASSERT_TRUE(host.Mgr->Execute(*host.Mgr->FindByCaption("Listen.x"), false));
    // Notifications are sent only after "ready", so they reach a plug-in that has already
    // registered.
    ASSERT_TRUE(host.RunUntil([&] { return logHas(log, "ready"); })) << slurp(log);
    EXPECT_TRUE(logHas(log, "register=ok"));

    host.Mgr->Notify(torvex::TNotifyCode::DeviceChanged);
    ASSERT_TRUE(host.RunUntil([&] { return logHas(log, "notify 6 reg=1 sync=0"); }));
    std::optional<TPluginNotifyAnswer> answer;
    // The answer arrives through the callback while RunUntil pumps the loop. The plain Notify
    // above is logged with sync=0, and this waited one with sync=1.
    host.Mgr->NotifyAndWait(torvex::TNotifyCode::CompileStarting,
                            [&](const TPluginNotifyAnswer& a) { answer = a; });
    ASSERT_TRUE(host.RunUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(answer->CompileReply, 2);
    EXPECT_EQ(answer->Answered, 1);
    EXPECT_TRUE(logHas(log, "notify 256 reg=1 sync=1"));

    ASSERT_TRUE(host.Mgr->Execute(*host.Mgr->FindByCaption("Guard.x"), false));
    // "busy-after=0" is the guard scenario's last line, so the earlier lines are already in the
    // log. WindowStates shows that the manager disabled and re-enabled the window once each, in
    // that order.
    ASSERT_TRUE(host.RunUntil([&] { return logHas(guardLog, "busy-after=0"); })) << slurp(guardLog);
    EXPECT_TRUE(logHas(guardLog, "guard=1"));
    EXPECT_TRUE(logHas(guardLog, "busy-inside=1"));
    EXPECT_EQ(host.Env.WindowStates, (std::vector<std::string>{"disable", "enable"}));

    host.Mgr->Shutdown();
    EXPECT_TRUE(host.RunUntil([&] { return logHas(log, "closed"); })) << slurp(log);
}

TEST_F(PluginPython, APluginWithoutAStartupFileFindsItselfInTheDirectory) {
    TempDir tmp;
    std::string log = tmp.file("dir.log");
    TManagerHost host;
    TPluginDefinition d = pythonDefinition("Dir.x", log, "directory");
    // A "-" takes the place of $PLUGIN, so the script gets no startup file and must find the
    // manager in the directory. A logged ping=1 shows that it got through.
    d.Parameters = "\"" + std::string(TEST_PLUGIN_PY) + "\" - \"" + log + "\" directory";
    writeDefinition("d.znp", d);
    host.Mgr->Reload();
    ASSERT_TRUE(host.Mgr->Execute(*host.Mgr->FindByCaption("Dir.x"), false));
    ASSERT_TRUE(host.RunUntil([&] { return logHas(log, "ping=1"); })) << slurp(log);
}

TEST_F(PluginPython, TheSortSymbolLinesSampleSortsTheBlockAtTheCaret) {
    TManagerHost host;
    host.Env.Pages[0].Text = "DEVICE 16F84\r\n"
                             "SYMBOL LED = PORTB.0\r\n"
                             "symbol Button = PORTA.4 ' the push button\r\n"
                             "SYMBOL ALPHA = 1\r\n"
                             "\r\n"
                             "SYMBOL Z = 2\r\n"
                             "SYMBOL A = 3\r\n"
                             "HIGH LED";
    // The caret sits inside the run of three adjacent SYMBOL lines. The blank line ends that run,
    // so the Z and A lines below stay unsorted.
    host.Env.CaretAt = {1, 3};
    TPluginDefinition d;
    d.Caption = "Sort SYMBOL Lines";
    d.Target = SYMBOL_SORT_SAMPLE;
    d.Parameters = "$PLUGIN";
    writeDefinition("s.znp", d);
    host.Mgr->Reload();
    ASSERT_TRUE(host.Mgr->Execute(*host.Mgr->FindByCaption("Sort SYMBOL Lines"), false));
    // An empty process list means the sample has ended, so its single command is already logged.
    ASSERT_TRUE(host.RunUntil([&] { return host.Mgr->Processes().empty(); }));
    // The three lines are ordered by symbol name (ALPHA, Button, LED) and not by whole line,
    // whatever the keyword's case; the trailing comment stays on its line. The text comes back as
    // one replace without save.
    const std::vector<std::string> expect = {"replace DEVICE 16F84\r\n"
                                             "SYMBOL ALPHA = 1\r\n"
                                             "symbol Button = PORTA.4 ' the push button\r\n"
                                             "SYMBOL LED = PORTB.0\r\n"
                                             "\r\n"
                                             "SYMBOL Z = 2\r\n"
                                             "SYMBOL A = 3\r\n"
                                             "HIGH LED"};
    EXPECT_EQ(host.Env.Log, expect);
    // It held the busy state while it worked.
    EXPECT_EQ(host.Env.WindowStates, (std::vector<std::string>{"disable", "enable"}));
}
