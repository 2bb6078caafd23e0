#pragma once
// Programming a device and the bootloader commands: finding the programmer, closing the one
// started before, starting the new one by its absolute path in its own folder, and the
// redirect to a programmer plug-in. The window supplies what only it can do through
// TProgrammerHost; everything else happens here.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TProgrammer;
struct TProcess;
struct TClosePolls;

/// The status-bar messages of programming.
namespace ProgrammerMessages {
inline constexpr const char* LocatePlugin = "Unable to locate plugin";
inline constexpr const char* LocateProgrammer = "Unable to locate programmer";
inline constexpr const char* CloseProgrammer = "Unable to close programmer";
inline constexpr const char* LocateHook = "Unable to locate programmer hook";
inline constexpr const char* StartProgrammer = "Unable to start programmer";
inline constexpr const char* LocateLoader = "Unable to locate loader";
inline constexpr const char* StartLoader = "Unable to start loader process";
inline constexpr const char* Searching = "Searching for programmer, please wait...";
} // namespace ProgrammerMessages

/// What programming needs from the window and from the other subsystems. Every slot may be
/// empty; an empty slot means the step is skipped (or finds nothing).
struct TProgrammerHost {
    /// A message in the first status-bar panel with the error image.
    std::function<void(const std::string& message)> ShowError;
    /// The compiler folder (where a programmer is looked for first).
    std::function<std::string()> CompilerFolder;
    /// The folder search dialog: the folder holding fileName, or nullopt.
    std::function<std::optional<std::string>(const std::string& caption,
                                             const std::string& fileName)>
        FolderSearch;
    /// Looks up the plug-in with exactly this caption: nullopt when there is none, else
    /// whether it is a programmer plug-in.
    std::function<std::optional<bool>(const std::string& caption)> FindRedirectPlugin;
    /// Starts the redirect plug-in; false when it cannot be found.
    std::function<bool(const std::string& caption)> StartRedirectPlugin;
    /// Notification 257 to the plug-ins: calls then with whether one took the programming
    /// over, at once or later from the event loop (the wait must not block the window).
    std::function<void(std::function<void(bool takenOver)> then)> PluginsTakeOver;
    /// The enabled state of the loader commands may have changed.
    std::function<void()> RefreshLoaderCommands;
    /// A programmer or loader has just been started into the record: the owner watches for
    /// its end, so that the ended child is reaped at once rather than at the next start.
    std::function<void()> ProcessStarted;
};

/// Checks that the redirect still names a programmer plug-in (clearing it otherwise) and
/// refreshes the loader commands.
void ValidateRedirect(TProgrammer& programmer, TProgrammerHost& host);

/// Finds the programmer's folder when the stored one does not hold it: the compiler folder,
/// the bootloader folder, the folders of PATH, then the folder search. The first that holds
/// the program becomes the current programmer's folder.
void LocateProgrammer(TProgrammer& programmer, TProgrammerHost& host);

/// The first of the folders a programmer is looked for in before a search (the compiler
/// folder, the bootloader folder, the folders of PATH) that holds the program; nullopt when
/// none does or the name is not a plain file name.
std::optional<std::string> FindProgramFolder(std::string_view fileName,
                                             const std::string& compilerFolder);
/// The program file the folder holds under that name (a name with Windows spelling also in
/// another letter case or without ".exe"); empty when it holds none.
std::string ProgramInFolder(std::string_view folder, std::string_view fileName);

/// Programs the device with the HEX file through the current programmer. True only when
/// programming was handed to a redirect plug-in. The programmer itself starts once the plug-ins
/// have answered notification 257, which may be after the return: programmer, process and host
/// must outlive that answer.
bool LaunchProgrammer(TProgrammer& programmer, TProcess& process, const std::string& hexFile,
                      const std::string& device, TProgrammerHost& host, const TClosePolls& polls);

/// The bootloader commands.
enum class TLoaderCommand { Window, Options, Verify, Read, Information, Erase };

/// The switches a bootloader command appends after the HEX file.
std::vector<std::string> LoaderSwitches(TLoaderCommand command);
/// The arguments of a bootloader command for the active file: its HEX file, then the
/// switches. Without an active file the window and options commands get their switch alone,
/// the others nothing (empty).
std::vector<std::string> LoaderArguments(std::string_view activeFile, TLoaderCommand command);

/// Starts the bootloader with the arguments.
void RunLoader(TProgrammer& programmer, TProcess& process, const std::vector<std::string>& args,
               TProgrammerHost& host, const TClosePolls& polls);

/// The bootloader's program as it would be started: its definition's folder when that holds
/// it, else the bootloader folder when that does; empty when neither (or no definition).
std::string FindLoaderProgram(const TProgrammer& programmer);

/// True when a file name names a file in a folder (no folder part, not "." or "..").
bool IsPlainFileName(std::string_view name);
