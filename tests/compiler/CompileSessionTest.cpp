// The compile session without a window: the event loop watches the front end (a real child
// process), the session ticks while it runs, cancels it with everything it started, ends in one
// outcome delivered from the event loop, and asks its hooks before and after.

#include "CompilerTestSupport.h"
#include "QtTestSupport.h"
#include "TestSupport.h"
#include "compiler/cCompileSession.h"
#include "compiler/cCompiler.h"
#include "compiler/cCompilerResults.h"
#include "platform/FileUtil.h"
#include "platform/Process.h"

#include <QSignalSpy>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using compiler_test::makeCompilerFolder;
using compiler_test::setScript;
using testing_support::qtApp;
using testing_support::slurp;
using testing_support::TempDir;
using testing_support::waitFor;

namespace {

/// Generous for a loaded machine: only a broken session waits this long.
constexpr int kLongMs = 60000;

// Each test gets a fresh temporary tree with a fake compiler folder, a source file and a session
// wired to collect its outcomes.
class Session : public ::testing::Test {
protected:
    void SetUp() override {
        qtApp();
        // The fake compiler folder starts with an empty script; each test installs its own with
        // setScript.
        folder = makeCompilerFolder(t.file("Compiler"), "");
        // ok.tde and ok.asm are the results a script copies into place with "copy"; their contents
        // give the success status text used throughout.
        EXPECT_TRUE(plat::writeFile(plat::joinPath(folder, "ok.tde"), "16F877,1024,45,20\r\n"));
        EXPECT_TRUE(
            plat::writeFile(plat::joinPath(folder, "ok.asm"),
                            "#define _maxram 368\r\n#define _maxmem 8192\r\n#define _core 14\r\n"));
        source = t.write("Work/prog.bas", "high portb.0\r\n");
        compiler.SetCompilerPath(folder);
        // The session shares the compiler and the results object it fills, so tests can inspect
        // results after an outcome.
        session = std::make_unique<TCompileSession>(compiler, results);
        // Every Finished emission is recorded, which lets tests check that exactly one outcome
        // arrives.
        QObject::connect(session.get(), &TCompileSession::Finished,
                         [this](const TCompileOutcome& o) { outcomes.push_back(o); });
        request.SourceFile = source;
    }
    /// Waits for the outcome of the compilation running now.
    bool finished() {
        // Spins the event loop until an outcome arrives or kLongMs passes; false means the session
        // never finished.
        return waitFor([&] { return !outcomes.empty(); }, kLongMs);
    }
    // The fake front end leaves frontend.args in the compiler folder when it actually runs, so its
    // absence shows the run was avoided.
    bool frontEndRan() { return plat::fileExists(plat::joinPath(folder, "frontend.args")); }

    TempDir t;
    std::string folder, source;
    // Declared before compiler because members are built in declaration order and compiler is
    // constructed from results.
    TCompilerResults results;
    TCompiler compiler{results};
    // Held by pointer so a test can destroy the session while its front end still runs.
    std::unique_ptr<TCompileSession> session;
    TCompileRequest request;
    std::vector<TCompileOutcome> outcomes;
};

} // namespace

TEST_F(Session, TicksWhileTheFrontEndRunsAndEndsInOneOutcome) {
    const std::string release = t.file("release");
    // The script blocks until the release file exists, giving the test time to see ticks and the
    // running state before the results appear.
    setScript(folder, "waitfile " + release +
                          "\ncopy .tde ok.tde\ncopy .ASM ok.asm\nwrite .hex :00000001FF\\r\\n\n");
    QSignalSpy ticks(session.get(), &TCompileSession::Tick);
    ASSERT_TRUE(session->Start(request));
    EXPECT_TRUE(session->Running());
    // A second Start while one compilation is active is refused and leaves the first untouched.
    EXPECT_FALSE(session->Start(request)); // one compilation at a time
    // The busy sign goes on for as long as the front end runs.
    ASSERT_TRUE(waitFor([&] { return ticks.count() >= 2; }, kLongMs));
    EXPECT_TRUE(session->Running());
    EXPECT_TRUE(outcomes.empty());
    // Creating the release file lets the script go on and produce the success results.
    EXPECT_TRUE(plat::writeFile(release, ""));
    ASSERT_TRUE(finished());
    EXPECT_FALSE(session->Running());
    ASSERT_EQ(outcomes.size(), 1u);
    const TCompileOutcome& o = outcomes[0];
    EXPECT_TRUE(o.Result);
    EXPECT_EQ(o.SourceFile, source);
    EXPECT_EQ(o.StatusText, "Success : 1024 program words used, 45 variable bytes used");
    EXPECT_TRUE(o.AdvanceBuild);
    // The device comes from the copied ok.tde, showing the shared results object was loaded.
    EXPECT_EQ(results.Device, "16F877");
    // No tick after the end, and no second outcome.
    const int ticksAtEnd = ticks.count();
    // A fresh spy counts only ticks emitted after the outcome; twice the tick period is long
    // enough for one to appear if the timer were still running.
    QSignalSpy idle(session.get(), &TCompileSession::Tick);
    ASSERT_FALSE(waitFor([&] { return idle.count() > 0; }, 2 * TCompileSession::kTickMs));
    EXPECT_EQ(ticks.count(), ticksAtEnd);
    EXPECT_EQ(outcomes.size(), 1u);
}

