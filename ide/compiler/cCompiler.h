#pragma once
// The compiler installation and one compilation: where the compiler lives (its folder, include
// folder and front-end program), keeping that folder between runs, finding it again from the
// installation key or beside the IDE, the version texts of the compiler programs, and running
// the front end for a source file.

#include "VersionInfo.h"
#include "WinConsole.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TCompilerResults;

class TCompiler {
public:
    /// The key of the compiler installation in the machine-wide store, and its value.
    static constexpr const char* kInstallKey = "SOFTWARE\\Halvern\\TorvexCompiler";
    static constexpr const char* kInstallValue = "path";

    /// results is the environment's one results object (not owned); Compile fills it.
    explicit TCompiler(TCompilerResults& results);
    virtual ~TCompiler();
    TCompiler(const TCompiler&) = delete;
    TCompiler& operator=(const TCompiler&) = delete;

    /// Reads "Path" of "Compiler" below the settings root (a missing value changes nothing).
    void LoadPath();
    /// Writes CompilerPath as "Path" of "Compiler".
    void SavePath() const;

    /// Takes an existing folder as the compiler folder (anything else changes nothing), with
    /// its include folder and the first front-end name found in it.
    void SetCompilerPath(const std::string& folder);
    /// Finds the compiler through the installation key; when neither that key nor CompilerPath
    /// names an existing folder, the program folder is tried too (the compiler built with the
    /// IDE lies there). True when the front end then exists.
    bool LocateInstalled();
    bool FrontEndExists() const;
    /// CompilerPath + "/" + FrontEndName.
    std::string FrontEndPath() const;

    /// The busy sign: called while the front end runs (see TConsole::OnIdle).
    void SetIdleHandler(std::function<void(TConsole&)> handler);

    /// Runs one compilation of the source file and loads its results. True when the results
    /// hold no error. A run that leaves no fresh results file fails: the results file then
    /// holds an error saying why (and the front end's last output lines). A cancelled run
    /// leaves the front end's own cancel report, so the results say Cancelled.
    virtual bool Compile(const std::string& sourceFile);

    /// 0 "app_1", 1 "app", 2 "app_2", 3 "app_3"; anything else "".
    static std::string CompilerFileName(int index);
    /// "a.b.c.d" of the front end / of a compiler program; "" when it has no version record.
    std::string FrontEndVersion() const;
    std::string CompilerVersion(int index) const;
    std::string CompilerLegalText(int index) const;
    std::string CompilerProductName(int index) const;

    /// The text without its enclosing double quotes (when it starts with one).
    static std::string StripQuotes(std::string_view text);
    /// The file-name part of the path up to its last dot; the whole name when it has none.
    static std::string BaseName(std::string_view path);
    /// Output names never need restoring here (there are no short names): does nothing.
    void RestoreLongNames(const std::string& sourceFile);

    std::string CompilerPath;
    std::string IncludePath;
    std::string FrontEndName;
    /// Compiler program names the folder search looks for.
    std::vector<std::string> CompilerNames{"app"};
    /// Front-end names tried in a folder, in order.
    std::vector<std::string> FrontEndNames{"tvplus"};
    TConsole Console;

protected:
    TCompilerResults& m_results;

private:
    std::string frontEndFailure(const TConsoleRun& run) const;
    std::optional<plat::VersionRecord> versionOf(const std::string& program) const;
    struct CachedVersion {
        int64_t modTime = 0;
        std::optional<plat::VersionRecord> record;
    };
    mutable std::map<std::string, CachedVersion> m_versions;
};
