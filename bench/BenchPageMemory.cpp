// What an open page costs in resident memory: a generated program is opened in a real main
// window (offscreen), the outline of it is built and its whole text coloured, and the growth of
// the process's resident memory over the window with its empty page is printed per byte of the
// file.
//
//   bench_page_memory [lines] [lines per declaration | samples]
//
// The defaults are 1,000,000 lines with a declaration every 20 lines. "samples" makes the
// program from the shipped samples instead, repeated with their labels, symbols and variables
// made unique in each copy (a declaration every six or seven lines). The program runs in a
// private home and temporary folder of its own, so it never touches the user's settings.

#include "explorer/cExplorer.h"
#include "platform/FileUtil.h"
#include "ui/TorvexApplication.h"
#include "ui/UnitExplorer.h"
#include "ui/UnitMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <malloc.h>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

/// The resident set size of this process in bytes.
long long residentBytes() {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word)
        if (word == "VmRSS:") {
            long long kib = 0;
            status >> kib;
            return kib * 1024;
        }
    return 0;
}

/// The bytes the allocator has handed out and not yet had back.
long long bytesInUse() {
    const struct mallinfo2 mi = mallinfo2();
    return (long long)(mi.uordblks + mi.hblkhd);
}

/// A program of the given number of lines: a device line, then blocks of statements, comments,
/// labels and calls with a declaration (variables, symbols, constants) every declEvery lines.
std::string generateProgram(int lines, int declEvery) {
    std::string text;
    text.reserve(size_t(lines) * 26);
    text += "DEVICE 16F877A\r\nXTAL = 20\r\n";
    static const char* const statements[] = {
        "    HIGH PORTB.0",      "    DELAYMS 250",         "    LOW PORTB.0",
        "    X = X + 1 ' count", "    IF X > 9 THEN X = 0", "    GOSUB Blink",
        "' a comment line",      "    PRINT DEC X",         "    Y = X * 2",
    };
    int declarations = 0;
    for (int i = 2; i < lines; ++i) {
        if (declEvery > 0 && i % declEvery == 0) {
            const std::string n = std::to_string(declarations++);
            switch (declarations % 4) {
            case 0:
                text += "DIM Var" + n + " AS BYTE";
                break;
            case 1:
                text += "SYMBOL Led" + n + " = PORTB.1";
                break;
            case 2:
                text += "Label" + n + ":";
                break;
            default:
                text += "Limit" + n + " CON 100";
                break;
            }
        } else {
            text += statements[i % 9];
        }
        text += "\r\n";
    }
    return text;
}

bool isWordByte(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = char(c - 32);
    return s;
}

/// One shipped sample with the names it declares (SYMBOL and DIM names, labels), its set-up
/// lines (DEVICE, XTAL, CONFIG) left out.
struct Sample {
    std::vector<std::string> lines;
    std::set<std::string> declared; ///< upper case
};

std::vector<Sample> readSamples() {
    std::vector<Sample> samples;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(TORVEX_SAMPLES_DIR))
        if (entry.path().extension() == ".bas")
            names.push_back(entry.path().string());
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        std::ifstream in(name, std::ios::binary);
        Sample sample;
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            const std::string head = upper(line.substr(0, line.find_first_of(" \t")));
            if (head == "DEVICE" || head == "XTAL" || head == "CONFIG")
                continue;
            // The first word after SYMBOL or DIM, and a word that ends in a colon at the start.
            std::istringstream words(line);
            std::string first, second;
            words >> first >> second;
            if ((upper(first) == "SYMBOL" || upper(first) == "DIM") && !second.empty()) {
                size_t end = 0;
                while (end < second.size() && isWordByte(second[end]))
                    ++end;
                sample.declared.insert(upper(second.substr(0, end)));
            } else if (!line.empty() && isWordByte(line[0]) && first.back() == ':') {
                sample.declared.insert(upper(first.substr(0, first.size() - 1)));
            }
            sample.lines.push_back(line);
        }
        samples.push_back(std::move(sample));
    }
    return samples;
}

/// A program of about the given number of lines made of the shipped samples, one after the
/// other, each copy's declared names given the copy's number.
std::string samplesProgram(int lines) {
    const std::vector<Sample> samples = readSamples();
    std::string text = "DEVICE 16F877A\r\nXTAL = 4\r\n";
    int written = 2;
    for (int copy = 0; written < lines && !samples.empty(); ++copy) {
        const Sample& sample = samples[size_t(copy) % samples.size()];
        const std::string suffix = "_" + std::to_string(copy);
        for (const std::string& line : sample.lines) {
            for (size_t i = 0; i < line.size();) {
                if (!isWordByte(line[i])) {
                    text += line[i++];
                    continue;
                }
                size_t end = i;
                while (end < line.size() && isWordByte(line[end]))
                    ++end;
                const std::string word = line.substr(i, end - i);
                text += word;
                // A declared name, but not the bit number of PORTB.0.
                if (sample.declared.count(upper(word)) && (i == 0 || line[i - 1] != '.'))
                    text += suffix;
                i = end;
            }
            text += "\r\n";
            if (++written >= lines)
                break;
        }
    }
    return text;
}

