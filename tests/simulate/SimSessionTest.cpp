// The simulation core against the real gpsim, on the samples built by the real compiler: the
// pin timelines they give (delays measured from the recorded edges), input pins, variables,
// cancel and reset; and against stand-ins for a gpsim that is missing, dies, hangs or talks
// nonsense, each of which must end in a message, never a hang.
#include "CompilerHarness.h"
#include "GpsimSession.h"
#include "SimProgram.h"

#include "TestSupport.h"
#include "platform/FileUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sys/stat.h>

using namespace sim;
using testing_support::TempDir;

namespace {

struct TSample {
    harness::TBuild build;
    TSimOptions options;
    TProgramInfo info;
};

// Builds a shipped sample in a fresh folder, as F9 would, and the options to simulate it.
TSample buildSample(const TempDir& dir, const std::string& name) {
    TSample s;
    std::string src = std::string(TORVEX_SOURCE_DIR) + "/data/samples/" + name;
    EXPECT_TRUE(plat::copyFile(src, dir.file(name), true));
    s.build = harness::build(dir.path(), name);
    auto files = programFiles(dir.file(name), "");
    s.info = programInfo(files, "", 0);
    s.options.HexFile = files.Hex;
    s.options.Device = s.info.Device;
    s.options.OscillatorHz = s.info.OscillatorHz;
    s.options.WorkFolder = dir.file("sim");
    return s;
}

double seconds(const TSimTimeline& t, uint64_t cycles) {
    return double(cycles) * t.CycleSeconds();
}

class SimSession : public ::testing::Test {
protected:
    void SetUp() override {
        if (!harness::picToolsAvailable())
            GTEST_SKIP() << "gpasm or gpsim is not installed";
    }
    TempDir m_dir;
};

} // namespace

TEST_F(SimSession, BlinkTogglesPortB0WithThePeriodOfItsDelays) {
    auto s = buildSample(m_dir, "blink.bas");
    ASSERT_TRUE(plat::fileExists(s.options.HexFile)) << s.build.app.output;
    EXPECT_EQ(s.options.Device, "16F877A");
    TGpsimSession session;
    std::string err;
    ASSERT_TRUE(session.Start(s.options, &err)) << err;
    EXPECT_FALSE(session.Processor().Substituted);
    EXPECT_EQ(session.SubstitutionNote(), "");
    int calls = 0;
    auto end = session.Run(
        uint64_t(3.2 * s.options.OscillatorHz / 4), nullptr,
        [&](uint64_t done, uint64_t total) {
            ++calls;
            EXPECT_LE(done, total);
        },
        &err);
    ASSERT_EQ(end, TGpsimSession::TRunEnd::Done) << err;
    EXPECT_GT(calls, 1);
    const auto& t = session.Timeline();
    auto portb = t.PortIndex("portb");
    ASSERT_TRUE(portb);
    auto edges = t.Edges(*portb, 0);
    // High at the start, then a change every 500 ms: at least six edges in 3.2 s.
    ASSERT_GE(edges.size(), 6u);
    for (size_t i = 1; i < edges.size(); ++i) {
        double half = seconds(t, edges[i] - edges[i - 1]);
        EXPECT_NEAR(half, 0.5, 0.005) << "edge " << i;
    }
    for (size_t i = 2; i < edges.size(); i += 2)
        EXPECT_NEAR(seconds(t, edges[i] - edges[i - 2]), 1.0, 0.01) << "period " << i;
    // Only PORTB.0 moves.
    for (int b = 1; b < 8; ++b)
        EXPECT_TRUE(t.Edges(*portb, b).empty()) << b;
    EXPECT_GE(session.Cycle(), uint64_t(3.2 * s.options.OscillatorHz / 4));
}

