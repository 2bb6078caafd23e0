// Programming and the bootloader commands with real programmer processes: finding the
// programmer, the HEX file and folder checks, closing the earlier programmer, hooks, the
// redirect to a plug-in, and the loader's switches.

#include "ProgrammerTestSupport.h"
#include "TestSupport.h"
#include "platform/FileUtil.h"
#include "platform/Folders.h"
#include "programmers/cProgrammerLaunch.h"
#include "programmers/cProgrammerProcess.h"
#include "programmers/cProgrammers.h"

#include <cstdlib>
#include <gtest/gtest.h>

using programmer_test::installRecorder;
using programmer_test::kValidHex;
using programmer_test::readRecord;
using programmer_test::waitForFile;
using programmer_test::waitForRecord;
using testing_support::TempDir;
using Args = std::vector<std::string>;
using Errors = std::vector<std::string>;

namespace {

// Points the application folder at a temporary "App" so the loader and hook folders are looked up
// inside the test's own tree. The host callbacks record errors and folder searches rather than
// showing them. searchResult starts empty, so a search finds nothing unless a test sets it, and
// compilerFolder points nowhere until a test overrides it.
class Launching : public ::testing::Test {
protected:
    void SetUp() override {
        plat::setAppFolderOverride(t.file("App"));
        plat::createDirs(t.file("App"));
        host.ShowError = [this](const std::string& m) { errors.push_back(m); };
        host.CompilerFolder = [this] { return compilerFolder; };
        host.FolderSearch = [this](const std::string& caption, const std::string& file) {
            searches.push_back(caption + "|" + file);
            return searchResult;
        };
        hex = t.write("Work/prog.hex", kValidHex);
    }
    // A recorder in "stubborn" mode ignores both the close request and termination, so a process
    // still alive after CloseProgrammerProcess is killed. Otherwise it could keep running for up
    // to a minute after the test.
    void TearDown() override {
        CloseProgrammerProcess(process, {5, 20});
        if (process.HasProcess()) {
            process.Process.kill();
            process.Process.waitFor(5000);
        }
        plat::setAppFolderOverride("");
    }
    /// A definition for the stand-in programmer, made current.
    void useRecorder(const std::string& folder, const std::string& params = "$hex-filename$",
                     const std::string& hook = "") {
        programmer.Add("Recorder", folder, hook, params, "rec");
        programmer.Select("Recorder");
    }
    bool launch(const std::string& device = "16F84A") {
        return LaunchProgrammer(programmer, process, hex, device, host, {5, 20});
    }

    TempDir t;
    TProgrammer programmer;
    TProcess process;
    TProgrammerHost host;
    Errors errors;
    Args searches;
    std::optional<std::string> searchResult;
    std::string compilerFolder = "/nonexistent-compiler";
    std::string hex;
};

} // namespace

// The recorder writes where it ran and what it got, so this checks the working folder and
// arguments as the child really saw them.
TEST_F(Launching, StartsTheProgrammerInItsFolderWithTheHexFileAndDevice) {
    const std::string folder = t.file("Prog");
    installRecorder(folder, "rec");
    useRecorder(folder, "-P$target-device$ $long-hex-filename$ [alt+p]");
    EXPECT_FALSE(launch("16F877A"));
    const auto rec = waitForRecord(folder);
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->cwd, folder);
    // The bracketed "[alt+p]" yields no argument.
    EXPECT_EQ(rec->args, (Args{"-P16F877A", hex}));
    // The launch stores its HEX file and device on the programmer.
    EXPECT_EQ(programmer.HexFile, hex);
    EXPECT_EQ(programmer.TargetDevice, "16F877A");
    EXPECT_TRUE(process.HasProcess());
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(searches.empty());
    // The environment's own folder never changed.
    EXPECT_NE(plat::currentFolder(), folder);
}

