// The print settings' defaults, the header and footer of a printed page and their macros.

#include "export/cPrintSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The defaults checked here are the margins, the header and footer indents and their internal
// margin, the mirroring, colour, tab width and copy count, and the header and footer font.
TEST(PrintSettings, Defaults) {
    const TPrintSettings s;
    EXPECT_EQ(25, s.MarginLeft);
    EXPECT_EQ(15, s.MarginRight);
    EXPECT_EQ(25, s.MarginTop);
    EXPECT_EQ(25, s.MarginBottom);
    EXPECT_EQ(15, s.MarginHeader);
    EXPECT_EQ(15, s.MarginFooter);
    EXPECT_EQ(2, s.HFIndentLeft);
    EXPECT_EQ(2, s.HFIndentRight);
    EXPECT_EQ(0.5, s.HFInternalMargin);
    EXPECT_FALSE(s.MirrorMargins);
    EXPECT_TRUE(s.Colors);
    EXPECT_EQ(8, s.TabWidth);
    EXPECT_EQ(1, s.Copies);
    EXPECT_EQ("Arial", s.HFFontName);
    EXPECT_EQ(10, s.HFFontSize);
    EXPECT_EQ(Palette::Black, s.HFColor);
}

// With true, UpdateHeaderFooter fills a header of two items and a footer of three, each spanning
// two lines; with false, it empties both again.
TEST(PrintSettings, HeaderAndFooterOnAndOff) {
    THeaderFooter header, footer;
    UpdateHeaderFooter(header, footer, true, "/home/ann/$PAGENUM$ blink.bas");
    ASSERT_EQ(2u, header.Items().size());
    EXPECT_EQ(2, header.LineCount());
    EXPECT_EQ(2, footer.LineCount());
    const std::string date = "13/12/2025 10:15";
    struct Expected {
        const THFItem* item;
        int line;
        THFAlign align;
        std::string onPage2Of7;
    };
    // The cases hold pointers into header.Items() and footer.Items(), so neither list may change
    // until the loop has finished.
    const std::vector<Expected> cases = {
        // The title is the file's path as it stands, macros and all.
        {&header.Items()[0], 1, THFAlign::Left, "/home/ann/$PAGENUM$ blink.bas"},
        {&header.Items()[1], 2, THFAlign::Left, ""},
        {&footer.Items()[0], 1, THFAlign::Center, ""},
        {&footer.Items()[1], 2, THFAlign::Left, "Page 2 of 7"},
        {&footer.Items()[2], 2, THFAlign::Right, date},
    };
    ASSERT_EQ(3u, footer.Items().size());
    for (const Expected& c : cases) {
        EXPECT_EQ(c.line, c.item->Line);
        EXPECT_EQ(c.align, c.item->Align);
        EXPECT_EQ(c.onPage2Of7, ExpandHFText(*c.item, 2, 7, date));
    }

    // Turning headers off clears items that are already filled, not only new ones, and LineCount
    // falls to 0.
    UpdateHeaderFooter(header, footer, false, "x.bas");
    EXPECT_TRUE(header.Empty());
    EXPECT_TRUE(footer.Empty());
    EXPECT_EQ(0, header.LineCount());
}

TEST(PrintSettings, MacrosInAnyCaseAndNextToText) {
    const THFItem item{"[$pagenum$/$PageCount$] $DATETIME$$PAGENUM", 1, THFAlign::Left, true};
    // Traced: $pagenum$ gives 3 and $PageCount$ gives 12, whatever their letter case. $DATETIME$
    // gives "now" although the next character is a dollar. The trailing "$PAGENUM" has no closing
    // dollar, so it stays as written.
    EXPECT_EQ("[3/12] now$PAGENUM", ExpandHFText(item, 3, 12, "now"));
}
