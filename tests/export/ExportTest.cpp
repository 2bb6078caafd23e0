// The three exporters: golden files of small programs (every token kind, a Latin-1 file, a
// UTF-8 file, a hostile comment) and the rules each output must keep: the display spelling,
// escaping of outside text, characters outside ASCII, and writing files atomically.

#include "ExportTestSupport.h"
#include "TestSupport.h"
#include "export/SynExportHTML.h"
#include "export/SynExportRTF.h"
#include "export/SynExportTindral.h"
#include "platform/FileUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

using export_test::dataDir;
using export_test::TExportFixture;
using testing_support::slurp;

namespace {

/// Compares text with a golden file; with TORVEX_UPDATE_GOLDEN=1 the file is rewritten.
void expectGolden(const std::string& goldenPath, const std::string& text) {
    if (const char* u = std::getenv("TORVEX_UPDATE_GOLDEN"); u && std::string(u) == "1") {
        ASSERT_TRUE(plat::writeFile(goldenPath, text));
        return;
    }
    const std::string expected = slurp(goldenPath);
    EXPECT_FALSE(expected.empty()) << "missing golden file " << goldenPath;
    EXPECT_EQ(expected, text) << "differs from " << goldenPath;
}

const std::vector<std::string> kGoldenCases = {"all-tokens", "latin1", "utf8", "hostile"};

size_t count(const std::string& hay, const std::string& needle) {
    size_t n = 0;
    for (size_t p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1))
        ++n;
    return n;
}

} // namespace

TEST(ExportGolden, EachCaseInAllThreeFormats) {
    for (const std::string& name : kGoldenCases) {
        SCOPED_TRACE(name);
        TExportFixture f;
        const std::string source = slurp(dataDir() + "/" + name + ".bas");
        ASSERT_FALSE(source.empty());

        TSynExporterTindral tindral(f.hl);
        expectGolden(dataDir() + "/" + name + ".expected.txt", tindral.ExportText(source));

        TSynExporterHTML html(f.hl);
        html.Title = name + ".htm";
        html.TabWidth = 4;
        expectGolden(dataDir() + "/" + name + ".expected.htm", html.ExportText(source));

        TSynExporterRTF rtf(f.hl);
        rtf.FontSize = 8;
        rtf.TabWidth = 4;
        expectGolden(dataDir() + "/" + name + ".expected.rtf", rtf.ExportText(source));
    }
}

// ---- the display-spelling converter ----

