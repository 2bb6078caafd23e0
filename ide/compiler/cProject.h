#pragma once
// The project file written beside the source before every compilation: it carries the device
// and oscillator chosen in the environment to the compiler when the source declares neither.

#include <cstdint>
#include <string>
#include <string_view>

class TSymDatabase;

class TCompilerProject {
public:
    /// The source file of the compilation about to run.
    std::string SourceFile;

    /// The project file of a source: the name without its extension + ".tvp".
    static std::string ProjectFileName(std::string_view sourceFile);
    /// The file's text (CR LF lines): the comment line, an empty line, and the "DEVICE" and
    /// "XTAL" lines when the environment overrides and the source does not declare them.
    static std::string ProjectText(bool override, bool sourceDeclaresDevice,
                                   bool sourceDeclaresXtal, std::string_view device, int32_t osc);

    /// Writes the project file of SourceFile from the symbol database's target; does nothing
    /// when SourceFile is not an existing file. False, and err says why, when the file could not
    /// be written (a compilation would then read a stale target).
    [[nodiscard]] bool Write(const TSymDatabase& db, std::string* err = nullptr) const;
};
