#pragma once
// The results file (".tde") the environment reads after a compilation: on success the usage
// line "device,words,bytes,MHz" and the warnings; on failure "ERROR" and the messages, each
// naming the user's file and line the way the front end writes its own.

#include "compiler/cDiagnostics.h"

#include <map>
#include <string>
#include <vector>

namespace tvc {

struct TUsage {
    std::string device;
    int programWords = 0;
    int ramBytes = 0;
    int mhz = 0;
};

/// One message line: "Error at Line [n] In file [path] *** text! ***",
/// "Warning at Line [n] In file [path] text" or "Reminder at Line [n] In file [path] text".
std::string formatResultLine(const TDiagnostic& d, const std::map<int, std::string>& files);

/// The whole file, lines ending in CR LF.
std::string formatSuccessResults(const TUsage& usage, const TDiagnostics& diags,
                                 const std::map<int, std::string>& files);
/// assemblerLines go in an "assembler errors" section at the end (they have no position).
std::string formatFailureResults(const TDiagnostics& diags,
                                 const std::map<int, std::string>& files,
                                 const std::vector<std::string>& assemblerLines = {},
                                 const std::vector<std::string>& plainLines = {});

} // namespace tvc
