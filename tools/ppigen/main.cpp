// ppigen: makes a device description file (".ppi") for the IDE from an assembler processor
// include file, so that a device without a shipped description can be listed in the code
// explorer. Run on the user's machine against the include files installed there.

#include "platform/FileUtil.h"
#include "platform/TextUtil.h"
#include "tools/ppigen/IncFile.h"
#include "tools/ppigen/PpiWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void usage() {
    std::fputs("Usage: ppigen [--core 12|14|16] [-o OUTPUT] [-q] INPUT\n"
               "  INPUT   a processor include file (p16f877a.inc), or a device name (16F877A)\n"
               "          looked up in the include folders of the installed PIC assembler\n"
               "  -o      the file to write (\"-\" for standard output); by default\n"
               "          P<DEVICE>.ppi in the current folder\n"
               "  --core  the processor core, when the guess from the registers is wrong\n"
               "  -q      do not list the names that were left out\n",
               stderr);
}

std::vector<std::string> headerFolders() {
    std::vector<std::string> folders;
    if (const char* env = std::getenv("GPUTILS_HEADER_PATH"); env && *env)
        for (const std::string& f : plat::splitOn(env, ':'))
            if (!f.empty())
                folders.push_back(f);
    // Beside an assembler found on PATH: <prefix>/bin/gpasm -> <prefix>/share/gputils/header.
    if (const char* path = std::getenv("PATH"))
        for (const std::string& dir : plat::splitOn(path, ':'))
            if (!dir.empty() && plat::fileExists(plat::joinPath(dir, "gpasm")))
                folders.push_back(plat::joinPath(plat::extractFileDir(plat::absolutePath(dir)),
                                                 "share/gputils/header"));
    folders.push_back("/usr/share/gputils/header");
    folders.push_back("/usr/local/share/gputils/header");
    std::vector<std::string> unique;
    for (const std::string& f : folders)
        if (std::find(unique.begin(), unique.end(), f) == unique.end())
            unique.push_back(f);
    return unique;
}

// "PIC16F877A", "p16f877a" and "16f877a" all name the device 16F877A.
std::string deviceFromName(std::string_view name) {
    std::string n = plat::toUpperAscii(name);
    if (n.starts_with("PIC"))
        n.erase(0, 3);
    else if (n.size() > 1 && n[0] == 'P' && n[1] >= '0' && n[1] <= '9')
        n.erase(0, 1);
    return n;
}

// The device name becomes part of the output file name: keep letters, digits and "_" only.
std::string safeDeviceName(std::string_view name) {
    std::string out;
    for (char c : name)
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')
            out += c;
    return out.size() == name.size() ? out : std::string();
}

std::string findHeader(const std::string& device, std::string* tried) {
    std::string file = "p" + plat::toLowerAscii(device) + ".inc";
    for (const std::string& folder : headerFolders()) {
        std::string path = plat::ResolvePathCase(plat::joinPath(folder, file));
        if (plat::fileExists(path))
            return path;
        *tried += "  " + plat::joinPath(folder, file) + "\n";
    }
    return {};
}

} // namespace

int main(int argc, char** argv) {
    std::string input, output;
    int core = 0;
    bool quiet = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if ((a == "-o" || a == "--core") && i + 1 < argc) {
            std::string v = argv[++i];
            if (a == "-o") {
                output = v;
            } else {
                core = plat::StrToIntDef(v, 0);
                if (core != 12 && core != 14 && core != 16) {
                    std::fprintf(stderr, "ppigen: the core must be 12, 14 or 16, not %s\n",
                                 v.c_str());
                    return 2;
                }
            }
        } else if (a == "-q") {
            quiet = true;
        } else if (a == "-h" || a == "--help") {
            usage();
            return 0;
        } else if (!a.empty() && a[0] == '-' && a != "-") {
            std::fprintf(stderr, "ppigen: unknown option %s\n", a.c_str());
            usage();
            return 2;
        } else if (input.empty()) {
            input = a;
        } else {
            usage();
            return 2;
        }
    }
    if (input.empty()) {
        usage();
        return 2;
    }

    std::string path = input;
    if (!plat::fileExists(path)) {
        if (input.find('/') != std::string::npos || plat::iendsWith(input, ".inc")) {
            std::fprintf(stderr, "ppigen: %s: no such file\n", input.c_str());
            return 1;
        }
        std::string tried;
        path = findHeader(deviceFromName(input), &tried);
        if (path.empty()) {
            std::fprintf(stderr, "ppigen: no include file for %s; looked for:\n%s", input.c_str(),
                         tried.c_str());
            return 1;
        }
    }
    auto bytes = plat::readFile(path);
    if (!bytes) {
        std::fprintf(stderr, "ppigen: cannot read %s\n", path.c_str());
        return 1;
    }
    TIncFile inc = parseIncFile(*bytes);
    if (inc.Registers.empty()) {
        std::fprintf(stderr, "ppigen: %s lists no registers; is it a processor include file?\n",
                     path.c_str());
        return 1;
    }

    inc.Processor = safeDeviceName(inc.Processor);
    if (inc.Processor.empty())
        inc.Processor =
            safeDeviceName(deviceFromName(plat::changeFileExt(plat::extractFileName(path), "")));
    if (inc.Processor.empty() && output.empty()) {
        std::fprintf(stderr, "ppigen: cannot tell the device name of %s; give -o\n", path.c_str());
        return 1;
    }
    TPpiOptions options;
    options.Core = core;
    options.SourceName = plat::extractFileName(path);
    TPpiResult result = writePpi(inc, options);
    if (!quiet)
        for (const std::string& s : result.Skipped)
            std::fprintf(stderr, "ppigen: left out %s\n", s.c_str());

    if (output.empty())
        output = "P" + inc.Processor + ".ppi";
    if (output == "-") {
        std::fwrite(result.Text.data(), 1, result.Text.size(), stdout);
        return 0;
    }
    std::string err;
    if (!plat::writeFileAtomic(output, result.Text, &err)) {
        std::fprintf(stderr, "ppigen: cannot write %s: %s\n", output.c_str(), err.c_str());
        return 1;
    }
    std::fprintf(stderr, "ppigen: wrote %s (%d registers, %d bit names, core %d)\n", output.c_str(),
                 result.RegisterCount, result.BitCount, result.Core);
    return 0;
}
