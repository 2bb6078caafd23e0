/*
 * Turns the merged source file into the ".ASM", ".hex", ".lst", ".cod" and results files.
 * compile() lexes and parses the program, collects the DEVICE, XTAL and CONFIG statements, and
 * reads the device's description from gpasm and its gputils header and linker script. It then
 * generates code, assembles it in a scratch folder and moves the outputs beside the source. A
 * program that outgrows the first page of a multi-page device is generated a second time with page
 * selection before jumps. run() wraps compile() and always writes a results file, built from
 * m_successText on success and from the collected diagnostics and plain messages on failure.
 */
#include "compiler/cCompilerDriver.h"

#include "compiler/cAssembler.h"
#include "compiler/cCodeGen.h"
#include "compiler/cDevice.h"
#include "compiler/cHexFile.h"
#include "compiler/cLexer.h"
#include "compiler/cMergedFile.h"
#include "compiler/cParser.h"
#include "compiler/cResultsFile.h"

#include "platform/FileUtil.h"
#include "platform/Folders.h"
#include "platform/TextUtil.h"

#include <cmath>
#include <cstdio>
#include <exception>

namespace tvc {

namespace {

// Trims, then drops one pair of enclosing double quotes and trims again, so "\" a b \"" gives "a
// b"; a lone quote or unbalanced quotes are left as they are.
std::string unquote(std::string s) {
    s = plat::trim(s);
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"')
        s = plat::trim(s.substr(1, s.size() - 2));
    return s;
}

// DEVICE, XTAL and CONFIG statements, which describe the build rather than the program.
struct TTarget {
    // Normalised device name; empty while no DEVICE statement has been seen.
    std::string device;
    TSourcePos devicePos{1, 0};
    // Oscillator frequency in MHz, kept at 4 unless a valid XTAL replaces it.
    double xtal = 4;
    TSourcePos xtalPos{1, 0};
    // Name and value pairs from every CONFIG statement, in source order; later pairs override
    // earlier ones in chooseConfig.
    std::vector<std::pair<std::string, std::string>> config;
    // Position of the last CONFIG statement, used for every CONFIG error because single pairs
    // carry no position of their own.
    TSourcePos configPos{1, 0};
};

// Walks the statement tree depth first, recursing into body and elseBody with topLevel false, so a
// target statement nested at any depth is reported and skipped.
void scanTarget(const std::vector<TStmtPtr>& stmts, bool topLevel, TTarget& t,
                TDiagnostics& diags) {
    for (const auto& sp : stmts) {
        const TStmt& s = *sp;
        bool targetStmt =
            s.kind == TStmtKind::Device || s.kind == TStmtKind::Xtal || s.kind == TStmtKind::Config;
        if (targetStmt && !topLevel) {
            diags.error(s.pos, "DEVICE, XTAL and CONFIG cannot be inside IF, FOR, WHILE or "
                               "REPEAT");
            continue;
        }
        if (s.kind == TStmtKind::Device) {
            std::string n = normaliseDeviceName(s.name);
            if (n.empty()) {
                diags.error(s.pos, s.name + " is not a device name");
            } else if (t.device.empty()) {
                t.device = n;
                t.devicePos = s.pos;
            } else if (t.device != n) {
                diags.error(s.pos,
                            "DEVICE " + s.name + " contradicts the earlier DEVICE " + t.device);
            }
        } else if (s.kind == TStmtKind::Xtal) {
            // The negated test also rejects NaN. A later valid XTAL replaces an earlier one.
            if (!(s.number > 0 && s.number <= 64))
                diags.error(s.pos, "XTAL must give the oscillator frequency in MHz (above 0, "
                                   "at most 64)");
            else {
                t.xtal = s.number;
                t.xtalPos = s.pos;
            }
        } else if (s.kind == TStmtKind::Config) {
            t.configPos = s.pos;
            for (const auto& c : s.config)
                t.config.push_back(c);
        }
        scanTarget(s.body, false, t, diags);
        scanTarget(s.elseBody, false, t, diags);
    }
}

// Joins with ", ", so {"LP", "XT"} gives "LP, XT" and an empty list gives "".
std::string joinNames(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names)
        out += (out.empty() ? "" : ", ") + n;
    return out;
}

// The configuration word: a crystal oscillator suited to XTAL, no watchdog, power-up timer on,
// low-voltage programming off (it would take a port pin), then the program's own CONFIG.
std::vector<std::pair<std::string, std::string>>
chooseConfig(const TDeviceInfo& dev, const TTarget& t, TDiagnostics& diags, bool& internalOsc) {
    // Settings in the order they were first set; a later set of the same name only replaces the
    // value, keeping its place.
    std::vector<std::pair<std::string, std::string>> chosen;
    // Matches the setting name case-insensitively, so CONFIG pairs override the defaults chosen
    // below instead of adding a second entry.
    auto set = [&](const TConfigSetting& s, const std::string& option) {
        for (auto& c : chosen)
            if (plat::iequals(c.first, s.name)) {
                c.second = option;
                return;
            }
        chosen.emplace_back(s.name, option);
    };
    // Takes the first setting name the device has that offers one of the options, trying options
    // in preference order. It stores the device's own spelling of the option and stops at the
    // first match. When no name offers any option, nothing is set.
    auto setIfOption = [&](std::initializer_list<const char*> names,
                           std::initializer_list<const char*> options) {
        for (const char* n : names) {
            const TConfigSetting* s = dev.configSetting(n);
            if (!s)
                continue;
            for (const char* o : options)
                for (const auto& have : s->options)
                    if (plat::iequals(have, o)) {
                        set(*s, have);
                        return;
                    }
        }
    };
    // Example: XTAL 4 picks XT (or HS where XT is absent), XTAL 20 picks HS, and XTAL 0.032 picks
    // LP.
    if (t.xtal <= 0.2)
        setIfOption({"FOSC", "OSC"}, {"LP", "XT"});
    else if (t.xtal <= 4)
        setIfOption({"FOSC", "OSC"}, {"XT", "HS"});
    else
        setIfOption({"FOSC", "OSC"}, {"HS"});
    setIfOption({"WDTE", "WDT", "WDTEN"}, {"OFF"});
    setIfOption({"PWRTE"}, {"ON"});
    setIfOption({"LVP"}, {"OFF"});
    // Each pair is checked against the device's settings and options case-insensitively. An
    // unknown name lists every setting of the device, and an unknown value lists that setting's
    // options. Errors go to diags and the pair is otherwise ignored.
    for (const auto& [name, value] : t.config) {
        const TConfigSetting* s = dev.configSetting(name);
        if (!s) {
            std::vector<std::string> names;
            for (const auto& c : dev.config)
                names.push_back(c.name);
            diags.error(t.configPos, name + " is not a configuration setting of the " + dev.name +
                                         " (settings: " + joinNames(names) + ")");
            continue;
        }
        bool found = false;
        for (const auto& have : s->options)
            if (plat::iequals(have, value)) {
                set(*s, have);
                found = true;
            }
        if (!found)
            diags.error(t.configPos, value + " is not a value of " + s->name +
                                         " (values: " + joinNames(s->options) + ")");
    }
    // Derived from the final choice, so it reflects a CONFIG that picked an internal oscillator as
    // well as any default.
    internalOsc = false;
    for (const auto& [name, value] : chosen) {
        std::string v = plat::toUpperAscii(value);
        if ((plat::iequals(name, "FOSC") || plat::iequals(name, "OSC")) &&
            (v.find("INTRC") != std::string::npos || v.find("INTOSC") != std::string::npos))
            internalOsc = true;
    }
    return chosen;
}

} // namespace

