// The results reader: golden cases over whole result folders (results file, HEX file, assembler
// file, files named in the messages), then the line rules, the usage line and the assembler
// scan as tables, and the copy of the results to include files.

#include "TestSupport.h"
#include "compiler/cCompilerResults.h"
#include "platform/FileUtil.h"
#include "platform/TextUtil.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sstream>

using testing_support::slurp;
using testing_support::TempDir;

namespace {

// Each search resumes after the inserted text, so a replacement that contains the search text is
// not scanned again; an empty search text returns the input unchanged, since it would match at
// every position.
std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
    if (from.empty())
        return s;
    for (size_t p = 0; (p = s.find(from, p)) != std::string::npos; p += to.size())
        s.replace(p, from.size(), to);
    return s;
}

/// Copies a case folder into dst, putting the lower-cased folder path in place of "$dir" in
/// the results files (the front end writes paths in lower case).
void copyCase(const std::string& src, const std::string& dst, const std::string& lowerDst) {
    // Recurses into subfolders; expected.txt stays in the source, and only results files (.tde in
    // any case) get the path put in.
    for (const auto& e : plat::listDir(src)) {
        std::string from = plat::joinPath(src, e.name), to = plat::joinPath(dst, e.name);
        if (e.isDir) {
            plat::createDirs(to);
            copyCase(from, to, lowerDst);
        } else if (e.name != "expected.txt") {
            std::string bytes = slurp(from);
            if (plat::iendsWith(e.name, ".tde"))
                bytes = replaceAll(bytes, "$dir", lowerDst);
            EXPECT_TRUE(plat::writeFile(to, bytes));
        }
    }
}

std::string colour(const TItemColor& c) {
    return std::to_string(c.Red) + "," + std::to_string(c.Green) + "," + std::to_string(c.Blue);
}

// Renders every field the loader fills as text for comparison with a golden file; HexDate prints
// only "set" or "0" because the real time differs between runs.
std::string render(const TCompilerResults& r, const std::string& dir) {
    std::ostringstream o;
    o << "HasErrors=" << r.HasErrors << " HasWarnings=" << r.HasWarnings
      << " Cancelled=" << r.Cancelled << " Succeeded=" << r.Succeeded()
      << " HasUsage=" << r.HasUsage() << "\n";
    o << "ResultsFile=" << r.ResultsFile << "\n";
    o << "Device=" << r.Device << " Core=" << r.Core << " ProgramUsed=" << r.ProgramUsed
      << " ProgramSize=" << r.ProgramSize << " VariablesUsed=" << r.VariablesUsed
      << " RamSize=" << r.RamSize << " Frequency=" << r.Frequency
      << " HexDate=" << (r.HexDate > 0 ? "set" : "0") << "\n";
    for (int i = 0; i < r.Count(); ++i) {
        const TResultsItem& it = r.Item(i);
        o << TResultsItem::KindName(it.Kind) << " line=" << it.Line << " file=" << it.FileName
          << " image=" << it.ImageIndex << " colours=" << colour(it.LineColor) << "/"
          << colour(it.LineTextColor) << "\n";
        o << "  message: " << it.Message << "\n";
        o << "  text: " << it.Text() << "\n";
    }
    // Paths spelled as on disk turn into $DIR and paths left in the front end's lower case into
    // $dir, so the golden file shows which paths had their spelling restored.
    std::string out = replaceAll(o.str(), dir, "$DIR");
    return replaceAll(out, plat::toLowerAscii(dir), "$dir");
}

} // namespace

class ResultsGolden : public ::testing::TestWithParam<std::string> {};

TEST_P(ResultsGolden, LoadMatchesExpected) {
    const std::string caseDir = testing_support::testDataDir() + "/compiler/results/" + GetParam();
    // Upper-case letters in the folder make the letter-case restoration visible.
    TempDir t("Results-Case");
    const std::string dir = plat::joinPath(t.path(), "Work Folder");
    plat::createDirs(dir);
    copyCase(caseDir, dir, plat::toLowerAscii(dir));
    std::string source;
    // The source is found whatever the case of its name in the case folder.
    for (const auto& e : plat::listDir(dir))
        if (plat::iequals(e.name, "prog.bas"))
            source = plat::joinPath(dir, e.name);
    ASSERT_FALSE(source.empty());

    TCompilerResults r;
    r.Load(source);
    const std::string actual = render(r, dir);
    const std::string expectedPath = caseDir + "/expected.txt";
    // With TORVEX_UPDATE_GOLDEN set the expected file is rewritten from the actual output first,
    // so the comparison passes and the case is recorded.
    if (std::getenv("TORVEX_UPDATE_GOLDEN")) {
        EXPECT_TRUE(plat::writeFile(expectedPath, actual));
    }
    EXPECT_EQ(actual, slurp(expectedPath)) << "case " << GetParam();
}

