// tvx-znp: writes a plug-in definition file (".znp") from name=value arguments, or shows one.
//
//   tvx-znp <file.znp> Caption=Tool Target=$PLUGIN/Tool/tool Parameters=$PLUGIN ...
//   tvx-znp --show <file.znp>
//
// Names: Caption, SubMenu, Shortcut, Target, Parameters (texts); InstanceMode, ExtraNumber
// (integers); SeparatorBefore, SeparatorAfter, NeedsAsm, NeedsHex, NeedsSelection,
// SubMenuSeparatorBefore, SubMenuSeparatorAfter, ProgrammerPlugin, AutoExecute, ShowInMenu,
// ShowOnToolbar (0 or 1). Values not given keep those of the file when it is a readable
// definition (so one value can be changed), else their defaults.

#include "plugins/cPlugin.h"

#include "platform/FileUtil.h"
#include "platform/TextUtil.h"

#include <cstdio>
#include <map>
#include <string>

namespace {

int usage() {
    std::fprintf(stderr, "usage: tvx-znp <file.znp> name=value...\n"
                         "       tvx-znp --show <file.znp>\n");
    return 2;
}

int show(const std::string& path) {
    auto bytes = plat::readFile(path);
    TPluginDefinition d;
    TZnpRead r = bytes ? ParseZnp(*bytes, d) : TZnpRead::Missing;
    if (r != TZnpRead::Ok) {
        std::fprintf(stderr, "%s: not a readable definition (code %d)\n", path.c_str(),
                     static_cast<int>(r));
        return 1;
    }
    std::printf("Caption=%s\nSeparatorBefore=%d\nSeparatorAfter=%d\nNeedsAsm=%d\nNeedsHex=%d\n"
                "NeedsSelection=%d\nSubMenu=%s\nSubMenuSeparatorBefore=%d\n"
                "SubMenuSeparatorAfter=%d\nInstanceMode=%d\nExtraNumber=%d\nShortcut=%s\n"
                "Target=%s\nParameters=%s\nProgrammerPlugin=%d\nAutoExecute=%d\nShowInMenu=%d\n"
                "ShowOnToolbar=%d\n",
                d.Caption.c_str(), d.SeparatorBefore, d.SeparatorAfter, d.NeedsAsm, d.NeedsHex,
                d.NeedsSelection, d.SubMenu.c_str(), d.SubMenuSeparatorBefore,
                d.SubMenuSeparatorAfter, d.InstanceMode, d.ExtraNumber, d.Shortcut.c_str(),
                d.Target.c_str(), d.Parameters.c_str(), d.ProgrammerPlugin, d.AutoExecute,
                d.ShowInMenu, d.ShowOnToolbar);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--show")
        return show(argv[2]);
    if (argc < 2)
        return usage();
    TPluginDefinition d;
    if (auto old = plat::readFile(argv[1])) {
        TPluginDefinition read;
        if (ParseZnp(*old, read) == TZnpRead::Ok)
            d = read;
    }
    const std::map<std::string, std::string*> texts = {
        {"caption", &d.Caption}, {"submenu", &d.SubMenu},       {"shortcut", &d.Shortcut},
        {"target", &d.Target},   {"parameters", &d.Parameters},
    };
    const std::map<std::string, int32_t*> ints = {{"instancemode", &d.InstanceMode},
                                                  {"extranumber", &d.ExtraNumber}};
    const std::map<std::string, bool*> flags = {
        {"separatorbefore", &d.SeparatorBefore},
        {"separatorafter", &d.SeparatorAfter},
        {"needsasm", &d.NeedsAsm},
        {"needshex", &d.NeedsHex},
        {"needsselection", &d.NeedsSelection},
        {"submenuseparatorbefore", &d.SubMenuSeparatorBefore},
        {"submenuseparatorafter", &d.SubMenuSeparatorAfter},
        {"programmerplugin", &d.ProgrammerPlugin},
        {"autoexecute", &d.AutoExecute},
        {"showinmenu", &d.ShowInMenu},
        {"showontoolbar", &d.ShowOnToolbar},
    };
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        auto eq = arg.find('=');
        if (eq == std::string::npos)
            return usage();
        std::string name = plat::toLowerAscii(arg.substr(0, eq));
        std::string value = arg.substr(eq + 1);
        if (auto t = texts.find(name); t != texts.end()) {
            *t->second = value;
        } else if (auto n = ints.find(name); n != ints.end()) {
            auto v = plat::parseInteger(value);
            if (!v || *v < INT32_MIN || *v > INT32_MAX) {
                std::fprintf(stderr, "tvx-znp: %s is not a number\n", arg.c_str());
                return 2;
            }
            *n->second = static_cast<int32_t>(*v);
        } else if (auto f = flags.find(name); f != flags.end()) {
            *f->second = value == "1" || plat::iequals(value, "true");
        } else {
            std::fprintf(stderr, "tvx-znp: unknown name %s\n", arg.substr(0, eq).c_str());
            return 2;
        }
    }
    std::string err;
    std::string dir = plat::extractFileDir(argv[1]);
    if (!dir.empty())
        plat::createDirs(dir);
    if (!plat::writeFileAtomic(argv[1], WriteZnp(d), &err)) {
        std::fprintf(stderr, "tvx-znp: %s\n", err.c_str());
        return 1;
    }
    return 0;
}