// Option letters are case-insensitive and only their first letter counts, so "-p16F84" and "-Px"
// both set the device. Unknown options are ignored. Every argument not starting with '-' becomes
// binPath, so the last one wins.
std::optional<TCompilerArgs> parseCompilerArgs(const std::vector<std::string>& args,
                                               std::string& error) {
    TCompilerArgs a;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg.size() >= 2 && arg[0] == '-') {
            char opt = static_cast<char>(std::toupper(static_cast<unsigned char>(arg[1])));
            // The value is the rest of the argument; when that is empty, the next argument is
            // taken instead (and skipped by advancing i), unless it is empty or starts with '-'.
            // So "-P 16F628" and "-P16F628" give the same device.
            auto value = [&] {
                std::string v = unquote(arg.substr(2));
                if (v.empty() && i + 1 < args.size() && !args[i + 1].empty() &&
                    args[i + 1][0] != '-')
                    v = unquote(args[++i]);
                return v;
            };
            switch (opt) {
            case 'I':
                a.includeFolder = value();
                break;
            case 'A':
                a.sourceFolder = value();
                break;
            case 'P':
                a.device = value();
                break;
            // -Z and -H take no value; a value written after them is read as the merged file.
            case 'Z':
                a.optionZ = true;
                break;
            case 'H':
                a.optionH = true;
                break;
            default:
                break;
            }
        } else if (!arg.empty()) {
            a.binPath = unquote(arg);
        }
    }
    // Only the merged file is required; every other field may stay empty.
    if (a.binPath.empty()) {
        error = "usage: app <merged file> [-I<include folder>] [-A<source folder>] [-P<device>]";
        return std::nullopt;
    }
    return a;
}