// In each case all three places are emptied and only one receives the program, so a pass proves
// that this location alone was searched. "[not-defined]" forces the search, and a relative PATH
// entry sits ahead of the real folder.
TEST_F(Launching, FindsTheProgrammerInTheCompilerFolderTheLoaderFolderAndOnThePath) {
    struct Case {
        const char* where;
        std::string folder;
    };
    const std::string pathFolder = t.file("OnPath");
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", ("relative:" + pathFolder + ":" + oldPath).c_str(), 1);
    compilerFolder = t.file("Compiler");
    const Case cases[] = {
        {"compiler folder", compilerFolder},
        {"loader folder", t.file("App/ZNLoader")},
        {"PATH", pathFolder},
    };
    for (const auto& c : cases) {
        plat::removeTree(compilerFolder);
        plat::removeTree(t.file("App/ZNLoader"));
        plat::removeTree(pathFolder);
        installRecorder(c.folder, "rec");
        programmer = TProgrammer();
        useRecorder("[not-defined]");
        EXPECT_FALSE(launch()) << c.where;
        // The folder found is written back to both the current definition and the stored
        // "Recorder" entry.
        EXPECT_EQ(programmer.Current.Path, c.folder) << c.where;
        EXPECT_EQ(programmer.FindByName("Recorder")->Path, c.folder) << c.where;
        ASSERT_TRUE(waitForRecord(c.folder)) << c.where;
        EXPECT_TRUE(errors.empty()) << c.where;
    }
    setenv("PATH", oldPath.c_str(), 1);
    EXPECT_TRUE(searches.empty());
}

// The defined folder is gone and nothing else holds "rec", so the search callback is asked once,
// with its caption and the file name, and the folder it returns is used.
TEST_F(Launching, TheFolderSearchIsTheLastResort) {
    const std::string folder = t.file("Found");
    installRecorder(folder, "rec");
    useRecorder(t.file("Gone"));
    searchResult = folder;
    launch();
    EXPECT_EQ(searches, (Args{"Searching for programmer, please wait...|rec"}));
    EXPECT_EQ(programmer.Current.Path, folder);
    EXPECT_TRUE(waitForRecord(folder));
}

TEST_F(Launching, AFolderThatIsNotAFolderIsReported) {
    // A placeholder, a relative path and a missing folder each end in the same error, because
    // searchResult is empty and the search finds nothing.
    for (const std::string& path : Args{"[not-defined]", "relative/folder", t.file("Gone")}) {
        errors.clear();
        programmer = TProgrammer();
        useRecorder(path);
        EXPECT_FALSE(launch()) << path;
        EXPECT_EQ(errors, Errors{"Unable to locate programmer"}) << path;
        EXPECT_FALSE(process.HasProcess());
    }
    // A file name with a folder part is never joined to a folder.
    errors.clear();
    programmer.Add("Sneaky", t.path(), "", "", "../Work/rec");
    programmer.Select("Sneaky");
    launch();
    EXPECT_EQ(errors, Errors{"Unable to locate programmer"});
}

// A missing HEX file stops the launch without a message and without a process.
TEST_F(Launching, AMissingHexFileEndsSilently) {
    const std::string folder = t.file("Prog");
    installRecorder(folder, "rec");
    useRecorder(folder);
    hex = t.file("Work/none.hex");
    EXPECT_FALSE(launch());
    EXPECT_TRUE(errors.empty());
    EXPECT_FALSE(process.HasProcess());
    EXPECT_EQ(programmer.HexFile, hex); // the launch's values are kept all the same
}

// The file exists but is not a program, so the start fails and no process is kept.
TEST_F(Launching, AProgramThatCannotStartIsReported) {
    const std::string folder = t.file("Prog");
    t.write("Prog/rec", "not a program");
    useRecorder(folder);
    launch();
    EXPECT_EQ(errors, Errors{"Unable to start programmer"});
    EXPECT_FALSE(process.HasProcess());
}

