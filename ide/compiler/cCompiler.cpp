#include "compiler/cCompiler.h"

#include "compiler/cCompilerResults.h"
#include "platform/FileInfo.h"
#include "platform/FileUtil.h"
#include "platform/Folders.h"
#include "platform/SettingsStore.h"
#include "platform/TextUtil.h"
#include "platform/VersionInfo.h"

namespace {

/// How many of the last output lines of a front end that left no results are shown.
constexpr size_t kOutputLinesShown = 5;

/// A sub-folder of folder, found in any letter case; "" when there is none.
std::string subFolder(const std::string& folder, std::string_view name) {
    std::string exact = plat::joinPath(folder, name);
    if (plat::dirExists(exact))
        return exact;
    for (const auto& e : plat::listDir(folder))
        if (e.isDir && plat::iequals(e.name, name))
            return plat::joinPath(folder, e.name);
    return {};
}

/// A program file in folder, found in any letter case; "" when there is none.
std::string programIn(const std::string& folder, std::string_view name) {
    if (folder.empty() || name.empty())
        return {};
    std::string exact = plat::joinPath(folder, name);
    if (plat::fileExists(exact))
        return std::string(name);
    for (const auto& e : plat::listDir(folder))
        if (!e.isDir && plat::iequals(e.name, name))
            return e.name;
    return {};
}

} // namespace

std::string TCompiler::frontEndFailure(const TConsoleRun& run) const {
    const std::string program = FrontEndName.empty() ? std::string("the front end") : FrontEndName;
    if (!run.Started)
        return "Unable to start the compiler front end " + FrontEndPath() +
               (run.Error.empty() ? std::string() : " (" + run.Error + ")");
    if (run.Signalled)
        return "The compiler front end " + program + " stopped abnormally (signal " +
               std::to_string(run.ExitCode - 128) + ") without writing its results";
    return "The compiler front end " + program + " ended (exit code " +
           std::to_string(run.ExitCode) + ") without writing its results";
}

TCompiler::TCompiler(TCompilerResults& results) : m_results(results) {}

TCompiler::~TCompiler() = default;

void TCompiler::LoadPath(const TSettingsStore& store) {
    if (auto path = store.ReadString(SettingsKey("Compiler"), "Path"))
        SetCompilerPath(*path);
}

void TCompiler::SavePath(TSettingsStore& store) const {
    store.WriteString(SettingsKey("Compiler"), "Path", CompilerPath);
}

void TCompiler::SetCompilerPath(const std::string& folder) {
    if (folder.empty() || !plat::dirExists(folder))
        return;
    CompilerPath = folder.size() > 1 ? plat::excludeTrailingSlash(folder) : folder;
    // The bundled compiler has "Includes"; others may spell it in any case, or use "inc".
    IncludePath = subFolder(CompilerPath, "includes");
    if (IncludePath.empty()) {
        IncludePath = subFolder(CompilerPath, "inc");
        if (IncludePath.empty())
            IncludePath = plat::joinPath(CompilerPath, "inc");
    }
    for (const auto& name : FrontEndNames) {
        std::string found = programIn(CompilerPath, name);
        if (!found.empty()) {
            FrontEndName = found;
            break;
        }
    }
}

std::string TCompiler::FrontEndPath() const {
    if (CompilerPath.empty() || FrontEndName.empty())
        return {};
    return plat::joinPath(CompilerPath, FrontEndName);
}

bool TCompiler::FrontEndExists() const {
    std::string p = FrontEndPath();
    return !p.empty() && plat::fileExists(p);
}

bool TCompiler::LocateInstalled() {
    const bool configured = !CompilerPath.empty() && plat::dirExists(CompilerPath);
    std::string installed;
    {
        TSettingsStore machine = TSettingsStore::LocalMachine();
        if (auto v = machine.ReadString(kInstallKey, kInstallValue))
            installed = StripQuotes(*v);
    }
    SetCompilerPath(installed);
    if (FrontEndExists())
        return true;
    // The IDE is built together with a compiler of its own: on a machine where nothing points
    // elsewhere, the program folder is the installation.
    const bool installKeyValid = !installed.empty() && plat::dirExists(installed);
    if (!configured && !installKeyValid) {
        std::string app = GetAppFolder();
        for (const auto& name : FrontEndNames) {
            if (!programIn(app, name).empty()) {
                SetCompilerPath(app);
                break;
            }
        }
    }
    return FrontEndExists();
}