/// Runs the event loop until done() or the time is up.
bool waitUntil(const std::function<bool()>& done, int seconds) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > seconds * 1000LL)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(5);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const int lines = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const bool fromSamples = argc > 2 && std::string(argv[2]) == "samples";
    const int declEvery = argc > 2 && !fromSamples ? std::atoi(argv[2]) : 20;

    const std::string root = plat::makeTempDir("torvex-bench-memory-");
    for (const char* d : {"/home", "/config", "/data", "/tmp", "/run"})
        plat::createDirs(root + d, 0700);
    setenv("HOME", (root + "/home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
    setenv("TMPDIR", (root + "/tmp").c_str(), 1);
    if (!std::getenv("DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);

    const std::string file = root + "/tmp/big.bas";
    {
        const std::string program =
            fromSamples ? samplesProgram(lines) : generateProgram(lines, declEvery);
        if (!plat::writeFile(file, program))
            return 2;
    }
    const long long fileBytes = *plat::fileSize(file);

    int rc = 0;
    {
        // As the environment does at start-up.
        ReturnLargeBlocksToSystem();
        QApplication app(argc, argv);
        TEnvironment env;
        TMainForm main(env);
        int taken = 0;
        main.ExplorerLink()->OnParseTaken = [&] { ++taken; };
        main.LoadFromRegistry();
        main.resize(1024, 768);
        main.show();
        // The empty window: its untitled page parsed and painted.
        waitUntil([&] { return taken > 0; }, 60);
        waitUntil([] { return false; }, 1);
        const long long before = residentBytes();
        const long long inUseBefore = bytesInUse();

        QElapsedTimer t;
        t.start();
        main.OpenFile(QString::fromStdString(file));
        const long long opened = residentBytes();
        const int after = taken;
        const bool parsed = waitUntil(
            [&] {
                return taken > after && main.ExplorerLink()->Form().Model() &&
                       main.ExplorerLink()->Form().Model()->Root().FileName == file;
            },
            600);
        waitUntil([] { return false; }, 1);
        const long long outlined = residentBytes();
        // Coloured to its last line, and shown there.
        main.Editor()->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0L, -1L);
        main.Editor()->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
        waitUntil([] { return false; }, 1);
        const long long loaded = residentBytes();
        const long long inUse = bytesInUse();
        const double seconds = double(t.elapsed()) / 1000.0;

        if (fromSamples)
            std::printf("file: %d lines, %lld bytes (the shipped samples repeated)\n", lines,
                        fileBytes);
        else
            std::printf("file: %d lines, %lld bytes (a declaration every %d lines)\n", lines,
                        fileBytes, declEvery);
        int outlineItems = 0;
        if (const TExplorer* outline = main.ExplorerLink()->Form().Model()) {
            std::vector<const TExplorerItem*> stack{&outline->Root()};
            while (!stack.empty()) {
                const TExplorerItem* item = stack.back();
                stack.pop_back();
                outlineItems += item->IsCategory || item->IsInclude ? 0 : 1;
                for (int i = 0; i < item->ChildCount(); ++i)
                    stack.push_back(item->Child(i));
            }
        }
        std::printf("outline: %d declared names and registers\n", outlineItems);
        std::printf("resident memory, empty window: %.1f MiB\n", double(before) / 1048576.0);
        auto stage = [&](const char* what, long long rss) {
            std::printf("resident memory, %s: %.1f MiB (+%.2f bytes per byte)\n", what,
                        double(rss) / 1048576.0, double(rss - before) / double(fileBytes));
        };
        stage("file open", opened);
        stage("file open and outlined", outlined);
        stage("file open, outlined and coloured", loaded);
        std::printf("allocated blocks: +%.1f MiB (%.2f bytes per byte)\n",
                    double(inUse - inUseBefore) / 1048576.0,
                    double(inUse - inUseBefore) / double(fileBytes));
        std::printf("growth: %.1f MiB, %.2f bytes per byte of file (%s in %.1f s)\n",
                    double(loaded - before) / 1048576.0,
                    double(loaded - before) / double(fileBytes),
                    parsed ? "outline built" : "OUTLINE NOT BUILT", seconds);
        rc = parsed ? 0 : 1;
        // Quit without the closing questions or writing the settings.
        std::fflush(stdout);
        plat::removeTree(root);
        std::_Exit(rc);
    }
}