// "window" mode waits for the close request. Waiting for argrec.ready ensures its endpoint exists
// before the second launch has to close it.
TEST_F(Launching, TheEarlierProgrammerIsClosedFirst) {
    const std::string first = t.file("First");
    const std::string second = t.file("Second");
    installRecorder(first, "rec", "window");
    installRecorder(second, "rec");
    useRecorder(first);
    launch();
    ASSERT_TRUE(waitForFile(plat::joinPath(first, "argrec.ready")));
    const uint32_t firstId = process.ProcessId;
    programmer.SetPath(second);
    launch();
    EXPECT_TRUE(waitForRecord(second));
    // A new process id shows the second launch started its own process rather than keeping the
    // first.
    EXPECT_NE(process.ProcessId, firstId);
    EXPECT_TRUE(errors.empty());
}

// The stubborn recorder ignores both the close request and termination. The launch gives up with
// an error and never starts the second program; TearDown kills the first.
TEST_F(Launching, AProgrammerThatWillNotCloseBlocksTheNextStart) {
    const std::string first = t.file("First");
    const std::string second = t.file("Second");
    installRecorder(first, "rec", "stubborn");
    installRecorder(second, "rec");
    useRecorder(first);
    launch();
    ASSERT_TRUE(waitForFile(plat::joinPath(first, "argrec.ready")));
    programmer.SetPath(second);
    launch();
    EXPECT_EQ(errors, Errors{"Unable to close programmer"});
    EXPECT_FALSE(plat::fileExists(plat::joinPath(second, "argrec.out")));
}

// The hook name is given with spaces around it, and it must still be found in App/ProgrammerHook.
TEST_F(Launching, AHookReceivesTheProgrammerPathThenTheParameters) {
    const std::string folder = t.file("Prog dir");
    installRecorder(folder, "rec");
    const std::string hookFolder = t.file("App/ProgrammerHook");
    installRecorder(hookFolder, "hook.run");
    useRecorder(folder, "-x $long-hex-filename$ [alt+p]", " hook.run ");
    launch();
    // The hook runs in the programmer's folder and starts the programmer itself.
    const auto rec = waitForRecord(folder);
    ASSERT_TRUE(rec);
    // The recorder installed as the hook shows what the hook receives: the programmer's full path
    // first, then the expanded command part.
    EXPECT_EQ(rec->args, (Args{plat::joinPath(folder, "rec"), "-x", hex}));
    EXPECT_EQ(rec->cwd, folder);
    // Process.Program holds the hook's path in lower-case ASCII.
    EXPECT_EQ(process.Program, plat::toLowerAscii(plat::joinPath(hookFolder, "hook.run")));

    errors.clear();
    programmer.Current.Hook = "missing.run";
    launch();
    EXPECT_EQ(errors, Errors{"Unable to locate programmer hook"});
}

// FindRedirectPlugin answers with three states: true for a programmer plug-in, false for some
// other plug-in, and empty for none.
TEST_F(Launching, ARedirectPluginTakesTheProgramming) {
    const std::string folder = t.file("Prog");
    installRecorder(folder, "rec");
    useRecorder(folder);
    Args started;
    std::optional<bool> plugin = true;
    bool startWorks = true;
    int refreshes = 0;
    host.FindRedirectPlugin = [&](const std::string&) { return plugin; };
    host.StartRedirectPlugin = [&](const std::string& caption) {
        started.push_back(caption);
        return startWorks;
    };
    host.RefreshLoaderCommands = [&] { ++refreshes; };
    programmer.PluginRedirect = true;
    programmer.PluginRedirectName = "My Programmer";

    // A redirect that starts the plug-in returns true, refreshes the loader commands once and
    // starts no process.
    EXPECT_TRUE(launch());
    EXPECT_EQ(started, Args{"My Programmer"});
    EXPECT_EQ(refreshes, 1);
    EXPECT_FALSE(process.HasProcess());

    startWorks = false;
    // A redirect still returns true when the plug-in fails to start, and only the error tells the
    // two apart.
    EXPECT_TRUE(launch());
    EXPECT_EQ(errors, Errors{"Unable to locate plugin"});

    // A plug-in that is not a programmer plug-in, or none at all: back to the programmer.
    for (std::optional<bool> p : {std::optional<bool>(false), std::optional<bool>()}) {
        programmer.PluginRedirect = true;
        plugin = p;
        // The redirect flag is cleared and the programmer itself runs, so this and later launches
        // go through the programmer.
        EXPECT_FALSE(launch());
        EXPECT_FALSE(programmer.PluginRedirect);
        EXPECT_TRUE(waitForRecord(folder));
        plat::removeFile(plat::joinPath(folder, "argrec.out"));
    }
}

