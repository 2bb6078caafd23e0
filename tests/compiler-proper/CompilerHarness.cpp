#include "CompilerHarness.h"

#include "TestSupport.h"

#include "platform/FileUtil.h"
#include "platform/Process.h"
#include "platform/TextUtil.h"

#include <cctype>
#include <stdexcept>
#include <string_view>

namespace harness {

using testing_support::binDir;
using testing_support::slurp;

bool toolAvailable(const std::string& program) {
    plat::Process p;
    plat::SpawnOptions o;
    o.captureOutput = true;
    if (!p.start(program, {"--version"}, o))
        return false;
    p.readAllOutput();
    p.waitFor(10000);
    return true;
}

bool picToolsAvailable() {
    static const bool ok = toolAvailable("gpasm") && toolAvailable("gpsim");
    return ok;
}

namespace {

/// The harness writes the files the programs read; a write that fails ends the test case with
/// the reason (the test framework reports the exception).
void writeOrThrow(const std::string& path, std::string_view bytes) {
    std::string why;
    if (!plat::writeFile(path, bytes, &why))
        throw std::runtime_error("cannot write " + path + ": " + why);
}

std::vector<std::string> fileLines(const std::string& path) {
    auto lines = plat::splitLines(slurp(path));
    for (auto& l : lines)
        l = plat::trimRight(l);
    lines.emplace_back();
    return lines;
}

// The name of an INCLUDE "name" line, or "".
std::string includedName(const std::string& line) {
    std::string_view t = plat::trimView(line);
    if (!plat::istartsWith(t, "include") || t.size() < 8 ||
        !std::isspace(static_cast<unsigned char>(t[7])))
        return {};
    t = plat::trimView(t.substr(7));
    if (t.empty() || t[0] != '"')
        return {};
    size_t close = t.find('"', 1);
    return close == std::string_view::npos ? std::string() : std::string(t.substr(1, close - 1));
}

std::vector<std::string> words(std::string_view line) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        size_t start = i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        if (i > start)
            out.emplace_back(line.substr(start, i - start));
    }
    return out;
}

bool allOf(const std::string& s, const char* chars) {
    return !s.empty() && s.find_first_not_of(chars) == std::string::npos;
}

void mergeFile(int n, const std::string& path, std::vector<std::string>& out,
               std::vector<std::pair<int, std::string>>& files, int& counter) {
    auto lines = fileLines(path);
    for (size_t k = 0; k < lines.size(); ++k) {
        out.push_back("[" + std::to_string(n) + "," + std::to_string(k) + "]" + lines[k]);
        std::string name = includedName(lines[k]);
        if (name.empty())
            continue;
        std::string inc = plat::joinPath(plat::extractFileDir(path), name);
        if (!plat::fileExists(inc))
            continue;
        auto incLines = fileLines(inc);
        if (incLines.size() <= 1)
            continue;
        int nn = ++counter;
        files.emplace_back(nn, inc);
        std::string tag = std::to_string(nn) + "," + inc;
        out.push_back("[" + std::to_string(nn) + ",0]_PP_FRF S " + tag);
        mergeFile(nn, inc, out, files, counter);
        out.push_back("[" + std::to_string(nn) + "," + std::to_string(incLines.size()) +
                      "]_PP_FRF E " + tag);
    }
}

int parseHexOrDec(const std::string& s) {
    return static_cast<int>(plat::parseInteger(s).value_or(-1));
}

} // namespace

void mergeSource(const std::string& mainPath) {
    std::vector<std::string> out;
    std::vector<std::pair<int, std::string>> files{{1, mainPath}};
    int counter = 1;
    out.push_back("[1,0]_PP_FRF S 1," + mainPath);
    mergeFile(1, mainPath, out, files, counter);
    out.push_back("[1,0]_PP_FRF E 1," + mainPath);
    std::string base = plat::changeFileExt(mainPath, "");
    writeOrThrow(base + ".bin", plat::joinLinesCRLF(out));
    std::vector<std::string> fil{"\tLIST", ";{"};
    for (const auto& [n, p] : files)
        fil.push_back(";FILE F" + std::to_string(n) + " = " + p);
    fil.push_back(";}");
    writeOrThrow(base + ".fil", plat::joinLinesCRLF(fil));
}

static TRun runProgram(const std::string& program, const std::vector<std::string>& args,
                       const std::vector<std::string>& environment = {}) {
    plat::SpawnOptions o;
    o.environment = environment;
    TRun r;
    auto res = plat::runProgram(program, args, 120000, o);
    if (res) {
        r.exitCode = res->exitCode;
        r.output = res->output;
    }
    return r;
}

TRun runTvPrc(const std::string& binPath) {
    return runProgram(binDir() + "/Includes/TvPrc", {binPath});
}

std::string TBuild::results() const {
    return slurp(base + ".tde");
}
std::string TBuild::asmText() const {
    return slurp(base + ".ASM");
}

