#pragma once
// Programmer definitions: the list the user keeps, the current programmer, the redirect to a
// programmer plug-in, their settings, and the argument list built from a definition's
// parameter template and its macros.

#include "programmers/cMPLAB.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TSettingsStore;

/// The environment's own bootloader programmer, always in the list.
inline constexpr const char* DefaultProgrammerName = "Zarnoth Loader";
/// The bootloader program's file name (no extension on this platform).
inline constexpr const char* DefaultProgrammerFilename = "znloader";
/// The placeholder of a folder that is not known yet.
inline constexpr const char* NotDefinedPath = "[not-defined]";

/// One programmer definition.
struct TProgrammerObject {
    std::string Filename;    ///< executable file name, without folder
    std::string Hook;        ///< hook program in the hook folder, or empty
    std::string Path;        ///< folder of the executable (may be a placeholder text)
    std::string DisplayName; ///< name shown to the user; the key of a definition
    std::string Params;      ///< parameter template: command part [option part]

    bool operator==(const TProgrammerObject&) const = default;
};

/// A parameter template split into its command part and its option part (the text in
/// square brackets: key strokes, or MPLAB window options).
struct TParamParts {
    std::string Command;
    std::string Options;
};

/// The arguments a programmer is started with (after the program itself), or why there are
/// none.
struct TCommandLine {
    std::vector<std::string> Arguments;
    std::string Error;
    bool ok() const { return Error.empty(); }
};

/// The values the macros of a template stand for.
struct TMacroValues {
    std::string TargetDevice;
    std::string HexFile;
    std::string AsmFile;
};

/// Splits a template into arguments: blanks (any byte up to 32) separate arguments outside
/// double quotes; a double quote opens or closes a quoted run and is dropped; "" inside a
/// quoted run stands for one double quote. No other character is special.
std::vector<std::string> SplitTemplateArguments(std::string_view text);

/// Replaces the macros in arguments already split from a template. Each macro is replaced at
/// its first place only (first argument that holds it, first place in it), matching is
/// case-sensitive, in the fixed order "$target-device$", "$hex-filename$",
/// "$long-hex-filename$", "$asm-filename$", "$long-asm-filename$". A replacement is never
/// searched again for macros and never splits its argument. Fails when "$target-device$" is
/// used and the device name is not letters and digits.
TCommandLine ExpandTemplateArguments(std::vector<std::string> args, const TMacroValues& values);

/// A device name that may reach a command line: 1 to 32 ASCII letters and digits.
bool IsValidDeviceName(std::string_view device);

/// The programmer list, the current programmer and the launch in progress.
class TProgrammer {
public:
    /// Adds the default definition and selects it.
    TProgrammer();

    /// Reads "AvailableProgrammer" and "CurrentProgrammer" below the settings root. The list
    /// always keeps the default definition: when the settings hold no list, an empty one, or
    /// one without it, it is added at the front.
    void LoadFromRegistry(const TSettingsStore& store);
    /// Writes the list, the current programmer's name and the redirect.
    void SaveToRegistry(TSettingsStore& store) const;

    /// Appends a definition (no check for a duplicate name).
    void Add(std::string_view displayName, std::string_view path, std::string_view hook,
             std::string_view params, std::string_view filename);
    /// Copies the first definition with that name (case-insensitive) into Current; false and
    /// no change when there is none.
    bool Select(std::string_view displayName);
    const TProgrammerObject* FindByName(std::string_view displayName) const;
    TProgrammerObject* FindByName(std::string_view displayName);
    bool Exists(std::string_view displayName) const { return FindByName(displayName); }
    /// Removes the first definition with that name; when it is the current one, the default
    /// definition is selected first. The default definition is never removed (false), so the
    /// current programmer always names a definition of the list.
    bool Delete(std::string_view displayName);
    void GetNames(std::vector<std::string>& list) const;
    /// Sets path, file name and template of the definition named like Current, and copies it
    /// into Current (the hook stays).
    void UpdateCurrent(std::string_view path, std::string_view filename, std::string_view params);
    /// Sets Current's folder, and that of the definition named like it.
    void SetPath(std::string_view path);

    const std::string& DisplayName() const { return Current.DisplayName; }
    const std::string& Filename() const { return Current.Filename; }
    const std::string& Hook() const { return Current.Hook; }
    const std::string& Path() const { return Current.Path; }
    bool HasHook() const;
    /// The program folder's "ProgrammerHook".
    static std::string HookFolder();
    /// The program folder's "ZNLoader", where the bootloader is looked for.
    static std::string LoaderFallbackFolder();
    /// True when Current's program is MPLAB (its macros go to the MPLAB link unexpanded).
    bool CurrentIsMPLAB() const;

    static TParamParts SplitParams(std::string_view params);
    /// The arguments for Current with HexFile and TargetDevice. With a hook, the programmer's
    /// full path comes first (the hook program receives it and then the parameters).
    TCommandLine BuildCommandLine() const;

    /// The "Verify", "Read", "Erase" and "Information" commands apply: no redirect, and the
    /// current programmer is exactly the default one.
    bool LoaderCommandsEnabled() const;

    TProgrammerObject Current;
    std::vector<TProgrammerObject> Items;
    std::string HexFile;
    std::string TargetDevice;
    bool PluginRedirect = false;
    std::string PluginRedirectName;

    /// The MPLAB link: writes an MPLAB project for the option text, HEX file and device and
    /// returns its path, or why it could not. The constructor sets it to TMPLAB's
    /// (TMPLAB::WriteProject with the program folder's override files); unset, an MPLAB
    /// definition cannot be started.
    std::function<TMPLABProject(std::string_view optionText, const std::string& hexFile,
                                const std::string& device)>
        MPLABLink;
};
