#include "shell/cProgramArguments.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

/// Options of the window toolkit that take a value: "-style fusion" or "-style=fusion".
constexpr std::array<std::string_view, 16> kWithValue = {
    "display",         "geometry",           "icon",          "name",
    "platform",        "platformpluginpath", "platformtheme", "plugin",
    "qwindowgeometry", "qwindowicon",        "qwindowtitle",  "session",
    "style",           "stylesheet",         "title",         "visual"};

/// Options that stand alone, or carry a value only after "=" ("-qmljsdebugger=port:1234").
constexpr std::array<std::string_view, 9> kAlone = {"reverse", "widgetcount", "nograb",
                                                    "dograb",  "sync",        "testability",
                                                    "dialogs", "fontengine",  "qmljsdebugger"};

template <size_t N>
bool listed(const std::array<std::string_view, N>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

std::vector<std::string> ProgramArguments(int argc, const char* const* argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i] ? argv[i] : "";
        if (arg.size() < 2 || arg[0] != '-') {
            arguments.emplace_back(arg);
            continue;
        }
        std::string_view name = arg.substr(arg[1] == '-' ? 2 : 1);
        const size_t equals = name.find('=');
        if (equals != std::string_view::npos) {
            name = name.substr(0, equals);
            if (listed(kWithValue, name) || listed(kAlone, name))
                continue;
        } else if (listed(kWithValue, name)) {
            ++i; // the value follows as an argument of its own
            continue;
        } else if (listed(kAlone, name)) {
            continue;
        }
        arguments.emplace_back(arg);
    }
    return arguments;
}
