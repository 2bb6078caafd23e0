// The installed programs: `cmake --install` into a temporary prefix, then the installed tree is
// used as a user would use it (moved, started as a new user, its files typed by the desktop),
// and the Debian package built from the same build is checked.

#include "QtTestSupport.h"
#include "TestSupport.h"
#include "TorvexInstallLayout.h"
#include "compiler/cCompiler.h"
#include "compiler/cCompilerResults.h"
#include "language/cSymDatabase.h"
#include "platform/FileUtil.h"
#include "platform/Folders.h"
#include "platform/MessageLayer.h"
#include "platform/Process.h"
#include "platform/SettingsStore.h"
#include "platform/TextUtil.h"
#include "ui/TorvexApplication.h"
#include "ui/UnitMain.h"

#include <QApplication>
#include <QTest>
#include <Qsci/qsciscintilla.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using testing_support::slurp;
using testing_support::TempDir;

namespace {

const std::string kAppId = TORVEX_APP_ID;
const std::string kProgramDir = TORVEX_INSTALL_PROGRAMDIR;
const std::string kDataDir = TORVEX_INSTALL_DATADIR;

/// Runs a program to its end (time limits generous enough for a loaded machine) and reports
/// its output when it fails.
plat::RunResult run(const std::string& program, const std::vector<std::string>& args,
                    const plat::SpawnOptions& options = {}, int timeoutMs = 240000) {
    plat::SpawnOptions o = options;
    o.captureOutput = true;
    auto r = plat::runProgram(program, args, timeoutMs, o);
    if (!r) {
        ADD_FAILURE() << program << " could not be started or did not end";
        return {};
    }
    return *r;
}

/// An installed tree in a temporary folder: <root>/prefix is the install prefix.
class InstalledTree {
public:
    InstalledTree() : m_root("install") {
        m_prefix = m_root.file("prefix");
        auto r = run(TORVEX_CMAKE_COMMAND, {"--install", TORVEX_BUILD_DIR, "--prefix", m_prefix});
        EXPECT_EQ(r.exitCode, 0) << r.output;
    }
    const std::string& prefix() const { return m_prefix; }
    std::string programFolder() const { return m_prefix + "/" + kProgramDir; }
    std::string dataFolder() const { return m_prefix + "/" + kDataDir; }
    std::string bin(const std::string& name) const { return m_prefix + "/bin/" + name; }
    std::string share(const std::string& path) const { return m_prefix + "/share/" + path; }
    std::string file(const std::string& name) const { return m_root.file(name); }

