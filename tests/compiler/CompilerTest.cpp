// TCompiler: the installation (folder, include folder, front end, installation key, program
// folder), version texts, and whole compilations through the stand-in front end in a real
// child process.

#include "CompilerTestSupport.h"
#include "TestSupport.h"
#include "compiler/cCompiler.h"
#include "compiler/cCompilerResults.h"
#include "platform/FileUtil.h"
#include "platform/Folders.h"
#include "platform/Process.h"
#include "platform/SettingsStore.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

using compiler_test::makeCompilerFolder;
using compiler_test::setScript;
using testing_support::slurp;
using testing_support::TempDir;

namespace {

/// Points the machine-wide store at a file of the test's own, holding the given install value.
class MachineStore {
public:
    // Writes the install value only when one is given, so a null pointer makes a store with no
    // installation key at all. The environment variable is overwritten (third argument 1), so the
    // store of an earlier test in this process never leaks into this one.
    explicit MachineStore(const TempDir& t, const std::string* value) {
        m_file = t.file("machine.conf");
        TSettingsStore s(m_file);
        if (value)
            s.WriteString(TCompiler::kInstallKey, TCompiler::kInstallValue, *value);
        EXPECT_TRUE(s.Save());
        setenv("TORVEX_COMPILER_CONF", m_file.c_str(), 1);
    }
    // Unsetting on destruction matters for the nested blocks below: each block gets a fresh store
    // file and variable, and nothing survives the scope.
    ~MachineStore() { unsetenv("TORVEX_COMPILER_CONF"); }

private:
    std::string m_file;
};

// Checks the predicate every 10 ms for ms/10 rounds and then once more, so the last check always
// runs after the full wait. For example, 10000 gives 1000 rounds (about 10 s); a value below 10
// skips the loop and checks only once.
bool waitUntil(const std::function<bool()>& pred, int ms) {
    for (int i = 0; i < ms / 10; ++i) {
        if (pred())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return pred();
}

} // namespace

// Each case lists the include folders that exist and the one expected. With both "includes" and
// "inc" present, "includes" wins. "INC" keeps the case it has on disk. With no include folder at
// all, the path still ends in "inc".
TEST(CompilerLocation, IncludeFolderAndFrontEnd) {
    struct Case {
        std::vector<const char*> folders;
        const char* include;
    };
    const Case cases[] = {
        {{"Includes"}, "Includes"},
        {{"includes", "inc"}, "includes"},
        {{"INC"}, "INC"},
        {{}, "inc"},
    };
    for (const Case& c : cases) {
        TempDir t;
        for (const char* f : c.folders)
            plat::createDirs(t.file(f));
        TCompilerResults r;
        TCompiler comp(r);
        // The trailing slash is given on purpose: CompilerPath is expected back without it.
        comp.SetCompilerPath(t.path() + "/");
        EXPECT_EQ(comp.CompilerPath, t.path());
        EXPECT_EQ(comp.IncludePath, t.file(c.include));
        // Without a front end program in the folder, no front end name is taken, so the name stays
        // empty.
        EXPECT_TRUE(comp.FrontEndName.empty());
        EXPECT_FALSE(comp.FrontEndExists());
    }
}

// A folder that does not exist is refused: first with nothing set (the path stays empty), later
// with B set (the path stays B). A folder that exists but lacks the front end is still taken.
TEST(CompilerLocation, FolderChangesKeepTheFrontEndName) {
    TempDir t;
    const std::string a = makeCompilerFolder(t.file("A"), "");
    plat::createDirs(t.file("B"));
    TCompilerResults r;
    TCompiler comp(r);
    comp.SetCompilerPath(t.file("missing"));
    EXPECT_TRUE(comp.CompilerPath.empty());
    comp.SetCompilerPath(a);
    EXPECT_EQ(comp.FrontEndName, "tvplus");
    EXPECT_EQ(comp.IncludePath, plat::joinPath(a, "Includes"));
    EXPECT_TRUE(comp.FrontEndExists());
    // A folder without the front end is still taken, but the front end is then missing.
    comp.SetCompilerPath(t.file("B"));
    EXPECT_EQ(comp.CompilerPath, t.file("B"));
    // The name found in A stays after the move to B even though B lacks the program. This is why
    // FrontEndExists must be asked separately from FrontEndName.
    EXPECT_EQ(comp.FrontEndName, "tvplus");
    EXPECT_FALSE(comp.FrontEndExists());
    comp.SetCompilerPath(t.file("gone"));
    EXPECT_EQ(comp.CompilerPath, t.file("B"));
}

TEST(CompilerLocation, PathIsKeptInTheSettings) {
    TempDir t;
    const std::string a = makeCompilerFolder(t.file("Compiler"), "");
    TCompilerResults r;
    TSettingsStore store(t.file("TorvexIDE.conf"));
    {
        // The compiler lives in its own block, so the reread further down goes through a second
        // TCompiler and the settings file alone, not through object state.
        TCompiler comp(r);
        comp.LoadPath(store); // nothing stored yet
        EXPECT_TRUE(comp.CompilerPath.empty());
        comp.SetCompilerPath(a);
        comp.SavePath(store);
    }
    // SavePath only fills the in-memory store; this Save is what puts the path on disk for the
    // reread.
    ASSERT_TRUE(store.Save());
    TSettingsStore reread(store.FileName());
    TCompiler again(r);
    again.LoadPath(reread);
    EXPECT_EQ(again.CompilerPath, a);
    EXPECT_TRUE(again.FrontEndExists());
}

// The installation value is stored wrapped in double quotes around a path with a space.
// LocateInstalled must remove the quotes to find the front end there.
TEST(CompilerLocation, InstallationKeyInQuotes) {
    TempDir t;
    const std::string a = makeCompilerFolder(t.file("Installed Compiler"), "");
    const std::string quoted = "\"" + a + "\"";
    MachineStore machine(t, &quoted);
    TCompilerResults r;
    TCompiler comp(r);
    EXPECT_TRUE(comp.LocateInstalled());
    EXPECT_EQ(comp.CompilerPath, a);
}

// With the program folder overridden to a folder holding the front end, three cases follow. With
// no install value and nothing chosen, the program folder is used. A chosen folder without a front
// end makes LocateInstalled fail and stays in place. A chosen folder with a front end is kept and
// counts as found.
TEST(CompilerLocation, ProgramFolderOnlyWhenNothingIsConfigured) {
    TempDir t;
    const std::string bundled = makeCompilerFolder(t.file("bin"), "");
    plat::setAppFolderOverride(bundled);
    {
        MachineStore machine(t, nullptr);
        TCompilerResults r;
        TCompiler comp(r);
        EXPECT_TRUE(comp.LocateInstalled());
        EXPECT_EQ(comp.CompilerPath, bundled);
    }
    {
        // The user chose a folder (without a front end): it is not silently replaced.
        plat::createDirs(t.file("Chosen"));
        MachineStore machine(t, nullptr);
        TCompilerResults r;
        TCompiler comp(r);
        comp.SetCompilerPath(t.file("Chosen"));
        EXPECT_FALSE(comp.LocateInstalled());
        EXPECT_EQ(comp.CompilerPath, t.file("Chosen"));
    }
    {
        // A folder set before that holds the front end is still a valid answer.
        MachineStore machine(t, nullptr);
        TCompilerResults r;
        TCompiler comp(r);
        const std::string other = makeCompilerFolder(t.file("Other"), "");
        comp.SetCompilerPath(other);
        EXPECT_TRUE(comp.LocateInstalled());
        EXPECT_EQ(comp.CompilerPath, other);
    }
    // Resets the override so that later tests see the real program folder. It is reached because
    // this test uses only EXPECT checks.
    plat::setAppFolderOverride("");
}

TEST(CompilerNames, QuotesBaseNamesAndProgramNames) {
    EXPECT_EQ(TCompiler::StripQuotes("\"C:/Compiler\""), "C:/Compiler");
    EXPECT_EQ(TCompiler::StripQuotes("/opt/compiler"), "/opt/compiler");
    // A lone quote counts as both the opening and the closing quote, leaving an empty text.
    EXPECT_EQ(TCompiler::StripQuotes("\""), "");
    EXPECT_EQ(TCompiler::StripQuotes(""), "");
    // Only the folder and the last extension are removed, so "a.b.bas" gives "a.b". A dot in the
    // folder name ("/w.x") is not mistaken for an extension.
    EXPECT_EQ(TCompiler::BaseName("/w/a.b.bas"), "a.b");
    EXPECT_EQ(TCompiler::BaseName("/w/a.bas"), "a");
    EXPECT_EQ(TCompiler::BaseName("/w.x/noext"), "noext");
    // Index 0 maps to "app_1", not "app": the order is the one shown in the table. Index 4 and any
    // negative index give an empty name.
    const char* names[] = {"app_1", "app", "app_2", "app_3", ""};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(TCompiler::CompilerFileName(i), names[i]);
    EXPECT_EQ(TCompiler::CompilerFileName(-1), "");
}

TEST(CompilerVersions, FromTheProgramsVersionRecords) {
    TempDir t;
    const std::string a = makeCompilerFolder(t.file("C"), "", {"tvplus", "app", "app_2"});
    TCompilerResults r;
    TCompiler comp(r);
    EXPECT_EQ(comp.FrontEndVersion(), ""); // no folder yet
    comp.SetCompilerPath(a);
    EXPECT_EQ(comp.FrontEndVersion(), "2.1.0.7");
    EXPECT_EQ(comp.CompilerVersion(0), "");
    EXPECT_EQ(comp.CompilerVersion(1), "2.1.0.7");
    EXPECT_EQ(comp.CompilerVersion(2), "2.1.0.7");
    EXPECT_EQ(comp.CompilerProductName(1), "Stand-in Compiler");
    EXPECT_EQ(comp.CompilerLegalText(1), "(c) nobody");
    EXPECT_EQ(comp.CompilerLegalText(3), "");
}

class Compilation : public ::testing::Test {
protected:
    void SetUp() override {
        folder = makeCompilerFolder(t.file("Compiler"), "");
        plat::createDirs(t.file("Work"));
        source = t.write("Work/prog.bas", "high portb.0\r\n");
        comp.SetCompilerPath(folder);
        ASSERT_TRUE(comp.FrontEndExists());
    }
    std::string argsSeen() { return slurp(plat::joinPath(folder, "frontend.args")); }

