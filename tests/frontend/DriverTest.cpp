// The driver in-process: the command line, and runs that end in ways the whole-program cases
// do not reach (a cancelled merge, child programs that crash or cannot be started).

#include "TestSupport.h"
#include "frontend/Main.h"
#include "platform/FileUtil.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace tvplus;
using testing_support::slurp;
using testing_support::TempDir;
using Args = std::vector<std::string>;

TEST(DriverSettings, CommandLine) {
    // Each case runs ReadSettings with the program folder "/opt/tv/" and the working folder
    // "/cur". Traced: "-hello" sets H and "-Zed" sets Z, so only the letter after the dash counts,
    // in either case. "-i  /c/Inc" trims the blanks and adds a trailing slash. The last file named
    // wins, and a relative one is resolved against "/cur". "-P" with no value, or with only
    // blanks, leaves the previous device, and DeviceGiven stays false unless a value was given.
    struct Case {
        Args args;
        const char* source;
        const char* device;
        bool deviceGiven, h, z;
        const char* includes;
        const char* sourceFolder;
    } cases[] = {
        {{"-P16F877", "-H", "prog.bas"},
         "prog.bas",
         "16F877",
         true,
         true,
         false,
         "/opt/tv/Includes/",
         ""},
        {{"-i  /c/Inc", "/w/a.bas"}, "/w/a.bas", "16F84", false, false, false, "/c/Inc/", "/w"},
        {{"-I/c/Inc/", "-a /src", "/w/a.bas"},
         "/w/a.bas",
         "16F84",
         false,
         false,
         false,
         "/c/Inc/",
         "/src/"},
        {{"/w/first.bas", "/w/second.bas"},
         "/w/second.bas",
         "16F84",
         false,
         false,
         false,
         "/opt/tv/Includes/",
         "/w"},
        {{"-z", "rel/x.bas"},
         "/cur/rel/x.bas",
         "16F84",
         false,
         false,
         true,
         "/opt/tv/Includes/",
         "/cur/rel"},
        {{"-Z", "/abs/x.bas"},
         "/abs/x.bas",
         "16F84",
         false,
         false,
         true,
         "/opt/tv/Includes/",
         "/abs"},
        {{"-hello", "-Zed", "-Q1", "-", "--no-window", "x.bas"},
         "/cur/x.bas",
         "16F84",
         false,
         true,
         true,
         "/opt/tv/Includes/",
         "/cur"},
        {{"-p16f628a", "-P"}, "", "16f628a", true, false, false, "/opt/tv/Includes/", ""},
        {{"-P  ", "-I"}, "", "16F84", false, false, false, "/opt/tv/Includes/", ""},
        {{}, "", "16F84", false, false, false, "/opt/tv/Includes/", ""},
    };
    for (const auto& c : cases) {
        TProgressView view;
        std::ostringstream out;
        TFrontEnd fe(view, out);
        fe.ReadSettings(c.args, "/opt/tv/", "/cur");
        const TRunSettings& s = fe.Settings;
        // Failures name only the first argument; an empty argument list is labelled "(none)".
        std::string what = c.args.empty() ? "(none)" : c.args.front();
        EXPECT_EQ(s.SourcePath, c.source) << what;
        EXPECT_EQ(s.DeviceName, c.device) << what;
        EXPECT_EQ(s.DeviceGiven, c.deviceGiven) << what;
        EXPECT_EQ(s.OptionH, c.h) << what;
        EXPECT_EQ(s.OptionZ, c.z) << what;
        EXPECT_EQ(s.IncludesFolder, c.includes) << what;
        EXPECT_EQ(s.SourceFolder, c.sourceFolder) << what;
        // The trailing slash of "/opt/tv/" is dropped from ProgramFolder, while the PPI folder is
        // derived as the includes folder plus "PPI/".
        EXPECT_EQ(s.ProgramFolder, "/opt/tv");
        EXPECT_EQ(s.PpiFolder, "/opt/tv/Includes/PPI/");
    }
}