// The results, HEX and assembler files share binPath's folder and its name without the extension.
TCompilerDriver::TCompilerDriver(TCompilerArgs args, std::string assembler)
    : m_args(std::move(args)), m_assembler(std::move(assembler)) {
    std::string ext = plat::extractFileExt(m_args.binPath);
    m_base = m_args.binPath.substr(0, m_args.binPath.size() - ext.size());
    m_resultsPath = m_base + ".tde";
    m_hexPath = m_base + ".hex";
    m_asmPath = m_base + ".ASM";
}

// Collects a message that belongs to no source position; run() passes these to
// formatFailureResults.
void TCompilerDriver::fail(const std::string& plainText) {
    m_plain.push_back(plainText);
}

// Tells whether an include name can be found. The folders tried, in order, are: the source folder
// (-A, or else the merged file's folder), the application folder, the include folder (-I, or else
// "Includes" beside the application) with its "sources" and "defs" subfolders, and finally the
// name as given. Each candidate goes through ResolvePathCase before the existence test.
bool TCompilerDriver::includeExists(const std::string& name) const {
    std::string sourceFolder =
        m_args.sourceFolder.empty() ? plat::extractFileDir(m_args.binPath) : m_args.sourceFolder;
    std::string includes = m_args.includeFolder.empty() ? plat::joinPath(GetAppFolder(), "Includes")
                                                        : m_args.includeFolder;
    std::vector<std::string> candidates = {
        plat::joinPath(sourceFolder, name),
        plat::joinPath(GetAppFolder(), name),
        plat::joinPath(includes, name),
        plat::joinPath(plat::joinPath(includes, "sources"), name),
        plat::joinPath(plat::joinPath(includes, "defs"), name),
        name,
    };
    for (const auto& c : candidates)
        if (plat::fileExists(plat::ResolvePathCase(c)))
            return true;
    return false;
}