    /// Moves the whole tree to another prefix.
    void moveTo(const std::string& name) {
        std::string to = m_root.file(name);
        ASSERT_EQ(rename(m_prefix.c_str(), to.c_str()), 0);
        m_prefix = to;
    }

private:
    TempDir m_root;
    std::string m_prefix;
};

bool isSymlink(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::string linkTarget(const std::string& path) {
    char buf[4096];
    ssize_t n = readlink(path.c_str(), buf, sizeof buf);
    return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
}

/// Width and height from a PNG file's header.
std::pair<int, int> pngSize(const std::string& path) {
    std::string b = slurp(path);
    if (b.size() < 24 || b.compare(1, 3, "PNG") != 0)
        return {0, 0};
    auto be32 = [&](size_t at) {
        return int((uint8_t(b[at]) << 24) | (uint8_t(b[at + 1]) << 16) | (uint8_t(b[at + 2]) << 8) |
                   uint8_t(b[at + 3]));
    };
    return {be32(16), be32(20)};
}

} // namespace

TEST(InstalledTree, ProgramsDataAndLinksInTheirPlaces) {
    InstalledTree tree;
    const std::string programs = tree.programFolder();
    // The program folder keeps the layout the front end and the environment expect.
    for (const char* f : {"TorvexIDE", "tvplus", "app", "Includes/TvPrc", "ZNLoader/znloader"}) {
        struct stat st {};
        ASSERT_EQ(stat((programs + "/" + f).c_str(), &st), 0) << f;
        EXPECT_TRUE(st.st_mode & S_IXUSR) << f;
    }
    for (const char* f : {"database.znd", "programmer.ini", "Includes/PPI/P16F877A.ppi",
                          "Includes/PPI/P12F675.ppi"})
        EXPECT_TRUE(plat::fileExists(programs + "/" + f)) << f;
    // Shared data, read-only data and documents under share/.
    for (const char* f : {"samples/blink.bas", "samples/tiny.bas", "help/index.htm",
                          "help/lang_if.htm", "help/TorvexIDE.qch", "help/TorvexIDE.qhc"})
        EXPECT_TRUE(plat::fileExists(tree.dataFolder() + "/" + f)) << f;
    for (const std::string f :
         {"man/man1/tvplus.1.gz", "man/man1/torvex-app.1.gz", "man/man1/torvex-znloader.1.gz",
          "man/man1/TorvexIDE.1.gz", "doc/torvex-ide/copyright", "doc/torvex-ide/changelog.gz"})
        EXPECT_TRUE(plat::fileExists(tree.share(f))) << f;
    EXPECT_FALSE(plat::pathExists(programs + "/share/TVX")); // that would make it a build tree
    // bin/ holds relative links, so the tree can move.
    for (const char* prog : {"TorvexIDE", "tvplus"}) {
        const std::string link = tree.bin(prog);
        ASSERT_TRUE(isSymlink(link)) << link;
        EXPECT_EQ(linkTarget(link).substr(0, 3), "../") << linkTarget(link);
        EXPECT_TRUE(plat::fileExists(link)) << "dangling " << link;
    }
    // No test program, benchmark or developer tool is installed.
    for (const auto& e : plat::listDir(programs)) {
        EXPECT_EQ(e.name.rfind("test_", 0), std::string::npos) << e.name;
        EXPECT_NE(e.name, "ppigen");
    }
}

TEST(InstalledTree, FrontEndCompilesASampleAfterTheTreeIsMoved) {
    InstalledTree tree;
    tree.moveTo("moved elsewhere");
    TempDir work;
    std::string source = work.file("blink.bas");
    ASSERT_TRUE(plat::copyFile(tree.dataFolder() + "/samples/blink.bas", source, false));
    plat::SpawnOptions o;
    o.workingFolder = work.path();
    auto r = run(tree.bin("tvplus"), {"--no-window", source}, o);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(plat::fileExists(work.file("blink.hex"))) << r.output;
    // The results file starts with the usage line of the device the sample names.
    EXPECT_EQ(slurp(work.file("blink.tde")).rfind("16F877A,", 0), 0u)
        << slurp(work.file("blink.tde"));
}

TEST(InstalledTree, TheEnvironmentFindsTheBundledCompilerOrTheSystemWideOne) {
    InstalledTree tree;
    const std::string programs = tree.programFolder();
    // As the installed environment sees itself: its program folder is the installed one.
    plat::setAppFolderOverride(programs);
    EXPECT_EQ(plat::installedDataFolder(), tree.dataFolder());
    EXPECT_EQ(GetSharedDataFolder(), tree.dataFolder());
    EXPECT_EQ(plat::programDataFolder() + "/help", tree.dataFolder() + "/help");
    {
        TCompilerResults results;
        TCompiler compiler(results);
        EXPECT_TRUE(compiler.LocateInstalled());
        EXPECT_EQ(compiler.CompilerPath, programs);
        EXPECT_TRUE(compiler.FrontEndExists());
        // The front end as the compile command starts it: from the compiler folder, with the
        // source file as its argument.
        TempDir work;
        std::string source = work.file("tiny.bas");
        ASSERT_TRUE(plat::copyFile(tree.dataFolder() + "/samples/tiny.bas", source, false));
        plat::SpawnOptions o;
        o.workingFolder = compiler.CompilerPath;
        o.environment = {"QT_QPA_PLATFORM=offscreen"};
        auto r = run(plat::joinPath(compiler.CompilerPath, compiler.FrontEndName), {source}, o);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_TRUE(plat::fileExists(work.file("tiny.hex"))) << slurp(work.file("tiny.tde"));
    }
    {
        // The machine-wide compiler folder wins over the bundled one.
        TempDir other;
        other.write("tvplus", "#!/bin/sh\n");
        chmod(other.file("tvplus").c_str(), 0755);
        TSettingsStore machine(other.file("machine.conf"));
        machine.WriteString(TCompiler::kInstallKey, TCompiler::kInstallValue,
                            "\"" + other.path() + "\"");
        ASSERT_TRUE(machine.Save());
        setenv("TORVEX_COMPILER_CONF", other.file("machine.conf").c_str(), 1);
        TCompilerResults results;
        TCompiler compiler(results);
        EXPECT_TRUE(compiler.LocateInstalled());
        EXPECT_EQ(compiler.CompilerPath, other.path());
        unsetenv("TORVEX_COMPILER_CONF");
    }
    plat::setAppFolderOverride("");
}

TEST(InstalledTree, F9InTheInstalledEnvironmentBuildsASampleWithTheBundledCompiler) {
    InstalledTree tree;
    // The environment as the installed program: nothing configured, its folder the installed
    // program folder.
    plat::setAppFolderOverride(tree.programFolder());
    plat::removeFile(TSettingsStore::CurrentUserFileName());
    TempDir work;
    const std::string source = work.file("counter.bas");
    ASSERT_TRUE(plat::copyFile(tree.dataFolder() + "/samples/counter.bas", source, false));
    testing_support::qtApp();
    {
        TEnvironment env;
        TMainForm main(env);
        main.show();
        main.activateWindow();
        QApplication::setActiveWindow(&main);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
        main.OpenFile(QString::fromStdString(source));
        // The outline of the page tells the project file that the source names its device.
        ASSERT_TRUE(testing_support::waitFor(
            [&env]() -> bool { return env.SymbolDatabase.SourceDeclaresDevice; }, 60000));
        QTest::keyClick(main.Editor(), Qt::Key_F9);
        EXPECT_TRUE(testing_support::waitFor(
            [&] { return !main.Compiling() && plat::fileExists(work.file("counter.tde")); },
            240000));
        EXPECT_TRUE(main.StatusText().startsWith("Success"))
            << main.StatusText().toStdString() << "\n"
            << slurp(work.file("counter.tde"));
        EXPECT_TRUE(plat::fileExists(work.file("counter.hex")));
        EXPECT_EQ(env.Compiler->CompilerPath, tree.programFolder());
    }
    plat::setAppFolderOverride("");
}

TEST(InstalledTree, FirstStartOfANewUserCopiesTheSharedFilesOfTheInstallation) {
    InstalledTree tree;
    // A plug-in's definition as an installed plug-in leaves it for every user.
    const std::string definition = "[plug-in definition]";
    ASSERT_TRUE(plat::createDirs(tree.dataFolder() + "/Plugin/Sample"));
    ASSERT_TRUE(plat::writeFile(tree.dataFolder() + "/Plugin/Sample/sample.znp", definition));
    TempDir user("user");
    const std::string home = user.file("home");
    plat::createDirs(home);
    plat::SpawnOptions o;
    // Another user of the same installation: a home of its own, nothing configured yet. The
    // runtime folder stays this test's, where its windows can be found.
    o.environment = {"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config",
                     "XDG_DATA_HOME=" + home + "/.local/share"};
    o.workingFolder = home;
    plat::Process ide;
    std::string err;
    ASSERT_TRUE(ide.start(tree.bin("TorvexIDE"), {}, o, &err)) << err;
    ASSERT_TRUE(waitUntil([&] { return !plat::WindowsOfProcess(ide.pid()).empty(); }, 60000))
        << "no window";
    const uint32_t closeMsg = plat::RegisterWindowMessage(plat::kCloseRequestMessageName);
    for (auto w : plat::WindowsOfProcess(ide.pid()))
        plat::PostMessage(w, closeMsg, 0, 0);
    if (!ide.waitFor(60000)) {
        ide.kill();
        ide.waitFor(10000);
        FAIL() << "the environment did not close";
    }
    EXPECT_EQ(ide.exitCode(), 0);

    // The first-run copy brought the installation's samples into the user's documents and its
    // plug-ins into the user's plug-in folder.
    for (const char* s : {"blink.bas", "button.bas", "chaser.bas", "counter.bas", "tiny.bas"})
        EXPECT_EQ(slurp(home + "/TVX/Samples/" + s), slurp(tree.dataFolder() + "/samples/" + s))
            << s;
    EXPECT_EQ(slurp(home + "/.local/share/TVX/Plugin/Sample/sample.znp"), definition);
    // The installed keyword database was loaded (a good load is backed up for the user).
    EXPECT_TRUE(plat::fileExists(home + "/.local/share/TVX/Database/database.~znd"));
    // It knew its installed program folder, where the compile command finds the bundled
    // compiler, and told the other programs of the suite.
    TSettingsStore settings(home + "/.config/HalvernUK/TorvexIDE.conf", true);
    EXPECT_EQ(settings.ReadString(SettingsKey("Install"), "IDE").value_or(""),
              tree.programFolder());
    EXPECT_EQ(settings.ReadString(SettingsKey("Install"), "Plugin").value_or(""),
              tree.programFolder() + "/Plugin");
}

TEST(InstalledTree, DesktopFindsTheEntryFileTypesAndIcons) {
    InstalledTree tree;
    // As the desktop's package triggers would do on the staging prefix.
    auto mime = run("update-mime-database", {tree.share("mime")});
    ASSERT_EQ(mime.exitCode, 0) << mime.output;
    auto desktop = run("update-desktop-database", {tree.share("applications")});
    ASSERT_EQ(desktop.exitCode, 0) << desktop.output;

    TempDir files;
    struct Case {
        const char* name;
        std::string text;
        const char* type;
    };
    const std::string header =
        "'****************************************************************"
        "\r\n'*  Name    : LCD.INC                                           *"
        "\r\n";
    const Case cases[] = {
        {"blink.bas", slurp(tree.dataFolder() + "/samples/blink.bas"), "text/x-torvexbasic"},
        {"lower.bas", "' a comment\nREM more\ndevice 16F84A\nhigh portb.0\n", "text/x-torvexbasic"},
        {"new.bas", header + "\r\nHIGH PORTB.0\r\n", "text/x-torvexbasic"},
        // Other dialects keep the general BASIC type: the name alone does not make them ours.
        {"module.bas", "Attribute VB_Name = \"Module1\"\r\nSub Main()\r\nEnd Sub\r\n",
         "text/x-basic"},
        {"game.bas", "10 PRINT \"HELLO\"\n20 GOTO 10\n", "text/x-basic"},
        // Include files are ours by their content only.
        {"lcd.inc", header + "SYMBOL RS = PORTB.4\r\n", "text/x-torvexbasic"},
        {"blink.tvp", "; project settings\r\n\r\nDEVICE = 16F877A\r\n", "text/x-torvex-project"},
    };
    plat::SpawnOptions o;
    // The installed programs are on the PATH, or the desktop hides the entry (its TryExec).
    const char* searchPath = std::getenv("PATH");
    o.environment = {"XDG_DATA_DIRS=" + tree.share("") + ":/usr/share",
                     "PATH=" + tree.prefix() +
                         "/bin:" + (searchPath ? searchPath : "/usr/bin:/bin")};
    for (const auto& c : cases) {
        std::string path = files.write(c.name, c.text);
        auto r = run("gio", {"info", "-a", "standard::content-type", path}, o);
        EXPECT_NE(r.output.find(std::string("standard::content-type: ") + c.type + "\n"),
                  std::string::npos)
            << c.name << ": " << r.output;
    }
    // The environment is the program for its file types.
    for (const char* type : {"text/x-torvexbasic", "text/x-torvex-project"}) {
        auto r = run("gio", {"mime", type}, o);
        EXPECT_NE(r.output.find(kAppId + ".desktop"), std::string::npos) << type << r.output;
    }
    // Icons: the drawing, and each picture of the size its folder names.
    EXPECT_TRUE(plat::fileExists(tree.share("icons/hicolor/scalable/apps/" + kAppId + ".svg")));
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        std::string s = std::to_string(size);
        auto wh = pngSize(tree.share("icons/hicolor/" + s + "x" + s + "/apps/" + kAppId + ".png"));
        EXPECT_EQ(wh, std::make_pair(size, size)) << size;
    }
}

