// The register viewer's page, its links and the generated SYMBOL lines.

#include "devices/cSFRPage.h"

#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

/// Seven pixels per byte: wide enough to make long names widen their columns.
int sevenPerByte(std::string_view s) {
    // Each byte counts as seven pixels, so widths in these tests can be worked out by hand:
    // "ADCS1_LONG_NAME" has 15 bytes and measures 105.
    return int(s.size()) * 7;
}

// One table cell as the page writes it; colspan stays 1 when the cell has no colspan attribute.
struct Cell {
    std::string background;
    int colspan = 1;
    int width = 0;
    std::string content;
};

/// The cells of the page's tables: [0] the first table, [1] the second.
std::vector<std::vector<Cell>> tables(const TSFRPage& page) {
    std::vector<std::vector<Cell>> result;
    const std::string html = page.Html();
    // The pattern is non-greedy, so each table is matched separately rather than as one span from
    // the first opening tag to the last closing tag.
    const std::regex table("<table[^>]*>(.*?)</table>");
    // Captures colspan (optional), width, bgcolor and the font-wrapped content in that order. Any
    // cell written in a different attribute order does not match and is skipped without notice.
    const std::regex td("<td( colspan=\"(\\d+)\")? width=\"(\\d+)\"[^>]*bgcolor=\"([^\"]*)\">"
                        "<font color=\"#000000\">(.*?)</font></td>");
    // In std::regex's default grammar '.' does not match a newline, so newlines become spaces
    // here; otherwise a table or cell spanning lines would not be found.
    std::string flat = html;
    for (char& c : flat)
        if (c == '\n')
            c = ' ';
    // Gives one entry per table in page order, even when a table has no cells that match.
    for (std::sregex_iterator t(flat.begin(), flat.end(), table), end; t != end; ++t) {
        std::vector<Cell> cells;
        const std::string body = (*t)[1];
        // The same default-constructed end iterator serves both loops, since every end-of-sequence
        // sregex_iterator compares equal.
        for (std::sregex_iterator c(body.begin(), body.end(), td); c != end; ++c) {
            Cell cell;
            cell.colspan = (*c)[2].matched ? std::stoi((*c)[2]) : 1;
            cell.width = std::stoi((*c)[3]);
            cell.background = (*c)[4];
            cell.content = (*c)[5];
            cells.push_back(cell);
        }
        result.push_back(cells);
    }
    return result;
}

// Collects every href on the page into a set, so duplicates collapse. Tests compare the whole set,
// which means any extra link target fails them.
std::set<std::string> linkTargets(const TSFRPage& page) {
    std::set<std::string> r;
    const std::string html = page.Html();
    const std::regex href("href=\"([^\"]*)\"");
    for (std::sregex_iterator m(html.begin(), html.end(), href), end; m != end; ++m)
        r.insert((*m)[1]);
    return r;
}

// Bit 0 has a hint, and bit 2 has an empty hint. Several tests check that an empty hint gives
// neither a comment nor a hint link.
TExplorerSFR status() {
    TExplorerSFR r;
    r.Name = "STATUS";
    r.AddBit(0, "C", false, "Carry flag");
    r.AddBit(2, "Z", false, "");
    return r;
}

} // namespace

// With the caret in column 5, each line after the first gets 5 - 1 = 4 spaces. The first line is
// inserted at the caret and needs none.
TEST(SFRCode, SymbolLinesLineUpUnderTheCaret) {
    // The example of the register viewer: the hint becomes a comment, later lines are
    // indented to the caret's column.
    EXPECT_EQ(
        GenerateSFRCode(status(), 5),
        (std::vector<std::string>{"SYMBOL C = STATUS.0 ' Carry flag", "    SYMBOL Z = STATUS.2"}));
    // In column 1 the indentation is 1 - 1 = 0, so the lines are not indented.
    EXPECT_EQ(
        GenerateSFRCode(status(), 1),
        (std::vector<std::string>{"SYMBOL C = STATUS.0 ' Carry flag", "SYMBOL Z = STATUS.2"}));
}

