// Stands in for the preprocessor "TvPrc" and the compiler proper "app" in the front end's tests.
// It records its arguments (<own path>.args, one per line) and copies of the merged file and the
// file table as it finds them (<own path>.seen.bin / .seen.fil), then follows <own path>.conf:
//   print TEXT | eprint TEXT | printraw TEXT   (stdout / stderr / stdout without a line end;
//                                               \t \n \r escapes)
//   sleep MS                                   replace FROM => TO   (in the merged file)
//   results LINE   (a line of the results file beside the merged file, written at the end)
//   output EXT TEXT   (a file beside the merged file)          exit CODE          crash

#include "platform/FileUtil.h"
#include "platform/TextUtil.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

static std::string unescape(const std::string& s) {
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

/// Writes a file the test reads back; a failure is said on standard error, where the test's
/// output shows it.
static void save(const std::string& path, std::string_view bytes) {
    std::string why;
    if (!plat::writeFile(path, bytes, &why))
        std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), why.c_str());
}

static void put(FILE* f, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), f);
    std::fflush(f);
}

int main(int argc, char** argv) {
    const std::string self = argv[0];
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string record;
    for (const auto& a : args)
        record += a + "\n";
    save(self + ".args", record);

    std::string bin;
    for (const auto& a : args)
        if (!a.empty() && a[0] != '-') {
            bin = a;
            break;
        }
    if (!bin.empty()) {
        if (auto b = plat::readFile(bin))
            save(self + ".seen.bin", *b);
        if (auto f = plat::readFile(plat::changeFileExt(bin, ".fil")))
            save(self + ".seen.fil", *f);
    }

    std::vector<std::string> results;
    int exitCode = 0;
    for (const auto& line : plat::splitLines(plat::readFile(self + ".conf").value_or(""))) {
        auto space = line.find(' ');
        std::string cmd = line.substr(0, space);
        std::string arg = space == std::string::npos ? "" : line.substr(space + 1);
        if (cmd == "print") {
            put(stdout, unescape(arg) + "\n");
        } else if (cmd == "eprint") {
            put(stderr, unescape(arg) + "\n");
        } else if (cmd == "printraw") {
            put(stdout, unescape(arg));
        } else if (cmd == "sleep") {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(arg.c_str())));
        } else if (cmd == "replace") {
            auto sep = arg.find(" => ");
            std::string from = arg.substr(0, sep), to = arg.substr(sep + 4);
            std::string text = plat::readFile(bin).value_or("");
            for (size_t at = text.find(from); at != std::string::npos;
                 at = text.find(from, at + to.size()))
                text.replace(at, from.size(), to);
            save(bin, text);
        } else if (cmd == "results") {
            results.push_back(arg);
        } else if (cmd == "output") {
            auto sp = arg.find(' ');
            save(plat::changeFileExt(bin, arg.substr(0, sp)),
                 (sp == std::string::npos ? "" : arg.substr(sp + 1)) + "\r\n");
        } else if (cmd == "exit") {
            exitCode = std::atoi(arg.c_str());
        } else if (cmd == "crash") {
            std::abort();
        }
    }
    if (!results.empty())
        save(plat::changeFileExt(bin, ".tde"), plat::joinLinesCRLF(results));
    return exitCode;
}