bool TCompilerDriver::compile() {
    auto bin = plat::readFile(m_args.binPath);
    if (!bin) {
        fail("The merged source file " + m_args.binPath + " cannot be read");
        return false;
    }
    // The ".fil" table is optional. Because m_files.emplace never replaces an entry, its entries
    // take precedence over the paths recorded by markers in the merged source.
    TMergedSource merged = parseMergedSource(*bin);
    if (auto fil = plat::readFile(m_base + ".fil"))
        m_files = parseFileTable(*fil);
    for (const auto& [n, path] : merged.markerPaths)
        m_files.emplace(n, path);

    TLexer lexer;
    // The lexer and parser report into m_diags and carry on; their errors are only acted on at the
    // hasErrors check below, so target-statement errors are reported alongside them.
    auto tokens = lexer.tokenize(merged.lines, m_diags);
    TParser parser(tokens, m_diags);
    auto program = parser.parseProgram();

    TTarget target;
    scanTarget(program, true, target, m_diags);
    // -P overrides any DEVICE statement; with neither, the build is for the 16F84.
    std::string deviceName = normaliseDeviceName(m_args.device);
    if (deviceName.empty() && !plat::trimView(m_args.device).empty()) {
        // A device asked for and not understood is an error, never a build for another one.
        fail(plat::trim(m_args.device) + " (given with -P) is not a device name");
        return false;
    }
    if (deviceName.empty())
        deviceName = target.device.empty() ? "16F84" : target.device;
    if (m_diags.hasErrors())
        return false;

    TAssembler as(m_assembler);
    // Asks gpasm for the device's properties; the name is lowercased, as parseProcessorProperties
    // also compares in lower case.
    TToolRun props = as.processorProperties(plat::toLowerAscii(deviceName));
    if (!props.error.empty()) {
        fail("The assembler " + m_assembler + " is needed to build the HEX file, but " +
             props.error + ". Install the gputils package (or put gpasm on the PATH).");
        return false;
    }
    TDeviceInfo dev;
    if (!parseProcessorProperties(props.output, deviceName, dev)) {
        m_diags.error(target.devicePos,
                      "The device " + deviceName + " is not known to the assembler " + m_assembler);
        return false;
    }
    if (!dev.isMidRange()) {
        m_diags.error(target.devicePos, "The " + deviceName +
                                            " does not have the mid-range 14-bit core; this "
                                            "compiler builds for 14-bit core PIC12 and PIC16 "
                                            "devices");
        return false;
    }
    std::string headerFolder = as.headerFolder();
    auto header = headerFolder.empty()
                      ? std::nullopt
                      : plat::readFile(plat::joinPath(headerFolder, dev.headerFile));
    std::string lkrFolder = as.linkerFolder();
    auto lkr = lkrFolder.empty() ? std::nullopt
                                 : plat::readFile(plat::joinPath(lkrFolder, dev.linkerScript));
    if (!header || !lkr) {
        fail("The gputils files that describe the " + dev.name + " (" + dev.headerFile + ", " +
             dev.linkerScript + ") cannot be found; check the gputils installation.");
        return false;
    }
    // The header supplies register and bit addresses and the linker script the RAM ranges; the
    // checks below require both to have yielded what code generation depends on.
    parseProcessorHeader(*header, dev);
    parseLinkerScript(*lkr, dev);
    for (const char* r : {"STATUS", "FSR", "INDF", "PCLATH"})
        if (!dev.registerAddress(r) || dev.gpr.empty()) {
            fail("The gputils description of the " + dev.name + " is incomplete (" + r + ").");
            return false;
        }

    bool internalOsc = false;
    auto config = chooseConfig(dev, target, m_diags, internalOsc);
    if (m_diags.hasErrors())
        return false;

    // Source text by (file, line), so that generated code can quote the BASIC line it came from.
    std::map<std::pair<int, int>, std::string> lineText;
    for (const auto& l : merged.lines)
        lineText.emplace(std::make_pair(l.pos.file, l.pos.line), l.text);
    // The assembler runs in a private folder beside the source and its outputs are renamed into
    // place afterwards: a rename replaces a link planted at an output's name, where gpasm would
    // write through it to wherever it points.
    std::string scratchError;
    plat::ScratchFolder scratch(plat::extractFileDir(m_asmPath), &scratchError);
    if (!scratch.valid()) {
        fail("The assembler cannot be run: " + scratchError);
        return false;
    }
    const std::string asmName = plat::extractFileName(m_asmPath);
    const std::string outBase = plat::changeFileExt(asmName, "");
    const std::string scratchAsm = scratch.file(asmName);
    const std::string scratchHex = scratch.file(outBase + ".hex");
    // What the assembler made goes beside the source, the HEX file only from a build that
    // succeeded.
    auto publish = [&](bool withHex) {
        bool ok = true;
        if (plat::fileExists(scratchAsm) && !scratch.moveInto(asmName, m_asmPath)) {
            fail("The assembler file " + m_asmPath + " cannot be written");
            ok = false;
        }
        for (const char* ext : {".lst", ".cod"})
            if (plat::fileExists(scratch.file(outBase + ext)))
                (void)scratch.moveInto(outBase + ext, plat::changeFileExt(m_asmPath, ext));
        if (withHex && ok && !scratch.moveInto(outBase + ".hex", m_hexPath)) {
            fail("The HEX file " + m_hexPath + " cannot be written");
            ok = false;
        }
        return ok;
    };
    TAssembler assembler(m_assembler);
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The first attempt assumes the program fits one page; a larger one is built again
        // with page selection before every jump.
        TDiagnostics diags;
        TCodeGenOptions opt;
        opt.xtalMHz = target.xtal;
        opt.xtalPos = target.xtalPos;
        opt.internalOscillator = internalOsc;
        opt.pageselWords = 0;
        if (attempt == 1)
            opt.pageselWords = dev.pageCount > 2 ? 2 : 1;
        opt.includeExists = [this](const std::string& n) { return includeExists(n); };
        opt.sourceText = [&lineText](TSourcePos pos) {
            auto it = lineText.find({pos.file, pos.line});
            return it == lineText.end() ? std::string() : it->second;
        };
        TCodeGen gen(dev, diags, opt);
        bool ok = gen.generate(program);
        if (!ok) {
            m_diags.append(diags);
            return false;
        }
        std::string allocError;
        if (!gen.code().allocate(allocError)) {
            m_diags.append(diags);
            fail(allocError);
            return false;
        }
        TAsmOutput body = gen.code().emit(attempt == 1);

        // lines and lineSource grow together: header lines map to -1, and each body line maps to
        // its entry in body.lineSource. Line n of the assembler file therefore corresponds to
        // lineSource[n - 1].
        std::vector<std::string> lines;
        std::vector<int> lineSource;
        auto add = [&](const std::string& l) {
            lines.push_back(l);
            lineSource.push_back(-1);
        };
        char mhz[32];
        // "%g" gives "4" for 4 MHz and "20" for 20 MHz, with no trailing zeros.
        std::snprintf(mhz, sizeof mhz, "%g", target.xtal);
        add("; " + plat::extractFileName(m_asmPath) +
            ": generated by the Torvex BASIC compiler "
            "for the " +
            dev.name + " at " + mhz + " MHz");
        add("\tlist\tp=" + plat::toLowerAscii(dev.name) + ", r=dec");
        add("\terrorlevel\t-302, -306");
        add("\t#include\t<" + dev.headerFile + ">");
        if (!config.empty()) {
            std::string c;
            for (const auto& [name, value] : config)
                c += (c.empty() ? "" : ", ") + name + " = " + value;
            add("\tconfig\t" + c);
        }
        add("#define _maxram " + std::to_string(dev.ramSize()));
        add("#define _maxmem " + std::to_string(dev.programSize));
        add("#define _core 14");
        for (const auto& l : plat::splitLines(gen.symbolDefinitions()))
            add(l);
        add("\torg\t0");
        auto bodyLines = plat::splitLines(body.text);
        for (size_t i = 0; i < bodyLines.size(); ++i) {
            lines.push_back(bodyLines[i]);
            lineSource.push_back(i < body.lineSource.size() ? body.lineSource[i] : -1);
        }
        add("\tend");

        std::string writeError;
        // Removing the old scratch HEX first keeps a file left by an earlier attempt from being
        // read as this run's output.
        plat::removeFile(scratchHex);
        if (!plat::writeFile(scratchAsm, plat::joinLinesCRLF(lines), &writeError)) {
            m_diags.append(diags);
            fail("The assembler file " + m_asmPath + " cannot be written: " + writeError);
            return false;
        }
        plat::removeFile(m_hexPath);
        TToolRun run = assembler.assemble(scratchAsm);
        if (!run.error.empty()) {
            m_diags.append(diags);
            fail("The assembler " + m_assembler + " is needed to build the HEX file, but " +
                 run.error + ". Install the gputils package (or put gpasm on the PATH).");
            publish(false);
            return false;
        }
        // A non-zero exit fails the build, and so does any message of kind "Error", even with a
        // zero exit.
        bool asmFailed = run.exitCode != 0;
        const auto& sources = gen.sources();
        bool tooLarge = false;
        TDiagnostics asmDiags;
        std::vector<std::string> asmRaw;
        for (const auto& m : parseAssemblerMessages(run.output)) {
            if (m.kind == "Message")
                continue;
            if (m.text.find("exceeds maximum range") != std::string::npos) {
                // Code beyond the program memory: one clear message instead of one per word.
                tooLarge = true;
                continue;
            }
            // A message maps to a BASIC position only when it names the ".ASM" file and its line
            // is in range. Unmapped errors are kept verbatim, and unmapped warnings are dropped.
            int src = -1;
            if (plat::iequals(plat::extractFileName(m.file), plat::extractFileName(m_asmPath)) &&
                m.line >= 1 && m.line <= static_cast<int>(lineSource.size()))
                src = lineSource[m.line - 1];
            bool isError = m.kind == "Error";
            if (isError)
                asmFailed = true;
            if (src >= 0 && src < static_cast<int>(sources.size())) {
                if (isError)
                    asmDiags.error(sources[src], "Assembler: " + m.text);
                else
                    asmDiags.warning(sources[src], "Assembler: " + m.text);
            } else if (isError) {
                asmRaw.push_back(m.raw);
            }
        }
        if (tooLarge) {
            // What else the assembler says then (a clash at the configuration word) follows
            // from the size alone.
            m_diags.append(diags);
            fail("The program does not fit the " + std::to_string(dev.programSize) +
                 " words of program memory of the " + dev.name);
            publish(false);
            return false;
        }
        // m_asmErrors is overwritten rather than appended, since each attempt's assembler output
        // stands alone.
        diags.append(asmDiags);
        m_asmErrors = asmRaw;
        if (asmFailed) {
            // The generic exit-status message appears only when nothing else explains the failure.
            if (m_asmErrors.empty() && !diags.hasErrors())
                m_asmErrors.push_back("The assembler " + m_assembler + " failed (exit status " +
                                      std::to_string(run.exitCode) + ")");
            m_diags.append(diags);
            publish(false);
            return false;
        }
        auto hexText = plat::readFile(scratchHex);
        std::string hexError;
        auto image = hexText ? parseIntelHex(*hexText, &hexError) : std::nullopt;
        if (!image) {
            m_diags.append(diags);
            fail("The HEX file " + m_hexPath + " the assembler wrote cannot be read" +
                 (hexError.empty() ? std::string() : ": " + hexError));
            publish(false);
            return false;
        }
        // Only words below 0x2000 count as program memory here; the highest such address decides
        // whether to retry and whether the program fits.
        int64_t highest = image->highestWordBelow(0x2000);
        // On the first attempt, a multi-page device whose code reaches past the first page is
        // built again with page selection. For example, a pageSize of 2048 and a highest word of
        // 2048 retries.
        if (attempt == 0 && dev.pageCount > 1 && highest >= dev.pageSize)
            continue;
        // Example: a highest word of 1024 on a device of 1024 words reports a need of 1025.
        if (highest >= dev.programSize) {
            m_diags.append(diags);
            fail("The program needs " + std::to_string(highest + 1) +
                 " words of program memory, but the " + dev.name + " has " +
                 std::to_string(dev.programSize));
            publish(false);
            return false;
        }
        m_diags.append(diags);
        if (!publish(true))
            return false;
        TUsage usage;
        usage.device = dev.name;
        // RAM use comes from the code generator's allocation, and the frequency is rounded to
        // whole MHz, so 3.58 is reported as 4.
        usage.programWords = image->wordsBelow(0x2000);
        usage.ramBytes = gen.code().ramUsed();
        usage.mhz = static_cast<int>(std::lround(target.xtal));
        m_successText = formatSuccessResults(usage, m_diags, m_files);
        return true;
    }
    return false;
}