std::optional<int> TBuild::symbol(const std::string& name) const {
    for (const auto& line : plat::splitLines(asmText())) {
        auto f = plat::splitOn(line, '\t');
        if (f.size() >= 3 && plat::iequals(f[0], name) && plat::iequals(f[1], "EQU"))
            return parseHexOrDec(f[2]);
    }
    return std::nullopt;
}

std::optional<int> TBuild::labelAddress(const std::string& label) const {
    // A label row of the listing: "0AB3   03483 _Far1" (address, line number, label).
    for (const auto& line : plat::splitLines(slurp(base + ".lst"))) {
        auto w = words(line);
        if (w.size() == 3 && w[0].size() == 4 && allOf(w[0], "0123456789ABCDEFabcdef") &&
            allOf(w[1], "0123456789") && plat::iequals(w[2], label))
            return parseHexOrDec("$" + w[0]);
    }
    return std::nullopt;
}

TBuild build(const std::string& folder, const std::string& mainName, const std::string& device,
             const std::vector<std::string>& environment) {
    TBuild b;
    b.folder = folder;
    b.source = plat::joinPath(folder, mainName);
    b.base = plat::changeFileExt(b.source, "");
    mergeSource(b.source);
    b.tvprc = runTvPrc(b.base + ".bin");
    if (b.tvprc.exitCode != 0)
        return b;
    std::vector<std::string> args{b.base + ".bin", "-I" + binDir() + "/Includes/", "-A" + folder};
    if (!device.empty())
        args.push_back("-P" + device);
    b.app = runProgram(binDir() + "/app", args, environment);
    return b;
}

TSim simulate(const TBuild& b, const std::vector<std::string>& commands,
              const std::string& hexProcessor) {
    std::vector<std::string> script;
    if (!hexProcessor.empty()) {
        script.push_back("processor " + hexProcessor);
        script.push_back("load " + b.base + ".hex");
    } else {
        script.push_back("load " + b.base + ".cod");
    }
    for (const auto& c : commands)
        script.push_back(c);
    script.push_back("quit");
    std::string stc = b.base + ".stc";
    writeOrThrow(stc, plat::joinLinesCRLF(script));
    TSim sim;
    plat::SpawnOptions o;
    o.nullInput = true;
    auto res = plat::runProgram("timeout", {"20", "gpsim", "-i", "-c", stc}, 60000, o);
    if (!res)
        return sim;
    sim.output = res->output;
    // gpsim prints "portb = 0x2c", "REG020[...] = $90 = 0b..." and "500023 = 0x0007A137"
    // (a cycle count), sometimes after its prompt on the same line.
    for (const auto& line : plat::splitLines(sim.output)) {
        auto w = words(line);
        for (size_t i = 0; i + 2 < w.size(); ++i) {
            if (w[i + 1] != "=")
                continue;
            const std::string& name = w[i];
            const std::string& value = w[i + 2];
            if (value.rfind("0x", 0) == 0 && allOf(name, "0123456789") && value.size() >= 10)
                sim.cycles.push_back(std::stoll(name));
            else if (value.rfind("0x", 0) == 0 &&
                     (name.rfind("port", 0) == 0 || name.rfind("tris", 0) == 0 || name == "gpio"))
                sim.ports[name] = parseHexOrDec(value);
            else if (name.rfind("REG", 0) == 0 && name.size() > 6 && value.rfind("$", 0) == 0)
                sim.regs[parseHexOrDec("$" + name.substr(3, 3))] = parseHexOrDec(value);
        }
        if (line.find("Hit a Breakpoint") != std::string::npos)
            sim.hitBreak = true;
    }
    return sim;
}

int TEndState::port(const std::string& name) const {
    auto it = sim.ports.find(name);
    return it == sim.ports.end() ? -1 : it->second;
}

int TEndState::var(const std::string& name, int width) const {
    auto addr = build->symbol("_" + name);
    if (!addr)
        return -1;
    int v = 0;
    for (int i = width - 1; i >= 0; --i) {
        auto it = sim.regs.find(*addr + i);
        if (it == sim.regs.end())
            return -1;
        v = v * 256 + it->second;
    }
    return v;
}

TEndState runToEnd(const TBuild& b, const std::vector<std::string>& ports,
                   const std::vector<std::pair<std::string, int>>& vars,
                   const std::string& hexProcessor) {
    std::vector<std::string> cmds;
    auto end = b.labelAddress("tvEnd");
    char buf[64];
    std::snprintf(buf, sizeof buf, "break e 0x%x", end.value_or(0));
    cmds.push_back(buf);
    cmds.push_back("run");
    for (const auto& p : ports)
        cmds.push_back(p);
    for (const auto& [name, width] : vars) {
        auto addr = b.symbol("_" + name);
        for (int i = 0; addr && i < width; ++i) {
            std::snprintf(buf, sizeof buf, "reg(0x%x)", *addr + i);
            cmds.push_back(buf);
        }
    }
    TEndState st;
    st.build = &b;
    st.sim = simulate(b, cmds, hexProcessor);
    return st;
}

} // namespace harness