TEST_F(Session, TheOutcomeComesFromTheEventLoopAlsoWhenNothingRuns) {
    // Replacing the front end with a file that cannot be executed makes the start fail.
    EXPECT_TRUE(plat::writeFile(plat::joinPath(folder, "tvplus"), "not a program"));
    // Start still reports true; the failure is delivered later as an outcome, not as a false
    // return.
    ASSERT_TRUE(session->Start(request));
    EXPECT_TRUE(outcomes.empty()); // never inside Start
    EXPECT_TRUE(session->Running());
    ASSERT_TRUE(finished());
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_FALSE(outcomes[0].Result);
    EXPECT_EQ(outcomes[0].StatusText, "Compilation errors");
    ASSERT_TRUE(outcomes[0].FirstError);
    // rfind with position 0 checks that the message begins with this text.
    EXPECT_EQ(outcomes[0].FirstError->Message.rfind("Unable to start the compiler front end", 0),
              0u);
}

TEST_F(Session, CancelStopsTheFrontEndWithEverythingItStarted) {
    // The script starts a child that records its pid in child.pid and then hangs, so cancelling
    // must reach a process the front end started.
    setScript(folder, "spawn\nhang\n");
    const std::string pidFile = plat::joinPath(folder, "child.pid");
    ASSERT_TRUE(session->Start(request));
    // The user gives up once the compiler proper is running.
    ASSERT_TRUE(waitFor([&] { return plat::fileExists(pidFile); }, kLongMs));
    session->Cancel();
    ASSERT_TRUE(finished());
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(outcomes[0].Cancelled);
    EXPECT_EQ(outcomes[0].StatusText, "Compilation cancelled");
    EXPECT_EQ(outcomes[0].Panel, TResultsPanelAction::Hide);
    // Cancelling writes a cancelled results file beside the source, which reads as a cancellation
    // and hides the panel.
    EXPECT_EQ(slurp(t.file("Work/prog.tde")), "ERROR\r\n\tCompilation Cancelled\r\n");
    const pid_t grandchild = std::atoi(slurp(pidFile).c_str());
    // atoi gives 0 on unreadable text; requiring more than 1 keeps the liveness check away from
    // invalid or init pids.
    ASSERT_GT(grandchild, 1);
    EXPECT_TRUE(waitFor([&] { return !plat::processExists(grandchild); }, kLongMs));
}