void TCompiler::SetIdleHandler(std::function<void(TConsole&)> handler) {
    Console.OnIdle = std::move(handler);
}

bool TCompiler::Compile(const std::string& sourceFile) {
    if (BeginCompile(sourceFile))
        Console.Wait();
    return EndCompile();
}

std::string TCompiler::removeStaleOutputs(const std::string& source) const {
    // A results file left by an earlier run must never pass for the outcome of this one, so
    // it goes whoever wrote it; when it cannot go, nothing this run writes could be judged.
    for (const auto& stale : DerivedFileVariants(source, ".tde"))
        if (!plat::removeFile(stale) && plat::entryExists(stale))
            return "The results file " + stale +
                   " of an earlier compilation cannot be removed (it may belong to another "
                   "user): remove it, or compile in a folder of your own";
    // A HEX or assembler file of another user (or a link in its place) could stay where the
    // compiler fails to replace it, and "Compile and Program" would then program it. The
    // user's own stay until the compiler replaces them.
    const std::pair<const char*, const char*> outputs[] = {{".hex", "HEX"}, {".ASM", "assembler"}};
    for (const auto& [ext, kind] : outputs)
        for (const auto& file : DerivedFileVariants(source, ext)) {
            auto status = plat::entryStatus(file);
            if (status && plat::ownedByThisUser(*status))
                continue;
            if (!plat::removeFile(file) && plat::entryExists(file))
                return std::string("The ") + kind + " file " + file +
                       " of another user cannot be removed: remove it, or compile in a folder "
                       "of your own";
        }
    return {};
}

std::string TCompiler::notWrittenByThisRun(const std::string& path) const {
    auto status = plat::entryStatus(path);
    if (!status)
        return "it is not a regular file";
    if (!plat::ownedByThisUser(*status))
        return "it belongs to another user";
    if (status->lastWriteTime < m_startTime)
        return "it is older than this compilation";
    return {};
}

void TCompiler::failWith(const std::vector<std::string>& messages, bool withOutput) {
    std::vector<std::string> lines{"ERROR"};
    lines.insert(lines.end(), messages.begin(), messages.end());
    if (withOutput) {
        std::vector<std::string> said;
        for (const auto& l : plat::splitLines(Console.LastRun().Output))
            if (!plat::trimView(l).empty())
                said.push_back(plat::trim(l));
        const size_t first = said.size() > kOutputLinesShown ? said.size() - kOutputLinesShown : 0;
        // Its last words help the user more than nothing; the prefix keeps them from reading
        // as messages of their own.
        for (size_t i = first; i < said.size(); ++i)
            lines.push_back(FrontEndName + ": " + said[i]);
    }
    // Written as the front end writes its own failure, so the file carries it like any other;
    // where it cannot be written (a file of another user is in the way) the messages still
    // reach the user.
    const std::string resultsFile = ResultsFileName(m_source);
    const std::string text = plat::joinLinesCRLF(lines);
    const bool written = plat::writeFileAtomic(resultsFile, text);
    m_results.LoadText(m_source, written ? resultsFile : std::string(), text);
}

bool TCompiler::BeginCompile(const std::string& sourceFile) {
    m_source = plat::absolutePath(sourceFile);
    m_startTime = plat::fileClockNow();
    m_beginError = removeStaleOutputs(m_source);
    if (!m_beginError.empty())
        return false;
    return Console.Start(CompilerPath, FrontEndName, m_source);
}

