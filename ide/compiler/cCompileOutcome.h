#pragma once
// What one compilation asks for and how it ends, as the window shows it: the status text and
// image, which face of the results to show (or whether to close them), whether the page's build
// number advances and the first error to jump to. Decided from the results alone, so the rules
// of the compile command are tested without a window.

#include "compiler/cResultsFace.h"
#include "compiler/cResultsItem.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TCompilerResults;

/// The images of the status bar's first panel.
enum class TStatusImage : uint8_t { Ready = 0, Busy = 1, Warnings = 2, Error = 3, Duplicates = 4 };

/// The answer of the before-compile hook (the plug-ins' answer to "about to compile").
enum class TCompileReply : uint8_t {
    Run = 0,  ///< no objection: the compiler runs
    Fail = 1, ///< the compilation counts as failed without running the compiler
    Skip = 2, ///< the compilation is skipped ("Ready")
};

/// What the results panel does when the outcome is shown.
enum class TResultsPanelAction : uint8_t { Keep, Show, Hide };

/// One compilation as the compile command asks for it.
struct TCompileRequest {
    std::string SourceFile;
    /// The files the page's outline lists as included: after a failure the results files an
    /// earlier compilation left beside them are removed.
    std::vector<std::string> IncludeFiles;
    /// The editor options that decide what is shown.
    bool FullSummary = true;
    bool AutoError = true;
    bool ClearUndo = false;
};

struct TCompileOutcome {
    std::string SourceFile;
    /// The compile command's answer: the compiler ran without errors and produced a usage
    /// summary ("Compile and Program" programs only then).
    bool Result = false;
    /// The results hold no error (a cancelled run counts, as the front end reports it so).
    bool Succeeded = false;
    bool Cancelled = false;
    /// The before-compile hook skipped the compilation; the compiler did not run.
    bool Skipped = false;
    std::string StatusText;
    TStatusImage StatusImage = TStatusImage::Ready;
    TResultsPanelAction Panel = TResultsPanelAction::Keep;
    TResultsFace Face = TResultsFace::Messages;
    /// The compiled page's build number advances.
    bool AdvanceBuild = false;
    /// The editor's undo history is emptied (the option ClearUndo after a success).
    bool ClearUndo = false;
    /// The editor follows the first error (the option AutoError after a failure); the item is
    /// empty when the results hold none.
    bool JumpToFirstError = false;
    std::optional<TResultsItem> FirstError;
};

/// The outcome of a compilation whose results are loaded; succeeded is what the compilation
/// answered (the results hold no error).
TCompileOutcome MakeCompileOutcome(const TCompileRequest& request, const TCompilerResults& results,
                                   bool succeeded);
/// The outcome of a compilation the before-compile hook skipped.
TCompileOutcome SkippedCompileOutcome(const TCompileRequest& request);
