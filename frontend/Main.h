#pragma once
// The driver of tvplus: reads the command line, checks the source, merges it, runs the
// preprocessor and the compiler proper, and on any failure writes the results file that the
// environment reads. The progress window (or standard error) only shows what the driver does.

#include "frontend/Global_functions.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace tvplus {

/// Settings of one run, from the command line and the program's own folder.
struct TRunSettings {
    std::string SourcePath;
    std::string ProgramFolder;  ///< no trailing "/"
    std::string IncludesFolder; ///< with a trailing "/"
    std::string SourceFolder;   ///< passed on to the compiler
    std::string PpiFolder;      ///< with a trailing "/"
    std::string DeviceName = "16F84";
    bool DeviceGiven = false;
    bool DeviceFound = false;
    bool OptionH = false;
    bool OptionZ = false;
    std::string BinPath;
    std::string ResultsPath;
    std::string FileTablePath;
    std::string ListingPath;
    std::string ProjectPath;
};

/// The programs the driver starts, beside it and in its include folder.
constexpr const char* CompilerProgramName = "app";
constexpr const char* PreprocessorProgramName = "TvPrc";

/// Progress without a window: each new status text becomes a line on the given stream.
class TConsoleView : public TProgressView {
public:
    explicit TConsoleView(std::ostream& err) : m_err(err) {}
    void SetInfo(const std::string& text) override;
    void SetGaugeRed() override;

private:
    std::ostream& m_err;
    std::string m_last;
};

class TFrontEnd {
public:
    /// view shows progress; out receives what the run prints (messages of a failed run, the
    /// compiler's results after a successful one). Both must outlive the driver.
    TFrontEnd(TProgressView& view, std::ostream& out);

    /// Reads the arguments (without the program name) and derives every path of the run.
    /// programFolder is the folder of the running program, currentFolder the working folder.
    void ReadSettings(const std::vector<std::string>& args, const std::string& programFolder,
                      const std::string& currentFolder);

    /// The run; returns the exit status: 0 when the compiler proper ran to its end (exit status
    /// 0; its results file may still list errors in the program), else 1 (this program's own
    /// results file says why).
    int Run();

    /// Asks the merge to stop; the run then ends with "\tCompilation Cancelled".
    void CancelClick() { m_cancelRequested = true; }

    void ReportError(const std::string& text) { m_errorList.push_back(text); }
    /// Writes the results file of a failed run ("ERROR", then every reported text) and prints
    /// the reported texts.
    bool WriteResults();
    /// Prints every line of the compiler's results file after the first.
    void EchoResults();
    /// After a successful build: the preprocessor's warnings join the compiler's results file.
    void AddPreprocessorWarnings();

    bool MergeSource();
    bool Preprocess();
    bool RunPreprocessor(const std::string& path);
    bool FindDeviceFile(const std::string& name);
    bool RunCompiler();

    TRunSettings Settings;
    const std::vector<std::string>& ErrorList() const { return m_errorList; }
    const std::vector<std::string>& FileTable() const { return m_fileTable; }
    const TMergedText& MergedLines() const { return m_mergedLines; }

private:
    void RedGauge();
    void Print(const std::string& text);
    void RemoveIntermediateFiles(bool fileTableToo);

    TProgressView& m_view;
    std::ostream& m_out;
    bool m_cancelRequested = false;
    std::vector<std::string> m_errorList;
    std::vector<std::string> m_fileTable;
    TMergedText m_mergedLines;
    std::string m_mergeErrorText;
};

} // namespace tvplus