TEST_F(Session, TheHooksCanSkipOrFailACompilationAndHearItsEnd) {
    std::vector<std::string> asked;
    std::vector<std::string> told;
    // Captured by reference so each later Start gets the answer set just before it.
    TCompileReply reply = TCompileReply::Skip;
    session->BeforeCompile = [&](const TCompileRequest& r,
                                 std::function<void(TCompileReply)> answer) {
        asked.push_back(r.SourceFile);
        // Answering at once, inside the hook, must still lead to an outcome delivered from the
        // event loop.
        answer(reply);
    };
    session->AfterCompile = [&](const TCompileOutcome& o) {
        // Told before the outcome goes out.
        EXPECT_TRUE(outcomes.empty());
        told.push_back(o.StatusText);
    };
    setScript(folder, "copy .tde ok.tde\ncopy .ASM ok.asm\nwrite .hex :00000001FF\\r\\n\n");

    ASSERT_TRUE(session->Start(request));
    ASSERT_TRUE(finished());
    EXPECT_TRUE(outcomes[0].Skipped);
    EXPECT_EQ(outcomes[0].StatusText, "Ready");

    outcomes.clear();
    reply = TCompileReply::Fail;
    ASSERT_TRUE(session->Start(request));
    ASSERT_TRUE(finished());
    EXPECT_FALSE(outcomes[0].Result);
    EXPECT_EQ(outcomes[0].StatusText, "Compilation errors");
    // A Fail answer ends in an error outcome without ever launching the front end.
    EXPECT_FALSE(frontEndRan());

    outcomes.clear();
    reply = TCompileReply::Run;
    ASSERT_TRUE(session->Start(request));
    ASSERT_TRUE(finished());
    EXPECT_TRUE(outcomes[0].Result);
    EXPECT_TRUE(frontEndRan());
    // The hook is asked once for each of the three starts, whatever it answered before.
    EXPECT_EQ(asked, std::vector<std::string>(3, source));
    EXPECT_EQ(told, (std::vector<std::string>{
                        "Ready", "Compilation errors",
                        "Success : 1024 program words used, 45 variable bytes used"}));
}

TEST_F(Session, TheBeforeCompileHookMayAnswerLaterFromTheEventLoop) {
    std::function<void(TCompileReply)> pending;
    session->BeforeCompile = [&](const TCompileRequest&, std::function<void(TCompileReply)> a) {
        // Keeping the callback defers the answer, leaving the session waiting with nothing
        // launched.
        pending = std::move(a);
    };
    setScript(folder, "copy .tde ok.tde\ncopy .ASM ok.asm\nwrite .hex :00000001FF\\r\\n\n");
    ASSERT_TRUE(session->Start(request));
    ASSERT_TRUE(pending);
    // Nothing runs while the answer is awaited; a second start is refused meanwhile.
    QTest::qWait(100);
    EXPECT_TRUE(session->Running());
    EXPECT_TRUE(outcomes.empty());
    EXPECT_FALSE(frontEndRan());
    EXPECT_FALSE(session->Start(request));
    // The late answer starts the front end and the compilation ends normally.
    pending(TCompileReply::Run);
    ASSERT_TRUE(finished());
    EXPECT_TRUE(outcomes[0].Result);
    EXPECT_TRUE(frontEndRan());
}

TEST_F(Session, AFailureSharesItsResultsWithTheIncludeFiles) {
    const std::string include = t.write("Work/inc/lcd.inc", "x\r\n");
    const std::string other = t.write("Work/inc/other.inc", "x\r\n");
    // An old success results file beside an include that the errors do not name.
    const std::string stale = t.write("Work/inc/other.tde", "16F877,1,1,4\r\n");
    request.IncludeFiles = {include, other};
    // The script writes a failing results file that names lcd.inc and then exits with status 1.
    setScript(folder, "write .tde ERROR\\r\\nError at Line [3] In file [" + include +
                          "] *** Bad ***\\r\\n\nexit 1\n");
    ASSERT_TRUE(session->Start(request));
    ASSERT_TRUE(finished());
    EXPECT_FALSE(outcomes[0].Result);
    // The include named in the errors carries them; the one not named no longer carries an
    // old success.
    EXPECT_EQ(slurp(t.file("Work/inc/lcd.tde")), slurp(t.file("Work/prog.tde")));
    // The other include's old results are removed so it no longer reads as a successful build.
    EXPECT_FALSE(plat::fileExists(stale));
}

TEST_F(Session, ASessionGoingAwayStopsItsFrontEnd) {
    setScript(folder, "spawn\nhang\n");
    const std::string pidFile = plat::joinPath(folder, "child.pid");
    ASSERT_TRUE(session->Start(request));
    ASSERT_TRUE(waitFor([&] { return plat::fileExists(pidFile); }, kLongMs));
    // Destroying a running session stops its front end and everything it started.
    session.reset();
    // No outcome is emitted while the session is being destroyed.
    EXPECT_TRUE(outcomes.empty());
    EXPECT_FALSE(compiler.Console.Running());
    const pid_t grandchild = std::atoi(slurp(pidFile).c_str());
    ASSERT_GT(grandchild, 1);
    EXPECT_TRUE(waitFor([&] { return !plat::processExists(grandchild); }, kLongMs));
}