// Lines are sorted by bit number (0, 1, 1, 7), and bits sharing a number keep the order they were
// added in. The ' of each comment sits one column after the longest code part, "SYMBOL INT0IF =
// INTCON.1" (24 characters). Indentation is not counted in that alignment.
TEST(SFRCode, ProtectedNamesAreLeftOutAndCommentsLineUp) {
    TExplorerSFR r;
    r.Name = "INTCON";
    // Only the text before <BR> becomes the comment.
    r.AddBit(7, "GIE", false, "Global interrupt enable<BR>set to allow interrupts");
    // Spaces at either end of the hint are trimmed before it is used as a comment.
    r.AddBit(1, "INTF", false, "  External interrupt flag  ");
    r.AddBit(1, "INT0IF", false, "Same bit");
    // Protected names produce no line. A protected name's length also does not widen the comment
    // column, however long it is.
    r.AddBit(3, "RBIE", true, "Protected, so no line");
    r.AddBit(3, "LONGPROTECTEDNAME", true, "");
    // A hint with a line break of its own must not spill text into the program as code.
    r.AddBit(0, "RBIF", false, "Change\non port B");
    EXPECT_EQ(GenerateSFRCode(r, 3),
              (std::vector<std::string>{"SYMBOL RBIF = INTCON.0   ' Change on port B",
                                        "  SYMBOL INTF = INTCON.1   ' External interrupt flag",
                                        "  SYMBOL INT0IF = INTCON.1 ' Same bit",
                                        "  SYMBOL GIE = INTCON.7    ' Global interrupt enable"}));
}

// A register with no bits gets no code. Neither does one whose only entries are protected bits and
// fields, because fields never produce SYMBOL lines.
TEST(SFRCode, NothingForARegisterWithoutUnprotectedNames) {
    TExplorerSFR r;
    r.Name = "STATUS";
    EXPECT_TRUE(GenerateSFRCode(r, 4).empty());
    r.AddBit(5, "RP0", true, "Bank select");
    r.AddField(0, 3, "Low bits", "");
    EXPECT_TRUE(GenerateSFRCode(r, 4).empty());
}

TEST(SFRPage, BitNamesPageShowsNamesHintsAndCommands) {
    TExplorerSFR r = status();
    r.AddBit(2, "ZERO", false, "Zero flag");
    TSFRPage page;
    // The first table holds the bit numbers. The second holds the names, with cell 0 for bit 7
    // down to cell 7 for bit 0.
    page.Build(r, "16F877A", sevenPerByte);
    const std::string html = page.Html();
    EXPECT_NE(html.find("<b>Information for STATUS (16F877A)</b>"), std::string::npos);
    EXPECT_NE(html.find("<b>Code Generation</b>"), std::string::npos);
    EXPECT_NE(html.find("Generate and insert code at the current cursor position"),
              std::string::npos);
    EXPECT_NE(html.find("Don't generate any code, just exit"), std::string::npos);
    // No bit here is protected, so the page must not show the protection warning.
    EXPECT_EQ(html.find("is protected"), std::string::npos);

    const auto t = tables(page);
    ASSERT_EQ(t.size(), 2u);
    ASSERT_EQ(t[0].size(), 8u);
    for (int i = 0; i < 8; ++i) {
        // Header cells run from bit 7 down to bit 0, and every one has the same background.
        EXPECT_EQ(t[0][size_t(i)].content, std::to_string(7 - i));
        EXPECT_EQ(t[0][size_t(i)].background, "#FEC25D");
    }
    ASSERT_EQ(t[1].size(), 8u);
    // Bit 2 has the most names (two); bit 0 has one, so (2 - 1 + 1) line breaks follow it.
    // Hints are numbered in the order of the cells, bit 7 first.
    EXPECT_EQ(t[1][5].content, "Z<br> <a href=\"hint:0\">ZERO</a>");
    EXPECT_EQ(t[1][7].content, "<a href=\"hint:1\">C</a><br><br>");
    EXPECT_EQ(t[1][7].background, "#FFF0D7");
    // Bit 7 has no name, so its cell holds a non-breaking space on the grey background.
    EXPECT_EQ(t[1][0].content, "&nbsp;");
    EXPECT_EQ(t[1][0].background, "#C0C0C0");
    EXPECT_EQ(page.Hints, (std::vector<std::string>{"Zero flag", "Carry flag"}));
    // Only the page's own commands, the maker address and one target per hint appear.
    EXPECT_EQ(linkTargets(page),
              (std::set<std::string>{TSFRPage::kMakerAddress, "$do-insert-cursor$", "$do-close$",
                                     "hint:0", "hint:1"}));
}

