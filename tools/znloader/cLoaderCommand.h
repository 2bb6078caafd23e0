#pragma once
// The bootloader stand-in's command line: a HEX file and the switches the environment passes
// ("-iprogram", "-iread", "-iverify", "-ierase", "-iinformation", "-iwindow", "-ioptions",
// "-winshow"), and the exit codes it answers with.

#include <string>
#include <string_view>
#include <vector>

namespace znloader {

enum class Operation { Window, Options, Program, Read, Verify, Erase, Information };

/// Exit codes: done; the command line is wrong; the HEX file is missing or unreadable; the
/// HEX file is not valid Intel HEX.
inline constexpr int kExitOk = 0;
inline constexpr int kExitUsage = 1;
inline constexpr int kExitNoFile = 2;
inline constexpr int kExitBadHex = 3;

struct Request {
    Operation Op = Operation::Window;
    std::string HexFile;
    bool ShowWindow = false; ///< "-winshow": the loader's window stays open afterwards
    bool Help = false;
    std::string Error; ///< a usage error; empty when the command line is right
};

/// Switches are matched without regard to case; the one argument that is not a switch is the
/// HEX file. At most one operation may be given; without one the loader's window opens.
Request ParseCommandLine(const std::vector<std::string>& args);

/// "program", "read", ...
std::string_view OperationName(Operation op);
/// Program and verify read the HEX file; read writes it; the rest do not need one.
bool ReadsHexFile(Operation op);
bool NeedsHexFile(Operation op);

std::string UsageText();

} // namespace znloader