TEST(ExportTindral, KeywordFormattingAndDeclaredSpelling) {
    struct Case {
        uint8_t format;
        bool autoChange;
        std::string in, out;
    };
    const std::vector<Case> cases = {
        {3, false, "print 1", "PRINT 1\r\n"},
        {2, false, "PRINT 1", "print 1\r\n"},
        {1, false, "PRINT at", "Print At\r\n"},
        {0, false, "pRiNt myvar", "pRiNt myvar\r\n"},
        // Declared names take their declaration's spelling; keywords inside strings and
        // comments stay as typed.
        {0, true, "myvar = portb ' print", "MyVar = PORTB ' print\r\n"},
        {3, true, "print \"print\" ; print", "PRINT \"print\" ; print\r\n"},
        // The word asm is formatted whatever its kind; a word that only contains a keyword
        // is not.
        {3, false, "asm printer", "ASM printer\r\n"},
        // Line ends of every kind become CR LF; blanks and tabs stay.
        {3, false, "print\rprint\nprint\r\n\tprint  ", "PRINT\r\nPRINT\r\nPRINT\r\n\tPRINT  \r\n"},
        // A block comment runs across lines.
        {3, false, "(* print\r\nprint *) print", "(* print\r\nprint *) PRINT\r\n"},
        {3, false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        TExportFixture f;
        f.db.SymbolFormat = c.format;
        f.db.SymbolAutoChange = c.autoChange;
        TSynExporterTindral ex(f.hl);
        EXPECT_EQ(c.out, ex.ExportText(c.in));
    }
}

TEST(ExportTindral, ConvertLinesKeepsEmptyTextAndTheLastLineEnd) {
    TExportFixture f;
    f.db.SymbolFormat = 3;
    TSynExporterTindral ex(f.hl);
    struct Case {
        std::string in, out;
    };
    const std::vector<Case> cases = {
        {"", ""},
        {"print 1", "PRINT 1"},
        {"print 1\r\n", "PRINT 1\r\n"},
        {"print 1\n\n", "PRINT 1\r\n\r\n"},
        {"print\nhigh", "PRINT\r\nHIGH"},
        {"\r\n", "\r\n"},
    };
    for (const Case& c : cases) {
        std::string lines = c.in;
        ex.ConvertLines(lines);
        EXPECT_EQ(c.out, lines) << c.in;
    }
}

TEST(ExportTindral, FollowsTheBoundHighlightersDatabaseAtEachExport) {
    TExportFixture f;
    TSynExporterTindral ex(f.hl);
    f.db.SymbolFormat = 3;
    EXPECT_EQ("PRINT x\r\n", ex.ExportText("print x"));
    f.db.SymbolFormat = 2;
    f.db.AddDocumentSymbol("X", SymKind::Identifier);
    EXPECT_EQ("print X\r\n", ex.ExportText("PRINT x"));
    // A keyword of another core is an identifier there, shown as typed.
    f.db.SetCore(SymCore::Core16);
    EXPECT_EQ("tblrd*+\r\n", ex.ExportText("TBLRD*+"));
}

// ---- a part of a text (a selection) ----

TEST(ExportRange, ThePartOnlyScannedFromItsLinesStartInTheEditorsState) {
    TExportFixture f;
    f.db.SymbolFormat = 3;
    // The lines of a selection that starts at "b", inside a block comment opened on the line
    // before, and ends in "print d".
    const std::string lines = "print b *) print c\r\nprint d";
    struct Case {
        size_t from, to;
        TRangeState start;
        std::string display;
    };
    const std::vector<Case> cases = {
        {6, 22, TRangeState::BlockComment, "b *) PRINT c\r\nPR"},
        // A part that ends at a line's end does not take the line end; one that ends after
        // it does.
        {6, 18, TRangeState::BlockComment, "b *) PRINT c"},
        {6, 20, TRangeState::BlockComment, "b *) PRINT c\r\n"},
        {0, 5, TRangeState::Normal, "PRINT"},
        {0, 5, TRangeState::BlockComment, "print"},
        {20, 27, TRangeState::Normal, "PRINT d"},
        {3, 3, TRangeState::Normal, ""},
    };
    TSynExporterTindral tindral(f.hl);
    for (const Case& c : cases)
        EXPECT_EQ(c.display, tindral.ExportRange(lines, {c.from, c.to, c.start}))
            << c.from << ".." << c.to;

    TSynExporterHTML html(f.hl);
    EXPECT_NE(std::string::npos, html.ExportRange(lines, {6, 22, TRangeState::BlockComment})
                                     .find("<pre><code><span class=\"comment\">b *)</span> <span "
                                           "class=\"reserved-word\">PRINT</span> c\r\n<span "
                                           "class=\"reserved-word\">PR</span></code></pre>"));
    TSynExporterRTF rtf(f.hl);
    const std::string r = rtf.ExportRange(lines, {6, 22, TRangeState::BlockComment});
    EXPECT_NE(std::string::npos,
              r.find("\\fs20\r\n{\\cf1\\i b *)} {\\b PRINT} c\\par\r\n{\\b PR}}\r\n"))
        << r;
}

// ---- HTML ----

TEST(ExportHtml, DocumentFrameTitleAndFont) {
    TExportFixture f;
    TSynExporterHTML ex(f.hl);
    ex.Title = "a<b>&\"c'.htm";
    ex.FontName = "Mono\"; } </style><script>x";
    ex.FontSize = 12;
    ex.TabWidth = 3;
    const std::string out = ex.ExportText("print 1");
    EXPECT_EQ(0u, out.find("<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"utf-8\" />"));
    EXPECT_NE(std::string::npos, out.find("<title>a&lt;b&gt;&amp;&quot;c&#39;.htm</title>"));
    // The font name cannot leave its CSS string or the style element.
    EXPECT_NE(std::string::npos, out.find("font-family: \"Mono  stylescriptx\", monospace;"));
    EXPECT_EQ(1u, count(out, "<style>"));
    EXPECT_EQ(1u, count(out, "</style>"));
    EXPECT_EQ(0u, count(out, "<script"));
    EXPECT_NE(std::string::npos, out.find("font-size: 12pt;"));
    EXPECT_NE(std::string::npos, out.find("tab-size: 3;"));
    EXPECT_NE(std::string::npos, out.find("</code></pre>\r\n</body>\r\n</html>\r\n"));
    // Empty text is still a whole document.
    const std::string empty = ex.ExportText("");
    EXPECT_NE(std::string::npos, empty.find("<pre><code></code></pre>"));
}

TEST(ExportHtml, AttributesBecomeClassesWithoutBackgrounds) {
    TExportFixture f;
    TSynExporterHTML ex(f.hl);
    const std::string out = ex.ExportText("print x ' note");
    EXPECT_NE(std::string::npos, out.find(".reserved-word { font-weight: bold; }"));
    EXPECT_NE(std::string::npos, out.find(".comment { color: #000080; font-style: italic; }"));
    EXPECT_NE(std::string::npos,
              out.find(".macro-param { color: #800080; text-decoration: underline; }"));
    EXPECT_EQ(std::string::npos, out.find("background"));
    EXPECT_EQ(std::string::npos, out.find("#ffff00"));
    // Attributes without formatting get neither a class nor a span.
    EXPECT_EQ(std::string::npos, out.find(".identifier"));
    EXPECT_NE(std::string::npos,
              out.find("<pre><code><span class=\"reserved-word\">Print</span> x "
                       "<span class=\"comment\">&#39; note</span>\r\n</code></pre>"));
}

TEST(ExportHtml, SpansJoinTokensOfOneAttributeAndCloseAtLineEnds) {
    TExportFixture f;
    TSynExporterHTML ex(f.hl);
    const std::string out = ex.ExportText("(* a\r\nb *)\r\n");
    EXPECT_NE(std::string::npos, out.find("<pre><code><span class=\"comment\">(* a</span>\r\n"
                                          "<span class=\"comment\">b *)</span>\r\n</code>"));
}

TEST(ExportHtml, OutsideTextIsEscapedAndCharactersStayReadable) {
    TExportFixture f;
    TSynExporterHTML ex(f.hl);
    struct Case {
        std::string in, body;
    };
    const std::vector<Case> cases = {
        {"' <script>alert(1)</script>",
         "<span class=\"comment\">&#39; &lt;script&gt;alert(1)&lt;/script&gt;</span>"},
        {"x & \"y\"", "x &amp; <span class=\"string\">&quot;y&quot;</span>"},
        // Blanks and tabs as they are; a first empty line survives.
        {"\r\n\tx  y", "\r\n\tx  y"},
        // Control bytes show as their signs, never as themselves.
        {std::string("x\0\x1b\x7fy", 5), "x\xe2\x90\x80\xe2\x90\x9b\xe2\x90\xa1y"},
        // Valid UTF-8 is kept; a text that is not UTF-8 is read as Latin-1.
        {"x \xc3\xa9\xe2\x82\xac", "x \xc3\xa9\xe2\x82\xac"},
        {"x \xe9\xff", "x \xc3\xa9\xc3\xbf"},
        // C1 controls and noncharacters are not allowed in HTML.
        {"x \x85 \xe9", "x \xef\xbf\xbd \xc3\xa9"},
        {"x \xef\xbf\xbf", "x \xef\xbf\xbd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        const std::string out = ex.ExportText(c.in);
        EXPECT_NE(std::string::npos, out.find("<pre><code>" + c.body + "\r\n</code></pre>")) << out;
    }
}

// ---- RTF ----

TEST(ExportRtf, HeaderFontSizeColoursAndTitle) {
    TExportFixture f;
    TSynExporterRTF ex(f.hl);
    ex.FontSize = 8;
    ex.TabWidth = 4;
    ex.Title = "demo {1}.rtf";
    const std::string out = ex.ExportText("print x ' note");
    EXPECT_EQ(0u, out.find("{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\r\n"
                           "{\\fonttbl{\\f0\\fmodern\\fprq1\\fcharset0 Courier New;}}\r\n"
                           "{\\colortbl ;\\red0\\green0\\blue128;\\red0\\green128\\blue0;"))
        << out;
    EXPECT_NE(std::string::npos, out.find("{\\info{\\title demo \\{1\\}.rtf}}\r\n"));
    EXPECT_NE(std::string::npos, out.find("\\deftab384\\pard\\plain\\f0\\fs16"));
    EXPECT_NE(std::string::npos, out.find("{\\b Print} x {\\cf1\\i ' note}\\par\r\n}\r\n")) << out;
    // Background colours are not in the colour table.
    EXPECT_EQ(std::string::npos, out.find("\\red255\\green255\\blue0"));

    ex.Title.clear();
    ex.FontSize = 13;
    const std::string untitled = ex.ExportText("x");
    EXPECT_EQ(std::string::npos, untitled.find("\\info"));
    EXPECT_NE(std::string::npos, untitled.find("\\fs26"));
}

TEST(ExportRtf, EscapesAndCharactersOutsideAscii) {
    TExportFixture f;
    TSynExporterRTF ex(f.hl);
    struct Case {
        std::string in, body;
    };
    const std::vector<Case> cases = {
        {"x \\ { }", "x \\\\ \\{ \\}"},
        {"x\ty", "x\\tab y"},
        {"x \xc3\xa9\xe2\x82\xac", "x \\u233?\\u8364?"},
        // Beyond U+FFFF: a surrogate pair; above U+7FFF the number is negative.
        {"x \xf0\x9f\x98\x80", "x \\u-10179?\\u-8704?"},
        {"x \xe9", "x \\u233?"},
        {std::string("x\0y\x1b", 4), "x\\u9216?y\\u9243?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        const std::string out = ex.ExportText(c.in);
        EXPECT_NE(std::string::npos, out.find("\\fs20\r\n" + c.body + "\\par\r\n}")) << out;
        for (char ch : out)
            EXPECT_TRUE(uint8_t(ch) < 0x80 && (uint8_t(ch) >= 32 || ch == '\r' || ch == '\n'))
                << int(uint8_t(ch));
    }
}

TEST(ExportRtf, GroupsBalanceWhateverTheText) {
    TExportFixture f;
    TSynExporterRTF ex(f.hl);
    for (const std::string& name : kGoldenCases) {
        const std::string out = ex.ExportText(slurp(dataDir() + "/" + name + ".bas"));
        int depth = 0;
        bool ok = true;
        for (size_t i = 0; i < out.size(); ++i) {
            if (out[i] == '\\') {
                ++i; // an escaped brace or backslash is text
                continue;
            }
            depth += out[i] == '{' ? 1 : out[i] == '}' ? -1 : 0;
            ok = ok && (depth > 0 || i + 3 >= out.size());
        }
        EXPECT_EQ(0, depth) << name;
        EXPECT_TRUE(ok) << name << ": the document's group closes early";
    }
}

// ---- files ----

TEST(ExportFile, WritesAtomicallyAndReportsFailure) {
    TExportFixture f;
    TSynExporterHTML ex(f.hl);
    const std::string path = f.dir.file("out.htm");
    std::string err;
    ASSERT_TRUE(ex.ExportToFile("print 1", path, &err)) << err;
    EXPECT_EQ(ex.ExportText("print 1"), slurp(path));
    // Replacing keeps the file's permissions and leaves no temporary file beside it.
    ASSERT_EQ(0, ::chmod(path.c_str(), 0640));
    ASSERT_TRUE(ex.ExportToFile("high 2", path, &err)) << err;
    EXPECT_EQ(ex.ExportText("high 2"), slurp(path));
    struct stat st {};
    ASSERT_EQ(0, ::stat(path.c_str(), &st));
    EXPECT_EQ(0640u, st.st_mode & 0777);
    for (const plat::DirEntry& e : plat::listDir(f.dir.path()))
        EXPECT_TRUE(e.isDir || e.name == "out.htm") << e.name;

    // A folder that does not exist: false with a reason, nothing written.
    err.clear();
    EXPECT_FALSE(ex.ExportToFile("x", f.dir.file("missing/out.htm"), &err));
    EXPECT_FALSE(err.empty());
    EXPECT_FALSE(plat::pathExists(f.dir.file("missing")));
}