bool TCompiler::EndCompile() {
    const std::string& source = m_source;
    if (!m_beginError.empty()) {
        failWith({m_beginError}, false);
        return false;
    }
    RestoreLongNames(source);
    const TConsoleRun& run = Console.LastRun();

    if (run.Cancelled) {
        // Whatever the stopped programs left half-written is not a result. The front end
        // reports a cancel with this line; writing it keeps the outcome with the file.
        for (const auto& partial : DerivedFileVariants(source, ".tde"))
            plat::removeFile(partial);
        const std::string resultsFile = ResultsFileName(source);
        const std::string text = plat::joinLinesCRLF({"ERROR", "\tCompilation Cancelled"});
        const bool written = plat::writeFileAtomic(resultsFile, text);
        m_results.LoadText(source, written ? resultsFile : std::string(), text);
        return m_results.Succeeded();
    }

    const std::string resultsFile = ResultsFileName(source);
    if (!plat::entryExists(resultsFile)) {
        // The front end wrote nothing: it could not start, crashed or was killed.
        failWith({frontEndFailure(run)}, true);
        return false;
    }
    if (std::string why = notWrittenByThisRun(resultsFile); !why.empty()) {
        failWith({"The results file " + resultsFile + " was not written by this compilation (" +
                      why + ")",
                  frontEndFailure(run)},
                 true);
        return false;
    }
    m_results.Load(source);
    if (!m_results.Succeeded())
        return false;
    // The front end's own word on its run outweighs a results file without errors.
    if (!run.Started || run.Signalled || run.ExitCode != 0) {
        const std::string program =
            FrontEndName.empty() ? std::string("the front end") : FrontEndName;
        failWith({"The compiler front end " + program + " reported a failure (" +
                  (run.Signalled ? "signal " + std::to_string(run.ExitCode - 128)
                                 : "exit code " + std::to_string(run.ExitCode)) +
                  ") although its results hold no error"},
                 true);
        return false;
    }
    const std::pair<const char*, const char*> outputs[] = {{".hex", "HEX"}, {".ASM", "assembler"}};
    for (const auto& [ext, kind] : outputs) {
        const std::string file = DerivedFileName(source, ext);
        if (!plat::entryExists(file))
            continue;
        if (std::string why = notWrittenByThisRun(file); !why.empty()) {
            failWith({std::string("The ") + kind + " file " + file +
                      " was not written by this compilation (" + why + ")"},
                     false);
            return false;
        }
    }
    return true;
}

std::string TCompiler::CompilerFileName(int index) {
    switch (index) {
    case 0:
        return "app_1";
    case 1:
        return "app";
    case 2:
        return "app_2";
    case 3:
        return "app_3";
    default:
        return {};
    }
}

std::optional<plat::VersionRecord> TCompiler::versionOf(const std::string& program) const {
    if (CompilerPath.empty() || program.empty())
        return std::nullopt;
    const std::string path = plat::joinPath(CompilerPath, program);
    auto mod = plat::fileModTime(path);
    if (!mod)
        return std::nullopt;
    // Each reading starts the program: the About box asks several times for the same one.
    auto it = m_versions.find(path);
    if (it == m_versions.end() || it->second.modTime != *mod)
        it = m_versions.insert_or_assign(path, CachedVersion{*mod, plat::readProgramVersion(path)})
                 .first;
    return it->second.record;
}

std::string TCompiler::FrontEndVersion() const {
    auto rec = versionOf(FrontEndName);
    return rec ? rec->versionText() : std::string();
}

std::string TCompiler::CompilerVersion(int index) const {
    auto rec = versionOf(CompilerFileName(index));
    return rec ? rec->versionText() : std::string();
}

std::string TCompiler::CompilerLegalText(int index) const {
    auto rec = versionOf(CompilerFileName(index));
    return rec ? rec->legalCopyright : std::string();
}

std::string TCompiler::CompilerProductName(int index) const {
    auto rec = versionOf(CompilerFileName(index));
    return rec ? rec->productName : std::string();
}

std::string TCompiler::StripQuotes(std::string_view text) {
    if (!text.empty() && text.front() == '"')
        return std::string(text.size() >= 2 ? text.substr(1, text.size() - 2) : std::string_view());
    return std::string(text);
}

std::string TCompiler::BaseName(std::string_view path) {
    std::string name = plat::extractFileName(path);
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

void TCompiler::RestoreLongNames(const std::string& /*sourceFile*/) {}
