#include "programmers/cProgrammerLaunch.h"

#include "platform/FileUtil.h"
#include "platform/FolderScan.h"
#include "platform/ProcessTree.h"
#include "platform/TextUtil.h"
#include "programmers/cProgrammerProcess.h"
#include "programmers/cProgrammers.h"
#include "programmers/cSearchThread.h"

#include <cstdlib>

namespace {

void showError(TProgrammerHost& host, const std::string& message) {
    if (host.ShowError)
        host.ShowError(message);
}

void processStarted(TProgrammerHost& host) {
    if (host.ProcessStarted)
        host.ProcessStarted();
}

/// The program a folder and a file name stand for; empty unless the folder is an absolute
/// path (a relative one would depend on whatever the current folder happens to be) and the
/// name is a plain file name. A name with Windows spelling ("MPLAB.exe") that is not in the
/// folder as spelt stands for the program the folder holds under that name in another letter
/// case or without ".exe".
std::string programIn(std::string_view folder, std::string_view fileName) {
    if (!plat::isAbsolutePath(folder) || !IsPlainFileName(fileName))
        return {};
    const std::string dir = plat::excludeTrailingSlash(folder);
    const std::string spelt = plat::joinPath(dir, fileName);
    if (plat::fileExists(spelt) || !plat::iendsWith(fileName, ".exe"))
        return spelt;
    for (const auto& e : plat::listFolder(dir).entries) {
        const std::string candidate = plat::joinPath(dir, e.name);
        if (SearchNameMatches(fileName, e.name) && plat::isExecutableFile(candidate))
            return candidate;
    }
    return spelt;
}

bool folderHolds(std::string_view folder, std::string_view fileName) {
    const std::string program = programIn(folder, fileName);
    return !program.empty() && plat::fileExists(program);
}

/// The folders of PATH, where command-line programmers are installed on this platform.
std::vector<std::string> searchPathFolders() {
    std::vector<std::string> out;
    if (const char* path = std::getenv("PATH"))
        for (const auto& folder : plat::splitOn(path, ':'))
            if (plat::isAbsolutePath(folder))
                out.push_back(plat::excludeTrailingSlash(folder));
    return out;
}

} // namespace

bool IsPlainFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

void ValidateRedirect(TProgrammer& programmer, TProgrammerHost& host) {
    if (programmer.PluginRedirect) {
        std::optional<bool> plugin;
        if (host.FindRedirectPlugin)
            plugin = host.FindRedirectPlugin(programmer.PluginRedirectName);
        programmer.PluginRedirect = plugin.value_or(false);
    }
    if (host.RefreshLoaderCommands)
        host.RefreshLoaderCommands();
}

std::optional<std::string> FindProgramFolder(std::string_view fileName,
                                             const std::string& compilerFolder) {
    if (!IsPlainFileName(fileName))
        return std::nullopt;
    std::vector<std::string> folders{compilerFolder, TProgrammer::LoaderFallbackFolder()};
    for (auto& f : searchPathFolders())
        folders.push_back(std::move(f));
    for (const auto& folder : folders)
        if (folderHolds(folder, fileName))
            return plat::excludeTrailingSlash(folder);
    return std::nullopt;
}

std::string ProgramInFolder(std::string_view folder, std::string_view fileName) {
    return folderHolds(folder, fileName) ? programIn(folder, fileName) : std::string();
}

void LocateProgrammer(TProgrammer& programmer, TProgrammerHost& host) {
    const std::string& fileName = programmer.Current.Filename;
    if (folderHolds(programmer.Current.Path, fileName) || !IsPlainFileName(fileName))
        return;
    if (auto folder = FindProgramFolder(fileName, host.CompilerFolder ? host.CompilerFolder()
                                                                      : std::string())) {
        programmer.SetPath(*folder);
        return;
    }
    if (host.FolderSearch)
        if (auto found = host.FolderSearch(ProgrammerMessages::Searching, fileName))
            programmer.SetPath(*found);
}

