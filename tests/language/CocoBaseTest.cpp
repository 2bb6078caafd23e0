// The shared scanner and grammar base, through a small format written for the test:
// words (reserved BEGIN and END), numbers, CR as end of line, '!' as an invalid token.

#include "language/CocoBase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

enum { tEOF = 0, tEOL, tIdent, tNumber, tBegin, tEnd, tInvalid };

class ToyScanner : public TCocoRScanner {
public:
    ToyScanner() {
        for (int c = 'A'; c <= 'Z'; ++c)
            StartState[c] = 1;
        for (int c = '0'; c <= '9'; ++c)
            StartState[c] = 2;
        StartState[13] = 3;
    }
    int Get() override {
        while (ch != 0 && ch != 13 && ch <= 32)
            NextCh();
        BeginToken();
        int sym = tInvalid;
        switch (ch == 0 ? 255 : StartState[ch]) {
        case 255:
            sym = tEOF;
            break;
        case 1:
            while ((ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9'))
                NextCh();
            EndToken();
            sym = LookSymEquals("BEGIN") ? tBegin : LookSymEquals("END") ? tEnd : tIdent;
            return sym;
        case 2:
            while (ch >= '0' && ch <= '9')
                NextCh();
            EndToken();
            return tNumber;
        case 3:
            NextCh();
            sym = tEOL;
            break;
        default:
            NextCh();
            break;
        }
        EndToken();
        return sym;
    }
};

struct Tok {
    int code;
    std::string text;
    TSymbolPosition pos;
};

// Start production: every token is recorded; each invalid token reports error 99.
class ToyGrammar : public TCocoRGrammar {
public:
    ToyGrammar() : TCocoRGrammar(std::make_unique<ToyScanner>()) {}
    std::vector<Tok> toks;
    bool expectMode = false;

protected:
    int MaxT() const override { return tInvalid; }
    void StartProduction() override {
        if (expectMode) {
            // BEGIN ident END, repeated
            while (CurrentInputSymbol != tEOF) {
                Expect(tBegin);
                Expect(tIdent);
                Expect(tEnd);
                while (CurrentInputSymbol != tEOL && CurrentInputSymbol != tEOF)
                    Get(); // skip the rest of a bad line
                while (CurrentInputSymbol == tEOL)
                    Get();
            }
            return;
        }
        while (CurrentInputSymbol != tEOF) {
            int code = CurrentInputSymbol;
            if (code == tInvalid)
                SynError(99);
            Get();
            toks.push_back({code, LexString(), Scanner().LastSym});
        }
    }
};

std::vector<Tok> scan(const std::string& text) {
    ToyGrammar g;
    g.SourceStream() = text;
    g.Parse();
    return g.toks;
}

} // namespace

TEST(CocoBase, LinesAndColumnsFollowThePreviousLineEnd) {
    auto t = scan("ab 12\r\nBegin x\r\n\r\nend");
    ASSERT_EQ(t.size(), 8u);
    // The first byte of a line is column 2, on the first line as after each CR LF.
    EXPECT_EQ(t[0].pos.Line, 1);
    EXPECT_EQ(t[0].pos.Col, 2);
    EXPECT_EQ(t[0].pos.Pos, 0);
    EXPECT_EQ(t[0].pos.Len, 2);
    EXPECT_EQ(t[1].pos.Col, 5);
    EXPECT_EQ(t[3].code, tBegin);
    EXPECT_EQ(t[3].pos.Line, 2);
    EXPECT_EQ(t[3].pos.Col, 2);
    EXPECT_EQ(t[4].pos.Col, 8);
    // A CR counts its line end as it is read, so the end-of-line token carries the next line.
    EXPECT_EQ(t[2].code, tEOL);
    EXPECT_EQ(t[2].pos.Line, 2);
    EXPECT_EQ(t[6].code, tEOL);
    EXPECT_EQ(t[6].pos.Line, 4);
    EXPECT_EQ(t[7].code, tEnd);
    EXPECT_EQ(t[7].pos.Line, 4);
    EXPECT_EQ(t[7].pos.Col, 2);
}

TEST(CocoBase, LfOnlyTextStillCountsLines) {
    auto t = scan("a\nb\n\nc");
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].pos.Line, 1);
    EXPECT_EQ(t[1].pos.Line, 2);
    EXPECT_EQ(t[2].pos.Line, 4);
    EXPECT_EQ(t[2].pos.Col, 1); // a lone LF is the line end, so the next byte is column 1
}

