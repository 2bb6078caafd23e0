// Whole runs of the tvplus program on the cases in tests/data/frontend/cases/, each in a fresh
// installation: the program copied into a folder of its own with stand-ins for "app" and
// "Includes/TvPrc" beside it. A case folder holds:
//   args                  one argument per line (default: @SRC@/main.bas)
//   src/  install/        copied to the source folder and the program folder
//   TvPrc.conf app.conf   what the stand-ins do (see StandIn.cpp)
//   no-TvPrc  no-app      the stand-in is not installed
//   cwd                   the working folder of the run (default @SRC@)
//   expected/status       the exit status
//   expected/stdout       what the run prints (line feeds)
//   expected/out/         files expected in the source folder besides the inputs (CR LF)
//   expected/deleted      input files expected to be gone
//   expected/<stand-in>.args, .seen.bin, .seen.fil   what each stand-in received; a program
//                         without an .args file must not have been started
// In expected texts @SRC@ and @BIN@ stand for the source and program folders.

#include "TestSupport.h"
#include "platform/FileUtil.h"
#include "platform/Process.h"
#include "platform/TextUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

using testing_support::slurp;
using testing_support::TempDir;

namespace {

enum class Mode { NoDisplay, NoWindowOption, Window };

const char* modeName(Mode m) {
    switch (m) {
    case Mode::NoDisplay:
        return "NoDisplay";
    case Mode::NoWindowOption:
        return "NoWindowOption";
    default:
        return "Window";
    }
}

std::string caseFolder(const std::string& name) {
    return testing_support::testDataDir() + "/frontend/cases/" + name;
}

std::vector<std::string> caseNames() {
    std::vector<std::string> names;
    for (const auto& e : plat::listDir(testing_support::testDataDir() + "/frontend/cases"))
        if (e.isDir)
            names.push_back(e.name);
    return names;
}

/// Relative paths of every file below folder.
void listFiles(const std::string& folder, const std::string& prefix, std::set<std::string>& out) {
    for (const auto& e : plat::listDir(folder)) {
        if (e.isDir)
            listFiles(folder + "/" + e.name, prefix + e.name + "/", out);
        else
            out.insert(prefix + e.name);
    }
}

std::set<std::string> filesBelow(const std::string& folder) {
    std::set<std::string> out;
    listFiles(folder, "", out);
    return out;
}

std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

std::string toCRLF(const std::string& s) {
    return replaceAll(s, "\n", "\r\n");
}

void copyTree(const std::string& from, const std::string& to) {
    for (const auto& rel : filesBelow(from)) {
        plat::createDirs(plat::extractFileDir(to + "/" + rel));
        ASSERT_TRUE(plat::copyFile(from + "/" + rel, to + "/" + rel, true)) << rel;
    }
}

class FrontEndGolden : public ::testing::TestWithParam<std::tuple<std::string, Mode>> {
protected:
    std::string Subst(const std::string& s) const {
        return replaceAll(replaceAll(s, "@SRC@", m_src), "@BIN@", m_bin);
    }
    std::string m_src, m_bin;
};

TEST_P(FrontEndGolden, LeavesTheExpectedFiles) {
    const auto& [name, mode] = GetParam();
    const std::string dir = caseFolder(name);
    TempDir root("golden");
    m_src = root.file("Work Folder"); // a blank and capitals: paths are taken whole, as on disk
    m_bin = root.file("bin");
    plat::createDirs(m_src);
    plat::createDirs(m_bin + "/Includes");

    ASSERT_TRUE(plat::copyFile(TVPLUS_PROGRAM, m_bin + "/tvplus", true));
    if (!plat::fileExists(dir + "/no-app")) {
        ASSERT_TRUE(plat::copyFile(STANDIN_PROGRAM, m_bin + "/app", true));
    }
    if (!plat::fileExists(dir + "/no-TvPrc")) {
        ASSERT_TRUE(plat::copyFile(STANDIN_PROGRAM, m_bin + "/Includes/TvPrc", true));
    }
    if (plat::dirExists(dir + "/install"))
        copyTree(dir + "/install", m_bin);
    if (plat::dirExists(dir + "/src"))
        copyTree(dir + "/src", m_src);
    if (plat::fileExists(dir + "/app.conf")) {
        EXPECT_TRUE(plat::writeFile(m_bin + "/app.conf", Subst(slurp(dir + "/app.conf"))));
    }
    if (plat::fileExists(dir + "/TvPrc.conf")) {
        EXPECT_TRUE(
            plat::writeFile(m_bin + "/Includes/TvPrc.conf", Subst(slurp(dir + "/TvPrc.conf"))));
    }
    const std::set<std::string> inputs = filesBelow(m_src);

    std::vector<std::string> args;
    if (plat::fileExists(dir + "/args")) {
        for (const auto& a : plat::splitLines(slurp(dir + "/args")))
            args.push_back(Subst(a));
    } else {
        args.push_back(m_src + "/main.bas");
    }
    plat::SpawnOptions options;
    options.captureOutput = true;
    options.workingFolder =
        plat::fileExists(dir + "/cwd") ? Subst(plat::trim(slurp(dir + "/cwd"))) : m_src;
    if (mode == Mode::NoDisplay)
        options.environment = {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="};
    else
        options.environment = {"QT_QPA_PLATFORM=offscreen"};
    if (mode == Mode::NoWindowOption)
        args.push_back("--no-window");

    plat::Process tvplus;
    ASSERT_TRUE(tvplus.start(m_bin + "/tvplus", args, options));
    std::string output = tvplus.readAllOutput();
    ASSERT_TRUE(tvplus.waitFor(60000));

    EXPECT_EQ(std::to_string(tvplus.exitCode()), plat::trim(slurp(dir + "/expected/status")))
        << output;

    // Progress lines go to standard error with a "tvplus: " prefix; the rest is standard output.
    if (mode != Mode::Window) {
        std::string printed;
        for (const auto& line : plat::splitLines(output))
            if (line.rfind("tvplus: ", 0) != 0)
                printed += line + "\n";
        EXPECT_EQ(printed, Subst(slurp(dir + "/expected/stdout"))) << output;
    }

    std::set<std::string> expectedFiles = inputs;
    if (plat::fileExists(dir + "/expected/deleted"))
        for (const auto& d : plat::splitLines(slurp(dir + "/expected/deleted")))
            expectedFiles.erase(d);
    const std::string outDir = dir + "/expected/out";
    for (const auto& rel : filesBelow(outDir)) {
        expectedFiles.insert(rel);
        EXPECT_EQ(slurp(m_src + "/" + rel), toCRLF(Subst(slurp(outDir + "/" + rel))))
            << "file " << rel;
    }
    for (const auto& rel : inputs) {
        if (expectedFiles.count(rel) && !plat::fileExists(outDir + "/" + rel)) {
            EXPECT_EQ(slurp(m_src + "/" + rel), slurp(dir + "/src/" + rel)) << "input " << rel;
        }
    }
    EXPECT_EQ(filesBelow(m_src), expectedFiles);

    for (const std::string standIn : {"app", "TvPrc"}) {
        const std::string installed = standIn == "app" ? m_bin + "/app" : m_bin + "/Includes/TvPrc";
        const std::string expectedArgs = dir + "/expected/" + standIn + ".args";
        if (!plat::fileExists(expectedArgs)) {
            EXPECT_FALSE(plat::fileExists(installed + ".args")) << standIn << " was started";
            continue;
        }
        EXPECT_EQ(slurp(installed + ".args"), Subst(slurp(expectedArgs))) << standIn;
        for (const std::string seen : {".seen.bin", ".seen.fil"}) {
            if (plat::fileExists(dir + "/expected/" + standIn + seen)) {
                EXPECT_EQ(slurp(installed + seen),
                          toCRLF(Subst(slurp(dir + "/expected/" + standIn + seen))))
                    << standIn << seen;
            }
        }
    }
}

std::vector<Mode> modes() {
#if FRONTEND_HAS_WINDOW
    return {Mode::NoDisplay, Mode::NoWindowOption, Mode::Window};
#else
    return {Mode::NoDisplay, Mode::NoWindowOption};
#endif
}

INSTANTIATE_TEST_SUITE_P(Cases, FrontEndGolden,
                         ::testing::Combine(::testing::ValuesIn(caseNames()),
                                            ::testing::ValuesIn(modes())),
                         [](const auto& param) {
                             std::string n = std::get<0>(param.param);
                             std::replace(n.begin(), n.end(), '-', '_');
                             return n + "_" + modeName(std::get<1>(param.param));
                         });

} // namespace
