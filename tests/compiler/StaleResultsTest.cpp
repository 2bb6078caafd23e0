// Results another user leaves in a shared folder (mode 1777) never pass for a compilation of
// ours: two throw-away users are created, one leaves a results file of a successful build with
// its assembler and HEX files, the other compiles a source with an error there. Needs root (to
// create the users); skipped otherwise.

#include "CompilerTestSupport.h"
#include "TestSupport.h"
#include "compiler/cCompiler.h"
#include "compiler/cCompilerResults.h"
#include "platform/FileUtil.h"
#include "platform/Process.h"
#include "platform/TextUtil.h"

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using compiler_test::makeCompilerFolder;
using compiler_test::setScript;

namespace {

constexpr const char* kUserAdd = "/usr/sbin/useradd";
constexpr const char* kUserDel = "/usr/sbin/userdel";

/// A user that exists for one test.
class ThrowawayUser {
public:
    explicit ThrowawayUser(const std::string& tag) {
        name = "tvx" + tag + std::to_string(getpid());
        auto r =
            plat::runProgram(kUserAdd, {"--no-create-home", "--shell", "/bin/false", name}, 60000);
        if (!r || r->exitCode != 0) {
            why = "useradd failed: " + (r ? r->output : std::string("it did not run"));
            return;
        }
        const passwd* pw = getpwnam(name.c_str());
        if (!pw) {
            why = "the new user is not known";
            return;
        }
        uid = pw->pw_uid;
        gid = pw->pw_gid;
        created = true;
    }
    ~ThrowawayUser() {
        if (created)
            plat::runProgram(kUserDel, {name}, 60000);
    }
    std::string name, why;
    uid_t uid = 0;
    gid_t gid = 0;
    bool created = false;
};

/// What a compilation run as another user reported.
struct Report {
    bool ran = false;
    std::string text;
};

/// Compiles the source with the compiler folder as the user (in a child process of ours that
/// gives up root) and returns what the compilation said: "ok" or "failed", "usage" when the
/// results hold a summary, then the messages, one a line. meanwhile runs here while the child
/// compiles.
Report compileAs(const ThrowawayUser& user, const std::string& folder,
                 const std::string& compilerFolder, const std::string& source,
                 const std::function<void()>& meanwhile = {}) {
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        if (setgroups(0, nullptr) != 0 || setgid(user.gid) != 0 || setuid(user.uid) != 0 ||
            chdir(folder.c_str()) != 0)
            _exit(3);
        std::string out;
        {
            TCompilerResults results;
            TCompiler compiler(results);
            compiler.SetCompilerPath(compilerFolder);
            out = compiler.Compile(source) ? "ok\n" : "failed\n";
            if (results.HasUsage())
                out += "usage\n";
            for (const auto& item : results.Items)
                out += item.Message + "\n";
        }
        ssize_t n = write(fds[1], out.data(), out.size());
        _exit(n == ssize_t(out.size()) ? 0 : 4);
    }
    close(fds[1]);
    if (meanwhile)
        meanwhile();
    Report report;
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0)
        report.text.append(buf, size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    report.ran = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return report;
}

/// A file owned by the user, readable by everyone.
void leaveAs(const ThrowawayUser& user, const std::string& path, const std::string& text) {
    ASSERT_TRUE(plat::writeFile(path, text));
    ASSERT_EQ(chown(path.c_str(), user.uid, user.gid), 0);
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
}

class SharedFolder : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0)
            GTEST_SKIP() << "needs root to create throw-away users (CI runs the tests as root)";
        if (!plat::fileExists(kUserAdd) || !plat::fileExists(kUserDel))
            GTEST_SKIP() << "useradd and userdel are not installed";
        other = std::make_unique<ThrowawayUser>("o");
        victim = std::make_unique<ThrowawayUser>("v");
        if (!other->created || !victim->created)
            GTEST_SKIP() << "cannot create throw-away users: " << other->why << victim->why;
        // Our private test folders are closed to others: the shared folder lies in the
        // system's temporary folder, like the shared folders this is about.
        char name[] = "/tmp/torvex-shared-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
        ASSERT_EQ(chmod(folder.c_str(), 01777), 0);
        compilerFolder = makeCompilerFolder(folder + "/Compiler", "");
        ASSERT_EQ(chmod(compilerFolder.c_str(), 0755), 0);
        for (const char* f : {"tvplus", "frontend.conf"})
            ASSERT_EQ(chmod(plat::joinPath(compilerFolder, f).c_str(), 0755), 0);
        source = folder + "/main.bas";
        leaveAs(*victim, source, "high portb.0\r\nthis is no statement\r\n");
    }
    void TearDown() override {
        if (!folder.empty())
            plat::removeTree(folder);
    }

    std::unique_ptr<ThrowawayUser> other, victim;
    std::string folder, compilerFolder, source;
};

} // namespace

