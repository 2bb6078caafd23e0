// tvplus: the compiler front end. Shows its progress window when a display is available, and
// runs the same sequence with progress on standard error when none is or with --no-window.

#include "frontend/Main.h"
#include "platform/FileUtil.h"
#include "platform/Folders.h"
#include "platform/VersionInfo.h"

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#ifdef TORVEX_FRONTEND_GUI
#include "frontend/MainWindow.h"
#endif

namespace {

[[maybe_unused]] bool displayAvailable() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* v = std::getenv(name);
        if (v && *v)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (plat::answerVersionInfo(argc, argv, plat::projectVersion("Torvex Compiler Front End")))
        return 0;
    std::vector<std::string> args;
    bool noWindow = false;
    for (int i = 1; i < argc; ++i) {
        args.emplace_back(argv[i]);
        if (args.back() == "--no-window")
            noWindow = true;
    }
    const std::string programFolder = GetAppFolder();
    const std::string currentFolder = plat::currentFolder();
#ifdef TORVEX_FRONTEND_GUI
    if (!noWindow && displayAvailable())
        return tvplus::RunWithWindow(args, programFolder, currentFolder);
#else
    (void)noWindow;
#endif
    tvplus::TConsoleView view(std::cerr);
    tvplus::TFrontEnd frontEnd(view, std::cout);
    frontEnd.ReadSettings(args, programFolder, currentFolder);
    return frontEnd.Run();
}
