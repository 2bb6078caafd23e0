// Device statements, device description file names, the preprocessor's output split into lines,
// and its messages mapped back to files and lines.

#include "frontend/Preprocessor_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tvplus;
using Lines = std::vector<std::string>;

// The [file,line] prefix is skipped. "device" matches in any letter case and must be followed by a
// blank or "=". The name is lower-cased and ends at a quote, a semicolon or a blank. A name that
// starts with "_", a missing name, or "device" as part of a longer word all give "".
TEST(ExtractDeviceName, Statements) {
    struct Case {
        const char* line;
        const char* name;
    } cases[] = {
        {"[1,0]device 16f877a", "16f877a"},
        {"[1,0]Device=16f877a", "16f877a"},
        {"[1,0]DEVICE = 16F877A", "16f877a"},
        {"[2,3]  \tdevice\t16f84 ' comment", "16f84"},
        {"[1,0]device pic16f877", "pic16f877"},
        {"[1,0]device 16f84a;x", "16f84a"},
        {"device 12f675", "12f675"}, // no prefix: the whole line
        {"[1,0]device = _16f84", ""},
        {"[1,0]device", ""},
        {"[1,0]device =", ""},
        {"[1,0]' set device later", ""},
        {"[1,0]devices 16f84", ""},
        {"[1,0]device16f84", ""},
        {"[1,0]mydevice 16f84", ""},
        {"[1,0]symbol device = 1", ""},
        {"", ""},
        {"]", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExtractDeviceName(c.line), c.name) << c.line;
}

// Names are upper-cased into "<name>.ppi" files, with a P in front of names that start with a
// digit. 16x76 uses the 16F76 file, and each rf variant maps to one shared file. Any character
// other than a letter or digit gives no file.
TEST(DeviceFileName, NamesAndSharedFiles) {
    struct Case {
        const char* name;
        const char* file;
    } cases[] = {
        {"16f877a", "P16F877A.ppi"},
        {"16F84", "P16F84.ppi"},
        {"16x76", "P16F76.ppi"},
        {"12C509AF", "P12C509AF.ppi"},
        {"rf509af", "RF509AF.ppi"},
        {"rf509ag", "RF509AF.ppi"},
        {"rf12c509af", "RF509AF.ppi"},
        {"RF12C509AG", "RF509AF.ppi"},
        {"rf675f", "RF675F.ppi"},
        {"rf675k", "RF675F.ppi"},
        {"rf675h", "RF675F.ppi"},
        {"rf12f675f", "RF675F.ppi"},
        {"rf12f675k", "RF675F.ppi"},
        {"rf12f675h", "RF675F.ppi"},
        // Never part of a path: anything but letters and digits has no file.
        {"", ""},
        {"../../etc/passwd", ""},
        {"16f84/x", ""},
        {"16f 84", ""},
        {"_16f84", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DeviceFileName(c.name), c.file) << c.name;
}

// A line fed in pieces is joined until its line end arrives. As the expected lines show, leading
// blanks are dropped, the tab and the 0x01 byte each split a line, and bytes from 0x80 up are
// kept. The final "\n" produces an empty line.
TEST(OutputSplitter, LinesAsTheyArrive) {
    TOutputSplitter s;
    s.Feed("error 1,5: x");
    s.Feed("y\n");
    EXPECT_EQ(s.Lines(), (Lines{"error 1,5: xy"}));

    TOutputSplitter t;
    t.Feed("  a\r\nb\tc\x01");
    t.Feed("d\xe9\x80\r");
    t.Feed("\n\n");
    t.Finish();
    EXPECT_EQ(t.Lines(), (Lines{"a", "b", "c", "d\xe9\x80", ""}));
}

// Finish turns any text still waiting into a last line. Nothing is waiting after "done\n", so
// nothing is added.
TEST(OutputSplitter, TextAfterTheLastLineEndIsALine) {
    TOutputSplitter s;
    s.Feed("warning 1,0: first\nerror 1,1: last");
    s.Finish();
    EXPECT_EQ(s.Lines(), (Lines{"warning 1,0: first", "error 1,1: last"}));

    TOutputSplitter empty;
    empty.Feed("done\n");
    empty.Finish();
    EXPECT_EQ(empty.Lines(), (Lines{"done"}));
}

// After MaxLines lines have been stored, further lines are dropped.
TEST(OutputSplitter, RunawayOutputIsBounded) {
    TOutputSplitter s;
    std::string lines;
    for (int i = 0; i < 1000; ++i)
        lines += "warning 1,0: again\n";
    for (size_t i = 0; i < TOutputSplitter::MaxLines / 1000 + 5; ++i)
        s.Feed(lines);
    EXPECT_EQ(s.Lines().size(), TOutputSplitter::MaxLines);
}

// A line with no end is cut to MaxLineLength, and it still counts as one line when its line end
// arrives.
TEST(OutputSplitter, EndlessLineIsCut) {
    TOutputSplitter s;
    std::string chunk(8191, 'x');
    for (int i = 0; i < 100; ++i)
        s.Feed(chunk);
    s.Feed("\n");
    ASSERT_EQ(s.Lines().size(), 1u);
    EXPECT_EQ(s.Lines()[0].size(), TOutputSplitter::MaxLineLength);
}

// The first number picks F<n> in the table, and the second is a zero-based line shown one higher.
// Hex forms with $ and 0x are read. Errors are wrapped in "*** text! ***" and warnings are not. A
// bad line index counts as 0, and 2147483647 is shown as 2147483648. File 0, a file not in the
// table, an overflowing file number, other message kinds and non-messages all give nothing.
TEST(MapMessages, MessagesNameTheFileAndLine) {
    const Lines table = {"\tLIST", ";{", ";FILE F1 = /w/Main.bas", ";FILE F2 = /w/LCD.INC",
                         ";FILE F12 = /w/My Files/x.inc"};
    struct Case {
        const char* line;
        const char* message; // "" for none
    } cases[] = {
        {"error 2,14: Undefined symbol",
         "Error at Line [15] In file [/w/LCD.INC] *** Undefined symbol! ***"},
        {"warning 1,0: Unused label", "Warning at Line [1] In file [/w/Main.bas] Unused label"},
        {"ERROR 1,0: Bad", "Error at Line [1] In file [/w/Main.bas] *** Bad! ***"},
        {"  Warning 12,3 : spaced", "Warning at Line [4] In file [/w/My Files/x.inc] spaced"},
        {"error $C,$A: hex", "Error at Line [11] In file [/w/My Files/x.inc] *** hex! ***"},
        {"error 0x2,0: hex too", "Error at Line [1] In file [/w/LCD.INC] *** hex too! ***"},
        {"error 1,2:", "Error at Line [3] In file [/w/Main.bas] *** ! ***"},
        {"error 1,x: bad index", "Error at Line [1] In file [/w/Main.bas] *** bad index! ***"},
        {"error 1,2147483647: big",
         "Error at Line [2147483648] In file [/w/Main.bas] *** big! ***"},
        {"TvPrc version 2", ""},
        {"error 0,3: file zero", ""},
        {"error x,3: not a number", ""},
        {"error 3,3: no such file", ""},
        {"error 99999999999,1: overflow", ""},
        {"hint 1,1: other kind", ""},
        {"error", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        Lines out;
        EXPECT_TRUE(MapMessages({c.line}, table, out));
        if (*c.message)
            EXPECT_EQ(out, (Lines{c.message})) << c.line;
        else
            EXPECT_TRUE(out.empty()) << c.line << " gave " << (out.empty() ? "" : out[0]);
    }
}

// New messages are appended after what is already in out, in input order. Non-message lines are
// skipped, and message text is cut to MaxMessageText.
TEST(MapMessages, KeepsOrderAndCutsLongTexts) {
    const Lines table = {";FILE F1 = /w/m.bas"};
    Lines out = {"earlier"};
    std::string longText(1000, 't');
    MapMessages({"error 1,0: a", "banner", "warning 1,1: " + longText}, table, out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0], "earlier");
    EXPECT_EQ(out[1], "Error at Line [1] In file [/w/m.bas] *** a! ***");
    EXPECT_EQ(out[2], "Warning at Line [2] In file [/w/m.bas] " + std::string(MaxMessageText, 't'));
}