bool LaunchProgrammer(TProgrammer& programmer, TProcess& process, const std::string& hexFile,
                      const std::string& device, TProgrammerHost& host, const TClosePolls& polls) {
    ValidateRedirect(programmer, host);
    if (programmer.PluginRedirect) {
        if (!host.StartRedirectPlugin || !host.StartRedirectPlugin(programmer.PluginRedirectName))
            showError(host, ProgrammerMessages::LocatePlugin);
        return true;
    }

    LocateProgrammer(programmer, host);
    programmer.HexFile = hexFile;
    programmer.TargetDevice = device;
    // Without a HEX file there is nothing to program; the commands check it beforehand.
    if (!plat::fileExists(programmer.HexFile))
        return false;

    const TProgrammerObject& current = programmer.Current;
    const std::string program = programIn(current.Path, current.Filename);
    if (program.empty() || !plat::dirExists(current.Path)) {
        showError(host, ProgrammerMessages::LocateProgrammer);
        return false;
    }
    if (CloseProgrammerProcess(process, polls) != 0) {
        showError(host, ProgrammerMessages::CloseProgrammer);
        return false;
    }

    const TCommandLine line = programmer.BuildCommandLine();
    if (programmer.HasHook()) {
        const std::string hook = programIn(TProgrammer::HookFolder(), plat::trim(current.Hook));
        if (hook.empty() || !plat::fileExists(hook)) {
            showError(host, ProgrammerMessages::LocateHook);
            return false;
        }
        if (!line.ok()) {
            showError(host, line.Error);
            return false;
        }
        if (!StartProgrammerProcess(hook, line.Arguments, current.Path, process))
            showError(host, ProgrammerMessages::StartProgrammer);
        else
            processStarted(host);
        return false;
    }

    // A plug-in may take the programming over while it handles notification 257; the start
    // goes on when they have answered.
    auto start = [&programmer, &process, &host, program, line, path = current.Path,
                  params = current.Params](bool takenOver) {
        if (takenOver)
            return;
        if (!line.ok()) {
            showError(host, line.Error);
            return;
        }
        if (!StartProgrammerProcess(program, line.Arguments, path, process)) {
            showError(host, ProgrammerMessages::StartProgrammer);
            return;
        }
        processStarted(host);
        const TParamParts parts = TProgrammer::SplitParams(params);
        if (programmer.CurrentIsMPLAB())
            ApplyMPLABWindowOptions(process, " " + parts.Command);
        else
            SendProgrammerKeys(process, parts.Options);
    };
    if (host.PluginsTakeOver)
        host.PluginsTakeOver(start);
    else
        start(false);
    return false;
}

std::vector<std::string> LoaderSwitches(TLoaderCommand command) {
    switch (command) {
    case TLoaderCommand::Window:
        return {"-iwindow"};
    case TLoaderCommand::Options:
        return {"-ioptions"};
    case TLoaderCommand::Verify:
        return {"-iverify"};
    case TLoaderCommand::Read:
        return {"-iread", "-winshow"};
    case TLoaderCommand::Information:
        return {"-iinformation"};
    case TLoaderCommand::Erase:
        return {"-ierase"};
    }
    return {};
}

std::vector<std::string> LoaderArguments(std::string_view activeFile, TLoaderCommand command) {
    // The loader's window and its options open without a file too; the device commands
    // need one.
    std::vector<std::string> args;
    if (!activeFile.empty())
        args.push_back(plat::changeFileExt(activeFile, ".hex"));
    else if (command != TLoaderCommand::Window && command != TLoaderCommand::Options)
        return {};
    for (auto& s : LoaderSwitches(command))
        args.push_back(std::move(s));
    return args;
}

std::string FindLoaderProgram(const TProgrammer& programmer) {
    const TProgrammerObject* loader = programmer.FindByName(DefaultProgrammerName);
    if (!loader)
        return {};
    if (folderHolds(loader->Path, loader->Filename))
        return programIn(loader->Path, loader->Filename);
    if (folderHolds(TProgrammer::LoaderFallbackFolder(), loader->Filename))
        return programIn(TProgrammer::LoaderFallbackFolder(), loader->Filename);
    return {};
}

void RunLoader(TProgrammer& programmer, TProcess& process, const std::vector<std::string>& args,
               TProgrammerHost& host, const TClosePolls& polls) {
    TProgrammerObject* loader = programmer.FindByName(DefaultProgrammerName);
    if (!loader) {
        showError(host, ProgrammerMessages::LocateLoader);
        return;
    }
    if (!folderHolds(loader->Path, loader->Filename)) {
        if (folderHolds(TProgrammer::LoaderFallbackFolder(), loader->Filename)) {
            loader->Path = TProgrammer::LoaderFallbackFolder();
        } else if (host.FolderSearch && IsPlainFileName(loader->Filename)) {
            const std::string fileName = loader->Filename;
            if (auto found = host.FolderSearch(ProgrammerMessages::Searching, fileName)) {
                // The search runs the window's event loop: look the definition up again.
                loader = programmer.FindByName(DefaultProgrammerName);
                if (!loader) {
                    showError(host, ProgrammerMessages::LocateLoader);
                    return;
                }
                loader->Path = *found;
            }
        }
    }
    const std::string program = programIn(loader->Path, loader->Filename);
    if (program.empty() || !plat::fileExists(program)) {
        showError(host, ProgrammerMessages::LocateLoader);
        return;
    }
    const std::string folder = loader->Path;
    if (CloseProgrammerProcess(process, polls) != 0) {
        showError(host, ProgrammerMessages::CloseProgrammer);
        return;
    }
    if (!StartProgrammerProcess(program, args, folder, process))
        showError(host, ProgrammerMessages::StartLoader);
    else
        processStarted(host);
}