// Each value names a folder under compiler/results holding the input files and expected.txt.
INSTANTIATE_TEST_SUITE_P(Cases, ResultsGolden,
                         ::testing::Values("fe_include_missing", "fe_cancelled", "fe_error_lines",
                                           "fe_multiline", "ok_usage", "ok_warnings",
                                           "reminder_only", "asm_errors", "two_fields",
                                           "no_results", "cancel_after_errors", "malformed",
                                           "lf_only_unusual_case"));

// Each row feeds one line to ParseLine and gives the number of items it adds and the error and
// warning flags after it.
TEST(ResultsLineRules, EachLineShape) {
    struct Case {
        const char* line;
        bool hasErrorsBefore;
        int items;
        // Holds a ResultsKind value; rows that add no item leave it 0.
        uint8_t kind;
        int32_t lineNo;
        const char* file;
        const char* message;
        bool errors, warnings;
    };
    const Case cases[] = {
        {"Error at Line [12] In file [/w/blink.bas] *** Syntax error! ***", false, 1,
         ResultsKind::Error, 12, "/w/blink.bas", "Syntax error!", true, false},
        // The message of a front-end warning is everything after its first word.
        {"Warning at Line [1] In file [/w/main.bas] Unused x", false, 1, ResultsKind::Warning, 1,
         "/w/main.bas", "at Line [1] In file [/w/main.bas] Unused x", false, true},
        {"  REMINDER at line [4] *** note ***  ", false, 1, ResultsKind::Hint, 4, "", "note", false,
         true},
        {"ERROR", false, 0, 0, 0, "", "", true, false},
        {"errors were found", false, 0, 0, 0, "", "", true, false},
        // Plain text only counts once an error was read.
        {"Make sure the installation is correct.", false, 0, 0, 0, "", "", false, false},
        {"\tMake sure the installation is correct.  ", true, 1, ResultsKind::Error, 0, "",
         "Make sure the installation is correct.", true, false},
        {"16F84,10,2,4", false, 0, 0, 0, "", "", false, false},
        // Stars without a closing pair give an empty message; a word alone gives none either.
        {"error at line [3] *** open", false, 1, ResultsKind::Error, 3, "", "", true, false},
        {"warning", false, 1, ResultsKind::Warning, 0, "", "", false, true},
        {"error at line [x] in file [/a/b.bas", false, 1, ResultsKind::Error, 0, "",
         "at line [x] in file [/a/b.bas", true, false},
    };
    for (const Case& c : cases) {
        TCompilerResults r;
        // Set before parsing because plain text becomes an Error item only after an error was
        // read.
        r.HasErrors = c.hasErrorsBefore;
        r.ParseLine(c.line);
        SCOPED_TRACE(c.line);
        ASSERT_EQ(r.Count(), c.items);
        EXPECT_EQ(r.HasErrors, c.errors);
        EXPECT_EQ(r.HasWarnings, c.warnings);
        // Item fields are checked only for rows that add exactly one item.
        if (c.items == 1) {
            EXPECT_EQ(r.Item(0).Kind, c.kind);
            EXPECT_EQ(r.Item(0).Line, c.lineNo);
            EXPECT_EQ(r.Item(0).FileName, c.file);
            EXPECT_EQ(r.Item(0).Message, c.message);
        }
    }
}

// A cancel line after errors clears both the items and the error flag, so Succeeded reports true
// even though Cancelled is set.
TEST(ResultsLineRules, CancelledAfterErrorsEmptiesTheList) {
    TCompilerResults r;
    r.ParseResults("ERROR\r\nError at Line [2] *** a ***\r\n\tCompilation Cancelled\r\n");
    EXPECT_TRUE(r.Cancelled);
    EXPECT_FALSE(r.HasErrors);
    EXPECT_EQ(r.Count(), 0);
    EXPECT_TRUE(r.Succeeded());
}

TEST(ResultsLineRules, FileResolverRestoresTheSpelling) {
    TCompilerResults r;
    // The resolver turns a path from the messages into its on-disk spelling; paths it returns
    // unchanged stay as written.
    r.SetFileResolver([](const std::string& p) { return p == "/w/lcd.inc" ? "/W/LCD.inc" : p; });
    r.ParseLine("Error at Line [15] In file [/w/lcd.inc] *** Undefined symbol! ***");
    r.ParseLine("Error at Line [15] In file [/w/other.inc] *** x ***");
    ASSERT_EQ(r.Count(), 2);
    EXPECT_EQ(r.Item(0).FileName, "/W/LCD.inc");
    EXPECT_EQ(r.Item(1).FileName, "/w/other.inc");
    // Text shows only the base name of the resolved path, "LCD.inc".
    EXPECT_EQ(r.Item(0).Text(), "ERROR [Line 15] : Undefined symbol! (LCD.inc)");
}