TEST(CocoBase, ReservedWordsMatchAnyCaseButTextKeepsIt) {
    auto t = scan("bEgIn BEGINS eNd End1");
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[0].code, tBegin);
    EXPECT_EQ(t[0].text, "bEgIn");
    EXPECT_EQ(t[1].code, tIdent); // a reserved word only matches in full
    EXPECT_EQ(t[2].code, tEnd);
    EXPECT_EQ(t[2].text, "eNd");
    EXPECT_EQ(t[3].code, tIdent);
}

TEST(CocoBase, CtrlZAndZeroByteEndTheText) {
    auto t = scan(std::string("one two\x1a three four"));
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[1].text, "two");
    t = scan(std::string("one\0two", 7));
    ASSERT_EQ(t.size(), 1u);
    // A Ctrl-Z right inside a token ends both the token and the text.
    t = scan(std::string("abc\x1a"
                         "def"));
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].text, "abc");
}

TEST(CocoBase, LongTokensAreCutTo512Bytes) {
    std::string word = "W" + std::string(2000, 'x');
    auto t = scan(word + " y");
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].pos.Len, 2001);
    EXPECT_EQ(t[0].text.size(), 512u);
    EXPECT_EQ(t[0].text, word.substr(0, 512));
    EXPECT_EQ(t[1].text, "y");
}

TEST(CocoBase, ErrorDistanceSuppressesCloseErrors) {
    struct Case {
        const char* text;
        std::vector<int> cols; // columns of the recorded errors
    };
    const Case cases[] = {
        {"!", {2}},        // an error on the first token is recorded
        {"! !", {2}},      // consecutive tokens: only the first
        {"! a !", {2, 6}}, // two tokens later: recorded again
        {"a ! ! ! b c !", {4, 14}},
        {"a b c", {}},
    };
    for (const auto& c : cases) {
        ToyGrammar g;
        g.SourceStream() = c.text;
        g.Parse();
        std::vector<int> cols;
        for (const auto& e : g.Errors()) {
            EXPECT_EQ(e.Number, 99);
            EXPECT_EQ(e.Line, 1);
            cols.push_back(e.Col);
        }
        EXPECT_EQ(cols, c.cols) << c.text;
        EXPECT_EQ(g.Successful(), c.cols.empty());
        EXPECT_EQ(g.ErrorCount(), int(c.cols.size()));
    }
}

TEST(CocoBase, ExpectReportsTheMissingCodeAndParseStartsClean) {
    ToyGrammar g;
    g.expectMode = true;
    g.SourceStream() = "BEGIN x END\rBEGIN 5 END\r";
    g.Parse();
    ASSERT_EQ(g.ErrorCount(), 1);
    EXPECT_EQ(g.Errors()[0].Number, tIdent);
    EXPECT_EQ(g.Errors()[0].Line, 2);
    EXPECT_TRUE(g.SourceStream().empty()); // the buffer is emptied after parsing
    // A second parse starts with no errors from the first.
    g.SourceStream() = "BEGIN y END";
    g.Parse();
    EXPECT_TRUE(g.Successful());
    // An empty buffer yields the end of text at once.
    g.SourceStream().clear();
    g.Parse();
    EXPECT_TRUE(g.Successful());
}

TEST(CocoBase, FallbackErrorMessage) {
    ToyGrammar g;
    EXPECT_EQ(g.ErrorMessage(7), "Error: 7");
    EXPECT_EQ(g.ErrorMessage(7, "  \t"), "Error: 7");
    EXPECT_EQ(g.ErrorMessage(12, "bad thing"), "Error: 12 (bad thing)");
    TCocoError e;
    e.Number = 3;
    e.Text = "x";
    EXPECT_EQ(g.ErrorMessage(e), "Error: 3 (x)");
}
