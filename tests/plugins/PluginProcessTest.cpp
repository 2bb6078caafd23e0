// A plug-in process object's files and arguments: the names it claims, what it does with a
// name that is taken or planted, the startup file, and the macros of its argument template.

#include "plugins/cPluginProcess.h"

#include "platform/FileUtil.h"
#include "platform/Folders.h"
#include "platform/PrivateFiles.h"
#include "platform/cMMObject.h"

#include "TestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using testing_support::slurp;
using testing_support::TempDir;

// Each case pairs a caption with the base it must give: what follows the last slash, backslash or
// colon, with the tab dropped, cut before the last dot. For example, "C:\\dir\\x.y.exe" keeps
// "x.y.exe" and then becomes "x.y". A caption with no dot, or whose only dot comes first as in
// ".hidden", gives an empty base.
TEST(PluginProcess, FileBaseIsTheCaptionsNameCutBeforeItsLastDot) {
    struct Case {
        const char* caption;
        const char* base;
    };
    const Case cases[] = {
        {"Tool 1.5", "Tool 1"},
        {"NoDot", ""},
        {"C:\\dir\\x.y.exe", "x.y"},
        {"../../etc/passwd.x", "passwd"},
        {"a:b.c", "b"},
        {"tab\there.x", "tabhere"},
        {".hidden", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PluginFileBase(c.caption), c.base) << c.caption;
}

TEST(PluginProcess, NamesAreClaimedExclusivelyAndNeverThroughALink) {
    TempDir dir;
    // Two captions without a dot share the empty base.
    EXPECT_EQ(ClaimPluginFile(dir.path(), "", "ini"), dir.file(".ini"));
    // The first claim of the empty base got ".ini", so the second gets "0.ini": a taken name moves
    // on to a numbered one that counts up from 0.
    EXPECT_EQ(ClaimPluginFile(dir.path(), "", "ini"), dir.file("0.ini"));
    // A link planted under the next name is passed over; its target is never touched.
    std::string victim = dir.write("victim.txt", "keep");
    ASSERT_EQ(symlink(victim.c_str(), dir.file("1.ini").c_str()), 0);
    ASSERT_EQ(symlink("/nowhere/dangling", dir.file("2.ini").c_str()), 0);
    // Names 1 and 2 are held by a live link and a dangling link, so the claim skips both and lands
    // on 3 without writing through either one.
    EXPECT_EQ(ClaimPluginFile(dir.path(), "", "ini"), dir.file("3.ini"));
    EXPECT_EQ(slurp(victim), "keep");
    struct stat st {};
    ASSERT_EQ(lstat(dir.file("3.ini").c_str(), &st), 0);
    // lstat reads the claimed file itself rather than anything it might point to, and shows it was
    // made readable and writable by the owner only (0600).
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(PluginProcess, ReplacingAFileReplacesALinkInsteadOfWritingThroughIt) {
    TempDir dir;
    std::string victim = dir.write("victim.txt", "keep");
    std::string name = dir.file("p.data");
    ASSERT_EQ(symlink(victim.c_str(), name.c_str()), 0);
    // replaceFilePrivate puts a regular file in place of the link. The target still reads "keep",
    // the name now reads "new text", and lstat shows a regular file.
    ASSERT_TRUE(plat::replaceFilePrivate(name, "new text"));
    EXPECT_EQ(slurp(victim), "keep");
    EXPECT_EQ(slurp(name), "new text");
    struct stat st {};
    ASSERT_EQ(lstat(name.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // Reading does not follow a link either.
    ASSERT_EQ(unlink(name.c_str()), 0);
    ASSERT_EQ(symlink(victim.c_str(), name.c_str()), 0);
    // The third argument decides whether a link may be followed: false refuses it, while true
    // reads through it to the target's four bytes, which fit the limit of 1000.
    EXPECT_FALSE(plat::readRegularFile(name, 1000, false));
    EXPECT_EQ(plat::readRegularFile(name, 1000, true).value_or(""), "keep");
    EXPECT_FALSE(plat::readRegularFile(victim, 3, true)); // over the limit
}

TEST(PluginProcess, PrivateFolderMustBeOwnedAndClosed) {
    TempDir dir;
    std::string f = dir.file("priv");
    // A missing folder is created with mode 0700. Once it is opened to 0755 it is refused with an
    // error text, and a path that is a link to a folder is refused as well.
    ASSERT_TRUE(plat::ensurePrivateFolder(f));
    struct stat st {};
    ASSERT_EQ(stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(chmod(f.c_str(), 0755), 0);
    std::string err;
    EXPECT_FALSE(plat::ensurePrivateFolder(f, &err));
    EXPECT_NE(err.find("open to other users"), std::string::npos);
    ASSERT_EQ(symlink(dir.path().c_str(), dir.file("link").c_str()), 0);
    EXPECT_FALSE(plat::ensurePrivateFolder(dir.file("link")));
}

// $SOURCE appears twice but only its first occurrence is replaced, so the sixth argument stays
// literally "$SOURCE".
TEST(PluginProcess, ArgumentsAreSplitFirstAndEachMacroReplacedOnceInsideOneArgument) {
    TempDir dir;
    TPluginDefinition d;
    d.Caption = "Tool.x";
    d.Parameters = "--ini=$PLUGIN \"$SOURCE\" $HEX -d $DEVICE $SOURCE";
    // The caption "Tool.x" gives the base "Tool", which names all three files in the given folder.
    // $PLUGIN is already replaced by the startup file here, before any document values arrive.
    TPluginProcess p(d, 41, dir.path());
    EXPECT_EQ(p.StartupFile(), dir.file("Tool.ini"));
    EXPECT_EQ(p.DataFile(), dir.file("Tool.data"));
    EXPECT_EQ(p.SelectionFile(), dir.file("Tool.selected"));
    ASSERT_EQ(p.Arguments().size(), 6u);
    EXPECT_EQ(p.Arguments()[0], "--ini=" + dir.file("Tool.ini"));

    // The source name gives the .hex, .zni and .asm names by swapping its extension. The device
    // text "16F84; rm -rf" stays a single plain argument because no shell parses it.
    TPluginDocumentValues doc{"/my docs/a b.bas", "16F84; rm -rf", 4, "/c"};
    p.ApplyDocumentValues(doc, "/app", "/app/Plugin");
    const std::vector<std::string> expect = {"--ini=" + dir.file("Tool.ini"),
                                             "/my docs/a b.bas",
                                             "/my docs/a b.hex",
                                             "-d",
                                             "16F84; rm -rf",
                                             "$SOURCE"};
    EXPECT_EQ(p.Arguments(), expect);
    EXPECT_EQ(p.Values.FileZNI, "/my docs/a b.zni");
    EXPECT_EQ(p.Values.FileASM, "/my docs/a b.asm");
    EXPECT_EQ(p.Values.OSC, 4);
    // A later run (refresh, re-activation) updates the values but not the arguments.
    TPluginDocumentValues other{"/x/$SOURCE.bas", "16F877", 20, "/c"};
    p.ApplyDocumentValues(other, "/app", "/app/Plugin");
    EXPECT_EQ(p.Arguments(), expect);
    EXPECT_EQ(p.Values.Device, "16F877");
    // No active page: nothing changes.
    p.ApplyDocumentValues(std::nullopt, "/app", "/app/Plugin");
    EXPECT_EQ(p.Values.Device, "16F877");
}

TEST(PluginProcess, StartupFileHoldsEverySectionAndTheFilesGoWithTheObject) {
    TempDir dir;
    TPluginDefinition d;
    d.Caption = "Stats.x";
    d.Parameters = "$PLUGIN";
    std::string startup, data, selection;
    {
        // Inside this scope the object holds a block named "PIB_" plus its id, 4095 in size, and
        // three files. Leaving the scope destroys the object, and the checks after it find all
        // three files gone.
        TPluginProcess p(d, 7, dir.path());
        startup = p.StartupFile();
        data = p.DataFile();
        selection = p.SelectionFile();
        EXPECT_TRUE(p.Block().IsOpen());
        EXPECT_EQ(p.Block().BlockName(), "PIB_7");
        EXPECT_EQ(p.Block().Size, 4095);
        p.ApplyDocumentValues(TPluginDocumentValues{"/p/main.bas", "16F628A", 20, "/comp"}, "/app",
                              "/app/Plugin");
        p.Redirect = true;
        // The arguments are the manager id, which appears as ManagerID=1234, the user's plug-in
        // folder and the programmer name. With Redirect set, the [PROGRAMMER_PLUGIN] section
        // carries the name and PluginRedirect=1.
        ASSERT_TRUE(p.WriteStartupFile(1234, "/user/Plugin", std::string("Burner")));
        std::string ini = slurp(startup);
        for (const char* line :
             {"[STARTUP]", "MutexID=Mutex_7", "ManagerID=1234", "PluginID=7", "[IDE]",
              "PathIDE=/app", "PathCompiler=/comp", "PathPlugin=/app/Plugin",
              "PathPluginZNP=/user/Plugin", "[PROJECT]", "FileZNI=/p/main.zni",
              "FileSource=/p/main.bas", "FileASM=/p/main.asm", "FileHEX=/p/main.hex",
              "Device=16F628A", "OSC=20", "[PROGRAMMER_PLUGIN]", "Name=Burner", "PluginRedirect=1"})
            EXPECT_NE(ini.find(line), std::string::npos) << line;
        EXPECT_NE(ini.find("FileData=" + data), std::string::npos);
        EXPECT_NE(ini.find("FileSelected=" + selection), std::string::npos);

        // The data file gives back its text unchanged, CR LF line ends included.
        ASSERT_TRUE(p.WriteDataFile("text\r\nwith lines"));
        EXPECT_EQ(p.ReadDataFile(), "text\r\nwith lines");
        ASSERT_TRUE(p.WriteSelectionFile("sel"));
        EXPECT_EQ(slurp(selection), "sel");
    }
    EXPECT_FALSE(plat::pathExists(startup));
    EXPECT_FALSE(plat::pathExists(data));
    EXPECT_FALSE(plat::pathExists(selection));
}

TEST(PluginProcess, AStartThatFailsLeavesNoFilesBehind) {
    TempDir dir;
    TPluginDefinition d;
    d.Caption = "Gone.x";
    d.TargetPath = dir.file("missing-program");
    TPluginProcess p(d, 8, dir.path());
    std::vector<std::string> opened;
    auto opener = [&](const std::string& t) {
        opened.push_back(t);
        return true;
    };
    // A target that does not exist gives Failed without calling the opener, and neither the
    // startup file nor the data file is left on disk.
    EXPECT_EQ(p.Start(1, "/u", std::nullopt, opener), TPluginStart::Failed);
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(plat::pathExists(p.StartupFile()));
    EXPECT_FALSE(plat::pathExists(p.DataFile()));

    // A folder is neither a program nor a document.
    TPluginDefinition f = d;
    f.TargetPath = dir.path();
    TPluginProcess q(f, 9, dir.path());
    EXPECT_EQ(q.Start(1, "/u", std::nullopt, opener), TPluginStart::Failed);
    EXPECT_TRUE(opened.empty());
}

TEST(PluginProcess, DocumentsAndWebAddressesGoToTheDesktopProgramsToTheirArgumentVector) {
    TempDir dir;
    std::vector<std::string> opened;
    auto opener = [&](const std::string& t) {
        opened.push_back(t);
        return true;
    };
    std::string doc = dir.write("readme.txt", "hello");
    std::string script = dir.write("tool.exe", "#!/bin/sh\nexit 0\n"); // no execute bit
    struct Case {
        std::string target;
        TPluginStart expect;
        std::string opened;
    };
    // Web addresses with http or https and files without the execute bit go to the opener and give
    // Opened. Other schemes, such as ftp or javascript, give Failed and nothing is opened. In
    // every case no process is left running.
    const Case cases[] = {
        {"https://example.org/help", TPluginStart::Opened, "https://example.org/help"},
        {"http://example.org", TPluginStart::Opened, "http://example.org"},
        {doc, TPluginStart::Opened, doc},
        // An ".exe" name means nothing here: without the execute bit it is a document.
        {script, TPluginStart::Opened, script},
        {"ftp://example.org", TPluginStart::Failed, ""},
        {"javascript:alert(1)", TPluginStart::Failed, ""},
    };
    int id = 20;
    for (const auto& c : cases) {
        opened.clear();
        TPluginDefinition d;
        d.Caption = "Doc.x";
        d.TargetPath = c.target;
        TPluginProcess p(d, id++, dir.path());
        EXPECT_EQ(p.Start(1, "/u", std::nullopt, opener), c.expect) << c.target;
        EXPECT_FALSE(p.Running());
        if (c.opened.empty())
            EXPECT_TRUE(opened.empty()) << c.target;
        else
            EXPECT_EQ(opened, std::vector<std::string>{c.opened}) << c.target;
    }
    // With the execute bit the same file is started as a program, with no shell in between.
    ASSERT_EQ(chmod(script.c_str(), 0700), 0);
    TPluginDefinition d;
    d.Caption = "Prog.x";
    d.TargetPath = script;
    // The parameters start with ";", which only a shell would take as the end of a command. The
    // program is started directly, so the text arrives as arguments and the marker file is never
    // created.
    d.Parameters = "; touch " + dir.file("pwned");
    TPluginProcess p(d, 30, dir.path());
    opened.clear();
    EXPECT_EQ(p.Start(1, "/u", std::nullopt, opener), TPluginStart::Started);
    EXPECT_TRUE(opened.empty());
    // Running is polled every 10 ms for at most 3000 rounds, about 30 seconds, giving the script
    // time to exit.
    for (int i = 0; i < 3000 && p.Running(); ++i)
        usleep(10000);
    EXPECT_FALSE(p.Running());
    EXPECT_FALSE(plat::pathExists(dir.file("pwned")));
}
