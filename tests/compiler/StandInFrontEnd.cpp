// Stands in for the front end "tvplus" in the compiler-integration tests. It honours the front
// end's command line (the source file as its argument) and the files it leaves beside the
// source. It records its arguments and working folder in <own folder>/frontend.args and then
// follows <own folder>/frontend.conf, one command a line:
//   copy EXT FILE    copy FILE (relative to its own folder) beside the source as <base>EXT
//   write EXT TEXT   write TEXT (\t \n \r escapes) beside the source as <base>EXT
//   print TEXT       TEXT on standard output
//   sleep MS         wait
//   waitfile PATH    wait until PATH exists (at most two minutes): the test decides the end
//   spawn            start a copy of itself that records its process id in <own folder>/child.pid
//                    and then sleeps for ever (a compiler that hangs)
//   hang             sleep for ever          crash            abort
//   exit CODE        end with CODE (the default is 0)
// Asked "--version-info" it answers with a version record like every program of ours. Started
// as "--send HANDLE MSG MS" it is another program that sends a message to a window and prints
// the answer ("none" when there was none within MS).

#include "platform/FileUtil.h"
#include "platform/MessageLayer.h"
#include "platform/Process.h"
#include "platform/TextUtil.h"
#include "platform/VersionInfo.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <unistd.h>

namespace {

std::string unescape(const std::string& s) {
    std::string r;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            char n = s[i + 1];
            if (n == 't' || n == 'n' || n == 'r' || n == '\\') {
                r += n == 't' ? '\t' : n == 'n' ? '\n' : n == 'r' ? '\r' : '\\';
                ++i;
                continue;
            }
        }
        r += s[i];
    }
    return r;
}

[[noreturn]] void sleepForever() {
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}

} // namespace

/// Writes a file the test reads back; a failure is said on standard error, where the test's
/// output shows it.
static void save(const std::string& path, std::string_view bytes) {
    std::string why;
    if (!plat::writeFile(path, bytes, &why))
        std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), why.c_str());
}

int main(int argc, char** argv) {
    plat::VersionRecord rec{2, 1, 0, 7, "Stand-in Compiler", "(c) nobody"};
    if (plat::answerVersionInfo(argc, argv, rec))
        return 0;
    const std::string self = argv[0];
    const std::string folder = plat::extractFileDir(self);
    if (argc > 4 && std::string(argv[1]) == "--send") {
        auto answer =
            plat::SendMessage(static_cast<plat::WindowHandle>(std::atoll(argv[2])),
                              static_cast<uint32_t>(std::atoll(argv[3])), 0, 0, std::atoi(argv[4]));
        std::printf("%s\n", answer ? std::to_string(*answer).c_str() : "none");
        return 0;
    }
    if (argc > 1 && std::string(argv[1]) == "--sleeper") {
        // Written whole or not at all: a test that sees the file reads the number at once, and
        // a stop that comes while it is written leaves no empty file behind.
        std::string why;
        if (!plat::writeFileAtomic(plat::joinPath(folder, "child.pid"), std::to_string(getpid()),
                                   &why))
            std::fprintf(stderr, "cannot write child.pid: %s\n", why.c_str());
        sleepForever();
    }

    std::string record = "cwd=" + plat::currentFolder() + "\n";
    for (int i = 1; i < argc; ++i)
        record += std::string("arg=") + argv[i] + "\n";
    save(plat::joinPath(folder, "frontend.args"), record);

    const std::string source = argc > 1 ? argv[argc - 1] : std::string();
    int code = 0;
    auto conf = plat::readFile(plat::joinPath(folder, "frontend.conf"));
    for (const std::string& line : plat::splitLines(conf.value_or(""))) {
        size_t sp = line.find(' ');
        std::string cmd = line.substr(0, sp);
        std::string rest = sp == std::string::npos ? std::string() : line.substr(sp + 1);
        std::string arg2;
        if (size_t sp2 = rest.find(' '); sp2 != std::string::npos) {
            arg2 = rest.substr(sp2 + 1);
            rest = rest.substr(0, sp2);
        }
        if (cmd == "copy") {
            auto bytes = plat::readFile(plat::joinPath(folder, arg2));
            save(plat::changeFileExt(source, rest), bytes.value_or(""));
        } else if (cmd == "write") {
            save(plat::changeFileExt(source, rest), unescape(arg2));
        } else if (cmd == "print") {
            std::string text = unescape(rest + (arg2.empty() ? "" : " " + arg2)) + "\n";
            std::fwrite(text.data(), 1, text.size(), stdout);
            std::fflush(stdout);
        } else if (cmd == "sleep") {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(rest.c_str())));
        } else if (cmd == "waitfile") {
            for (int i = 0; i < 12000 && !plat::pathExists(rest); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } else if (cmd == "spawn") {
            plat::Process child;
            if (!child.start(self, {"--sleeper"}))
                std::fprintf(stderr, "cannot start the sleeper\n");
            child.release();
        } else if (cmd == "hang") {
            sleepForever();
        } else if (cmd == "crash") {
            std::abort();
        } else if (cmd == "exit") {
            code = std::atoi(rest.c_str());
        }
    }
    return code;
}
