#pragma once
// The assembler the compiler hands its output to: gpasm from the gputils package, found on
// PATH and always started with an argument vector. Also where gputils keeps its processor
// include files and linker scripts, and how its messages read.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tvc {

/// One "file:line:Error[nnn]   text" line of gpasm's output.
struct TAsmMessage {
    std::string file;
    int line = 0;
    std::string kind; ///< "Error", "Warning" or "Message"
    std::string text;
    std::string raw;
};
std::vector<TAsmMessage> parseAssemblerMessages(std::string_view output);

/// The folder named by the "Default header file path" line of "gpasm --help".
std::string parseDefaultHeaderPath(std::string_view helpText);

struct TToolRun {
    bool started = false;
    int exitCode = -1;
    std::string output;
    std::string error; ///< why it could not be started or did not end
};

class TAssembler {
public:
    explicit TAssembler(std::string program = "gpasm");

    TToolRun run(const std::vector<std::string>& args, const std::string& folder = {}) const;
    /// "gpasm -s -p <device>"
    TToolRun processorProperties(const std::string& device) const;
    /// "gpasm -i -w1 ./<file>" in the file's folder: HEX, COD and LST beside it.
    TToolRun assemble(const std::string& asmPath) const;

    /// gputils' processor include folder: $GPUTILS_HEADER_PATH, the folder gpasm names in its
    /// help text, or the usual installation folders. Empty when none exists.
    std::string headerFolder() const;
    /// gputils' linker script folder: $GPUTILS_LKR_PATH or "lkr" beside the header folder.
    std::string linkerFolder() const;

private:
    std::string m_program;
};

} // namespace tvc
