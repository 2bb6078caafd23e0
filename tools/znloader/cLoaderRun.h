#pragma once
// What the bootloader stand-in does for one command line, as a list of steps a person can
// follow: what was checked, what it found and what a loader would have done. The console and
// the window both show these steps; nothing here writes to a device or to the HEX file.

#include "tools/znloader/cLoaderCommand.h"

#include <string>
#include <vector>

namespace znloader {

/// A step found something out, ended the work, or failed.
enum class TStepKind { Info, Done, Error };

struct TLoaderStep {
    TStepKind Kind = TStepKind::Info;
    std::string Text;
};

struct TLoaderRun {
    /// The first line: the operation and the HEX file ("znloader: verify /x/blink.hex").
    std::string Title;
    std::vector<TLoaderStep> Steps;
    int ExitCode = kExitOk;
    bool Succeeded() const { return ExitCode == kExitOk; }
    /// The report as the console shows it: the title and one line per step.
    std::string ReportText() const;
};

/// Checks what the request names (the HEX file, for the operations that read it) and says
/// what the loader would do. A usage error in the request is the run's one error step.
TLoaderRun RunLoaderRequest(const Request& r);

} // namespace znloader