TEST(InstalledTree, DesktopEntryMetadataAndManualPagesAreValid) {
    InstalledTree tree;
    auto entry = run("desktop-file-validate", {tree.share("applications/" + kAppId + ".desktop")});
    EXPECT_EQ(entry.exitCode, 0) << entry.output;
    EXPECT_EQ(entry.output, "");
    auto meta = run("appstreamcli",
                    {"validate", "--no-net", tree.share("metainfo/" + kAppId + ".metainfo.xml")});
    EXPECT_EQ(meta.exitCode, 0) << meta.output;
    EXPECT_EQ(meta.output.find("W:"), std::string::npos) << meta.output;
    EXPECT_EQ(meta.output.find("E:"), std::string::npos) << meta.output;

    TempDir pages;
    for (const char* page : {"tvplus.1", "torvex-app.1", "torvex-znloader.1", "TorvexIDE.1"}) {
        auto unpacked = run("gzip", {"-dc", tree.share(std::string("man/man1/") + page + ".gz")});
        ASSERT_EQ(unpacked.exitCode, 0) << page;
        std::string plain = pages.write(page, unpacked.output);
        // Formatting the page gives no warning at all.
        auto r = run("groff", {"-t", "-man", "-ww", "-z", "-Tutf8", plain});
        EXPECT_EQ(r.exitCode, 0) << page;
        EXPECT_EQ(r.output, "") << page;
        EXPECT_NE(unpacked.output.find(".SH NAME"), std::string::npos) << page;
    }
}

