#pragma once
// The programmer process: starting it from an argument vector, telling whether it still runs,
// asking the one that was recorded to close before the next start, and the key strokes and
// window actions a definition's option part asks for.

#include "platform/Process.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// The exit code of a process that has not ended.
inline constexpr uint32_t kStillActive = 259;

/// The record of the programmer (or bootloader) started last; empty when none was started or
/// it was closed.
struct TProcess {
    /// Owns the child: it is reaped through this object, so its id stays ours while it runs.
    plat::Process Process;
    uint32_t ProcessId = 0;
    /// The program that was started, lower-cased and trimmed.
    std::string Program;

    bool HasProcess() const { return ProcessId != 0; }
    /// Forgets the process (a child still running is left to run).
    void Clear();
};

/// Starts program (an absolute path) with the arguments, each passed as it is, in the working
/// folder; the environment does not wait for it. On failure the record is cleared and err
/// says why.
[[nodiscard]] bool StartProgrammerProcess(const std::string& program,
                                          const std::vector<std::string>& arguments,
                                          const std::string& workingFolder, TProcess& record,
                                          std::string* err = nullptr);

/// True while the recorded process has not ended.
bool IsProcessRunning(TProcess& record);

/// How long closing waits: polls × interval, at most twice.
struct TClosePolls {
    int Count = 25;
    int IntervalMs = 100;
};

/// Closes the programmer left from an earlier start: the windows of the recorded process
/// receive the close request; a process without windows, or one still running after the
/// polls, is asked to terminate. Only the recorded process is addressed. 0 when it has ended
/// (the record is then cleared), kStillActive when it still runs.
uint32_t CloseProgrammerProcess(TProcess& record, const TClosePolls& polls = {});

/// One key stroke of an option part such as "alt+P, ctrl+W".
struct TProgrammerKey {
    enum class Modifier { None, Alt, Ctrl };
    Modifier Mod = Modifier::None;
    /// The key code: for a letter, that of its capital (the key, whatever the case written).
    int KeyCode = 0;

    bool operator==(const TProgrammerKey&) const = default;
};

/// The key strokes of an option part; items whose key text is empty are left out.
std::vector<TProgrammerKey> ParseProgrammerKeys(std::string_view keyText);

/// Sends the key strokes of the option part to the programmer's windows. Programs of other
/// makers own no window this platform can address, so nothing is sent; the keys are parsed
/// so that a template's option part stays checked. Returns the keys that were asked for.
std::vector<TProgrammerKey> SendProgrammerKeys(TProcess& record, std::string_view keyText);

/// The MPLAB window actions of an option text ("maximize=true, start=true").
enum class TMPLABWindowAction { Maximize, Minimize, Start };
std::vector<TMPLABWindowAction> ParseMPLABWindowOptions(std::string_view optionText);

/// Applies the MPLAB window actions. MPLAB's windows cannot be addressed here: the actions
/// are parsed and not performed. Returns the actions that were asked for.
std::vector<TMPLABWindowAction> ApplyMPLABWindowOptions(TProcess& record,
                                                        std::string_view optionText);
