#include "cCompiler.h"

#include "FileUtil.h"
#include "Folders.h"
#include "SettingsStore.h"
#include "TextUtil.h"
#include "VersionInfo.h"
#include "cCompilerResults.h"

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

void TCompiler::LoadPath() {
    const TSettingsStore& store = TSettingsStore::CurrentUser();
    if (auto path = store.ReadString(SettingsKey("Compiler"), "Path"))
        SetCompilerPath(*path);
}

void TCompiler::SavePath() const {
    TSettingsStore::CurrentUser().WriteString(SettingsKey("Compiler"), "Path", CompilerPath);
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
    const std::string source = plat::absolutePath(sourceFile);
    // A results file left by an earlier run must never pass for the outcome of this one.
    for (const auto& stale : DerivedFileVariants(source, ".tde"))
        plat::removeFile(stale);

    Console.Execute(CompilerPath, FrontEndName, source);
    RestoreLongNames(source);
    const TConsoleRun& run = Console.LastRun();

    const std::string resultsFile = ResultsFileName(source);
    if (run.Cancelled) {
        // Whatever the stopped programs left half-written is not a result. The front end
        // reports a cancel with this line; writing it keeps the outcome with the file.
        for (const auto& partial : DerivedFileVariants(source, ".tde"))
            plat::removeFile(partial);
        plat::writeFileAtomic(ResultsFileName(source),
                              plat::joinLinesCRLF({"ERROR", "\tCompilation Cancelled"}));
        m_results.Load(source);
        if (!m_results.Cancelled)
            m_results.SetCancelled(); // the file could not be written
        return m_results.Succeeded();
    }

    m_results.Load(source);
    if (m_results.ResultsFile.empty()) {
        // The front end wrote nothing: it could not start, crashed or was killed. Its failure
        // is written as the front end writes its own, so the file carries it like any other.
        std::vector<std::string> lines{"ERROR", frontEndFailure(run)};
        std::vector<std::string> said;
        for (const auto& l : plat::splitLines(run.Output))
            if (!plat::trimView(l).empty())
                said.push_back(plat::trim(l));
        const size_t first = said.size() > kOutputLinesShown ? said.size() - kOutputLinesShown : 0;
        // Its last words help the user more than nothing; the prefix keeps them from reading
        // as messages of their own.
        for (size_t i = first; i < said.size(); ++i)
            lines.push_back(FrontEndName + ": " + said[i]);
        plat::writeFileAtomic(resultsFile, plat::joinLinesCRLF(lines));
        m_results.Load(source);
        if (m_results.ResultsFile.empty()) {
            // Not even that could be written: the messages still reach the user.
            for (size_t i = 1; i < lines.size(); ++i)
                m_results.AddError(lines[i]);
        }
        return false;
    }
    return m_results.Succeeded();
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
