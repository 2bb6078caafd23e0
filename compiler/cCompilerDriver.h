#pragma once
// The compiler proper from command line to files: reads the merged source and its file table,
// compiles for the target device, writes the ".ASM" file, runs the assembler, and writes the
// results file (and leaves the HEX file) beside the source.

#include "compiler/cDiagnostics.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tvc {

struct TCompilerArgs {
    std::string binPath;
    std::string includeFolder; ///< -I
    std::string sourceFolder;  ///< -A
    std::string device;        ///< -P
    bool optionZ = false;
    bool optionH = false;
};

/// Reads the command line the front end builds: the merged file, -I<folder>, -A<folder>,
/// -P<device>, -Z, -H (values may also follow as the next argument, and may be quoted).
std::optional<TCompilerArgs> parseCompilerArgs(const std::vector<std::string>& args,
                                               std::string& error);

class TCompilerDriver {
public:
    explicit TCompilerDriver(TCompilerArgs args, std::string assembler = "gpasm");

    /// Compiles and writes the results file; returns the exit status: 0 when the results file
    /// was written (it says whether the build succeeded), 1 when it could not be written.
    int run();

    const std::string& resultsPath() const { return m_resultsPath; }

private:
    bool compile();
    bool includeExists(const std::string& name) const;
    void fail(const std::string& plainText);
    int finishFailure();

    TCompilerArgs m_args;
    std::string m_assembler;
    std::string m_base;
    std::string m_resultsPath;
    std::string m_hexPath;
    std::string m_asmPath;
    std::map<int, std::string> m_files;
    TDiagnostics m_diags;
    std::vector<std::string> m_plain;
    std::vector<std::string> m_asmErrors;
    std::string m_successText;
};

} // namespace tvc
