// A stand-in programmer: records the folder it runs in and each argument it received, exactly,
// in "argrec.out" in that folder, then behaves as "argrec.mode" there asks:
//   (no file)  ends at once
//   exit N     ends with status N
//   window     owns a message endpoint and ends when it receives the close request
//   sleep      runs until it is terminated (at most a minute)
//   stubborn   owns an endpoint, ignores the close request and termination (at most a minute)

#include "platform/FileUtil.h"
#include "platform/MessageLayer.h"
#include "platform/TextUtil.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

/// Writes a file the test reads back; a failure is said on standard error, where the test's
/// output shows it.
static void save(const std::string& path, std::string_view bytes) {
    std::string why;
    if (!plat::writeFile(path, bytes, &why))
        std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), why.c_str());
}

int main(int argc, char** argv) {
    const std::string cwd = plat::currentFolder();
    const std::string mode = plat::trim(plat::readFile(cwd + "/argrec.mode").value_or(""));
    if (mode == "stubborn")
        std::signal(SIGTERM, SIG_IGN);

    std::string out = "cwd=" + cwd + "\n";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        out += std::to_string(a.size()) + ":" + a + "\n";
    }
    out += "end\n";
    std::string why;
    if (!plat::writeFileAtomic(cwd + "/argrec.out", out, &why))
        std::fprintf(stderr, "cannot write the record: %s\n", why.c_str());

    if (mode.rfind("exit ", 0) == 0)
        return std::atoi(mode.c_str() + 5);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    if (mode == "window" || mode == "stubborn") {
        const uint32_t closeMsg = plat::RegisterWindowMessage(plat::kCloseRequestMessageName);
        bool closed = false;
        plat::MessageEndpoint endpoint([&](const plat::Message& m) -> int64_t {
            if (m.msg == closeMsg && mode == "window")
                closed = true;
            return 0;
        });
        save(cwd + "/argrec.ready", "1");
        while (!closed && std::chrono::steady_clock::now() < deadline)
            plat::PumpMessages(50);
        return 0;
    }
    if (mode == "sleep") {
        save(cwd + "/argrec.ready", "1");
        while (std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 0;
}
