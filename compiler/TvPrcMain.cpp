// TvPrc: the preprocessor the front end runs on the merged ".bin" file. It rewrites the file in
// place and prints one message per line as "error N,k: text" or "warning N,k: text".
// Exit status: 0 success, 1 errors in the source, 2 the file could not be read or written.

#include "compiler/cPreprocessor.h"

#include "platform/FileUtil.h"
#include "platform/TextUtil.h"
#include "platform/VersionInfo.h"

#include <cstdio>
#include <string>

namespace {

std::string unquote(std::string s) {
    s = plat::trim(s);
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"')
        s = s.substr(1, s.size() - 2);
    return s;
}

void printMessage(const tvc::TDiagnostic& d) {
    const char* kind = d.severity == tvc::TSeverity::Error ? "error" : "warning";
    std::printf("%s %d,%d: %s\n", kind, d.pos.file, d.pos.line, d.text.c_str());
}

} // namespace

int main(int argc, char** argv) {
    if (plat::answerVersionInfo(argc, argv, plat::projectVersion("Torvex Preprocessor")))
        return 0;
    std::string path;
    std::string device;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a.size() >= 2 && a[0] == '-' && (a[1] == 'P' || a[1] == 'p')) {
            device = plat::trim(a.substr(2));
            if (device.empty() && i + 1 < argc)
                device = plat::trim(argv[++i]);
        } else if (!a.empty() && a[0] != '-') {
            path = unquote(a);
        }
    }
    if (path.empty()) {
        std::fprintf(stderr, "usage: TvPrc [-P<device>] <merged file>\n");
        return 2;
    }
    std::string why;
    auto bytes = plat::readFile(path, plat::kProgramReadLimit, &why);
    if (!bytes) {
        std::printf("error 1,0: The merged file cannot be read: %s\n", why.c_str());
        return 2;
    }
    // The device (-P) is accepted for the front end's sake; conditionals test only the names
    // the source defines.
    (void)device;
    tvc::TPreprocessor pp;
    tvc::TDiagnostics diags;
    std::string result = pp.run(*bytes, diags);
    for (const auto& d : diags.items())
        printMessage(d);
    if (diags.hasErrors())
        return 1;
    std::string err;
    if (!plat::replaceFileAtomic(path, result, &err)) {
        std::printf("error 1,0: The merged file %s cannot be written: %s\n", path.c_str(),
                    err.c_str());
        return 2;
    }
    std::fflush(stdout);
    return 0;
}