// Removes the HEX path and its case-resolved variant before compiling, and again after any
// failure, so no HEX file is left unless this build succeeded.
int TCompilerDriver::run() {
    // A HEX file from an earlier build must never be mistaken for this one's.
    plat::removeFile(m_hexPath);
    std::string resolvedHex = plat::ResolvePathCase(m_hexPath);
    if (resolvedHex != m_hexPath)
        plat::removeFile(resolvedHex);
    bool ok = false;
    // A std::exception anywhere in compile() becomes a plain failure message instead of ending the
    // process without a results file.
    try {
        ok = compile();
    } catch (const std::exception& e) {
        fail(std::string("Internal compiler error: ") + e.what());
        ok = false;
    }
    std::string text;
    if (ok) {
        text = m_successText;
    } else {
        plat::removeFile(m_hexPath);
        // Guarantees that a failed build's results file carries at least one message.
        if (m_diags.items().empty() && m_plain.empty() && m_asmErrors.empty())
            fail("The compilation failed");
        text = formatFailureResults(m_diags, m_files, m_asmErrors, m_plain);
    }
    std::string err;
    // The results file is replaced atomically, so the front end never reads a half-written file.
    if (!plat::replaceFileAtomic(m_resultsPath, text, &err)) {
        std::fprintf(stderr, "app: the results file %s cannot be written: %s\n",
                     m_resultsPath.c_str(), err.c_str());
        return 1;
    }
    // The results file now tells the outcome, errors included. A non-zero status would make
    // the front end replace it with a bare "ERROR" and every message would be lost, so only a
    // results file that could not be written counts as the compiler failing.
    (void)ok;
    return 0;
}

} // namespace tvc