TEST_F(SimSession, ChaserAndCounterStepThroughTheirPatterns) {
    {
        auto s = buildSample(m_dir, "chaser.bas");
        TGpsimSession session;
        std::string err;
        ASSERT_TRUE(session.Start(s.options, &err)) << err;
        ASSERT_EQ(session.Run(uint64_t(1.5 * s.options.OscillatorHz / 4), nullptr, {}, &err),
                  TGpsimSession::TRunEnd::Done)
            << err;
        const auto& t = session.Timeline();
        size_t portb = *t.PortIndex("portb");
        std::vector<int> seen;
        std::vector<uint64_t> at;
        for (const auto& ch : t.Changes())
            if (seen.empty() || ch.Levels[portb] != seen.back()) {
                seen.push_back(ch.Levels[portb]);
                at.push_back(ch.Cycle);
            }
        // Out along the port and back: 1, 2, 4 ... 128, 64 ... 2, 1, 2 ...
        std::vector<int> expected{1, 2, 4, 8, 16, 32, 64, 128, 64, 32, 16, 8, 4, 2, 1, 2};
        ASSERT_GE(seen.size(), expected.size() + 1);
        auto first = std::find(seen.begin(), seen.end(), 1);
        ASSERT_NE(first, seen.end());
        size_t k = size_t(first - seen.begin());
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(seen[k + i], expected[i]) << i;
        for (size_t i = k + 1; i < k + expected.size(); ++i)
            EXPECT_NEAR(seconds(t, at[i] - at[i - 1]), 0.080, 0.0008) << i;
    }
    {
        auto s = buildSample(m_dir, "counter.bas");
        TGpsimSession session;
        std::string err;
        ASSERT_TRUE(session.Start(s.options, &err)) << err;
        ASSERT_EQ(session.Run(uint64_t(1.05 * s.options.OscillatorHz / 4), nullptr, {}, &err),
                  TGpsimSession::TRunEnd::Done)
            << err;
        const auto& t = session.Timeline();
        size_t portb = *t.PortIndex("portb");
        std::vector<const TSimTimeline::TChange*> steps;
        for (const auto& ch : t.Changes())
            if (steps.empty() || ch.Levels[portb] != steps.back()->Levels[portb])
                steps.push_back(&ch);
        ASSERT_GE(steps.size(), 10u);
        for (size_t i = 1; i < steps.size(); ++i) {
            EXPECT_EQ(steps[i]->Levels[portb], (steps[i - 1]->Levels[portb] + 1) & 0xFF) << i;
            if (i >= 2) { // the first step follows the start-up, not a delay
                EXPECT_NEAR(seconds(t, steps[i]->Cycle - steps[i - 1]->Cycle), 0.1, 0.001) << i;
            }
        }
        // The variable, read from the simulated RAM, is the count the port shows (or the next).
        ASSERT_EQ(s.info.Variables.size(), 1u);
        EXPECT_EQ(s.info.Variables[0].Name, "Count");
        std::vector<std::optional<unsigned>> values;
        ASSERT_TRUE(session.ReadVariables(s.info.Variables, values, &err)) << err;
        ASSERT_TRUE(values[0]);
        unsigned shown = t.LevelAt(portb, session.Cycle());
        EXPECT_TRUE(*values[0] == shown || *values[0] == ((shown + 1) & 0xFF))
            << *values[0] << " " << shown;

        // Reset starts the program again from its first cycle.
        ASSERT_TRUE(session.Reset(&err)) << err;
        EXPECT_LT(session.Cycle(), 100u);
        EXPECT_TRUE(session.Timeline().Edges(portb, 3).empty());
    }
}