TEST(DebianPackage, BuildsFromThisBuildAndPassesLintian) {
    TempDir out("package");
    auto pack = run(TORVEX_CPACK_COMMAND,
                    {"-G", "DEB", "--config", std::string(TORVEX_BUILD_DIR) + "/CPackConfig.cmake",
                     "-B", out.path()});
    ASSERT_EQ(pack.exitCode, 0) << pack.output;
    std::string deb;
    for (const auto& e : plat::listDir(out.path()))
        if (plat::extractFileExt(e.name) == ".deb")
            deb = out.file(e.name);
    ASSERT_FALSE(deb.empty()) << pack.output;

    auto field = [&](const char* name) {
        std::string v = run("dpkg-deb", {"-f", deb, name}).output;
        while (!v.empty() && (v.back() == '\n' || v.back() == ' '))
            v.pop_back();
        return v;
    };
    EXPECT_EQ(field("Package"), "torvex-ide");
    EXPECT_EQ(field("Maintainer"), "TorvexIDE Developers <developers@torvexide.example>");
    const std::string depends = field("Depends");
    for (const char* dep : {"gputils", "libqt6widgets6", "libqscintilla2-qt6", "libc6"})
        EXPECT_NE(depends.find(dep), std::string::npos) << dep << " in " << depends;
    EXPECT_NE(field("Recommends").find("gpsim"), std::string::npos);

    auto contents = run("dpkg-deb", {"--contents", deb});
    ASSERT_EQ(contents.exitCode, 0) << contents.output;
    const std::vector<std::string> expected = {
        "./usr/bin/TorvexIDE -> ../lib/torvex/TorvexIDE",
        "./usr/bin/tvplus -> ../lib/torvex/tvplus",
        "./usr/lib/torvex/TorvexIDE\n",
        "./usr/lib/torvex/tvplus\n",
        "./usr/lib/torvex/app\n",
        "./usr/lib/torvex/Includes/TvPrc\n",
        "./usr/lib/torvex/Includes/PPI/P16F877A.ppi\n",
        "./usr/lib/torvex/ZNLoader/znloader\n",
        "./usr/lib/torvex/database.znd\n",
        "./usr/lib/torvex/programmer.ini\n",
        "./usr/share/torvex/samples/blink.bas\n",
        "./usr/share/torvex/help/index.htm\n",
        "./usr/share/applications/" + kAppId + ".desktop",
        "./usr/share/mime/packages/" + kAppId + ".xml",
        "./usr/share/metainfo/" + kAppId + ".metainfo.xml",
        "./usr/share/icons/hicolor/48x48/apps/" + kAppId + ".png",
        "./usr/share/icons/hicolor/scalable/apps/" + kAppId + ".svg",
        "./usr/share/man/man1/tvplus.1.gz",
        "./usr/share/doc/torvex-ide/copyright"};
    for (const auto& path : expected)
        EXPECT_NE(contents.output.find(path), std::string::npos) << path;
    EXPECT_EQ(contents.output.find("test_"), std::string::npos);
    // Every entry belongs to root.
    for (const auto& line : plat::splitLines(contents.output)) {
        if (line.empty())
            continue;
        EXPECT_NE(line.find(" root/root "), std::string::npos) << line;
    }

    auto lint = run("lintian", {"--fail-on", "error", "--tag-display-limit", "0", deb});
    EXPECT_EQ(lint.exitCode, 0) << lint.output;
    EXPECT_EQ(lint.output.find("\nE: "), std::string::npos) << lint.output;
    EXPECT_NE(lint.output.rfind("E: ", 0), 0u) << lint.output;
}
