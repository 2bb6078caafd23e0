/*
 * Runs an external assembler program as a child process with captured output and a 60-second
 * limit, turns its "file:line:Kind[nnn] text" output into messages, and finds its header and
 * linker-script folders. Every run goes through run(): processorProperties and assemble only build
 * the argument list and the working folder. headerFolder tries the GPUTILS_HEADER_PATH variable,
 * then the path the program prints in its --help text, then two fixed folders. linkerFolder tries
 * GPUTILS_LKR_PATH, then the "lkr" folder beside whatever headerFolder found.
 */
#include "compiler/cAssembler.h"

#include "platform/FileUtil.h"
#include "platform/Process.h"
#include "platform/TextUtil.h"

#include <cctype>
#include <chrono>
#include <cstdlib>

namespace tvc {

namespace {

// Shared by the assembler runs and the --help query, and also used in the timeout message (60000 /
// 1000 gives "60 seconds").
constexpr int kTimeoutMs = 60000;

// Returns the first entry of a colon-separated list that is not empty and names an existing
// folder, with its trailing slash removed; an unset or empty variable gives an empty string.
std::string firstExistingFolder(const char* envName) {
    const char* v = std::getenv(envName);
    if (!v || !*v)
        return {};
    for (const auto& part : plat::splitOn(v, ':'))
        if (!part.empty() && plat::dirExists(part))
            return plat::excludeTrailingSlash(part);
    return {};
}

} // namespace

std::vector<TAsmMessage> parseAssemblerMessages(std::string_view output) {
    std::vector<TAsmMessage> out;
    for (const auto& raw : plat::splitLines(output)) {
        std::string_view line = plat::trimView(raw);
        // file:line:Kind[nnn] text  (the file name itself may hold colons)
        for (const char* kind : {"Error", "Warning", "Message"}) {
            std::string tag = std::string(":") + kind + "[";
            size_t k = line.find(tag);
            if (k == std::string_view::npos)
                continue;
            // When k is 0, k - 1 wraps and rfind searches the whole line, so the k == 0 test below
            // rejects that case.
            size_t colon = line.rfind(':', k - 1);
            if (colon == std::string_view::npos || k == 0)
                continue;
            auto num = plat::parseInteger(line.substr(colon + 1, k - colon - 1));
            if (!num)
                continue;
            TAsmMessage m;
            m.file = std::string(line.substr(0, colon));
            m.line = static_cast<int>(*num);
            m.kind = kind;
            // Without a closing ']', the text is everything after the tag.
            size_t close = line.find(']', k);
            m.text = plat::trim(close == std::string_view::npos ? line.substr(k + tag.size())
                                                                : line.substr(close + 1));
            m.raw = std::string(line);
            out.push_back(std::move(m));
            break;
        }
    }
    return out;
}

// Returns the trimmed rest of the first line holding the tag, so "Default header file path
// /usr/share/x/header" gives "/usr/share/x/header"; without such a line it returns an empty
// string.
std::string parseDefaultHeaderPath(std::string_view helpText) {
    static constexpr std::string_view tag = "Default header file path";
    for (const auto& line : plat::splitLines(helpText)) {
        size_t p = line.find(tag);
        if (p != std::string::npos)
            return plat::trim(std::string_view(line).substr(p + tag.size()));
    }
    return {};
}

TAssembler::TAssembler(std::string program) : m_program(std::move(program)) {}

// Output is read in chunks, each read waiting only for the time left before the deadline, until
// readOutput returns 0 for the end of output. started stays false only when the program could not
// be started, which tells that case apart from a timeout.
TToolRun TAssembler::run(const std::vector<std::string>& args, const std::string& folder) const {
    TToolRun r;
    plat::SpawnOptions opt;
    opt.workingFolder = folder;
    opt.captureOutput = true;
    plat::Process p;
    std::string err;
    if (!p.start(m_program, args, opt, &err)) {
        r.error = err.empty() ? "it cannot be started" : err;
        return r;
    }
    r.started = true;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
    char buf[8192];
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        // Once the time is used up, no read is made and the case is treated like a failed read:
        // the child is killed.
        long n = left > 0 ? p.readOutput(buf, sizeof buf, static_cast<int>(left)) : -1;
        if (n > 0) {
            r.output.append(buf, static_cast<size_t>(n));
            continue;
        }
        if (n == 0)
            break;
        // Waiting after the kill reaps the child before the timeout is reported with exit code -1.
        p.kill();
        p.waitFor(-1);
        r.error = "it did not finish within " + std::to_string(kTimeoutMs / 1000) + " seconds";
        r.exitCode = -1;
        return r;
    }
    p.waitFor(-1);
    r.exitCode = p.exitCode();
    return r;
}

TToolRun TAssembler::processorProperties(const std::string& device) const {
    return run({"-s", "-p", device});
}

TToolRun TAssembler::assemble(const std::string& asmPath) const {
    // "./" keeps a file name that begins with "-" from being read as an option.
    return run({"-i", "-w", "1", "./" + plat::extractFileName(asmPath)},
               plat::extractFileDir(asmPath));
}

std::string TAssembler::headerFolder() const {
    std::string env = firstExistingFolder("GPUTILS_HEADER_PATH");
    if (!env.empty())
        return env;
    auto help = plat::runProgram(m_program, {"--help"}, kTimeoutMs);
    if (help) {
        std::string folder = parseDefaultHeaderPath(help->output);
        if (!folder.empty() && plat::dirExists(folder))
            return plat::excludeTrailingSlash(folder);
    }
    for (const char* f : {"/usr/share/gputils/header", "/usr/local/share/gputils/header"})
        if (plat::dirExists(f))
            return f;
    return {};
}

std::string TAssembler::linkerFolder() const {
    std::string env = firstExistingFolder("GPUTILS_LKR_PATH");
    if (!env.empty())
        return env;
    std::string header = headerFolder();
    if (header.empty())
        return {};
    // The linker scripts are looked for beside the header folder: "/usr/share/gputils/header"
    // leads to "/usr/share/gputils/lkr". The result is empty when that folder is missing.
    std::string lkr = plat::joinPath(plat::extractFileDir(header), "lkr");
    return plat::dirExists(lkr) ? lkr : std::string();
}

} // namespace tvc
