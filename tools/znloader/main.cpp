// znloader: a stand-in for the bootloader program. It takes the command line the environment
// builds for the bootloader, checks the HEX file and says what the loader would do, so that
// programming can be followed end to end without a device. Nothing is ever written to a device
// or to the HEX file.
//
// On a desktop it shows what it checked and did in a small window, as a loader program would
// (closing itself after a success unless "-winshow" asks it to stay); without a display, or
// with --no-window, the report goes to standard output only. Either way the report is also
// appended to the file ZNLOADER_LOG names, when it is set.

#include "platform/FileUtil.h"
#include "platform/VersionInfo.h"
#include "tools/znloader/cLoaderCommand.h"
#include "tools/znloader/cLoaderRun.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#ifdef TORVEX_ZNLOADER_GUI
#include "tools/znloader/LoaderWindow.h"
#endif

using namespace znloader;

namespace {

/// A desktop a person looks at: an X or Wayland display, and Qt not told to draw off screen
/// (tests and CI run with the offscreen platform and read standard output).
[[maybe_unused]] bool desktopAvailable() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform &&
        (std::strcmp(platform, "offscreen") == 0 || std::strcmp(platform, "minimal") == 0))
        return false;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* v = std::getenv(name);
        if (v && *v)
            return true;
    }
    return false;
}

int finish(const TLoaderRun& run) {
    const std::string text = run.ReportText();
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    if (const char* log = std::getenv("ZNLOADER_LOG"); log && *log)
        plat::appendFile(log, text + "exit=" + std::to_string(run.ExitCode) + "\n");
    return run.ExitCode;
}

} // namespace

int main(int argc, char** argv) {
    if (plat::answerVersionInfo(argc, argv, plat::projectVersion("Zarnoth Loader")))
        return 0;
    std::vector<std::string> args;
    bool noWindow = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-window") == 0)
            noWindow = true;
        else
            args.emplace_back(argv[i]);
    }
    const Request r = ParseCommandLine(args);
    if (r.Help) {
        std::fputs(UsageText().c_str(), stdout);
        return kExitOk;
    }
    if (!r.Error.empty())
        std::fprintf(stderr, "znloader: %s\n%s", r.Error.c_str(), UsageText().c_str());
    const TLoaderRun run = RunLoaderRequest(r);
    const int code = finish(run);
#ifdef TORVEX_ZNLOADER_GUI
    if (!noWindow && desktopAvailable())
        ShowLoaderWindow(run, r);
#else
    (void)noWindow;
#endif
    return code;
}
