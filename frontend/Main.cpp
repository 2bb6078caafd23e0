/*
 * Drives one build from the command line: ReadSettings turns the arguments into Settings, then Run
 * checks the source, merges its includes through TIncludeMerger over the disk, writes the merge to
 * the .bin file, runs the preprocessor program on it, rewrites it while looking for a device line,
 * writes the file table and runs the compiler. Settings, the file table, the error list and the
 * merged lines are shared by these steps, so ReadSettings must come before Run. Once a source name
 * is known, a failed run reports through ReportError, turns the gauge red and writes a results
 * file of "ERROR" followed by the messages. A successful run echoes the compiler's own results
 * file, with the preprocessor's warnings added.
 */
#include "frontend/Main.h"

#include "frontend/IncludeFiles.h"
#include "frontend/Preprocessor_helpers.h"
#include "platform/FileUtil.h"
#include "platform/Process.h"
#include "platform/TextUtil.h"

#include <algorithm>
#include <climits>
#include <iostream>
#include <ostream>

namespace tvplus {

namespace {

constexpr const char* MissingPreprocessorMessage =
    "Unable to Find TvPrc\r\nMake sure it's located in the Includes folder";
constexpr const char* MissingCompilerMessage =
    "Unable to Find the Compiler's executable\r\nMake sure the installation is correct.";
constexpr const char* CompilerStartMessage =
    "Unable to Run the Compiler's executable. Make sure the installation is correct.";
// Milliseconds each wait on the preprocessor's pipe or the compiler's exit lasts before the view
// is served again.
constexpr int PipeWaitMs = 100;

/// A file, spelt as given or differing only in letter case; "" when there is none.
std::string findFile(const std::string& path) {
    // Tried as spelt first, so a case-insensitive lookup is only made when the exact name is
    // missing; the resolved name is checked again, so "" comes back whenever no file lies there.
    if (plat::fileExists(path))
        return path;
    std::string resolved = plat::ResolvePathCase(path);
    return plat::fileExists(resolved) ? resolved : std::string();
}

void removeWritable(const std::string& path) {
    // Made writable first, so a file marked read-only is still removed.
    plat::makeWritable(path);
    plat::removeFile(path);
}

/// A path that would break a line of the merged file, the file table or the results file.
bool holdsLineBreak(std::string_view path) {
    return path.find_first_of("\r\n") != std::string_view::npos;
}

/// The path with its line breaks shown as "?", for a message that must stay one line.
std::string oneLine(std::string path) {
    for (char& c : path)
        if (c == '\r' || c == '\n')
            c = '?';
    return path;
}

} // namespace

void TConsoleView::SetInfo(const std::string& text) {
    // A status equal to the last one shown is skipped, so a repeated status prints once on the
    // error stream.
    if (text == m_last)
        return;
    m_last = text;
    m_err << "tvplus: " << text << std::endl;
}

void TConsoleView::SetGaugeRed() {
    m_err << "tvplus: failed" << std::endl;
}

TFrontEnd::TFrontEnd(TProgressView& view, std::ostream& out) : m_view(view), m_out(out) {}

void TFrontEnd::ReadSettings(const std::vector<std::string>& args, const std::string& programFolder,
                             const std::string& currentFolder) {
    // The four flags are reset on each call, so a second call does not inherit them.
    TRunSettings& s = Settings;
    s.OptionH = s.OptionZ = s.DeviceGiven = s.DeviceFound = false;
    std::string includesGiven, sourceFolderGiven;
    for (const auto& a : args) {
        // Any argument not starting with '-', empty ones included, is the source path; the last
        // one wins.
        if (a.empty() || a[0] != '-') {
            s.SourcePath = a;
            continue;
        }
        // A lone "-" is ignored; unknown option letters fall to the default case and are ignored
        // too.
        if (a.size() < 2)
            continue;
        // "-IC:/Inc" and "-I  C:/Inc" (one argument) name the same folder.
        std::string value = plat::trim(std::string_view(a).substr(2));
        // Letters match in either case: "-p16f877" sets DeviceName to "16f877", and "-Hxyz" still
        // only sets OptionH.
        switch (plat::asciiUpper(a[1])) {
        case 'I':
            includesGiven = value;
            break;
        case 'A':
            sourceFolderGiven = value;
            break;
        case 'P':
            // An empty device name would reach both child programs as "-P" alone.
            if (!value.empty()) {
                s.DeviceName = value;
                s.DeviceGiven = true;
            }
            break;
        case 'H':
            s.OptionH = true;
            break;
        case 'Z':
            s.OptionZ = true;
            break;
        default:
            break;
        }
    }
    // Only with -Z is a relative source path made absolute against currentFolder, before the case
    // lookup below.
    if (s.OptionZ && !s.SourcePath.empty() && !plat::isAbsolutePath(s.SourcePath))
        s.SourcePath = plat::joinPath(currentFolder, s.SourcePath);
    // A missing source is looked up case-insensitively; if that fails too, the path stays as given
    // and Run reports it as not found.
    if (!s.SourcePath.empty() && !plat::fileExists(s.SourcePath)) {
        std::string resolved = plat::ResolvePathCase(s.SourcePath);
        if (plat::fileExists(resolved))
            s.SourcePath = resolved;
    }

    s.ProgramFolder = plat::excludeTrailingSlash(programFolder);
    // A given folder gets a trailing slash like the default, which RunPreprocessor relies on when
    // it appends the program name.
    s.IncludesFolder = includesGiven.empty() ? s.ProgramFolder + "/Includes/"
                                             : plat::includeTrailingSlash(includesGiven);
    s.SourceFolder = sourceFolderGiven.empty() ? plat::extractFileDir(s.SourcePath)
                                               : plat::includeTrailingSlash(sourceFolderGiven);
    s.PpiFolder = s.ProgramFolder + "/Includes/PPI/";
    // Every intermediate and result file lies beside the source, named by its extension:
    // "prog.bas" gives "prog.bin", "prog.tvp", "prog.tde", "prog.fil" and "prog.lst".
    s.BinPath = plat::changeFileExt(s.SourcePath, ".bin");
    s.ProjectPath = plat::changeFileExt(s.SourcePath, ".tvp");
    s.ResultsPath = plat::changeFileExt(s.SourcePath, ".tde");
    s.FileTablePath = plat::changeFileExt(s.SourcePath, ".fil");
    s.ListingPath = plat::changeFileExt(s.SourcePath, ".lst");
}

void TFrontEnd::RedGauge() {
    m_view.SetGaugeRed();
    m_view.ProcessMessages();
}

void TFrontEnd::Print(const std::string& text) {
    // Reported texts may hold CR LF breaks; the terminal gets plain line feeds.
    std::string s;
    s.reserve(text.size() + 1);
    for (size_t i = 0; i < text.size(); ++i) {
        // A CR is dropped only when an LF follows it, so "a\r\nb" prints as "a\nb" while a lone CR
        // is kept.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        s += text[i];
    }
    m_out << s << '\n';
}

// The file table is removed only when asked: before the merge succeeds it has not been written in
// this run, Run having removed any old one.
void TFrontEnd::RemoveIntermediateFiles(bool fileTableToo) {
    removeWritable(Settings.BinPath);
    if (fileTableToo)
        removeWritable(Settings.FileTablePath);
}

int TFrontEnd::Run() {
    TRunSettings& s = Settings;
    m_view.ProcessMessages();
    m_view.SetCaption("Torvex");
    m_errorList.clear();
    m_fileTable.clear();
    // The default device applies only when -P gave none; Preprocess may still replace it with a
    // device named in the program.
    if (!s.DeviceGiven)
        s.DeviceName = "16F84";

    if (s.SourcePath.empty()) {
        // No name, so no results file either.
        m_view.SetInfo("Error. No Filename!");
        RedGauge();
        ReportError("No BASIC File Loaded");
        return 1;
    }
    if (!plat::fileExists(s.SourcePath)) {
        m_view.SetInfo("Error. No Such File!");
        RedGauge();
        ReportError("File " + s.SourcePath + " cannot be found");
        WriteResults();
        return 1;
    }
    // The extension is compared lower-cased, so "PROG.BAS" is accepted.
    if (plat::toLowerAscii(plat::extractFileExt(s.SourcePath)) != ".bas") {
        m_view.SetInfo("Error. File Type!");
        RedGauge();
        ReportError("Incorrect file type for compiler");
        WriteResults();
        return 1;
    }
    if (holdsLineBreak(s.SourcePath)) {
        // Every file this run writes names the source on one line; a name that breaks the
        // line would turn into bogus messages.
        m_view.SetInfo("Error. File Name!");
        RedGauge();
        ReportError("The name " + oneLine(s.SourcePath) +
                    " holds a line break, which the compiler cannot use: rename the file");
        WriteResults();
        return 1;
    }

    plat::makeWritable(s.ListingPath);
    // The old file table is removed before the merge, so a failed run cannot leave one from an
    // earlier build.
    plat::removeFile(s.FileTablePath);
    m_view.ProcessMessages();
    // The table opens with these two lines, the merge appends to it, and ";}" closes it once
    // preprocessing has succeeded.
    m_fileTable = {"\tLIST", ";{"};

    if (!MergeSource()) {
        m_view.SetInfo("Error!");
        RedGauge();
        ReportError(m_mergeErrorText);
        RemoveIntermediateFiles(false);
        WriteResults();
        return 1;
    }
    if (!Preprocess()) {
        RemoveIntermediateFiles(true);
        m_view.SetInfo("Preprocessor Error!");
        RedGauge();
        WriteResults();
        return 1;
    }

    m_view.SetGaugeMax(1);
    m_view.SetGaugePos(1);
    m_view.SetInfo("Creating File");
    m_mergedLines.Clear();
    m_fileTable.push_back(";}");
    std::string err;
    plat::makeWritable(s.FileTablePath);
    // Written with CR LF breaks and replaced whole, so the compiler never sees a half-written
    // table.
    if (!plat::replaceFileAtomic(s.FileTablePath, plat::joinLinesCRLF(m_fileTable), &err)) {
        // The compiler cannot resolve file numbers without it: fail here, not in the compiler.
        ReportError("Cannot write the file table " + s.FileTablePath);
        RemoveIntermediateFiles(true);
        RedGauge();
        WriteResults();
        return 1;
    }
    m_fileTable.clear();

    if (RunCompiler()) {
        // On success the compiler's results file is kept: the preprocessor's warnings are put into
        // it, then it is echoed.
        AddPreprocessorWarnings();
        EchoResults();
        return 0;
    }
    // On a compiler failure the results file is rewritten from the error list, replacing whatever
    // the compiler left there.
    RemoveIntermediateFiles(true);
    RedGauge();
    WriteResults();
    return 1;
}

bool TFrontEnd::WriteResults() {
    // Each message follows the "ERROR" line and is also printed; false only when the results file
    // cannot be replaced, which is said on standard error.
    std::vector<std::string> lines;
    lines.reserve(m_errorList.size() + 1);
    lines.push_back("ERROR");
    for (const auto& e : m_errorList) {
        lines.push_back(e);
        Print(e);
    }
    m_out.flush();
    plat::makeWritable(Settings.ResultsPath);
    std::string err;
    if (!plat::replaceFileAtomic(Settings.ResultsPath, plat::joinLinesCRLF(lines), &err)) {
        std::cerr << "tvplus: cannot write the results file: " << err << std::endl;
        return false;
    }
    return true;
}

void TFrontEnd::AddPreprocessorWarnings() {
    // The preprocessor's warnings of a run that went on to a build: they go into the
    // compiler's results file after its first line, where the environment shows them as
    // warnings of the build.
    if (m_errorList.empty())
        return;
    // Without a readable results file from the compiler, the warnings are dropped.
    auto data = plat::readFile(Settings.ResultsPath);
    if (!data)
        return;
    auto lines = plat::splitLines(*data);
    if (lines.empty())
        return;
    // Trailing blank lines go, keeping at least the first: ["OK","a",""," "] becomes ["OK","a"],
    // and the warnings then land between "OK" and "a".
    while (lines.size() > 1 && plat::trimView(lines.back()).empty())
        lines.pop_back();
    lines.insert(lines.begin() + 1, m_errorList.begin(), m_errorList.end());
    std::string err;
    if (!plat::replaceFileAtomic(Settings.ResultsPath, plat::joinLinesCRLF(lines), &err))
        std::cerr << "tvplus: cannot add the preprocessor's warnings: " << err << std::endl;
}

void TFrontEnd::EchoResults() {
    auto data = plat::readFile(Settings.ResultsPath);
    if (!data)
        return;
    auto lines = plat::splitLines(*data);
    // The first line, the result status, is not echoed.
    for (size_t i = 1; i < lines.size(); ++i)
        m_out << lines[i] << '\n';
    m_out.flush();
}

bool TFrontEnd::MergeSource() {
    // A fresh file source per merge, so its cached folder listings last for this merge only.
    TDiskIncludeFiles files;
    TIncludeMerger merger(files, &m_view);
    TMergeSettings ms{Settings.SourcePath, Settings.ProgramFolder, Settings.IncludesFolder,
                      Settings.ProjectPath};
    bool ok = merger.MergeSource(ms, m_fileTable, m_cancelRequested);
    // The merged lines are taken even when the merge fails; the error text is kept only on
    // failure, for Run to report.
    m_mergedLines = merger.TakeMergedLines();
    m_mergeErrorText = ok ? std::string() : merger.ErrorText();
    return ok;
}

bool TFrontEnd::Preprocess() {
    TRunSettings& s = Settings;
    // A device given on the command line must be known as well as one the program names:
    // passed on unchecked, the compiler would build for another device without a word.
    if (s.DeviceGiven && !FindDeviceFile(s.DeviceName))
        return false;
    plat::makeWritable(s.BinPath);
    if (!plat::replaceFileAtomic(s.BinPath, m_mergedLines.Text())) {
        ReportError("Cannot write the merged file " + s.BinPath);
        return false;
    }
    if (!RunPreprocessor(s.BinPath)) {
        // What the preprocessor left is replaced by the merge as it was.
        removeWritable(s.BinPath);
        (void)plat::replaceFileAtomic(s.BinPath, m_mergedLines.Text());
        m_mergedLines.Clear();
        return false;
    }
    std::string why;
    auto preprocessed = plat::readFile(s.BinPath, plat::kProgramReadLimit, &why);
    if (!preprocessed) {
        ReportError("Cannot read the preprocessed file " + s.BinPath + " (" + why + ")");
        return false;
    }
    m_mergedLines.Clear();
    m_mergedLines.Reserve(preprocessed->size() + 2);
    // Line feeds plus one, capped at INT_MAX because the gauge takes an int: "a\nb\n" counts 3.
    size_t lineCount = size_t(std::count(preprocessed->begin(), preprocessed->end(), '\n')) + 1;
    m_view.SetGaugeMax(lineCount > size_t(INT_MAX) ? INT_MAX : int(lineCount));
    TLineReader reader(*preprocessed);
    std::string_view line;
    size_t i = 0;
    while (reader.Next(line)) {
        // The gauge is moved every 20 lines rather than on each one.
        if (i % 20 == 0)
            m_view.SetGaugePos(i > size_t(INT_MAX) ? INT_MAX : int(i));
        // Only without -P, and only until one device is found: "device" is matched in any case and
        // the line is lower-cased before the name is extracted; an unknown device ends the step as
        // a failure.
        if (!s.DeviceGiven && !s.DeviceFound &&
            plat::ifind(line, "device") != std::string_view::npos) {
            std::string name = ExtractDeviceName(plat::toLowerAscii(line));
            if (!name.empty()) {
                if (!FindDeviceFile(name))
                    return false;
                s.DeviceFound = true;
            }
        }
        m_mergedLines.AddLine(line);
        ++i;
    }
    removeWritable(s.BinPath);
    // The .bin file is replaced by the lines as collected here, for the compiler to read.
    bool ok = plat::replaceFileAtomic(s.BinPath, m_mergedLines.Text());
    m_mergedLines.Clear();
    if (!ok) {
        ReportError("Cannot write the merged file " + s.BinPath);
        return false;
    }
    return true;
}

bool TFrontEnd::RunPreprocessor(const std::string& path) {
    const TRunSettings& s = Settings;
    std::vector<std::string> args;
    // The device is passed only when given on the command line; a device named in the program is
    // checked after the preprocessor's run.
    if (s.DeviceGiven)
        args.push_back("-P" + s.DeviceName);
    args.push_back(path);
    plat::makeWritable(s.BinPath);

    std::string program = findFile(s.IncludesFolder + PreprocessorProgramName);
    if (program.empty()) {
        ReportError(MissingPreprocessorMessage);
        return false;
    }
    m_out.flush();
    plat::Process process;
    plat::SpawnOptions options;
    options.captureOutput = true;
    std::string err;
    if (!process.start(program, args, options, &err)) {
        // A start error beginning "cannot create a pipe" is reported as failing to open the
        // process; any other as the program not found.
        ReportError(err.rfind("cannot create a pipe", 0) == 0
                        ? "Cannot Open Process to Run the Preprocessor"
                        : "Cannot Find File " + program);
        return false;
    }

    // Reading blocks in poll() until output arrives or the wait ends; the window is served
    // between waits.
    TOutputSplitter splitter;
    char buffer[8192];
    for (;;) {
        // Positive n is data, zero is the end of the output; below zero nothing came within the
        // wait, and the process is checked.
        long n = process.readOutput(buffer, sizeof buffer, PipeWaitMs);
        if (n > 0) {
            splitter.Feed(std::string_view(buffer, size_t(n)));
            continue;
        }
        if (n == 0)
            break; // every writer has closed the pipe
        if (!process.running()) {
            // Ended, but something it started may still hold the pipe: take what is there.
            while ((n = process.readOutput(buffer, sizeof buffer, 0)) > 0)
                splitter.Feed(std::string_view(buffer, size_t(n)));
            break;
        }
        m_view.ProcessMessages();
    }
    splitter.Finish();
    // The process is waited for before its exit code is read, even when its output ended first.
    process.waitFor(-1);
    // Its output lines are mapped through the file table into the error list whether or not it
    // succeeded, so warnings and errors reach the results file.
    MapMessages(splitter.Lines(), m_fileTable, m_errorList);
    // Success needs a zero exit code and no ending by a signal.
    return process.exitCode() == 0 && !process.killedBySignal();
}

bool TFrontEnd::FindDeviceFile(const std::string& name) {
    // Accepted only when the name maps to a device file found in the PPI folder, spelt so or
    // differing in letter case; DeviceName then takes this spelling.
    std::string file = DeviceFileName(name);
    if (!file.empty() && !findFile(Settings.PpiFolder + file).empty()) {
        Settings.DeviceName = name;
        return true;
    }
    ReportError(UnknownDeviceMessage);
    return false;
}

bool TFrontEnd::RunCompiler() {
    const TRunSettings& s = Settings;
    m_view.ProcessMessages();
    std::string program = findFile(plat::joinPath(s.ProgramFolder, CompilerProgramName));
    if (program.empty()) {
        ReportError(MissingCompilerMessage);
        return false;
    }
    // The compiler gets the merged file, the two folders and the device, then -Z and -H when they
    // were given.
    std::vector<std::string> args = {s.BinPath, "-I" + s.IncludesFolder, "-A" + s.SourceFolder,
                                     "-P" + s.DeviceName};
    if (s.OptionZ)
        args.push_back("-Z");
    if (s.OptionH)
        args.push_back("-H");
    m_out.flush();
    plat::Process process;
    if (!process.start(program, args)) {
        ReportError(CompilerStartMessage);
        return false;
    }
    // Waits in PipeWaitMs steps, serving the view between them, then restores the window once the
    // compiler has ended.
    while (!process.waitFor(PipeWaitMs))
        m_view.ProcessMessages();
    m_view.RestoreWindow();
    m_view.ProcessMessages();
    return process.exitCode() == 0 && !process.killedBySignal();
}

} // namespace tvplus