TEST_F(SharedFolder, ResultsOfAnotherUserThatCannotBeRemovedFailTheCompilation) {
    // The other user's successful build of a program of the same name.
    leaveAs(*other, folder + "/main.tde", "16F628A,100,10,4\r\n");
    leaveAs(*other, folder + "/main.ASM",
            "#define _maxram 224\r\n#define _maxmem 2048\r\n#define _core 14\r\n");
    leaveAs(*other, folder + "/main.hex", ":00000001FF\r\n");
    // Our front end finds the error; it cannot write its results over the other user's file.
    setScript(compilerFolder, "write .tde ERROR\\r\\nError at Line [2] In file [" + source +
                                  "] *** Syntax error ***\\r\\n\nexit 1\n");

    const Report report = compileAs(*victim, folder, compilerFolder, source);
    ASSERT_TRUE(report.ran) << report.text;
    const auto lines = plat::splitLines(report.text);
    ASSERT_GE(lines.size(), 2u) << report.text;
    EXPECT_EQ(lines[0], "failed");
    EXPECT_EQ(lines[1], "The results file " + folder +
                            "/main.tde of an earlier compilation cannot be removed (it may "
                            "belong to another user): remove it, or compile in a folder of your "
                            "own");
    EXPECT_EQ(report.text.find("usage"), std::string::npos);
    // The other user's files are as they were.
    EXPECT_EQ(testing_support::slurp(folder + "/main.tde"), "16F628A,100,10,4\r\n");
}

TEST_F(SharedFolder, OutputsOfAnotherUserThatCannotBeRemovedFailTheCompilation) {
    leaveAs(*other, folder + "/main.hex", ":00000001FF\r\n");
    setScript(compilerFolder, "write .tde 16F628A,100,10,4\\r\\n\n");
    const Report report = compileAs(*victim, folder, compilerFolder, source);
    ASSERT_TRUE(report.ran) << report.text;
    EXPECT_EQ(report.text, "failed\nThe HEX file " + folder +
                               "/main.hex of another user cannot be removed: remove it, or "
                               "compile in a folder of your own\n");
}

TEST_F(SharedFolder, AResultsFileOfAnotherUserWrittenDuringTheRunIsNotTrusted) {
    // The other user puts a results file of a success in place while our front end runs;
    // our front end then fails to write its own and reports the failure by its exit status.
    const std::string go = folder + "/go";
    setScript(compilerFolder, "waitfile " + go + "\nexit 1\n");
    const std::string planted = folder + "/main.tde";
    // The front end records its arguments in the compiler folder: the victim may write there.
    ASSERT_EQ(chmod(compilerFolder.c_str(), 0777), 0);
    const Report report = compileAs(*victim, folder, compilerFolder, source, [&] {
        // The front end records its start first.
        const std::string started = plat::joinPath(compilerFolder, "frontend.args");
        for (int i = 0; i < 12000 && !plat::fileExists(started); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        leaveAs(*other, planted, "16F628A,100,10,4\r\n");
        EXPECT_TRUE(plat::writeFile(go, ""));
    });
    ASSERT_TRUE(report.ran) << report.text;
    const auto lines = plat::splitLines(report.text);
    ASSERT_GE(lines.size(), 3u) << report.text;
    EXPECT_EQ(lines[0], "failed");
    EXPECT_EQ(lines[1], "The results file " + planted +
                            " was not written by this compilation (it belongs to another user)");
    EXPECT_EQ(lines[2],
              "The compiler front end tvplus ended (exit code 1) without writing its results");
}
