// The plug-in manager with real plug-in processes: the test process is the manager's host (its
// endpoint stands for the main window) and the plug-ins are the SDK test plug-in started by
// the manager as children.

#include "PluginTestSupport.h"

#include "platform/Folders.h"
#include "platform/Process.h"
#include "platform/cMMObject.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace plugin_test;
using testing_support::slurp;
using testing_support::TempDir;

namespace {

// Counts log lines that start with prefix. rfind(prefix, 0) can only match at position 0, so a
// prefix that ends in a space, such as "notify 8 ", does not also count lines whose number merely
// begins with the same digits.
int countLines(const std::string& log, const std::string& prefix) {
    auto lines = logLines(log);
    return static_cast<int>(std::count_if(
        lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

/// Starts a definition and waits until its log says "ready" (or "done").
TPlugin& define(TManagerHost& host, const std::string& file, const TPluginDefinition& d) {
    // Writes the definition, then Reload rereads the plug-in folder so that FindByCaption can see
    // it. Nothing here starts the plug-in or waits on its log; callers do that with Execute and
    // waitLog.
    writeDefinition(file, d);
    host.Mgr->Reload();
    TPlugin* p = host.Mgr->FindByCaption(d.Caption);
    // If the lookup fails, the message carries the caption so the definition at fault can be
    // identified.
    EXPECT_NE(p, nullptr) << d.Caption;
    return *p;
}

// Pumps the host's event loop through RunUntil until the line appears in the log, and passes on
// RunUntil's result, which callers assert to be true.
bool waitLog(TManagerHost& host, const std::string& log, const std::string& line) {
    return host.RunUntil([&] { return logHas(log, line); });
}

} // namespace

/// Every test starts with an empty user plug-in folder and leaves none behind.
class PluginManager : public ::testing::Test {
protected:
    // Clearing the folder before each test keeps definitions written by an earlier test out of
    // discovery and Reload.
    void SetUp() override { plat::removeTree(GetUserPluginFolder()); }
    void TearDown() override { plat::removeTree(GetUserPluginFolder()); }
};

TEST_F(PluginManager, DiscoversSortsAndSkipsWhatIsNotADefinition) {
    TempDir logs;
    // Only Caption and SubMenu matter for discovery and ordering, so every other field keeps its
    // default.
    auto mk = [](const std::string& caption, const std::string& sub) {
        TPluginDefinition d;
        d.Caption = caption;
        d.SubMenu = sub;
        return d;
    };
    writeDefinition("b.znp", mk("Beta", ""));
    writeDefinition("deep/er/a.ZNP", mk("Alpha", ""));
    // A folder with the definition extension is still descended into; only inside.znp below it
    // counts as a file.
    writeDefinition("menu.znp/inside.znp", mk("Zed", "  ")); // a folder named like a definition
    writeDefinition("grouped.znp", mk("Aaa", "Tools"));
    // foreign.znp has the definition extension but content that does not load, while notes.txt has
    // another extension. The counts below tell the two cases apart.
    EXPECT_TRUE(plat::writeFile(GetUserPluginFolder() + "/foreign.znp", "not a definition"));
    EXPECT_TRUE(plat::writeFile(GetUserPluginFolder() + "/notes.txt", "ignored"));
    // A link back up the tree is searched once, not forever.
    ASSERT_EQ(
        symlink(GetUserPluginFolder().c_str(), (GetUserPluginFolder() + "/deep/loop").c_str()), 0);

    std::vector<std::string> found;
    // Discover fills found with the paths of the definition files under the folder, walking its
    // subfolders.
    TPluginMgr::Discover(GetUserPluginFolder(), found);
    // Five files: b.znp, a.ZNP (the extension matches in any case), inside.znp, grouped.znp and
    // foreign.znp. notes.txt is skipped, the folder menu.znp is not counted itself, and the loop
    // link adds no second copy of any file.
    EXPECT_EQ(found.size(), 5u);

    TManagerHost host;
    // Building the host loads the folder. The count is four because foreign.znp is discovered but
    // yields no definition.
    ASSERT_EQ(host.Mgr->Count(), 4);
    // Traced keys: Alpha and Beta have no SubMenu, Aaa sorts as "Tools", and Zed's SubMenu of two
    // spaces is blank, so Zed sorts by its caption. Byte order then gives "Alpha" < "Beta" <
    // "Tools" < "Zed".
    std::vector<std::string> order;
    for (int i = 0; i < host.Mgr->Count(); ++i)
        order.push_back(host.Mgr->Item(i).Caption);
    // Keys: SubMenu when not blank, else Caption; compared byte by byte.
    EXPECT_EQ(order, (std::vector<std::string>{"Alpha", "Beta", "Aaa", "Zed"}));
    // FindByCaption matches case exactly, so "beta" finds nothing although "Beta" exists.
    EXPECT_EQ(host.Mgr->FindByCaption("beta"), nullptr);
    ASSERT_NE(host.Mgr->FindByCaption("Beta"), nullptr);
    // Contains accepts the pointer that FindByCaption handed out as one of the manager's own
    // items.
    EXPECT_TRUE(host.Mgr->Contains(host.Mgr->FindByCaption("Beta")));
}

TEST_F(PluginManager, TheWatchReportsEachChangeOnceEvenForAForeignFile) {
    TManagerHost host;
    int changes = 0;
    // The handler reloads, so Count can be checked right after a tick; changes counts how often
    // the watch fired.
    host.Mgr->OnPluginsChanged = [&](TPluginMgr& m) {
        ++changes;
        m.Reload();
    };
    // Returns how many change callbacks a single WatchTick produced, so each check below expects
    // exactly 0 or 1.
    auto tick = [&] {
        int before = changes;
        host.Mgr->WatchTick();
        return changes - before;
    };
    // Nothing has changed since the host was built, so the first tick reports nothing.
    EXPECT_EQ(tick(), 0);
    TPluginDefinition d;
    d.Caption = "Watched";
    std::string file = writeDefinition("w.znp", d);
    EXPECT_EQ(tick(), 1);
    EXPECT_EQ(host.Mgr->Count(), 1);
    // After the reload, a further tick stays silent: the watch does not fire again for a change it
    // has already reported.
    EXPECT_EQ(tick(), 0);

    // UTIME_OMIT leaves the access time alone, and the second entry sets the modification time to
    // a fixed value. Only the modification time differs, so the watch must notice it without any
    // change to the content.
    timespec times[2] = {{0, UTIME_OMIT}, {12345, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    EXPECT_EQ(tick(), 1);
    EXPECT_EQ(tick(), 0);

    // An unreadable foreign file makes one change, not one per tick.
    EXPECT_TRUE(plat::writeFile(GetUserPluginFolder() + "/junk.znp", "junk"));
    // The junk file is reported once. The later ticks stay silent although the file still fails to
    // load, and Count stays at the one real definition.
    EXPECT_EQ(tick(), 1);
    EXPECT_EQ(tick(), 0);
    EXPECT_EQ(tick(), 0);
    EXPECT_EQ(host.Mgr->Count(), 1);

    // Deleting the definition is also a change, and the reload in the handler drops the count to
    // zero.
    plat::removeFile(file);
    EXPECT_EQ(tick(), 1);
    EXPECT_EQ(host.Mgr->Count(), 0);
    EXPECT_EQ(tick(), 0);
}

TEST_F(PluginManager, IconSlotsFollowTheToolbarFlagsAndTheIconsFound) {
    // Only the caption and the toolbar flag vary. Icons are placed as files with the definition's
    // base name, either beside it or, for D, in the user folder.
    auto mk = [](const std::string& caption, bool toolbar) {
        TPluginDefinition d;
        d.Caption = caption;
        d.ShowOnToolbar = toolbar;
        return d;
    };
    writeDefinition("a.znp", mk("A", true));
    EXPECT_TRUE(plat::writeFile(GetUserPluginFolder() + "/a.png", "png"));
    writeDefinition("b.znp", mk("B", true)); // no icon: an empty slot, index -1
    writeDefinition("c.znp", mk("C", false));
    EXPECT_TRUE(plat::writeFile(GetUserPluginFolder() + "/c.ico", "ico"));
    writeDefinition("sub/d.znp", mk("D", true));
    EXPECT_TRUE(
        plat::writeFile(GetUserPluginFolder() + "/d.svg", "<svg/>")); // found in the user folder
    TManagerHost host;
    ASSERT_EQ(host.Mgr->Count(), 4);
    // There are three slots, for the toolbar plug-ins A, B and D, whether or not they have an
    // icon. C has an icon but no toolbar flag, so it gets no slot.
    EXPECT_EQ(host.Mgr->ToolbarSlotCount(), 3);
    // Image indexes count up from 0 over the toolbar plug-ins that have an icon, in list order. A
    // gets 0; B has no icon and takes no index; so D gets 1.
    EXPECT_EQ(host.Mgr->FindByCaption("A")->ImageIndex, 0);
    EXPECT_EQ(host.Mgr->FindByCaption("B")->ImageIndex, -1);
    EXPECT_FALSE(host.Mgr->FindByCaption("B")->HasIcon);
    // C's icon is found (HasIcon), yet C gets no image index because it is not on the toolbar.
    EXPECT_EQ(host.Mgr->FindByCaption("C")->ImageIndex, -1);
    EXPECT_TRUE(host.Mgr->FindByCaption("C")->HasIcon);
    EXPECT_EQ(host.Mgr->FindByCaption("D")->ImageIndex, 1);
}

TEST_F(PluginManager, EveryGetAndSetCodeRoundTripsWithARealPlugin) {
    TempDir tmp;
    std::string log = tmp.file("roundtrip.log");
    TManagerHost host;
    // The plug-in logs to log and runs in roundtrip mode; its "done" line is awaited before the
    // log is compared.
    TPlugin& def = define(host, "rt.znp", testPluginDefinition("Round.trip", log, "roundtrip"));
    ASSERT_TRUE(host.Mgr->Execute(def, false));
    ASSERT_TRUE(waitLog(host, log, "done")) << slurp(log);

    // The plug-in's log must equal the expected answers line for line, and the host's Env.Log must
    // hold the expected actions in the same order. A command that is answered out of turn or run
    // twice fails here.
    EXPECT_EQ(logLines(log), roundtripLog());
    EXPECT_EQ(host.Env.Log, roundtripActions());
    // None of the round-trip codes may leave the host asking to reload the document.
    EXPECT_FALSE(host.Env.ReloadPrompt);
}

TEST_F(PluginManager, WithoutAnActivePageTheWindowsGetCodesAreIgnored) {
    TempDir tmp;
    std::string log = tmp.file("noactive.log");
    TManagerHost host;
    // An Active of -1 gives the host no active page. Codes that need a page get error answers,
    // while ping and redirect are answered by the manager itself and still succeed.
    host.Env.Active = -1;
    TPlugin& def = define(host, "rt.znp", testPluginDefinition("No.page", log, "roundtrip"));
    ASSERT_TRUE(host.Mgr->Execute(def, false));
    ASSERT_TRUE(waitLog(host, log, "done")) << slurp(log);
    EXPECT_TRUE(logHas(log, "ping=1"));     // the manager's own
    EXPECT_TRUE(logHas(log, "redirect=0")); // the manager's own
    EXPECT_TRUE(logHas(log, "active=error:5"));
    EXPECT_TRUE(logHas(log, "pagecount=error:5"));
    EXPECT_TRUE(logHas(log, "busy=error:5"));
    EXPECT_TRUE(logHas(log, "text=")); // the data file, written empty
}

TEST_F(PluginManager, BusyProtocolAcrossTwoPluginsAndOneThatEndsWhileBusy) {
    TempDir tmp;
    std::string holdLog = tmp.file("hold.log");
    std::string exitLog = tmp.file("exit.log");
    std::string releaseLog = tmp.file("release.log");
    TManagerHost host;
    // The three test plug-in modes: one keeps the busy state, one ends while holding it, and one
    // only tries to release it.
    writeDefinition("hold.znp", testPluginDefinition("Hold.x", holdLog, "busy-hold"));
    writeDefinition("exit.znp", testPluginDefinition("Exit.x", exitLog, "busy-exit"));
    writeDefinition("release.znp", testPluginDefinition("Release.x", releaseLog, "release"));
    host.Mgr->Reload();

    ASSERT_TRUE(host.Mgr->Execute(*host.Mgr->FindByCaption("Hold.x"), false));
    ASSERT_TRUE(waitLog(host, holdLog, "ready"));
    EXPECT_TRUE(logHas(holdLog, "busy1=1"));
    EXPECT_TRUE(logHas(holdLog, "busy2=0"));
    // The window is disabled once, when the busy count first leaves zero.
    EXPECT_EQ(host.Env.WindowStates, std::vector<std::string>{"disable"});
    EXPECT_EQ(host.Mgr->BusyCount(), 1);

    ASSERT_TRUE(host.Mgr->Execute(*host.Mgr->FindByCaption("Exit.x"), false));
    ASSERT_TRUE(waitLog(host, exitLog, "busy=1"));
    // Exit.x logs busy=1 and then ends. Waiting until only Hold.x's process remains gives the
    // manager time to reap it.
    EXPECT_TRUE(host.RunUntil([&] { return host.Mgr->Processes().size() == 1; }));
    EXPECT_EQ(host.Mgr->BusyCount(), 1); // the one that ended gave its share back
    // Exit.x's share came and went without an extra window state, because the count never reached
    // zero.
    EXPECT_EQ(host.Env.WindowStates, std::vector<std::string>{"disable"});

    // Release.x holds no share, so its release answers 0; Hold.x's hold stays in force and the
    // window stays disabled.
    ASSERT_TRUE(host.Mgr->Execute(*host.Mgr->FindByCaption("Release.x"), false));
    ASSERT_TRUE(waitLog(host, releaseLog, "release=0")) << slurp(releaseLog);
    EXPECT_TRUE(host.Env.Disabled);

    // Since Exit.x has left, front() is Hold.x. Closing it returns the last share, so the count
    // reaches zero and the window gets its single enable.
    host.Mgr->Processes().front()->RequestClose();
    ASSERT_TRUE(waitLog(host, holdLog, "closed"));
    EXPECT_TRUE(host.RunUntil([&] { return host.Mgr->Processes().empty(); }));
    EXPECT_EQ(host.Mgr->BusyCount(), 0);
    EXPECT_EQ(host.Env.WindowStates, (std::vector<std::string>{"disable", "enable"}));
}

TEST_F(PluginManager, BusyGuardAndShutdownGiveTheWindowBack) {
    TempDir tmp;
    std::string log = tmp.file("guard.log");
    std::string holdLog = tmp.file("hold.log");
    TManagerHost host;
    writeDefinition("g.znp", testPluginDefinition("Guard.x", log, "busy-guard"));
    writeDefinition("h.znp", testPluginDefinition("Hold.x", holdLog, "busy-hold"));
    host.Mgr->Reload();
    ASSERT_TRUE(host.Mgr->Execute(*host.Mgr->FindByCaption("Guard.x"), false));
    // busy-after=0 is the last line awaited. Together with busy-inside=1, it shows the plug-in
    // held busy inside its guarded block and had none left afterwards.
    ASSERT_TRUE(waitLog(host, log, "busy-after=0")) << slurp(log);
    EXPECT_TRUE(logHas(log, "guard=1"));
    EXPECT_TRUE(logHas(log, "busy-inside=1"));

    ASSERT_TRUE(host.Mgr->Execute(*host.Mgr->FindByCaption("Hold.x"), false));
    ASSERT_TRUE(waitLog(host, holdLog, "ready"));
    EXPECT_TRUE(host.Env.Disabled);
    // Shutdown takes back every share and enables the window at once, before Hold.x has even read
    // the close request that RunUntil waits for below.
    host.Mgr->Shutdown();
    EXPECT_FALSE(host.Env.Disabled);
    EXPECT_EQ(host.Mgr->BusyCount(), 0);
    // The plug-in heard the close request.
    EXPECT_TRUE(host.RunUntil([&] { return logHas(holdLog, "closed"); }));
}

TEST_F(PluginManager, NotificationsReachRegisteredWindowsAndTheFallbackMessagesTheOthers) {
    TempDir tmp;
    std::string regLog = tmp.file("reg.log");
    std::string plainLog = tmp.file("plain.log");
    TManagerHost host;
    // The last argument is the instance mode. With 1, a second Execute re-activates the running
    // process, as the instance-mode test also checks.
    writeDefinition("r.znp", testPluginDefinition("Reg.x", regLog, "listen", 1));
    writeDefinition("p.znp", testPluginDefinition("Plain.x", plainLog, "listen --no-register", 1));
    host.Mgr->Reload();
    // Both run the same program: re-activation is by target, so give the second its own.
    TPlugin* plain = host.Mgr->FindByCaption("Plain.x");
    TPlugin* reg = host.Mgr->FindByCaption("Reg.x");
    ASSERT_TRUE(plain && reg);
    std::string linked = tmp.file("plain-plugin");
    ASSERT_EQ(symlink(TEST_PLUGIN, linked.c_str()), 0);
    plain->TargetPath = linked;

    // Both plug-ins are started before either is awaited, so they run side by side.
    ASSERT_TRUE(host.Mgr->Execute(*reg, false));
    ASSERT_TRUE(host.Mgr->Execute(*plain, false));
    ASSERT_TRUE(waitLog(host, regLog, "ready"));
    ASSERT_TRUE(waitLog(host, plainLog, "ready"));
    // Only the plug-in run without --no-register logs a successful registration.
    EXPECT_TRUE(logHas(regLog, "register=ok"));

    // Four notifications are sent in one burst. Each plug-in logs what reaches it as "notify
    // <code> reg=.. sync=..".
    host.Mgr->Notify(torvex::TNotifyCode::PageChanged);
    host.Mgr->Notify(torvex::TNotifyCode::TextReloaded);
    host.Mgr->Notify(torvex::TNotifyCode::CompileSucceeded);
    host.Mgr->Notify(torvex::TNotifyCode::CompileFailed);
    // Reg.x logs codes 2, 3 and 5 with reg=1, while Plain.x, through the fallback message, gets
    // only 3 and 4 with reg=0.
    ASSERT_TRUE(waitLog(host, regLog, "notify 5 reg=1 sync=0"));
    ASSERT_TRUE(waitLog(host, plainLog, "notify 4 reg=0 sync=0"));
    EXPECT_TRUE(logHas(regLog, "notify 2 reg=1 sync=0"));
    EXPECT_TRUE(logHas(regLog, "notify 3 reg=1 sync=0"));
    EXPECT_TRUE(logHas(plainLog, "notify 3 reg=0 sync=0"));
    EXPECT_EQ(countLines(plainLog, "notify"), 2); // 2 and 5 are not delivered to it

    // Selection: posted while the plug-in's last fetched selection differs.
    host.Env.Selection = "abc";
    // The first call posts because the plug-in has fetched no selection yet. The plug-in then logs
    // selection=abc, matching Env.Selection.
    host.Mgr->NotifySelection("abc");
    ASSERT_TRUE(waitLog(host, regLog, "selection=abc"));
    // The same text again: the plug-in's last fetched selection is already "abc", so nothing is
    // posted.
    host.Mgr->NotifySelection("abc");
    // This later notification serves as a marker. Once code 12 is in the log, a single "notify 8 "
    // line shows that the repeated selection call posted nothing.
    host.Mgr->Notify(torvex::TNotifyCode::VersionChanged);
    ASSERT_TRUE(waitLog(host, regLog, "notify 12 reg=1 sync=0"));
    EXPECT_EQ(countLines(regLog, "notify 8 "), 1);

    // Starting a single-instance plug-in again re-activates the running one.
    ASSERT_TRUE(host.Mgr->Execute(*reg, false));
    ASSERT_TRUE(host.Mgr->Execute(*plain, false));
    // Both re-executions re-activate the running processes, each logging code 1, and no third
    // process starts.
    ASSERT_TRUE(waitLog(host, regLog, "notify 1 reg=1 sync=0"));
    ASSERT_TRUE(waitLog(host, plainLog, "notify 1 reg=0 sync=0"));
    EXPECT_EQ(host.Mgr->Processes().size(), 2u);

    // Shutdown asks every running plug-in to close, and both log "closed".
    host.Mgr->Shutdown();
    EXPECT_TRUE(
        host.RunUntil([&] { return logHas(regLog, "closed") && logHas(plainLog, "closed"); }));
}

TEST_F(PluginManager, WaitedNotificationsCollectAnswersAndGiveUpOnASilentPlugin) {
    TempDir tmp;
    std::string failLog = tmp.file("fail.log");
    std::string hangLog = tmp.file("hang.log");
    TPluginMgr::TOptions options;
    // NotifyAndWait gives each plug-in it asks at most this many milliseconds to answer.
    options.NotifyWaitMs = 1500;
    TManagerHost host(options);
    writeDefinition("f.znp",
                    testPluginDefinition("Fail.x", failLog, "listen --answer=fail --take"));
    writeDefinition("h.znp", testPluginDefinition("Hang.x", hangLog, "hang"));
    host.Mgr->Reload();
    // Fail.x runs with --answer=fail and --take; its answers appear below as CompileReply 1 and
    // TakenOver.
    ASSERT_TRUE(host.Mgr->Execute(*host.Mgr->FindByCaption("Fail.x"), false));
    ASSERT_TRUE(waitLog(host, failLog, "ready"));

    // One answering plug-in: done as soon as it has answered.
    std::optional<TPluginNotifyAnswer> answer;
    // The callback receives the collected answers once the wait is over, here right after Fail.x's
    // single answer.
    host.Mgr->NotifyAndWait(torvex::TNotifyCode::CompileStarting,
                            [&](const TPluginNotifyAnswer& a) { answer = a; });
    ASSERT_TRUE(host.RunUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(answer->CompileReply, 1);
    EXPECT_EQ(answer->Answered, 1);
    EXPECT_EQ(answer->Unanswered, 0);
    // sync=1 marks this waited delivery, unlike the posted notifications, which log sync=0.
    EXPECT_TRUE(logHas(failLog, "notify 256 reg=1 sync=1"));
    EXPECT_TRUE(logHas(failLog, "answer=ok"));

    answer.reset();
    // A second waited code: because of --take, the answer reports that the plug-in took over.
    host.Mgr->NotifyAndWait(torvex::TNotifyCode::ProgrammerStarting,
                            [&](const TPluginNotifyAnswer& a) { answer = a; });
    ASSERT_TRUE(host.RunUntil([&] { return answer.has_value(); }));
    EXPECT_TRUE(answer->TakenOver);

    // A plug-in that never reads its messages: the wait ends at its time limit with no
    // objection from it, and meanwhile the manager goes on answering other plug-ins.
    // Give the second plug-in a target of its own so that both run.
    TPlugin* hang = host.Mgr->FindByCaption("Hang.x");
    std::string linked = tmp.file("hang-plugin");
    ASSERT_EQ(symlink(TEST_PLUGIN, linked.c_str()), 0);
    hang->TargetPath = linked;
    ASSERT_TRUE(host.Mgr->Execute(*hang, false));
    ASSERT_TRUE(waitLog(host, hangLog, "ready"));
    answer.reset();
    // This time Hang.x never reads, so the callback has not run when NotifyAndWait returns.
    host.Mgr->NotifyAndWait(torvex::TNotifyCode::CompileStarting,
                            [&](const TPluginNotifyAnswer& a) { answer = a; });
    EXPECT_FALSE(answer.has_value());
    // While it still waits on Hang.x, the manager keeps serving Fail.x, whose second answer=ok
    // arrives while answer is still empty.
    ASSERT_TRUE(host.RunUntil([&] { return countLines(failLog, "answer=ok") == 2; }));
    EXPECT_FALSE(answer.has_value()); // still waiting for the silent one
    // When Hang.x's time limit ends, the result counts Fail.x as answered and Hang.x as
    // unanswered, and the reply is Fail.x's 1 alone.
    ASSERT_TRUE(host.RunUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(answer->CompileReply, 1);
    EXPECT_EQ(answer->Answered, 1);
    EXPECT_EQ(answer->Unanswered, 1);
}

TEST_F(PluginManager, NoPluginToAskAnswersAtOnceWithNoObjection) {
    TManagerHost host;
    std::optional<TPluginNotifyAnswer> answer;
    // With no plug-in running, the callback runs before NotifyAndWait returns, so answer is set
    // without running the loop.
    host.Mgr->NotifyAndWait(torvex::TNotifyCode::CompileStarting,
                            [&](const TPluginNotifyAnswer& a) { answer = a; });
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->CompileReply, 0);
    EXPECT_FALSE(answer->TakenOver);
}

TEST_F(PluginManager, CommandsAreRefusedFromOtherPluginsAndFromProcessesItDidNotStart) {
    TempDir tmp;
    std::string listenLog = tmp.file("listen.log");
    std::string forgeLog = tmp.file("forge.log");
    std::string outsiderLog = tmp.file("outsider.log");
    TManagerHost host;
    writeDefinition("l.znp", testPluginDefinition("Listen.x", listenLog, "listen"));
    // "forge 1" makes the plug-in send commands under plug-in ID 1, which belongs to Listen.x, as
    // asserted below.
    writeDefinition("f.znp", testPluginDefinition("Forge.x", forgeLog, "forge 1"));
    host.Mgr->Reload();
    TPlugin* forge = host.Mgr->FindByCaption("Forge.x");
    std::string linked = tmp.file("forge-plugin");
    ASSERT_EQ(symlink(TEST_PLUGIN, linked.c_str()), 0);
    forge->TargetPath = linked;

    ASSERT_TRUE(host.Mgr->Execute(*host.Mgr->FindByCaption("Listen.x"), false));
    ASSERT_TRUE(waitLog(host, listenLog, "ready"));
    // Listen.x, the first plug-in started, has ID 1, the ID that Forge.x will use.
    ASSERT_EQ(host.Mgr->Processes().front()->PluginID(), 1);
    ASSERT_TRUE(host.Mgr->Execute(*forge, false));
    // own=1 shows that Forge.x's commands under its own ID work; forged=0 shows that those under
    // Listen.x's ID are refused.
    ASSERT_TRUE(waitLog(host, forgeLog, "own=1")) << slurp(forgeLog);
    EXPECT_TRUE(logHas(forgeLog, "forged=0"));

    // A process the manager did not start, with a copy of a real plug-in's startup file.
    std::string startupCopy =
        tmp.write("copy.ini", slurp(host.Mgr->Processes().front()->StartupFile()));
    // The outsider runs the same program with a copied startup file, but the manager did not start
    // it. Every command it sends gets an error answer, and the host records no action.
    plat::Process outsider;
    ASSERT_TRUE(outsider.start(TEST_PLUGIN, {startupCopy, outsiderLog, "roundtrip"}));
    ASSERT_TRUE(host.RunUntil([&] { return logHas(outsiderLog, "done"); })) << slurp(outsiderLog);
    // Reaps the outsider after its log says done.
    outsider.waitFor(kWaitMs);
    EXPECT_TRUE(logHas(outsiderLog, "ping=error:5"));
    EXPECT_TRUE(logHas(outsiderLog, "set-clear=error:5"));
    EXPECT_TRUE(logHas(outsiderLog, "refresh=error:5"));
    EXPECT_TRUE(host.Env.Log.empty());

    // A posted command is consumed the same way: nothing changes.
    plat::PostMessage(host.Endpoint.handle(),
                      plat::RegisterWindowMessage(torvex::PluginSetMessageName), 1,
                      static_cast<int64_t>(torvex::TSetCode::ClearDocument));
    // Runs the loop for 200 ms so that the post, sent by the test process itself under Listen.x's
    // ID 1, is handled. Env.Log staying empty shows that ClearDocument did not run.
    host.Scheduler.RunFor(200);
    EXPECT_TRUE(host.Env.Log.empty());
}

TEST_F(PluginManager, AProgramStartedByThePluginMayCommandForIt) {
    TempDir tmp;
    std::string log = tmp.file("child.log");
    // The target is a script that runs the plug-in as its child (not in its place).
    std::string script = tmp.write("wrapper.sh", "#!/bin/sh\n\"" + std::string(TEST_PLUGIN) +
                                                     "\" \"$@\"\nexit $?\n");
    // The script must be executable to serve as the target. It passes its arguments through with
    // "$@", so the plug-in gets the same startup file, log and mode.
    ASSERT_EQ(chmod(script.c_str(), 0700), 0);
    TManagerHost host;
    TPluginDefinition d = testPluginDefinition("Wrapped.x", log, "ping");
    d.Target = script;
    writeDefinition("w.znp", d);
    host.Mgr->Reload();
    ASSERT_TRUE(host.Mgr->Execute(*host.Mgr->FindByCaption("Wrapped.x"), false));
    // ping=1 shows that a command sent by a child of the started process is accepted.
    ASSERT_TRUE(waitLog(host, log, "ping=1")) << slurp(log);
}

TEST_F(PluginManager, InstanceModesRestartReactivateOrAddAnother) {
    TempDir tmp;
    TManagerHost host;
    // Each mode gets its own log, caption and link target, so a process still running from an
    // earlier mode never matches the new definition by target.
    for (int mode : {0, 1, 2}) {
        std::string log = tmp.file("mode" + std::to_string(mode) + ".log");
        std::string caption = "Mode" + std::to_string(mode) + ".x";
        std::string linked = tmp.file("plugin-mode" + std::to_string(mode));
        ASSERT_EQ(symlink(TEST_PLUGIN, linked.c_str()), 0);
        TPluginDefinition d = testPluginDefinition(caption, log, "listen", mode);
        d.Target = linked;
        writeDefinition("m" + std::to_string(mode) + ".znp", d);
        host.Mgr->Reload();
        TPlugin& def = *host.Mgr->FindByCaption(caption);
        // before counts the processes still running from earlier modes: 0 for mode 0, then 1 for
        // mode 1, then 2 for mode 2.
        const size_t before = host.Mgr->Processes().size();
        ASSERT_TRUE(host.Mgr->Execute(def, false));
        ASSERT_TRUE(host.RunUntil([&] { return countLines(log, "ready") == 1; }));
        // The second Execute of the same definition is where the modes differ.
        ASSERT_TRUE(host.Mgr->Execute(def, false));
        if (mode == 0) {
            // The first was asked to close and a new one started.
            ASSERT_TRUE(host.RunUntil([&] { return countLines(log, "ready") == 2; }));
            ASSERT_TRUE(waitLog(host, log, "closed"));
            // The closed process has gone, so this mode leaves one process.
            EXPECT_EQ(host.Mgr->Processes().size(), before + 1);
        } else if (mode == 1) {
            // Mode 1: the running process logs code 1, and no second ready line appears.
            ASSERT_TRUE(waitLog(host, log, "notify 1 reg=1 sync=0"));
            EXPECT_EQ(countLines(log, "ready"), 1);
            EXPECT_EQ(host.Mgr->Processes().size(), before + 1);
        } else {
            // Mode 2: a second process starts beside the first.
            ASSERT_TRUE(host.RunUntil([&] { return countLines(log, "ready") == 2; }));
            EXPECT_EQ(host.Mgr->Processes().size(), before + 2);
        }
    }
}

TEST_F(PluginManager, DirectoryBlockListsTheRunningPluginsAndAPluginCanFindItselfThere) {
    TempDir tmp;
    std::string listenLog = tmp.file("listen.log");
    std::string dirLog = tmp.file("dir.log");
    TManagerHost host;
    writeDefinition("l.znp", testPluginDefinition("Listen.x", listenLog, "listen"));
    TPluginDefinition d;
    d.Caption = "Dir.x";
    d.Target = tmp.file("dir-plugin");
    ASSERT_EQ(symlink(TEST_PLUGIN, d.Target.c_str()), 0);
    // A leading "-" stands where a startup file path would go, so Dir.x must find its place
    // through the directory block alone.
    d.Parameters = "- \"" + dirLog + "\" directory"; // no startup file
    writeDefinition("d.znp", d);
    host.Mgr->Reload();
    ASSERT_TRUE(host.Mgr->Execute(*host.Mgr->FindByCaption("Listen.x"), false));
    ASSERT_TRUE(waitLog(host, listenLog, "ready"));

    // Opens the shared directory block by its fixed name and size, and DecodeDirectory parses it.
    // The block must identify the manager by the host endpoint's handle and list exactly one
    // entry, for Listen.x.
    TMMObject block(torvex::PluginDirectoryBlockName);
    block.CreateBlock(torvex::PluginDirectoryBlockSize);
    ASSERT_TRUE(block.IsOpen());
    auto dir = torvex::DecodeDirectory(block.Contents());
    EXPECT_EQ(dir.ManagerID, static_cast<int32_t>(host.Endpoint.handle()));
    ASSERT_EQ(dir.Entries.size(), 1u);
    const TPluginProcess& p = *host.Mgr->Processes().front();
    EXPECT_EQ(dir.Entries[0].ProcessId, p.ProcessId());
    EXPECT_EQ(dir.Entries[0].PluginID, p.PluginID());
    // The mutex and block names are the ones given to the first plug-in started, whose ID is 1.
    EXPECT_EQ(dir.Entries[0].MutexName, "Mutex_1");
    EXPECT_EQ(dir.Entries[0].BlockName, "PIB_1");
    EXPECT_EQ(dir.Entries[0].DataFile, p.DataFile());
    EXPECT_EQ(dir.Entries[0].SelectionFile, p.SelectionFile());

    // Dir.x opens the block (open=ok) and, with what it finds there, sends a ping that the manager
    // answers.
    ASSERT_TRUE(host.Mgr->Execute(*host.Mgr->FindByCaption("Dir.x"), false));
    ASSERT_TRUE(waitLog(host, dirLog, "ping=1")) << slurp(dirLog);
    EXPECT_TRUE(logHas(dirLog, "open=ok"));
}

TEST_F(PluginManager, WebAddressesGoToTheDesktopAndTheObjectLeavesAtTheNextTick) {
    TempDir tmp;
    // The desktop's opener is outside the system: a stand-in on PATH records its arguments.
    std::string opened = tmp.file("opened.txt");
    // printf writes each argument on its own line, so the file shows exactly how the address
    // arrived as arguments.
    std::string opener =
        tmp.write("bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"" + opened + "\"\n");
    ASSERT_EQ(chmod(opener.c_str(), 0700), 0);
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    // Putting tmp/bin first in PATH makes the manager's search for the opener find this script.
    setenv("PATH", (tmp.file("bin") + ":" + oldPath).c_str(), 1);
    {
        // The host lives in this block, so it is destroyed before PATH is restored.
        TManagerHost host;
        TPluginDefinition d;
        d.Caption = "Web";
        // The address keeps ?, & and $( ) to show that they reach the opener as typed.
        d.Target = "https://example.org/torvex?a=1&b=$(id)";
        writeDefinition("web.znp", d);
        host.Mgr->Reload();
        ASSERT_TRUE(host.Mgr->Execute(*host.Mgr->FindByCaption("Web"), false));
        // A web target shows up as one process entry until the next WatchTick removes it.
        EXPECT_EQ(host.Mgr->Processes().size(), 1u);
        host.Mgr->WatchTick();
        EXPECT_TRUE(host.Mgr->Processes().empty());
        EXPECT_TRUE(host.RunUntil([&] { return !slurp(opened).empty(); }));
        // One line holding the whole address shows that it arrived as a single argument with its
        // characters unchanged.
        EXPECT_EQ(slurp(opened), "https://example.org/torvex?a=1&b=$(id)\n");
    }
    // Restores PATH for later tests.
    setenv("PATH", oldPath.c_str(), 1);
}

TEST_F(PluginManager, PluginFilesLiveInAPrivateFolderAndGoWithTheirProcess) {
    TempDir tmp;
    std::string log = tmp.file("ping.log");
    TManagerHost host;
    struct stat st {};
    // The manager's file folder exists as soon as the host is built, and only its owner may read
    // it (mode 0700).
    ASSERT_EQ(stat(host.Mgr->FileFolder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    writeDefinition("p.znp", testPluginDefinition("Ping.x", log, "ping"));
    host.Mgr->Reload();
    ASSERT_TRUE(host.Mgr->Execute(*host.Mgr->FindByCaption("Ping.x"), false));
    std::string startup = host.Mgr->Processes().front()->StartupFile();
    // The startup file is named after the caption and placed in that folder.
    EXPECT_EQ(startup, host.Mgr->FileFolder() + "/Ping.ini");
    ASSERT_TRUE(waitLog(host, log, "ping=1"));
    // The ping plug-in ends after its ping. Once its process has left the list, its startup file
    // must be gone.
    ASSERT_TRUE(host.RunUntil([&] { return host.Mgr->Processes().empty(); }));
    EXPECT_FALSE(plat::pathExists(startup));
}

TEST_F(PluginManager, ACompileCommandIsAnsweredWhenTheCompileEnds) {
    TempDir tmp;
    std::string log = tmp.file("compile.log");
    TManagerHost host;
    // HoldCompile makes the host store the compile's completion callback in HeldCompile instead of
    // finishing the compile.
    host.Env.HoldCompile = true;
    host.Env.CompileResult = false;
    writeDefinition("c.znp", testPluginDefinition("Compile.x", log, "roundtrip"));
    host.Mgr->Reload();
    ASSERT_TRUE(host.Mgr->Execute(*host.Mgr->FindByCaption("Compile.x"), false));
    ASSERT_TRUE(host.RunUntil([&] { return host.Env.HeldCompile != nullptr; }));
    // The manager keeps running (and answering) while the compile is pending.
    host.Scheduler.RunFor(300);
    EXPECT_FALSE(logHas(log, "set-compile=0"));
    // The callback is moved out and HeldCompile is cleared before the call, so the host no longer
    // holds it when it runs. done(false) ends the compile without success.
    auto done = std::move(host.Env.HeldCompile);
    host.Env.HeldCompile = nullptr;
    done(false);
    ASSERT_TRUE(waitLog(host, log, "done")) << slurp(log);
    // The answer 0 arrives only now, after the compile has ended.
    EXPECT_TRUE(logHas(log, "set-compile=0"));
}

TEST_F(PluginManager, CommandsThatChangePagesWaitForARunningCompileAndAreAnsweredAfterIt) {
    TempDir tmp;
    std::string log = tmp.file("wait.log");
    TManagerHost host;
    bool compiling = true;
    std::vector<std::function<void()>> waiting;
    // While CommandsMustWait returns true, the manager hands page-changing commands to
    // RunWhenReady, which here only queues them.
    host.Mgr->CommandsMustWait = [&] { return compiling; };
    host.Mgr->RunWhenReady = [&](std::function<void()> f) { waiting.push_back(std::move(f)); };
    writeDefinition("w.znp", testPluginDefinition("Wait.x", log, "roundtrip"));
    host.Mgr->Reload();
    ASSERT_TRUE(host.Mgr->Execute(*host.Mgr->FindByCaption("Wait.x"), false));
    // Everything up to the first command that changes a page is answered at once.
    ASSERT_TRUE(host.RunUntil([&] { return !waiting.empty(); }));
    // busy=0 is logged but set-activate=1 is not: the earlier commands were answered, and the
    // page-changing one is held.
    EXPECT_TRUE(logHas(log, "busy=0"));
    EXPECT_FALSE(logHas(log, "set-activate=1"));
    // Nothing has reached the host's actions yet.
    EXPECT_TRUE(host.Env.Log.empty());
    host.Scheduler.RunFor(300);
    // Still one: the plug-in waits for that answer, so it sends nothing more.
    EXPECT_EQ(waiting.size(), 1u); // the plug-in waits for its answer
    // The compile ends: waiting commands run in order, later ones at once.
    compiling = false;
    // Moving the queue out before running it keeps the loop over a fixed list, even if a queued
    // function adds to waiting. With compiling now false, later commands run at once.
    auto run = std::move(waiting);
    waiting.clear();
    for (auto& f : run)
        f();
    ASSERT_TRUE(host.RunUntil([&] { return logHas(log, "done"); })) << slurp(log);
    // The outcome is the same round trip as without a compile.
    EXPECT_EQ(logLines(log), roundtripLog());
    EXPECT_EQ(host.Env.Log, roundtripActions());
}