// The first field is the device; with four fields the rest are program words, variable bytes and
// frequency; with two or three the last field is the frequency.
TEST(ResultsUsage, UsageLineFields) {
    struct Case {
        const char* line;
        const char* device;
        int32_t program, variables, frequency;
    };
    const Case cases[] = {
        {"16F877,1024,45,20", "16F877", 1024, 45, 20},
        {"  16F877, 1024, 45, 20  ", "16F877", 1024, 45, 20},
        {"16F84,20", "16F84", 0, 0, 20}, // two fields: the second is the frequency
        {"16F84,10,2", "16F84", 10, 0, 2},
        {"16F84,$10,x20,0x4", "16F84", 16, 32, 4},
        {"16F84,ten,2,fast", "16F84", 0, 2, 0},
        {"ERROR", "", 0, 0, 0},
        {"", "", 0, 0, 0},
        {"16F84,1,2,3,4", "16F84", 1, 2, 0}, // a fourth comma leaves "3,4", which is no number
        {",,,", "", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        TCompilerResults r;
        r.ParseUsageLine(c.line);
        EXPECT_EQ(r.Device, c.device);
        EXPECT_EQ(r.ProgramUsed, c.program);
        EXPECT_EQ(r.VariablesUsed, c.variables);
        EXPECT_EQ(r.Frequency, c.frequency);
    }
}

// Each row is scanned for the _maxram, _maxmem and _core definitions, which fill RamSize,
// ProgramSize and Core.
TEST(ResultsUsage, AssemblerDefinitions) {
    struct Case {
        const char* text;
        int32_t ram, mem, core;
    };
    const Case cases[] = {
        {"#define _maxram 368\r\n#define _maxmem 8192\r\n#define _core 14\r\n", 368, 8192, 14},
        {"   #DEFINE _MAXRAM 368\n\t#define _maxmem $2000\n#define _core 16", 368, 8192, 16},
        // The scan stops once all three are known; later lines change nothing.
        {"#define _maxram 1\n#define _maxmem 2\n#define _core 3\n#define _maxram 9\n", 1, 2, 3},
        // Until then a later definition replaces an earlier one.
        {"#define _maxram 0\n#define _maxram 96\n", 96, 0, 0},
        {"#define _maxram 368 ; bytes\n#define  _maxmem 10\n#define _core\n", 0, 0, 0},
        {"", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TCompilerResults r;
        r.ParseAssembler(c.text);
        EXPECT_EQ(r.RamSize, c.ram);
        EXPECT_EQ(r.ProgramSize, c.mem);
        EXPECT_EQ(r.Core, c.core);
    }
}

TEST(ResultsUsage, HasUsageNeedsDeviceAndBothSizes) {
    TCompilerResults r;
    r.Device = "16F84";
    r.RamSize = 68;
    EXPECT_FALSE(r.HasUsage());
    r.ProgramSize = 1024;
    EXPECT_TRUE(r.HasUsage());
    // A device of blanks only counts as no device.
    r.Device = "   ";
    EXPECT_FALSE(r.HasUsage());
}

TEST(ResultsItem, KindsImagesAndColours) {
    struct Case {
        uint8_t kind;
        const char* name;
        int image;
        TItemColor back, text;
    };
    // Hint shares the Message image and colours; AsmError gets image 0 and all-zero colours.
    const Case cases[] = {
        {ResultsKind::Error, "ERROR", 0, {128, 0, 0}, {255, 255, 255}},
        {ResultsKind::Warning, "WARNING", 1, {255, 255, 0}, {0, 0, 0}},
        {ResultsKind::Message, "MESSAGE", 2, {0, 128, 0}, {255, 255, 255}},
        {ResultsKind::Hint, "HINT", 2, {0, 128, 0}, {255, 255, 255}},
        {ResultsKind::AsmError, "ASM ERROR", 0, {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        TResultsItem it;
        it.SetKind(c.kind);
        EXPECT_EQ(TResultsItem::KindName(c.kind), c.name);
        EXPECT_EQ(it.ImageIndex, c.image);
        EXPECT_EQ(it.LineColor, c.back);
        EXPECT_EQ(it.LineTextColor, c.text);
    }
    TResultsItem e;
    e.SetKind(ResultsKind::Error);
    e.Line = 12;
    e.Message = "Syntax error!";
    e.FileName = "/w/blink.bas";
    EXPECT_EQ(e.Text(), "ERROR [Line 12] : Syntax error! (blink.bas)");
    e.Line = 0;
    e.FileName.clear();
    // With no line number and no file, both the bracket and the parenthesised file name are left
    // out.
    EXPECT_EQ(e.Text(), "ERROR : Syntax error!");
}

TEST(ResultsFiles, DerivedNamesCutAtTheLastDotAndFindAnyCase) {
    TempDir t;
    // Only the part after the last dot is replaced, so "a.b.bas" gives "a.b.tde".
    EXPECT_EQ(ResultsFileName(t.file("a.b.bas")), t.file("a.b.tde"));
    // A name without a dot gets the extension appended in lower case.
    EXPECT_EQ(DerivedFileName(t.file("noext"), ".ASM"), t.file("noext.asm"));
    t.write("Main.TDE", "ERROR\r\n");
    // An existing results file is found whatever the case of its extension.
    EXPECT_EQ(ResultsFileName(t.file("Main.bas")), t.file("Main.TDE"));
    t.write("main.tde", "ERROR\r\n");
    // Every existing spelling of the results file is listed, here "Main.TDE" and "main.tde".
    EXPECT_EQ(DerivedFileVariants(t.file("Main.bas"), ".tde").size(), 2u);
}

TEST(ResultsFiles, CopyToIncludesOncePerExistingFile) {
    TempDir t;
    const std::string src = t.write("main.bas", "include \"lcd.inc\"\r\n");
    t.write("lcd.inc", "' lcd\r\n");
    t.write("Keypad.INC", "' keys\r\n");
    const std::string lower = plat::toLowerAscii(t.path());
    std::string tde = "ERROR\r\n";
    // The messages name lcd.inc twice, the source itself, keypad.inc (on disk as Keypad.INC) and a
    // file that does not exist.
    for (const char* f : {"lcd.inc", "lcd.inc", "main.bas", "keypad.inc", "missing.inc"})
        tde += "Error at Line [1] In file [" + lower + "/" + f + "] *** x ***\r\n";
    tde += "Unable to Find the Compiler's executable\r\n";
    t.write("main.tde", tde);

    TCompilerResults r;
    r.Load(src);
    ASSERT_TRUE(r.HasErrors);
    // Five error lines plus the trailing plain line, which counts as an error because an error was
    // read before it.
    ASSERT_EQ(r.Count(), 6);
    r.CopyToIncludes();
    EXPECT_EQ(slurp(t.file("lcd.tde")), tde);
    // The copy takes the include's on-disk spelling, so Keypad.INC gets Keypad.tde.
    EXPECT_EQ(slurp(t.file("Keypad.tde")), tde);
    // A file the messages name but that does not exist gets no results file beside it.
    EXPECT_FALSE(plat::fileExists(t.file("missing.tde")));
    // The source's own results file is not copied onto itself.
    EXPECT_EQ(DerivedFileVariants(src, ".tde").size(), 1u);

    // An existing results file of another spelling is replaced, not doubled.
    t.write("other.inc", "");
    t.write("OTHER.TDE", "old");
    r.Items.clear();
    // Resolving against the disk gives the path of other.inc whose results file is looked up in
    // every spelling.
    r.SetFileResolver(&TCompilerResults::ResolveOnDisk);
    r.ParseLine("Error at Line [1] In file [" + t.file("other.inc") + "] *** y ***");
    r.CopyToIncludes();
    // The existing OTHER.TDE is overwritten under its own name rather than a second file being
    // created beside it.
    EXPECT_EQ(slurp(t.file("OTHER.TDE")), tde);
    EXPECT_EQ(DerivedFileVariants(t.file("other.inc"), ".tde").size(), 1u);
}

TEST(ResultsFiles, MissingFilesGiveNothingAndNoError) {
    TempDir t;
    TCompilerResults r;
    // Leftover items and an error flag from before must be cleared by Load.
    r.Items.resize(3);
    r.HasErrors = true;
    r.Load(t.file("nothing.bas"));
    EXPECT_EQ(r.Count(), 0);
    EXPECT_FALSE(r.HasErrors);
    EXPECT_FALSE(r.HasUsage());
    EXPECT_TRUE(r.ResultsFile.empty());
    EXPECT_EQ(r.HexDate, 0);
    r.CopyToIncludes(); // nothing loaded: nothing to copy
}
