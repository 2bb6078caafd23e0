// The programmer process with real children: starting, closing the recorded one only, a
// programmer that will not close, and the key strokes and window options of an option part.

#include "ProgrammerTestSupport.h"
#include "TestSupport.h"
#include "platform/FileUtil.h"
#include "programmers/cProgrammerProcess.h"

#include <gtest/gtest.h>

using programmer_test::installRecorder;
using programmer_test::waitForFile;
using programmer_test::waitForRecord;
using testing_support::TempDir;
using Mod = TProgrammerKey::Modifier;

namespace {

/// Starts the stand-in in its own folder with the given mode and waits until it is ready.
std::string startRecorder(const TempDir& t, const std::string& name, const std::string& mode,
                          TProcess& record) {
    // A program in "window", "stubborn" or "sleep" mode keeps running, so the helper waits for
    // argrec.ready before returning. With an empty mode the program records its arguments and ends
    // by itself. The single argument "a b" checks that a space stays inside one argument.
    const std::string folder = t.file(name);
    const std::string program = installRecorder(folder, "rec", mode);
    EXPECT_TRUE(StartProgrammerProcess(program, {"a b"}, folder, record));
    if (mode == "window" || mode == "stubborn" || mode == "sleep") {
        EXPECT_TRUE(waitForFile(plat::joinPath(folder, "argrec.ready")));
    }
    return folder;
}

} // namespace

TEST(ProgrammerProcess, StartRecordsTheProcessAndItsProgram) {
    TempDir t;
    TProcess record;
    const std::string folder = startRecorder(t, "One", "", record);
    EXPECT_TRUE(record.HasProcess());
    EXPECT_EQ(record.ProcessId, uint32_t(record.Process.pid()));
    // The recorded program path is stored in lower case: the full path passed through
    // toLowerAscii.
    EXPECT_EQ(record.Program, plat::toLowerAscii(plat::joinPath(folder, "rec")));
    const auto rec = waitForRecord(folder);
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->args, std::vector<std::string>{"a b"});
    EXPECT_EQ(rec->cwd, folder);
    // It ended by itself: closing finds nothing to do and empties the record.
    record.Process.waitFor(5000);
    EXPECT_FALSE(IsProcessRunning(record));
    // CloseProgrammerProcess returns 0 when nothing is left running and clears the record.
    EXPECT_EQ(CloseProgrammerProcess(record), 0u);
    EXPECT_FALSE(record.HasProcess());
    EXPECT_EQ(CloseProgrammerProcess(record), 0u); // an empty record closes at once
}

TEST(ProgrammerProcess, AFailedStartLeavesAnEmptyRecord) {
    TempDir t;
    TProcess record;
    std::string err;
    // A missing program fails the start, leaves no process and fills the optional error text.
    EXPECT_FALSE(StartProgrammerProcess(t.file("missing"), {}, t.path(), record, &err));
    EXPECT_FALSE(record.HasProcess());
    EXPECT_FALSE(err.empty());
    // A working folder that does not exist fails the start too.
    const std::string program = installRecorder(t.file("P"), "rec");
    EXPECT_FALSE(StartProgrammerProcess(program, {}, t.file("nowhere"), record));
    EXPECT_FALSE(record.HasProcess());
}

TEST(ProgrammerProcess, AProgrammerWithAWindowClosesOnTheCloseRequest) {
    TempDir t;
    TProcess record;
    startRecorder(t, "Win", "window", record);
    EXPECT_TRUE(IsProcessRunning(record));
    EXPECT_EQ(CloseProgrammerProcess(record), 0u);
    EXPECT_FALSE(record.HasProcess());
}

TEST(ProgrammerProcess, AProgrammerWithoutWindowsIsAskedToTerminate) {
    TempDir t;
    TProcess record;
    startRecorder(t, "Sleep", "sleep", record);
    EXPECT_EQ(CloseProgrammerProcess(record), 0u);
    EXPECT_FALSE(record.HasProcess());
}

TEST(ProgrammerProcess, OnlyTheRecordedProgrammerIsClosed) {
    TempDir t;
    TProcess recorded, other;
    startRecorder(t, "Recorded", "window", recorded);
    startRecorder(t, "Other", "window", other);
    // The record holds one process, so closing it leaves the other programmer running.
    EXPECT_EQ(CloseProgrammerProcess(recorded), 0u);
    EXPECT_TRUE(IsProcessRunning(other));
    EXPECT_EQ(CloseProgrammerProcess(other), 0u);
}

TEST(ProgrammerProcess, AProgrammerThatWillNotCloseIsReported) {
    TempDir t;
    TProcess record;
    startRecorder(t, "Stubborn", "stubborn", record);
    // A programmer that ignores the close request makes CloseProgrammerProcess return kStillActive
    // once the short polls are spent.
    EXPECT_EQ(CloseProgrammerProcess(record, TClosePolls{5, 20}), kStillActive);
    EXPECT_TRUE(record.HasProcess()); // kept, so the next start tries again
    EXPECT_TRUE(IsProcessRunning(record));
    // After the test kills the child itself, the kept record closes with 0.
    record.Process.kill();
    record.Process.waitFor(5000);
    EXPECT_EQ(CloseProgrammerProcess(record), 0u);
}

TEST(ProgrammerKeys, KeyLettersAreKeysWhateverTheirCase) {
    struct Case {
        std::string text;
        std::vector<TProgrammerKey> keys;
    };
    // Each case shows a parsing rule. Letters become upper case. Only alt and ctrl count as
    // modifiers, so "shift+a" gives a plain 'A'. Only the first character after "+" is taken, so
    // "alt+Print" gives 'P' and "ctrl++" gives '+'. An empty key or an empty entry between commas
    // is dropped.
    const Case cases[] = {
        {"alt+P, ctrl+W", {{Mod::Alt, 'P'}, {Mod::Ctrl, 'W'}}},
        {"alt+p", {{Mod::Alt, 'P'}}},
        {"ALT + p ,  Ctrl+w", {{Mod::Alt, 'P'}, {Mod::Ctrl, 'W'}}},
        {"x", {{Mod::None, 'X'}}},
        {"shift+a", {{Mod::None, 'A'}}},
        {"alt+", {}},
        {"alt+Print", {{Mod::Alt, 'P'}}},
        {"ctrl++", {{Mod::Ctrl, '+'}}},
        {"1,2", {{Mod::None, '1'}, {Mod::None, '2'}}},
        {"", {}},
        {" , ,", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseProgrammerKeys(c.text), c.keys) << c.text;
}

TEST(ProgrammerKeys, NothingIsAskedOfARecordWithoutAProcess) {
    TProcess none;
    // A record without a process gives an empty result from both functions.
    EXPECT_TRUE(SendProgrammerKeys(none, "alt+P").empty());
    EXPECT_TRUE(ApplyMPLABWindowOptions(none, "maximize=true").empty());
}

TEST(ProgrammerKeys, MPLABWindowOptions) {
    using A = TMPLABWindowAction;
    struct Case {
        std::string text;
        std::vector<A> actions;
    };
    // Keys and values match in any case, and spaces around them are trimmed. "=false" and a bare
    // "start" give no action. Text that is not key=value, or that has a second "=", gives nothing.
    const Case cases[] = {
        {"maximize=true", {A::Maximize}},
        {" Start = TRUE , minimize=true", {A::Start, A::Minimize}},
        {"maximize=false, start", {}},
        {"$hex-filename$ option-screen", {}},
        {"", {}},
        {"minimize=true=x", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseMPLABWindowOptions(c.text), c.actions) << c.text;
}
