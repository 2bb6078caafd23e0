#pragma once
// Builds BASIC programs the way an F9 does, with the real programs: a merged ".bin" and ".fil"
// as the front end writes them, then bin/Includes/TvPrc and bin/app, then the HEX or COD
// output run in gpsim.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace harness {

bool toolAvailable(const std::string& program);
/// gpasm and gpsim are both installed.
bool picToolsAvailable();

/// Writes main's merged file and file table beside it: file markers, "[N,k]" prefixes, and
/// every INCLUDE "name" found beside main inserted after its line.
void mergeSource(const std::string& mainPath);

struct TRun {
    int exitCode = -1;
    std::string output;
};

struct TBuild {
    std::string folder;
    std::string source;
    std::string base; ///< source without its extension
    TRun tvprc;
    TRun app;
    std::string results() const;
    std::string asmText() const;
    /// Address of a name the ".ASM" file defines with EQU ("_count", "tvT0").
    std::optional<int> symbol(const std::string& name) const;
    /// Address of a label, from the listing.
    std::optional<int> labelAddress(const std::string& label) const;
};

/// Merges, preprocesses and compiles folder/mainName; device is passed as -P when not empty.
TBuild build(const std::string& folder, const std::string& mainName,
             const std::string& device = "", const std::vector<std::string>& environment = {});
TRun runTvPrc(const std::string& binPath);

struct TSim {
    std::string output;
    std::map<std::string, int> ports;  ///< "portb" -> value
    std::map<int, int> regs;            ///< address -> value, from reg(0x..) commands
    std::vector<int64_t> cycles;        ///< each "cycles" command
    bool hitBreak = false;
};

/// Runs gpsim on the build's COD file (or its HEX file with the processor named, for devices
/// gpsim knows under another name) with the commands, and reads what it prints.
TSim simulate(const TBuild& b, const std::vector<std::string>& commands,
              const std::string& hexProcessor = "");

/// Runs the program to its END and reads the ports and the bytes of the named variables.
struct TEndState {
    TSim sim;
    int port(const std::string& name) const;
    /// The value of a BYTE (width 1) or WORD (width 2) variable of the program.
    int var(const std::string& name, int width = 1) const;
    const TBuild* build = nullptr;
};
TEndState runToEnd(const TBuild& b, const std::vector<std::string>& ports,
                   const std::vector<std::pair<std::string, int>>& vars,
                   const std::string& hexProcessor = "");

} // namespace harness
