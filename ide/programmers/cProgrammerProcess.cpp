/*
 * Starts the programmer as a child process kept in a TProcess record, tells whether that child
 * still runs, and closes it before a later start. Closing first posts a close request to the
 * child's windows and then terminates it if needed. The record is the shared state:
 * StartProgrammerProcess fills it, and CloseProgrammerProcess clears it once the child has ended.
 * The key and MPLAB option parsers only read the option text. The Send and Apply wrappers return
 * the parsed lists when a process is recorded, and empty lists otherwise.
 */
#include "programmers/cProgrammerProcess.h"

#include "platform/MessageLayer.h"
#include "platform/TextUtil.h"

void TProcess::Clear() {
    Process.release();
    ProcessId = 0;
    Program.clear();
}

bool StartProgrammerProcess(const std::string& program, const std::vector<std::string>& arguments,
                            const std::string& workingFolder, TProcess& record, std::string* err) {
    // Clearing first leaves the record empty when the start below fails.
    record.Clear();
    plat::SpawnOptions options;
    options.workingFolder = workingFolder;
    options.nullInput = true;
    plat::Process child;
    if (!child.start(program, arguments, options, err))
        return false;
    record.ProcessId = uint32_t(child.pid());
    // The recorded name is trimmed and lower-cased, e.g. " /Opt/Prog " is kept as "/opt/prog".
    record.Program = plat::toLowerAscii(plat::trimView(program));
    record.Process = std::move(child);
    return true;
}

bool IsProcessRunning(TProcess& record) {
    // A record whose ProcessId is 0 is never queried, so an empty record counts as not running.
    return record.HasProcess() && record.Process.running();
}

uint32_t CloseProgrammerProcess(TProcess& record, const TClosePolls& polls) {
    // With the default polls, 25 × 100 gives 2500 ms per wait. At most two waits happen, so
    // closing takes up to 5 s.
    const int waitMs = polls.Count * polls.IntervalMs;
    uint32_t result = 0;
    if (IsProcessRunning(record)) {
        // Windows of the recorded process are asked first, as their user would close them.
        const uint32_t closeMsg = plat::RegisterWindowMessage(plat::kCloseRequestMessageName);
        // When closeMsg is 0 nothing is posted and asked stays 0, so the process is terminated
        // instead.
        const int asked =
            closeMsg ? plat::PostToProcessWindows(pid_t(record.ProcessId), closeMsg, 0, 0) : 0;
        // A program without windows can only be asked to terminate. The signal goes through
        // the process object, which refuses once the child is reaped, so it never reaches a
        // process that took over the id.
        if (asked == 0)
            record.Process.terminate();
        bool ended = record.Process.waitFor(waitMs);
        // Only a process whose windows were asked gets a second step: it is terminated and waited
        // for again. One already sent terminate is not retried.
        if (!ended && asked > 0) {
            record.Process.terminate();
            ended = record.Process.waitFor(waitMs);
        }
        // Its exit code does not matter here: a programmer that ended has closed.
        result = ended ? 0 : kStillActive;
    }
    // A record whose process is not running also yields 0, so a finished child's record is emptied
    // here too.
    if (result == 0)
        record.Clear();
    return result;
}

std::vector<TProgrammerKey> ParseProgrammerKeys(std::string_view keyText) {
    std::vector<TProgrammerKey> keys;
    // A blank text yields no keys without splitting, e.g. "alt+P, ctrl+w, x" gives Alt P, Ctrl W
    // and plain X, while "  " gives none.
    if (plat::trimView(keyText).empty())
        return keys;
    for (const auto& raw : plat::splitOn(keyText, ',')) {
        const std::string_view item = plat::trimView(raw);
        TProgrammerKey key;
        std::string_view keyPart = item;
        // Only the first '+' splits the item. An unknown modifier such as "shift+Q" leaves Mod at
        // None but still keeps the key Q.
        const size_t plus = item.find('+');
        if (plus != std::string_view::npos) {
            const std::string mod = plat::toLowerAscii(plat::trimView(item.substr(0, plus)));
            if (mod == "alt")
                key.Mod = TProgrammerKey::Modifier::Alt;
            else if (mod == "ctrl")
                key.Mod = TProgrammerKey::Modifier::Ctrl;
            keyPart = plat::trimView(item.substr(plus + 1));
        }
        // An item such as "alt+", or an empty one between two commas, has no key and is skipped.
        if (keyPart.empty())
            continue;
        // A key letter names the key, whatever its case: "alt+p" is Alt with P.
        key.KeyCode = static_cast<unsigned char>(plat::asciiUpper(keyPart.front()));
        keys.push_back(key);
    }
    return keys;
}

std::vector<TProgrammerKey> SendProgrammerKeys(TProcess& record, std::string_view keyText) {
    // Without a recorded process nothing is parsed and the list is empty.
    if (!record.HasProcess())
        return {};
    return ParseProgrammerKeys(keyText);
}

std::vector<TMPLABWindowAction> ParseMPLABWindowOptions(std::string_view optionText) {
    std::vector<TMPLABWindowAction> actions;
    // Lower-casing the whole text first lets keys and values match in any case, so "Maximize=TRUE"
    // counts.
    const std::string text = plat::toLowerAscii(optionText);
    for (const auto& raw : plat::splitOn(text, ',')) {
        const std::string_view item = plat::trimView(raw);
        const size_t eq = item.find('=');
        if (eq == std::string_view::npos)
            continue;
        const std::string_view key = plat::trimView(item.substr(0, eq));
        const std::string_view value = plat::trimView(item.substr(eq + 1));
        // Any value other than true, e.g. "false" or "yes", drops the item, and unknown keys are
        // ignored as well.
        if (value != "true")
            continue;
        if (key == "maximize")
            actions.push_back(TMPLABWindowAction::Maximize);
        else if (key == "minimize")
            actions.push_back(TMPLABWindowAction::Minimize);
        else if (key == "start")
            actions.push_back(TMPLABWindowAction::Start);
    }
    return actions;
}

std::vector<TMPLABWindowAction> ApplyMPLABWindowOptions(TProcess& record,
                                                        std::string_view optionText) {
    if (!record.HasProcess())
        return {};
    return ParseMPLABWindowOptions(optionText);
}
