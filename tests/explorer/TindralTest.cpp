// The source outline parser: its tokens, the reports of each declaration form, the statements
// it passes over, error tolerance, and a golden file with every form.

#include "ExplorerTestSupport.h"

#include <gtest/gtest.h>

using explorer_test::reportsOf;

namespace {

// Tokens of a text as "code:text" separated by blanks (a CR shows as \r).
std::string tokensOf(std::string_view text) {
    TTindralScanner s;
    s.SourceStream() = std::string(text);
    s.Reset();
    std::string out;
    for (int guard = 0; guard < 1000; ++guard) {
        int code = s.Get();
        if (code == TindralToken::Eof)
            break;
        std::string t(s.TokenText(s.LookSym));
        if (t == "\r")
            t = "\\r";
        out += (out.empty() ? "" : " ") + std::to_string(code) + ":" + t;
    }
    return out;
}

struct Case {
    const char* text;
    const char* expected;
};

TEST(TindralScanner, Tokens) {
    const Case cases[] = {
        {"16F877", "3:16 2:F877"},
        {".5 . PORTB.2", "3:.5 25:. 2:PORTB 3:.2"},
        {"PORTB.LOWBYTE", "2:PORTB 25:. 2:LOWBYTE"},
        {"1.5E3 2e+5 16E 2E+", "3:1.5E3 3:2e+5 3:16 2:E 3:2 2:E 32:+"},
        {"$1F $DEFINE $define $DEF $DEFA", "5:$1F 12:$DEFINE 12:$define 5:$DEF 5:$DEFA"},
        {"$DEFX $DEFIX $G $", "5:$DEF 2:X 41:$DEFI 2:X 41:$ 2:G 41:$"},
        {"$DEFINEX", "12:$DEFINE 2:X"},
        {"%101 %2 %", "6:%101 41:% 3:2 41:%"},
        {"\"a b\" \"open\r\nx", "4:\"a b\" 41:\"open 1:\\r 2:x"},
        {"/ // << >> < >", "34:/ 35:// 36:<< 37:>> 41:< 41:>"},
        {": , = [ ] * ( ) + - & | ^", "7:: 9:, 13:= 16:[ 17:] 22:* 23:( 24:) 32:+ 33:- 38:& 39:| "
                                      "40:^"},
        {"(* a\r\nb *) x (y", "2:x 23:( 2:y"},
        {"(*) still a comment *) z", "2:z"},
        {"' comment\r\nx ; more\r\n", "1:\\r 2:x 1:\\r"},
        {"#INCLUDE #include2 _a a#b", "10:#INCLUDE 2:#include2 2:_a 2:a#b"},
        {"dim Dim DIM dimx include Include", "15:dim 15:Dim 15:DIM 2:dimx 8:include 8:Include"},
        {"AS SHARED SYSTEM STRING SYMBOL MACRO", "18:AS 19:SHARED 20:SYSTEM 21:STRING 14:SYMBOL "
                                                 "26:MACRO"},
        {"EDATA CDATA LDATA DEVICE XTAL DECLARE", "27:EDATA 28:CDATA 29:LDATA 30:DEVICE 31:XTAL "
                                                  "11:DECLARE"},
        {"a\x1A b", "2:a"},
        {"@ \xC0 !", "41:@ 41:\xC0 41:!"},
        {"(* never closed\r\nDIM x", ""},
        {"\t\f\v x\n y", "2:x 2:y"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, tokensOf(c.text)) << "text: " << c.text;
}

TEST(TindralScanner, PositionsAndLines) {
    TTindralScanner s;
    s.SourceStream() = "DIM x\r\n  Loop:\r\n";
    s.Reset();
    s.Get(); // DIM
    EXPECT_EQ(1, s.LookSym.Line);
    EXPECT_EQ(2, s.LookSym.Col);
    s.Get(); // x
    s.Get(); // CR
    s.Get(); // Loop
    EXPECT_EQ(2, s.LookSym.Line);
    EXPECT_EQ(4, s.LookSym.Col);
    EXPECT_EQ(9, s.LookSym.Pos);
    EXPECT_EQ(4, s.LookSym.Len);
}

TEST(Tindral, ReportsOfEachForm) {
    const Case cases[] = {
        // DIM
        {"dim MyVar as byte", "variable MyVar : byte @1\n"},
        {"DIM x", "variable x : byte @1\n"},
        {"DIM s AS STRING * 20", "variable s : string @1\n"},
        {"DIM k AS 5 * 2", "constant k @1\n"},
        {"DIM k AS 5", "constant k @1\n"},
        {"DIM k AS (1 << 3)", "constant k @1\n"},
        {"DIM t AS \"quoted\"", "variable t : \"quoted\" @1\n"},
        {"DIM LED AS PORTB.2", "variable LED : PORTB @1\n"},
        {"DIM Hi AS Total.HIGHBYTE", "alias Hi -> Total.HIGHBYTE @1\n"},
        {"DIM x AS BYTE SHARED", "variable x : BYTE shared @1\n"},
        {"DIM a[10] AS WORD", "variable a : WORD @1\n"},
        {"DIM x AS BYTE SYSTEM", "variable x : BYTE @1\n"},
        {"DIM x AS BYTE ATBANK SYSTEM", "variable x : BYTE @1\n"},
        {"DIM x SYSTEM Reg", "variable x : byte @1\n"},
        {"DIM a, b AS WORD", "variable a : byte @1\nvariable b : WORD @1\n"},
        {"DIM = 5", ""},
        {"DIM a AS", ""},
        {"DIM a AS WORD +", ""},
        // SYMBOL
        {"SYMBOL k = (3)", "constant k @1\n"},
        {"SYMBOL LED = PORTB", "symbol LED = PORTB @1\n"},
        {"SYMBOL LED PORTB", "symbol LED = PORTB @1\n"},
        {"SYMBOL LED = PORTB.0", "symbol LED = PORTB @1\n"},
        {"SYMBOL B0 = PORTB . 0", "alias B0 -> PORTB.0 @1\n"},
        {"SYMBOL s = \"text\"", "symbol s = \"text\" @1\n"},
        {"SYMBOL m = 1 + 2 * x", "constant m @1\n"},
        {"SYMBOL h = $FF, b = %01", "constant h @1\nconstant b @1\n"},
        {"SYMBOL e = ", ""},
        // labels and data
        {"Loop:", "label Loop @1\n"},
        {"Loop :", ""},
        {"MyTable: CDATA 1, 2, 3", "label MyTable @1\nlabeldata CDATA @1\n"},
        {"Later:\r\nLDATA 4, 5", "label Later @1\nlabeldata LDATA @2\n"},
        {"Later:\r\n\r\n' c\r\nedata 4", "label Later @1\nlabeldata edata @4\n"},
        {"Again: HIGH PORTB.0\r\nCDATA 1", "label Again @1\n"},
        {"Busy: DIM x\r\nCDATA 1", "label Busy @1\n"},
        {"Loop:\r\nDIM v\r\nCDATA 1", "label Loop @1\nvariable v : byte @2\nlabeldata CDATA @3\n"},
        {"CDATA 1", ""},
        {"Strings EDATA \"abc\"", "datalabel Strings @1\n"},
        {"Blink MACRO", "macro Blink @1\n"},
        {"$DEFINE DEBUG", "define DEBUG @1\n"},
        {"$DEFINE", ""},
        // declares and assignments
        {"declare X = 5, Y", "declare X @1\ndeclare Y @1\n"},
        {"DECLARE LCD_DTPIN PORTB.4", "declare LCD_DTPIN @1\n"},
        {"DECLARE HSERIAL_BAUD (9600 * 2)", "declare HSERIAL_BAUD @1\n"},
        {"DECLARE X =", ""},
        {"X = 5 : DIM y", "assign X @1\n"},
        {"Count = Count + 1", "assign Count @1\n"},
        // device and oscillator
        {"DEVICE = 16F877", "device 16F877\n"},
        {"DEVICE 18F4550", "device 18F4550\n"},
        {"device PIC16F84", "device PIC16F84\n"},
        {"DEVICE 16", ""},
        {"DEVICE", ""},
        {"XTAL = 20", "xtal 20 @1\n"},
        {"XTAL $14", "xtal $14 @1\n"},
        {"XTAL = 4.5", "xtal 4.5 @1\n"},
        {"XTAL %101", "xtal %101 @1\n"},
        {"XTAL = fast", ""},
        // includes
        {"INCLUDE \"a.inc\", \"b.inc\"", "include a.inc @1\ninclude b.inc @1\n"},
        {"include \"a.inc\"\r\ninclude \"c.inc\"", "include a.inc @1\ninclude c.inc @2\n"},
        {"#INCLUDE \"a.inc\"", ""},
        {"INCLUDE a.inc", ""},
        // passing over other statements
        {"Print x\r\nDIM y", "variable y : byte @2\n"},
        {"GoTo Loop\r\nFor i = 0 To 9\r\nDIM z", "variable z : byte @3\n"},
        {"= + -\r\n123\r\nDIM q", "variable q : byte @3\n"},
        {"DIM a : DIM b", "variable a : byte @1\nvariable b : byte @1\n"},
        {"DIM a : Print : DIM b", "variable a : byte @1\n"},
        {"(* DIM a\r\nDIM b *)\r\nDIM c", "variable c : byte @3\n"},
        {"DIM a\x1A\r\nDIM b", "variable a : byte @1\n"},
        {"", ""},
        {"\r\n\r\n", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, reportsOf(c.text)) << "text: " << c.text;
}

TEST(Tindral, KeywordsInAnyCase) {
    EXPECT_EQ(reportsOf("declare A 1"), reportsOf("DECLARE A 1"));
    EXPECT_EQ(reportsOf("Declare A 1"), reportsOf("DECLARE A 1"));
    EXPECT_EQ("variable v : Byte @1\n", reportsOf("Dim v As Byte"));
}

TEST(Tindral, LineEndsOfEveryKind) {
    const std::string expected =
        "variable a : byte @1\nvariable b : byte @2\nvariable c : byte @3\n";
    EXPECT_EQ(expected, reportsOf("DIM a\r\nDIM b\r\nDIM c"));
    EXPECT_EQ(expected, reportsOf("DIM a\nDIM b\nDIM c\n"));
    EXPECT_EQ(expected, reportsOf("DIM a\rDIM b\rDIM c"));
}

TEST(Tindral, LongTokenIsHandedOverCut) {
    const std::string name(600, 'A');
    EXPECT_EQ("variable " + std::string(512, 'A') + " : byte @1\n", reportsOf("DIM " + name));
}

TEST(Tindral, DeepNestingStopsAtTheLimit) {
    auto nested = [](int depth) {
        return "SYMBOL k = " + std::string(size_t(depth), '(') + "1" +
               std::string(size_t(depth), ')') + "\r\nDIM after";
    };
    EXPECT_EQ("constant k @1\nvariable after : byte @2\n",
              reportsOf(nested(TTindral::kMaxNesting)));
    // Too deep: the statement is dropped, the parse goes on with the next line.
    EXPECT_EQ("variable after : byte @2\n", reportsOf(nested(100000)));
}

TEST(Tindral, CancelEndsTheParse) {
    std::atomic<bool> cancel{true};
    TTindral parser;
    explorer_test::ReportLog rec(parser);
    parser.SetCancelFlag(&cancel);
    parser.SourceStream() = "DIM a\r\nDIM b\r\n";
    parser.Parse();
    EXPECT_EQ("", rec.log);
}

TEST(Tindral, ErrorsAreKeptButNeverStopTheParse) {
    TTindral parser;
    parser.SourceStream() = "Print x\r\n";
    parser.Parse();
    EXPECT_FALSE(parser.Successful());
    EXPECT_EQ(TindralError::InvalidComposite, parser.Errors().front().Number);
    EXPECT_EQ(1, parser.Errors().front().Line);
}

TEST(Tindral, ErrorMessages) {
    TTindral p;
    const std::pair<int, const char*> cases[] = {
        {0, "EOF expected"},
        {1, "TokenEOL expected"},
        {6, "TokenBin expected"},
        {7, "\":\" expected"},
        {10, "\"#INCLUDE\" expected"},
        {12, "\"$DEFINE\" expected"},
        {21, "\"STRING\" expected"},
        {35, "\"//\" expected"},
        {40, "\"^\" expected"},
        {41, "not expected"},
        {42, "invalid DeviceID"},
        {49, "invalid Composite"},
        {50, "this symbol not expected in Declare"},
        {53, "this symbol not expected in DeclarationBlock"},
        {54, "this symbol not expected in DeclarationBlock"},
        {55, "invalid Number"},
        {56, "Error: 56"},
    };
    for (auto [n, text] : cases)
        EXPECT_EQ(text, p.ErrorMessage(n)) << n;
    EXPECT_EQ("Error: 99 (x)", p.ErrorMessage(99, "x"));
}

TEST(Tindral, GoldenReportsOfEveryForm) {
    const std::string dir = testing_support::testDataDir() + "/explorer/forms";
    const std::string source = testing_support::slurp(dir + "/forms.bas");
    ASSERT_FALSE(source.empty());
    explorer_test::expectGolden(dir + "/forms.reports", reportsOf(source));
}

} // namespace