TEST(DriverSettings, DerivedFileNames) {
    TProgressView view;
    std::ostringstream out;
    TFrontEnd fe(view, out);
    // Only the last extension is replaced, whatever its letter case: "my.prog.BAS" gives
    // "my.prog.bin", "my.prog.tde" and so on.
    fe.ReadSettings({"/w/my.prog.BAS"}, "/opt/tv", "/");
    EXPECT_EQ(fe.Settings.BinPath, "/w/my.prog.bin");
    EXPECT_EQ(fe.Settings.ResultsPath, "/w/my.prog.tde");
    EXPECT_EQ(fe.Settings.FileTablePath, "/w/my.prog.fil");
    EXPECT_EQ(fe.Settings.ListingPath, "/w/my.prog.lst");
    EXPECT_EQ(fe.Settings.ProjectPath, "/w/my.prog.tvp");
}

TEST(DriverSettings, SourceNameIsResolvedWhateverItsLetterCase) {
    TempDir dir("case");
    dir.write("Work/Blink.bas", "END\r\n");
    TProgressView view;
    std::ostringstream out;
    TFrontEnd fe(view, out);
    // The path is given in the wrong letter case; the on-disk spelling is used, and the derived
    // names follow it.
    fe.ReadSettings({dir.file("work/BLINK.bas")}, "/opt/tv", "/");
    EXPECT_EQ(fe.Settings.SourcePath, dir.file("Work/Blink.bas"));
    EXPECT_EQ(fe.Settings.ResultsPath, dir.file("Work/Blink.tde"));
}

namespace {

/// Records what the run shows; can ask for a cancel each time messages run.
class RecordingView : public TProgressView {
public:
    void SetInfo(const std::string& text) override { info = text; }
    void SetGaugeRed() override { red = true; }
    // Once cancelWith is set, every message pump cancels, so the run is cancelled at the first
    // one.
    void ProcessMessages() override {
        if (cancelWith)
            cancelWith->CancelClick();
    }
    std::string info;
    bool red = false;
    // Left null, the view never cancels.
    TFrontEnd* cancelWith = nullptr;
};

/// A program folder with the stand-in as TvPrc and app, each told what to do.
struct Installation {
    TempDir dir{"install"};
    // prog and src are built from dir, so they must stay declared after it, because members are
    // initialised in declaration order.
    std::string prog = dir.file("prog");
    std::string src = dir.file("src");
    Installation(const std::string& tvprcConf, const std::string& appConf) {
        plat::createDirs(prog + "/Includes");
        plat::createDirs(src);
        EXPECT_TRUE(plat::copyFile(STANDIN_PROGRAM, prog + "/Includes/TvPrc", true));
        EXPECT_TRUE(plat::copyFile(STANDIN_PROGRAM, prog + "/app", true));
        EXPECT_TRUE(plat::writeFile(prog + "/Includes/TvPrc.conf", tvprcConf));
        EXPECT_TRUE(plat::writeFile(prog + "/app.conf", appConf));
    }
};

} // namespace

TEST(DriverRun, CancelledMerge) {
    Installation inst("", "");
    std::string main;
    for (int i = 0; i < 100; ++i)
        main += "PRINT " + std::to_string(i) + "\r\n";
    EXPECT_TRUE(plat::writeFile(inst.src + "/main.bas", main));
    // Stale outputs are written first, so the test shows that even a cancelled run removes
    // main.fil and main.bin.
    EXPECT_TRUE(plat::writeFile(inst.src + "/main.fil", "stale"));
    EXPECT_TRUE(plat::writeFile(inst.src + "/main.bin", "stale"));

    RecordingView view;
    std::ostringstream out;
    TFrontEnd fe(view, out);
    // The view is handed to the front end's constructor, so it can only learn the front end
    // afterwards.
    view.cancelWith = &fe;
    fe.ReadSettings({inst.src + "/main.bas"}, inst.prog, "/");
    EXPECT_EQ(fe.Run(), 1);
    EXPECT_EQ(slurp(inst.src + "/main.tde"), "ERROR\r\n\tCompilation Cancelled\r\n");
    // Standard output gets the message with a line feed, while the results file has an "ERROR"
    // line first and CR LF endings.
    EXPECT_EQ(out.str(), "\tCompilation Cancelled\n");
    EXPECT_EQ(view.info, "Error!");
    EXPECT_TRUE(view.red);
    EXPECT_FALSE(plat::fileExists(inst.src + "/main.bin"));
    EXPECT_FALSE(plat::fileExists(inst.src + "/main.fil"));
    // There is no TvPrc.args, so the preprocessor was never started.
    EXPECT_FALSE(plat::fileExists(inst.prog + "/Includes/TvPrc.args"));
}