TEST_F(SimSession, ButtonOnAnotherDeviceAnswersAPulseOnItsInput) {
    auto s = buildSample(m_dir, "button.bas");
    EXPECT_EQ(s.options.Device, "16F84A");
    TGpsimSession session;
    std::string err;
    ASSERT_TRUE(session.Start(s.options, &err)) << err;
    EXPECT_TRUE(session.Processor().Substituted);
    EXPECT_EQ(session.Processor().Simulated, "16F84");
    EXPECT_NE(session.SubstitutionNote().find("16F84A"), std::string::npos);

    // The button is released (pulled up): the LED stays on.
    ASSERT_TRUE(session.SetInput("porta", 4, true, &err)) << err;
    EXPECT_EQ(session.InputLevel("porta", 4), true);
    const uint64_t perSecond = uint64_t(s.options.OscillatorHz / 4);
    ASSERT_EQ(session.Run(perSecond / 5, nullptr, {}, &err), TGpsimSession::TRunEnd::Done) << err;
    const auto& t = session.Timeline();
    size_t portb = *t.PortIndex("portb"), porta = *t.PortIndex("porta");
    EXPECT_EQ(t.Edges(portb, 0).size(), 1u); // switched on once
    EXPECT_TRUE(t.PinAt(portb, 0, session.Cycle()));

    // Pressed for 300 ms: the LED blinks every 50 ms while it is held, then stays on.
    uint64_t pressAt = session.Cycle();
    ASSERT_TRUE(session.SchedulePulse("porta", 4, false, perSecond * 3 / 10, &err)) << err;
    ASSERT_EQ(session.Run(perSecond * 6 / 10, nullptr, {}, &err), TGpsimSession::TRunEnd::Done)
        << err;
    auto pressEdges = t.Edges(porta, 4);
    ASSERT_GE(pressEdges.size(), 3u);
    EXPECT_EQ(pressEdges[pressEdges.size() - 2], pressAt);
    EXPECT_NEAR(seconds(t, pressEdges.back() - pressAt), 0.3, 1e-5);
    std::vector<uint64_t> during;
    for (uint64_t e : t.Edges(portb, 0))
        if (e > pressAt)
            during.push_back(e);
    ASSERT_GE(during.size(), 4u);
    for (size_t i = 1; i + 1 < during.size(); ++i)
        EXPECT_NEAR(seconds(t, during[i] - during[i - 1]), 0.05, 0.001) << i;
    EXPECT_LT(during.back(), pressEdges.back() + perSecond / 10);
    EXPECT_TRUE(t.PinAt(portb, 0, session.Cycle()));
    EXPECT_EQ(session.InputLevel("porta", 4), true); // back where it was

    std::vector<std::optional<unsigned>> values;
    ASSERT_TRUE(session.ReadVariables(s.info.Variables, values, &err)) << err;
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0], 0u); // Pressed is false again

    // A pin the device does not have is refused without ending the session.
    EXPECT_FALSE(session.SetInput("portc", 0, true, &err));
    EXPECT_NE(err.find("no pin"), std::string::npos);
    EXPECT_TRUE(session.Started());
}

TEST_F(SimSession, ALongRunIsCancelledAtItsNextStop) {
    auto s = buildSample(m_dir, "blink.bas");
    TGpsimSession session;
    std::string err;
    ASSERT_TRUE(session.Start(s.options, &err)) << err;
    std::atomic<bool> cancel{false};
    const uint64_t hour = uint64_t(3600 * s.options.OscillatorHz / 4);
    auto end = session.Run(
        hour, &cancel,
        [&](uint64_t done, uint64_t) {
            if (done > hour / 100000)
                cancel = true;
        },
        &err);
    EXPECT_EQ(end, TGpsimSession::TRunEnd::Cancelled);
    EXPECT_LT(session.Cycle(), hour / 1000);
    // The session goes on from there.
    EXPECT_EQ(session.Run(1000, nullptr, {}, &err), TGpsimSession::TRunEnd::Done) << err;
    // A one-cycle step cannot use a cycle break; it still advances.
    uint64_t before = session.Cycle();
    EXPECT_EQ(session.Run(1, nullptr, {}, &err), TGpsimSession::TRunEnd::Done) << err;
    EXPECT_GT(session.Cycle(), before);
}

namespace {

// A stand-in for a gpsim that misbehaves: a shell script in the test's folder.
std::string standIn(const TempDir& dir, const std::string& name, const std::string& body) {
    std::string path = dir.file(name);
    EXPECT_TRUE(plat::writeFile(path, "#!/bin/sh\n" + body + "\n"));
    chmod(path.c_str(), 0755);
    return path;
}

} // namespace