// Cells run from bit 7 down to bit 0, so the field over bits 1 and 0 is the last cell.
TEST(SFRPage, FieldSpansItsBitsAndEmptyBitsAreGrey) {
    // Bits 1 and 0 form a field, bit 7 is named: a bit cell, five grey cells, one field cell.
    TExplorerSFR r;
    r.Name = "T1CON";
    r.AddField(0, 1, "Mode", "Timer mode");
    r.AddBit(7, "T1RUN", false, "");
    TSFRPage page;
    page.Build(r, "16F88", sevenPerByte);
    const auto t = tables(page);
    ASSERT_EQ(t.size(), 2u);
    ASSERT_EQ(t[1].size(), 7u);
    EXPECT_EQ(t[1][0].content, "T1RUN");
    for (size_t i = 1; i <= 5; ++i)
        EXPECT_EQ(t[1][i].background, "#C0C0C0") << i;
    EXPECT_EQ(t[1][6].colspan, 2);
    EXPECT_EQ(t[1][6].background, "#F2F2F2");
    // A field cell is as wide as the columns it spans plus 4. Here that is two columns of 70.
    EXPECT_EQ(t[1][6].width, 70 + 70 + 4);
    EXPECT_EQ(t[1][6].content, "<a href=\"hint:0\">Mode</a>");
}

// Each case fills a TMR0 record in a different way. It then checks whether the header table
// appears, the backgrounds of the last table's cells, and one phrase the page must show and one it
// must not.
TEST(SFRPage, FieldsOnlyAndNoInformationPages) {
    struct Case {
        const char* what;
        std::function<void(TExplorerSFR&)> fill;
        bool headerRow;
        std::vector<std::string> bodyBackgrounds;
        const char* mustHave;
        const char* mustNotHave;
    };
    const std::vector<std::string> allGrey(8, "#C0C0C0");
    const Case cases[] = {
        {"a one-bit field describes the whole register; slot 0 is empty, so the header shows",
         [](TExplorerSFR& r) { r.AddField(3, 3, "Timer count", ""); },
         true,
         {"#F2F2F2"},
         "Return to the IDE",
         "Code Generation"},
        {"a whole-register field in slot 0 hides the header",
         [](TExplorerSFR& r) { r.AddField(0, 0, "Timer count", ""); },
         false,
         {"#F2F2F2"},
         "What do you want to do?",
         "Generate and insert"},
        {"a record without entries gives eight grey cells", [](TExplorerSFR&) {}, true, allGrey,
         "No information is currently available for this special function register",
         "Information for"},
    };
    // t.back() is the body table both with and without a header, so one comparison covers every
    // case.
    for (const Case& c : cases) {
        TExplorerSFR r;
        r.Name = "TMR0";
        c.fill(r);
        TSFRPage page;
        page.Build(r, "16F84", sevenPerByte);
        const auto t = tables(page);
        ASSERT_EQ(t.size(), c.headerRow ? 2u : 1u) << c.what;
        std::vector<std::string> backgrounds;
        for (const Cell& cell : t.back())
            backgrounds.push_back(cell.background);
        EXPECT_EQ(backgrounds, c.bodyBackgrounds) << c.what;
        EXPECT_NE(page.Html().find(c.mustHave), std::string::npos) << c.what;
        EXPECT_EQ(page.Html().find(c.mustNotHave), std::string::npos) << c.what;
        // When the body has a single cell, that cell is the field, and it must span all eight
        // bits.
        if (c.bodyBackgrounds.size() == 1) {
            EXPECT_EQ(t.back()[0].colspan, 8) << c.what;
        }
    }
}

// The warning uses the singular for one name and the plural for more. Names are joined with commas
// and a final "and". The third case only checks the opening sentence.
TEST(SFRPage, ProtectionWarningNamesTheProtectedBits) {
    const struct {
        std::vector<const char*> names;
        const char* warning;
    } cases[] = {
        {{}, nullptr},
        {{"RP0"},
         "The bitname RP0 is protected by the compiler. A symbol declaration for this "
         "bitname will not be generated automatically."},
        {{"A", "B"},
         "The bitnames A and B are protected by the compiler. Symbol declarations "
         "for these bitnames will not be generated automatically."},
        {{"A", "B", "C"}, "The bitnames A, B and C are protected by the compiler."},
    };
    for (const auto& c : cases) {
        TExplorerSFR r;
        r.Name = "STATUS";
        r.AddBit(0, "FREE", false, "");
        // Protected bits take numbers from 1 upward so that they do not share bit 0 with FREE.
        for (size_t i = 0; i < c.names.size(); ++i)
            r.AddBit(int(i) + 1, c.names[i], true, "");
        TSFRPage page;
        page.Build(r, "16F84", sevenPerByte);
        const std::string html = page.Html();
        if (!c.warning) {
            EXPECT_EQ(html.find("protected"), std::string::npos);
        } else {
            EXPECT_NE(html.find(c.warning), std::string::npos) << html;
        }
        // The generated code is the same SYMBOL line however many protected bits the register has.
        EXPECT_EQ(GenerateSFRCode(r, 1), (std::vector<std::string>{"SYMBOL FREE = STATUS.0"}));
    }
}