    TempDir t;
    std::string folder, source;
    TCompilerResults results;
    TCompiler comp{results};
};

// The script copies the prepared ok.tde and ok.asm to the source's .tde and .ASM names and writes
// a fresh .hex. ProgramUsed 1024 is the second field of "16F877,1024,45,20". RamSize 368 is the
// _maxram define. HexDate is above zero because this run wrote the HEX file.
TEST_F(Compilation, SuccessGivesUsageAndTheFrontEndGetsTheFullPath) {
    EXPECT_TRUE(plat::writeFile(plat::joinPath(folder, "ok.tde"), "16F877,1024,45,20\r\n"));
    EXPECT_TRUE(
        plat::writeFile(plat::joinPath(folder, "ok.asm"),
                        "#define _maxram 368\r\n#define _maxmem 8192\r\n#define _core 14\r\n"));
    setScript(folder, "copy .tde ok.tde\ncopy .ASM ok.asm\nwrite .hex :00000001FF\\r\\n\n");
    EXPECT_TRUE(comp.Compile(source));
    EXPECT_TRUE(results.HasUsage());
    EXPECT_EQ(results.ProgramUsed, 1024);
    EXPECT_EQ(results.RamSize, 368);
    EXPECT_GT(results.HexDate, 0);
    // The child works in our folder, not the compiler's, so only a full path can work.
    EXPECT_EQ(argsSeen(), "cwd=" + plat::currentFolder() + "\narg=" + source + "\n");
}

// The relative source lies in the current folder, outside the TempDir, and gets a unique name so
// that runs cannot collide. Its derived .tde variants and the source are removed by hand at the
// end.
TEST_F(Compilation, RelativeSourceIsPassedAsAFullPath) {
    const std::string rel = "rel-" + testing_support::uniqueName("p") + ".bas";
    EXPECT_TRUE(plat::writeFile(rel, "x\r\n"));
    setScript(folder,
              "write .tde ERROR\\r\\n\\tInclude file x.inc Cannot be opened!\\r\\n\nexit 1\n");
    EXPECT_FALSE(comp.Compile(rel));
    EXPECT_NE(argsSeen().find("arg=" + plat::absolutePath(rel) + "\n"), std::string::npos);
    ASSERT_EQ(results.Count(), 1);
    // The tab-indented line after "ERROR" becomes the message, without its tab.
    EXPECT_EQ(results.Item(0).Message, "Include file x.inc Cannot be opened!");
    for (const auto& f : DerivedFileVariants(plat::absolutePath(rel), ".tde"))
        plat::removeFile(f);
    plat::removeFile(rel);
}

TEST_F(Compilation, FrontEndFailureListsItsMessages) {
    setScript(folder, "write .tde ERROR\\r\\nError at Line [3] In file [" + source +
                          "] *** Bad thing! ***\\r\\n\nexit 1\n");
    EXPECT_FALSE(comp.Compile(source));
    ASSERT_EQ(results.Count(), 1);
    EXPECT_EQ(results.Item(0).Line, 3);
    EXPECT_EQ(results.Item(0).FileName, source);
    EXPECT_EQ(results.Item(0).Message, "Bad thing!");
}

// Both prog.TDE and prog.tde are left behind; on a case-sensitive file system they are two files.
// After the failed run only prog.tde remains, so every case variant is cleared before the run. The
// failure is then written as a new results file, and the old usage numbers are not read.
TEST_F(Compilation, StaleResultsNeverPassForANewSuccess) {
    // An earlier good build left its results, HEX and assembler files.
    t.write("Work/prog.TDE", "16F84,10,2,4\r\n");
    t.write("Work/prog.tde", "16F84,10,2,4\r\n");
    t.write("Work/prog.asm", "#define _maxram 68\r\n#define _maxmem 1024\r\n#define _core 14\r\n");
    t.write("Work/prog.hex", ":00000001FF\r\n");
    setScript(folder, "print front end gave up\nexit 1\n");
    EXPECT_FALSE(comp.Compile(source));
    EXPECT_TRUE(results.HasErrors);
    EXPECT_FALSE(results.HasUsage());
    // The first entry is the compiler's own explanation. Each line the front end printed follows
    // it, with "tvplus: " in front.
    ASSERT_EQ(results.Count(), 2);
    EXPECT_EQ(results.Item(0).Message,
              "The compiler front end tvplus ended (exit code 1) without writing its results");
    EXPECT_EQ(results.Item(1).Message, "tvplus: front end gave up");
    // The failure stays with the file, as a failure of the front end's own would.
    EXPECT_EQ(DerivedFileVariants(source, ".tde"),
              std::vector<std::string>{t.file("Work/prog.tde")});
    EXPECT_EQ(slurp(t.file("Work/prog.tde")),
              "ERROR\r\nThe compiler front end tvplus ended (exit code 1) without writing its "
              "results\r\ntvplus: front end gave up\r\n");
}

// Printed lines that look like a warning, a cancel or errors must not set HasWarnings or
// Cancelled. Four entries result: the compiler's failure message, then the three printed lines in
// order. The last printed line is still an Error entry.
TEST_F(Compilation, OutputThatLooksLikeMessagesStaysPlainText) {
    setScript(folder, "print warning at line [3] in file [/x.bas] *** w ***\nprint Compilation "
                      "cancelled\nprint assembler errors\nexit 2\n");
    EXPECT_FALSE(comp.Compile(source));
    EXPECT_FALSE(results.Cancelled);
    EXPECT_FALSE(results.HasWarnings);
    ASSERT_EQ(results.Count(), 4);
    EXPECT_EQ(results.Item(2).Message, "tvplus: Compilation cancelled");
    EXPECT_EQ(results.Item(3).Kind, ResultsKind::Error);
}

TEST_F(Compilation, CrashedFrontEndIsAFailure) {
    t.write("Work/prog.tde", "16F84,10,2,4\r\n");
    setScript(folder, "print about to fail\ncrash\n");
    EXPECT_FALSE(comp.Compile(source));
    ASSERT_GE(results.Count(), 1);
    // The abnormal end is reported with the signal number in the first entry, and the printed line
    // comes last.
    EXPECT_NE(results.Item(0).Message.find("stopped abnormally (signal 6)"), std::string::npos)
        << results.Item(0).Message;
    EXPECT_EQ(results.Item(results.Count() - 1).Message, "tvplus: about to fail");
}

// Overwriting tvplus with text leaves a file that exists but cannot be executed. rfind(..., 0) ==
// 0 checks that the message starts with the full path of the program.
TEST_F(Compilation, FrontEndThatCannotStart) {
    EXPECT_TRUE(plat::writeFile(plat::joinPath(folder, "tvplus"), "not a program"));
    EXPECT_FALSE(comp.Compile(source));
    ASSERT_EQ(results.Count(), 1);
    EXPECT_EQ(results.Item(0).Message.rfind(
                  "Unable to start the compiler front end " + plat::joinPath(folder, "tvplus"), 0),
              0u)
        << results.Item(0).Message;
}

// The dotted source's results go to prog.v2.tde, following BaseName's last-extension rule. The
// unrelated prog.tde must keep its bytes.
TEST_F(Compilation, DottedNamesKeepTheirOwnOutputs) {
    const std::string dotted = t.write("Work/prog.v2.bas", "x\r\n");
    t.write("Work/prog.tde", "16F84,10,2,4\r\n");
    setScript(folder, "write .tde ERROR\\r\\nbroken\\r\\n\nexit 1\n");
    EXPECT_FALSE(comp.Compile(dotted));
    EXPECT_EQ(slurp(t.file("Work/prog.tde")), "16F84,10,2,4\r\n");
    EXPECT_EQ(slurp(t.file("Work/prog.v2.tde")), "ERROR\r\nbroken\r\n");
}

TEST_F(Compilation, HungCompilerIsCancelledWithEverythingItStarted) {
    setScript(folder, "spawn\nhang\n");
    const std::string pidFile = plat::joinPath(folder, "child.pid");
    int idles = 0;
    comp.SetIdleHandler([&](TConsole& console) {
        ++idles;
        // The user gives up once the compiler proper is running.
        if (plat::fileExists(pidFile))
            console.Cancel();
    });
    // A cancel is no error (the front end reports its own cancel the same way).
    EXPECT_TRUE(comp.Compile(source));
    EXPECT_TRUE(results.Cancelled);
    EXPECT_FALSE(results.HasErrors);
    EXPECT_EQ(results.Count(), 0);
    EXPECT_GE(idles, 1);
    EXPECT_EQ(slurp(t.file("Work/prog.tde")), "ERROR\r\n\tCompilation Cancelled\r\n");
    const pid_t grandchild = std::atoi(slurp(pidFile).c_str());
    ASSERT_GT(grandchild, 1);
    EXPECT_TRUE(waitUntil([&] { return !plat::processExists(grandchild); }, 10000));
}

// The results copied in hold usage and no error, but exit code 1 still makes the compile fail. The
// failure is added as the first entry, and the .tde is rewritten to start with "ERROR".
TEST_F(Compilation, AFailingExitStatusIsNeverOverriddenByResultsWithoutErrors) {
    EXPECT_TRUE(plat::writeFile(plat::joinPath(folder, "ok.tde"), "16F877,1024,45,20\r\n"));
    EXPECT_TRUE(
        plat::writeFile(plat::joinPath(folder, "ok.asm"),
                        "#define _maxram 368\r\n#define _maxmem 8192\r\n#define _core 14\r\n"));
    setScript(folder, "copy .tde ok.tde\ncopy .ASM ok.asm\nprint gave up late\nexit 1\n");
    EXPECT_FALSE(comp.Compile(source));
    EXPECT_FALSE(results.HasUsage());
    ASSERT_EQ(results.Count(), 2);
    EXPECT_EQ(results.Item(0).Message, "The compiler front end tvplus reported a failure (exit "
                                       "code 1) although its results hold no error");
    EXPECT_EQ(results.Item(1).Message, "tvplus: gave up late");
    // The file says so too, so that the page shows the failure when it is opened again.
    EXPECT_EQ(slurp(t.file("Work/prog.tde")).rfind("ERROR\r\n", 0), 0u);
}

TEST_F(Compilation, OutputsThisRunDidNotWriteFailASuccess) {
    EXPECT_TRUE(plat::writeFile(plat::joinPath(folder, "ok.tde"), "16F877,1024,45,20\r\n"));
    EXPECT_TRUE(
        plat::writeFile(plat::joinPath(folder, "ok.asm"),
                        "#define _maxram 368\r\n#define _maxmem 8192\r\n#define _core 14\r\n"));
    // The HEX file of a build an hour ago, which this "successful" run did not replace.
    const std::string hex = t.write("Work/prog.hex", ":00000001FF\r\n");
    // times[0] is the access time and times[1] the modification time, both set one hour back. The
    // HEX file then predates this compilation.
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = time(nullptr) - 3600;
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ASSERT_EQ(utimensat(AT_FDCWD, hex.c_str(), times, 0), 0);
    setScript(folder, "copy .tde ok.tde\ncopy .ASM ok.asm\n");
    EXPECT_FALSE(comp.Compile(source));
    EXPECT_FALSE(results.HasUsage());
    // The only entry names the HEX file that this run did not write; the copied results are not
    // taken as usage.
    ASSERT_EQ(results.Count(), 1);
    EXPECT_EQ(results.Item(0).Message,
              "The HEX file " + hex +
                  " was not written by this compilation (it is older than this compilation)");
    // Written by the run, it counts.
    setScript(folder, "copy .tde ok.tde\ncopy .ASM ok.asm\nwrite .hex :00000001FF\\r\\n\n");
    EXPECT_TRUE(comp.Compile(source));
    EXPECT_TRUE(results.HasUsage());
}

// BeginCompile starts the front end and returns while it runs (the script sleeps 200 ms). The
// caller waits on Console, and EndCompile then reads the results. BeginCompile removes the old
// prog.tde at once, so only this run's copy can be read.
TEST_F(Compilation, TheTwoHalvesLetTheCallerWait) {
    EXPECT_TRUE(plat::writeFile(plat::joinPath(folder, "ok.tde"), "16F877,1024,45,20\r\n"));
    t.write("Work/prog.tde", "ERROR\r\nold\r\n");
    setScript(folder, "print working\nsleep 200\ncopy .tde ok.tde\n");
    ASSERT_TRUE(comp.BeginCompile(source));
    EXPECT_EQ(comp.CompiledSource(), source);
    EXPECT_TRUE(comp.Console.Running());
    // The results of an earlier run are gone as soon as the run begins.
    EXPECT_FALSE(plat::fileExists(t.file("Work/prog.tde")));
    comp.Console.Wait();
    EXPECT_TRUE(comp.EndCompile());
    EXPECT_EQ(comp.Console.LastRun().Output, "working\n");
    EXPECT_EQ(results.Device, "16F877");

    // A front end that cannot start: nothing runs, and the end says why.
    EXPECT_TRUE(plat::writeFile(plat::joinPath(folder, "tvplus"), "not a program"));
    // When the start fails, BeginCompile returns false, but EndCompile is still called: it is what
    // records the "Unable to start" entry in the results.
    EXPECT_FALSE(comp.BeginCompile(source));
    EXPECT_FALSE(comp.EndCompile());
    ASSERT_GE(results.Count(), 1);
    EXPECT_EQ(results.Item(0).Message.rfind("Unable to start the compiler front end", 0), 0u);
}