TEST_F(Launching, APluginMayTakeOverBeforeTheStart) {
    const std::string folder = t.file("Prog");
    installRecorder(folder, "rec");
    useRecorder(folder);
    // Answering true at once means a plug-in has taken the job: nothing starts and nothing is
    // reported.
    host.PluginsTakeOver = [](std::function<void(bool)> then) { then(true); };
    EXPECT_FALSE(launch());
    EXPECT_FALSE(process.HasProcess());
    EXPECT_TRUE(errors.empty());
}

TEST_F(Launching, TheProgrammerStartsWhenThePluginsHaveAnsweredLater) {
    const std::string folder = t.file("Prog");
    installRecorder(folder, "rec");
    useRecorder(folder);
    std::function<void(bool)> pending;
    // The answer is held back, so the launch returns and waits until the stored callback is
    // called.
    host.PluginsTakeOver = [&](std::function<void(bool)> then) { pending = std::move(then); };
    EXPECT_FALSE(launch());
    // Nothing starts while the plug-ins have not answered.
    ASSERT_TRUE(pending);
    EXPECT_FALSE(process.HasProcess());
    // A late false answer lets the suspended launch go on and start the programmer from inside the
    // callback.
    pending(false);
    EXPECT_TRUE(process.HasProcess());
    EXPECT_TRUE(waitForRecord(folder));
    EXPECT_TRUE(errors.empty());
}

// ---------------------------------------------------------------------------------------------
// The bootloader commands.