// ColumnWidths is indexed by bit number: index 7 is bit 7's 105, and indices 3 to 5 are the wide
// field's columns.
TEST(SFRPage, ColumnsWidenForLongNamesAndFieldTexts) {
    TExplorerSFR r;
    r.Name = "ADCON0";
    r.AddBit(7, "ADCS1_LONG_NAME", false, "");  // 15 bytes: 105 pixels
    // 117 is the first whole number at or above 350 / 3. Each of the three columns widens to that
    // value.
    r.AddField(3, 5, std::string(50, 'x'), ""); // 350 pixels over three bits: more than 218
    // "short" measures 35 pixels, which fits within bits 0 and 1, so both columns stay at 70.
    r.AddField(0, 1, "short", "");
    TSFRPage page;
    page.Build(r, "16F877A", sevenPerByte);
    EXPECT_EQ(page.ColumnWidths, (std::array<int, 8>{70, 70, 70, 117, 117, 117, 70, 105}));
    // Table width is the sum of the columns: 280 + 351 + 105 = 736.
    EXPECT_EQ(page.TableWidth(), 70 * 4 + 117 * 3 + 105);
}

TEST(SFRPage, DescriptionTextsAreEscapedAndHintsNeverBecomeTargets) {
    // A description file may hold anything between its quotes.
    TExplorerSFR r;
    r.Name = "X<R>";
    // This hint tries to close an attribute and open a link of its own. Hints must reach the page
    // only as hint:N targets, never as markup.
    r.AddBit(0, "B<i>", false, "\"><a href=\"file:///etc/passwd\">x</a>");
    r.AddBit(1, "P&Q", true, "");
    // The field hint is an address. It must not become a link target either.
    r.AddField(4, 7, "<img src=\"file:///etc/passwd\">", "http://example.com/track");
    TSFRPage page;
    page.Build(r, "16F<877>", sevenPerByte);
    const std::string html = page.Html();
    // The register name and the device name are escaped in the heading.
    EXPECT_NE(html.find("Information for X&lt;R&gt; (16F&lt;877&gt;)"), std::string::npos);
    EXPECT_NE(html.find("B&lt;i&gt;"), std::string::npos);
    EXPECT_NE(html.find("The bitname P&amp;Q is protected"), std::string::npos);
    EXPECT_NE(html.find("&lt;img src=&quot;file:///etc/passwd&quot;&gt;"), std::string::npos);
    EXPECT_EQ(html.find("etc/passwd\">"), std::string::npos);
    EXPECT_EQ(linkTargets(page),
              (std::set<std::string>{TSFRPage::kMakerAddress, "$do-insert-cursor$", "$do-close$",
                                     "hint:0", "hint:1"}));
    // The images the page asks for are its own.
    EXPECT_EQ(html.find("<img src=\"file"), std::string::npos);
}

// Targets are trimmed and compared without regard to letter case. A hint index must be plain
// decimal and within the hints list. Any other address, including one with text in front of a
// command, gives None with empty text.
TEST(SFRLinks, OnlyThePagesOwnTargetsDoAnything) {
    const std::vector<std::string> hints = {"Carry<BR>out of bit 7", "http://example.com"};
    using K = TSFRLink::Kind;
    const struct {
        const char* target;
        K kind;
        const char* text;
    } cases[] = {
        {"$do-insert-cursor$", K::InsertAtCursor, ""},
        {"  $DO-CLOSE$ ", K::Close, ""},
        {TSFRPage::kMakerAddress, K::Web, TSFRPage::kMakerAddress},
        {"hint:0", K::Hint, "Carry\r\nout of bit 7"},
        {"HINT:1", K::Hint, "http://example.com"},
        {"hint:2", K::None, ""},
        {"hint:-1", K::None, ""},
        {"hint:1x", K::None, ""},
        {"hint:", K::None, ""},
        {"http://example.com", K::None, ""},
        {"file:///etc/passwd", K::None, ""},
        {"xx $do-close$", K::None, ""},
        {"", K::None, ""},
    };
    for (const auto& c : cases) {
        const TSFRLink l = ClassifySFRLink(c.target, hints);
        EXPECT_EQ(l.LinkKind, c.kind) << c.target;
        EXPECT_EQ(l.Text, c.text) << c.target;
    }
}