TEST(DriverRun, ChildProgramsThatFail) {
    struct Case {
        const char* name;
        std::string tvprcConf, appConf;
        bool tvprcExecutable, appExecutable;
        const char* info;
        std::string results; // after "ERROR\r\n"; @PROG@ is the program folder
        bool appStarted;
    } cases[] = {
        {"preprocessor crashes", "print warning 1,0: before the crash\ncrash\n", "", true, true,
         "Preprocessor Error!", "Warning at Line [1] In file [@SRC@/main.bas] before the crash\r\n",
         false},
        {"preprocessor cannot start", "", "", false, true, "Preprocessor Error!",
         "Cannot Find File @PROG@/Includes/TvPrc\r\n", false},
        {"compiler crashes", "", "crash\n", true, true, "Creating File", "", true},
        {"compiler cannot start", "", "", true, false, "Creating File",
         "Unable to Run the Compiler's executable. Make sure the installation is correct.\r\n",
         false},
    };
    for (const auto& c : cases) {
        Installation inst(c.tvprcConf, c.appConf);
        if (!c.tvprcExecutable) {
            EXPECT_TRUE(plat::writeFile(inst.prog + "/Includes/TvPrc", "not a program\n"));
        }
        if (!c.appExecutable) {
            EXPECT_TRUE(plat::writeFile(inst.prog + "/app", "not a program\n"));
        }
        EXPECT_TRUE(plat::writeFile(inst.src + "/main.bas", "PRINT 1\r\n"));
        RecordingView view;
        std::ostringstream out;
        TFrontEnd fe(view, out);
        fe.ReadSettings({inst.src + "/main.bas"}, inst.prog, "/");
        EXPECT_EQ(fe.Run(), 1) << c.name;
        std::string expected = "ERROR\r\n" + c.results;
        // @SRC@ and @PROG@ become this case's folders, which differ between cases because each
        // case builds its own Installation.
        for (auto [from, to] :
             {std::pair<std::string, std::string>{"@SRC@", inst.src}, {"@PROG@", inst.prog}})
            for (size_t at = expected.find(from); at != std::string::npos; at = expected.find(from))
                expected.replace(at, from.size(), to);
        EXPECT_EQ(slurp(inst.src + "/main.tde"), expected) << c.name;
        EXPECT_EQ(view.info, c.info) << c.name;
        EXPECT_TRUE(view.red) << c.name;
        EXPECT_FALSE(plat::fileExists(inst.src + "/main.bin")) << c.name;
        EXPECT_FALSE(plat::fileExists(inst.src + "/main.fil")) << c.name;
        EXPECT_EQ(plat::fileExists(inst.prog + "/app.args"), c.appStarted) << c.name;
    }
}

TEST(DriverRun, NoSourceWritesNothing) {
    RecordingView view;
    std::ostringstream out;
    TFrontEnd fe(view, out);
    // With no arguments there is no source, so Run fails before it looks at the program folder;
    // "/nonexistent" is never used.
    fe.ReadSettings({}, "/nonexistent", "/");
    EXPECT_EQ(fe.Run(), 1);
    EXPECT_EQ(view.info, "Error. No Filename!");
    EXPECT_EQ(fe.ErrorList(), (std::vector<std::string>{"No BASIC File Loaded"}));
    // This failure is reported only through the view and ErrorList, and nothing is printed.
    EXPECT_EQ(out.str(), "");
}