TEST(SimSessionFaults, MissingDeadHangingOrBabblingSimulatorIsAMessage) {
    TempDir dir;
    ASSERT_TRUE(plat::writeFile(dir.file("p.hex"), ":00000001FF\n"));
    TSimOptions o;
    o.HexFile = dir.file("p.hex");
    o.Device = "16F84A";
    o.WorkFolder = dir.file("work");
    o.AnswerTimeoutMs = 1500;
    struct Case {
        const char* name;
        std::string script; ///< empty: no such program
        const char* says;
    } cases[] = {
        {"missing", "", "Debian package \"gpsim\""},
        {"dies", "echo 'gpsim - the GNUPIC simulator'; exit 3", "exit code 3"},
        {"crashes", "kill -SEGV $$", "signal 11"},
        {"hangs", "sleep 30", "did not answer"},
        // Echoes every line (so the replies end) but lists no processors.
        {"babbles", "while read l; do echo \"$l\"; echo 'portb = banana'; done", "did not list"},
        // Knows processors, but loading prints an error.
        {"refuses",
         "while read l; do echo \"**gpsim> $l\"; case \"$l\" in 'processor list') "
         "echo 'pic16f84 pic16f877a';; load*) echo '***ERROR: cannot load';; esac; done",
         "did not load"},
        // Loads, but its pin list is nonsense.
        {"nopins",
         "while read l; do echo \"$l\"; case \"$l\" in 'processor list') echo 'pic16f84';; "
         "'processor pins') echo '%%%';; esac; done",
         "did not load the program"},
        // Floods one reply with output.
        {"floods", "yes 'portb = 0x1 portb = 0x1 portb = 0x1 portb = 0x1'", "16 MiB"},
    };
    for (const auto& c : cases) {
        o.Gpsim = c.script.empty() ? dir.file("no-such-gpsim") : standIn(dir, c.name, c.script);
        TGpsimSession session;
        std::string err;
        EXPECT_FALSE(session.Start(o, &err)) << c.name;
        EXPECT_NE(err.find(c.says), std::string::npos) << c.name << ": " << err;
        EXPECT_FALSE(session.Started()) << c.name;
        std::string reply;
        EXPECT_FALSE(session.Exchange({"cycles"}, reply, &err)) << c.name;
        EXPECT_EQ(session.Run(100, nullptr, {}, &err), TGpsimSession::TRunEnd::Failed) << c.name;
    }
}

TEST(SimSessionFaults, TheProgramIsLoadedFromThePrivateFolderUnderAFixedName) {
    TempDir dir;
    // A HEX path that would be two commands if it reached gpsim's command line.
    std::string odd = dir.file("x.hex\nquit");
    ASSERT_TRUE(plat::writeFile(odd, ":00000001FF\n"));
    std::string log = dir.file("commands.log");
    TSimOptions o;
    o.HexFile = odd;
    o.Device = "16F84";
    o.WorkFolder = dir.file("work");
    o.AnswerTimeoutMs = 3000;
    o.Gpsim = standIn(dir, "recorder",
                      "while read l; do echo \"$l\" >> '" + log +
                          "'; echo \"$l\"; case \"$l\" in "
                          "'processor list') echo 'pic16f84';; esac; done");
    TGpsimSession session;
    std::string err;
    EXPECT_FALSE(session.Start(o, &err)); // the stand-in has no pins
    auto commands = testing_support::slurp(log);
    EXPECT_NE(commands.find("load p16f84 program.hex\n"), std::string::npos) << commands;
    EXPECT_EQ(commands.find("quit\n"), std::string::npos) << commands;
    EXPECT_EQ(testing_support::slurp(plat::joinPath(o.WorkFolder, "program.hex")), ":00000001FF\n");
    struct stat st {};
    ASSERT_EQ(stat(o.WorkFolder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}