TEST(LoaderCommands, Arguments) {
    // The source file's extension is swapped for ".hex" and the file is given first, followed by
    // the command's switch; Read adds "-winshow". With no source file, the commands that need a
    // file give no arguments, while Window and Options give their switch alone.
    struct Case {
        TLoaderCommand command;
        Args args;
    };
    const Case cases[] = {
        {TLoaderCommand::Window, {"/w/a b.hex", "-iwindow"}},
        {TLoaderCommand::Options, {"/w/a b.hex", "-ioptions"}},
        {TLoaderCommand::Verify, {"/w/a b.hex", "-iverify"}},
        {TLoaderCommand::Read, {"/w/a b.hex", "-iread", "-winshow"}},
        {TLoaderCommand::Information, {"/w/a b.hex", "-iinformation"}},
        {TLoaderCommand::Erase, {"/w/a b.hex", "-ierase"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LoaderArguments("/w/a b.bas", c.command), c.args);
    for (auto c : {TLoaderCommand::Verify, TLoaderCommand::Read, TLoaderCommand::Information,
                   TLoaderCommand::Erase})
        EXPECT_TRUE(LoaderArguments("", c).empty());
    EXPECT_EQ(LoaderArguments("", TLoaderCommand::Window), Args{"-iwindow"});
    EXPECT_EQ(LoaderArguments("", TLoaderCommand::Options), Args{"-ioptions"});
}

// With App pointed at the temporary tree, the loader is found in App/ZNLoader without a search.
TEST_F(Launching, RunLoaderStartsTheLoaderFromItsFolder) {
    const std::string loaderFolder = t.file("App/ZNLoader");
    installRecorder(loaderFolder, "znloader");
    EXPECT_EQ(FindLoaderProgram(programmer), plat::joinPath(loaderFolder, "znloader"));
    const Args args = LoaderArguments(t.file("Work/prog.bas"), TLoaderCommand::Read);
    RunLoader(programmer, process, args, host, {5, 20});
    const auto rec = waitForRecord(loaderFolder);
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->args, (Args{hex, "-iread", "-winshow"}));
    EXPECT_EQ(rec->cwd, loaderFolder);
    // Running the loader writes the folder where it was found into the "Zarnoth Loader"
    // definition.
    EXPECT_EQ(programmer.FindByName("Zarnoth Loader")->Path, loaderFolder);
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(searches.empty());
}

TEST_F(Launching, RunLoaderFailures) {
    // Running the loader reuses the programmer's search caption but looks for "znloader".
    const Args args{hex, "-ierase"};
    // Nowhere to be found, and the search finds nothing.
    EXPECT_EQ(FindLoaderProgram(programmer), "");
    RunLoader(programmer, process, args, host, {5, 20});
    EXPECT_EQ(errors, Errors{"Unable to locate loader"});
    EXPECT_EQ(searches, (Args{"Searching for programmer, please wait...|znloader"}));

    // Found by the search.
    errors.clear();
    const std::string found = t.file("Elsewhere");
    installRecorder(found, "znloader");
    searchResult = found;
    RunLoader(programmer, process, args, host, {5, 20});
    EXPECT_TRUE(errors.empty());
    ASSERT_TRUE(waitForRecord(found));
    EXPECT_EQ(programmer.FindByName("Zarnoth Loader")->Path, found);

    // The loader cannot start (the file is replaced once the last run has ended; a program
    // that still runs cannot be written).
    process.Process.waitFor(10000);
    ASSERT_TRUE(plat::writeFile(plat::joinPath(found, "znloader"), "no program"));
    RunLoader(programmer, process, args, host, {5, 20});
    EXPECT_EQ(errors, Errors{"Unable to start loader process"});

    // No loader definition at all.
    errors.clear();
    // With no definitions left there is no loader entry, so no folder is looked up at all.
    programmer.Items.clear();
    EXPECT_EQ(FindLoaderProgram(programmer), "");
    RunLoader(programmer, process, args, host, {5, 20});
    EXPECT_EQ(errors, Errors{"Unable to locate loader"});
}

TEST_F(Launching, TheRealBootloaderStandInProgramsTheHexFile) {
    const std::string loader = testing_support::binDir() + "/ZNLoader/znloader";
    ASSERT_TRUE(plat::fileExists(loader));
    programmer.FindByName("Zarnoth Loader")->Path = plat::extractFileDir(loader);
    programmer.Select("Zarnoth Loader");
    const std::string log = t.file("znloader.log");
    setenv("ZNLOADER_LOG", log.c_str(), 1);
    // With the loader definition current, an ordinary launch starts it, so the return value is
    // false.
    EXPECT_FALSE(launch());
    ASSERT_TRUE(process.HasProcess());
    process.Process.waitFor(10000);
    EXPECT_EQ(process.Process.exitCode(), 0);
    RunLoader(programmer, process, LoaderArguments(t.file("Work/prog.bas"), TLoaderCommand::Verify),
              host, {5, 20});
    process.Process.waitFor(10000);
    unsetenv("ZNLOADER_LOG");
    const std::string text = testing_support::slurp(log);
    EXPECT_NE(text.find("znloader: program " + hex + "\n"), std::string::npos) << text;
    // The byte count comes from the contents of kValidHex.
    EXPECT_NE(text.find("would program 6 bytes"), std::string::npos) << text;
    EXPECT_NE(text.find("znloader: verify " + hex + "\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("error"), std::string::npos) << text;
    EXPECT_TRUE(errors.empty());
}
