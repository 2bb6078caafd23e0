// The outcome of a compilation as the window shows it: status text and image, the results
// panel and face, the build number, the undo history and the jump to the first error, decided
// from the results and the editor options.

#include "compiler/cCompileOutcome.h"
#include "compiler/cCompilerResults.h"

#include <gtest/gtest.h>

namespace {

// A usage line as the front end writes it: device, program words used, variable bytes used and
// frequency, so the success status below reads "1024 program words used, 45 variable bytes used".
constexpr const char* kUsage = "16F877,1024,45,20\r\n";
// Assembler definitions that give RamSize 368, ProgramSize 8192 and Core 14; without them the
// program and RAM sizes stay unset and the outcome shows no success summary.
constexpr const char* kAsm = "#define _maxram 368\r\n#define _maxmem 8192\r\n#define _core 14\r\n";

/// Results as a compilation leaves them: the results file's text, and the assembler file's
/// definitions when the build succeeded.
TCompilerResults resultsOf(const std::string& text, bool withAssembler) {
    // The usage line and assembler definitions are read only when the results hold no errors, as
    // after a successful build.
    TCompilerResults r;
    r.ParseResults(text);
    if (!r.HasErrors) {
        // The first line ends at the first CR or LF; with no line break find_first_of gives npos
        // and substr takes the whole text, so kUsage alone still yields "16F877,1024,45,20".
        const std::string first = text.substr(0, text.find_first_of("\r\n"));
        r.ParseUsageLine(first);
        if (withAssembler)
            r.ParseAssembler(kAsm);
    }
    return r;
}

} // namespace

TEST(CompileOutcome, FollowsTheResultsAndTheOptions) {
    using P = TResultsPanelAction;
    using F = TResultsFace;
    using I = TStatusImage;
    // Each row holds inputs (results text, whether assembler definitions exist, the three request
    // options) and then every field the outcome is expected to carry.
    struct Case {
        const char* name;
        std::string text;
        bool withAssembler;
        bool fullSummary, autoError, clearUndo;
        // expected
        bool result;
        const char* status;
        I image;
        P panel;
        F face;
        bool advance, clearsUndo, jumps;
    };
    // A successful build with a warning: the usage line comes first, so resultsOf still reads it,
    // and the warning turns the image to Warnings and the face to Messages even with the full
    // summary asked for.
    const std::string warning =
        std::string(kUsage) + "warning at line [3] in file [/w/a.bas] *** unused ***\r\n";
    // A failed build whose warning comes before the error, so the jump has to pass over the
    // warning to reach the include-file error.
    const std::string failure = "ERROR\r\nWarning at Line [2] In file [/w/a.bas] w\r\n"
                                "Error at Line [7] In file [/w/inc.inc] *** Bad! ***\r\n";
    // Rows without assembler definitions expect Result false and status "Ready" although the
    // results hold no errors, since the usage sizes are missing.
    const Case cases[] = {
        {"success with the full summary", kUsage, true, true, true, true, true,
         "Success : 1024 program words used, 45 variable bytes used", I::Ready, P::Show, F::Summary,
         true, true, false},
        {"success without the full summary", kUsage, true, false, true, false, true,
         "Success : 1024 program words used, 45 variable bytes used", I::Ready, P::Keep,
         F::Messages, true, false, false},
        {"success with warnings", warning, true, true, true, false, true,
         "Success : 1024 program words used, 45 variable bytes used", I::Warnings, P::Show,
         F::Messages, true, false, false},
        // No summary: "Ready", and AutoError asks for the message face (it falls back).
        {"no summary", kUsage, false, true, true, true, false, "Ready", I::Ready, P::Show,
         F::Messages, false, false, true},
        {"no summary without AutoError", kUsage, false, true, false, true, false, "Ready", I::Ready,
         P::Keep, F::Messages, false, false, false},
        {"errors", failure, false, true, true, true, false, "Compilation errors", I::Error, P::Show,
         F::Messages, false, false, true},
        {"errors without AutoError", failure, false, false, false, false, false,
         "Compilation errors", I::Error, P::Show, F::Messages, false, false, false},
        {"cancelled", "ERROR\r\n\tCompilation Cancelled\r\n", false, true, true, true, false,
         "Compilation cancelled", I::Ready, P::Hide, F::Messages, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCompileRequest request;
        request.SourceFile = "/w/a.bas";
        request.FullSummary = c.fullSummary;
        request.AutoError = c.autoError;
        request.ClearUndo = c.clearUndo;
        const TCompilerResults results = resultsOf(c.text, c.withAssembler);
        // The success flag is taken from the results here; the next test passes false directly.
        const TCompileOutcome o = MakeCompileOutcome(request, results, results.Succeeded());
        EXPECT_EQ(o.SourceFile, "/w/a.bas");
        EXPECT_EQ(o.Result, c.result);
        EXPECT_EQ(o.StatusText, c.status);
        EXPECT_EQ(o.StatusImage, c.image);
        EXPECT_EQ(o.Panel, c.panel);
        // The face is compared only when the panel is shown; rows that keep or hide the panel
        // leave it unchecked.
        if (c.panel == P::Show) {
            EXPECT_EQ(o.Face, c.face);
        }
        EXPECT_EQ(o.AdvanceBuild, c.advance);
        EXPECT_EQ(o.ClearUndo, c.clearsUndo);
        EXPECT_EQ(o.JumpToFirstError, c.jumps);
        // No row here is skipped; only SkippedCompileOutcome sets Skipped.
        EXPECT_FALSE(o.Skipped);
    }
}

TEST(CompileOutcome, TheFirstErrorSkipsWarningsAndAssemblerErrors) {
    TCompileRequest request;
    TCompilerResults results = resultsOf("ERROR\r\nWarning at Line [2] In file [/w/a.bas] w\r\n"
                                         "Error at Line [7] In file [/w/inc.inc] *** Bad! ***\r\n",
                                         false);
    // A default request has no options set, so the outcome is judged from the results alone.
    TCompileOutcome o = MakeCompileOutcome(request, results, false);
    ASSERT_TRUE(o.FirstError);
    EXPECT_EQ(o.FirstError->Line, 7);
    EXPECT_EQ(o.FirstError->FileName, "/w/inc.inc");
    // The message keeps only the text between the "***" marks, trimmed: " Bad! " becomes "Bad!".
    EXPECT_EQ(o.FirstError->Message, "Bad!");

    // Results with errors but no item that can serve as the first error: the jump is still
    // requested while FirstError stays empty, so callers must test FirstError before using it.
    results = resultsOf("assembler errors\r\nsomething odd\r\n", false);
    o = MakeCompileOutcome(request, results, false);
    EXPECT_TRUE(o.JumpToFirstError);
    EXPECT_FALSE(o.FirstError);
}

TEST(CompileOutcome, SkippedByTheHookSaysReadyAndShowsNothing) {
    TCompileRequest request;
    request.SourceFile = "/w/a.bas";
    // Used when the before-compile hook declines the build; the window ends as if nothing had been
    // started.
    const TCompileOutcome o = SkippedCompileOutcome(request);
    EXPECT_TRUE(o.Skipped);
    EXPECT_FALSE(o.Result);
    EXPECT_EQ(o.StatusText, "Ready");
    EXPECT_EQ(o.StatusImage, TStatusImage::Ready);
    EXPECT_EQ(o.Panel, TResultsPanelAction::Keep);
    EXPECT_FALSE(o.JumpToFirstError);
    EXPECT_FALSE(o.AdvanceBuild);
}
