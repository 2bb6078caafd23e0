#pragma once
// The compiler installation and one compilation: where the compiler lives (its folder, include
// folder and front-end program), keeping that folder between runs, finding it again from the
// installation key or beside the IDE, the version texts of the compiler programs, and running
// the front end for a source file and judging what it left.

#include "compiler/WinConsole.h"
#include "platform/VersionInfo.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TSettingsStore;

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
    void LoadPath(const TSettingsStore& store);
    /// Writes CompilerPath as "Path" of "Compiler".
    void SavePath(TSettingsStore& store) const;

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

    /// The busy sign of Compile: called while the front end runs (see TConsole::OnIdle).
    void SetIdleHandler(std::function<void(TConsole&)> handler);

    /// Runs one compilation of the source file and loads its results, waiting for the front
    /// end (BeginCompile, Console.Wait, EndCompile). True when the results hold no error.
    virtual bool Compile(const std::string& sourceFile);

    // ---- one compilation in two halves, for a caller whose event loop does the waiting ----
    /// Removes what an earlier compilation left that could pass for this one's outcome, then
    /// starts the front end through Console. True: the front end runs; call EndCompile once
    /// Console.Poll() reports its end. False: nothing runs (an old result cannot be removed,
    /// or the front end cannot start); call EndCompile at once, it reports why.
    [[nodiscard]] bool BeginCompile(const std::string& sourceFile);
    /// Judges the run begun last and loads its results (the results file is read once). True
    /// when the results hold no error. Only files this run wrote count: a results file older
    /// than the run, not a regular file of this user, or contradicted by a failing exit status
    /// makes the compilation fail with a message saying so, and so does a HEX or assembler
    /// file that this run did not write beside a successful result. A run that leaves no
    /// results file fails too: the results file then holds an error saying why (and the front
    /// end's last output lines). A cancelled run leaves the front end's own cancel report, so
    /// the results say Cancelled.
    bool EndCompile();
    /// The source of the compilation begun last (absolute).
    const std::string& CompiledSource() const { return m_source; }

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
    /// Removes old results and outputs of another user; the reason when one cannot go.
    std::string removeStaleOutputs(const std::string& source) const;
    /// Why a file this run should have written is not its own; "" when it is.
    std::string notWrittenByThisRun(const std::string& path) const;
    /// Writes the results file in the front end's failure form and loads it.
    void failWith(const std::vector<std::string>& messages, bool withOutput);
    std::string m_source;
    /// When the compilation begun last started, in the file system's time.
    int64_t m_startTime = 0;
    /// Why the compilation begun last could not start; "" when it did.
    std::string m_beginError;
    std::optional<plat::VersionRecord> versionOf(const std::string& program) const;
    struct CachedVersion {
        int64_t modTime = 0;
        std::optional<plat::VersionRecord> record;
    };
    mutable std::map<std::string, CachedVersion> m_versions;
};
