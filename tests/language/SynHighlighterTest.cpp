// The highlighter's token scanner: token boundaries and kinds, the block-comment range across
// lines, display spelling, and the attribute model.

#include "language/SynHighlighterTORVEX.h"

#include "TestSupport.h"
#include "platform/TextUtil.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Tests the highlighter's scanner against a database loaded from kDb plus a few document names.
// SetRange and SetLine start a line, and GetEol, Next and the GetToken accessors walk its tokens.
// GetRange carries an open block comment into the next line. Token kinds depend on the keyword
// table, the document table and the current core, and several tests change these mid-scan and
// expect the change at once. The remaining tests cover display spelling under SymbolFormat and
// SymbolAutoChange, and the attribute list with its defaults and lookup tables.
const char* kDb = R"(DATABASE
KEY ("Print", "High", "Dim", "As", "Byte") HIGHLIGHTER = Keyword ENDKEY
KEY ("$define", "$ifdef", "#include") HIGHLIGHTER = KeywordPreprocessor ENDKEY
KEY ("Device", "Xtal") HIGHLIGHTER = KeywordImportant ENDKEY
KEY ("Declare") HIGHLIGHTER = KeywordDeclare ENDKEY
KEY ("movlw", "MOVWF", "asm") HIGHLIGHTER = KeywordAsm ENDKEY
KEY ("Tblrd*+") HIGHLIGHTER = KeywordAsm DEVICECORE = [DC16] ENDKEY
KEY ("16F877", "16F877A", "16LF877") HIGHLIGHTER = KeywordUser ENDKEY
KEY ("_B#VR1") HIGHLIGHTER = KeywordInternalVariable ENDKEY
KEY ("LCD_DTPin") HIGHLIGHTER = KeywordDeclare ENDKEY
KEY ("MyUser") HIGHLIGHTER = KeywordUser ENDKEY
END DATABASE
)";

using Toks = std::vector<std::pair<std::string, int>>;

// The highlighter keeps a pointer to db, so db must be declared before hl. doc is declared first
// so that it outlives the database that points at it. The database is filled by LoadText instead
// of from files.
struct Fixture {
    TDeclaredNames doc;
    TSymDatabase db{testing_support::TempDir("hl").path() + "/app", ""};
    TSynTorvex hl{&db};
    Fixture() {
        EXPECT_TRUE(db.LoadText(kDb)) << (db.LastErrors().empty() ? "" : db.LastErrors()[0]);
        // Device names come from the explorer with kind 17.
        for (auto& it : {"16F877", "16F877A", "16LF877"})
            db.Keywords.Find(it)->Item->Kind = SymKind::Device;
        // The document table is attached before names are added, because AddDocumentSymbol does
        // nothing while DocumentSymbols is null.
        db.DocumentSymbols = &doc;
        db.AddDocumentSymbol("PORTB", SymKind::SFR);
        db.AddDocumentSymbol("RB0", SymKind::SFRBitname);
        db.AddDocumentSymbol("MyVar", SymKind::Identifier);
        db.AddDocumentSymbol("MyMacro", SymKind::Macro);
        db.AddDocumentSymbol("DEBUG_ON", SymKind::PreprocessorDefine);
    }
    // Scans one line (without its line end) and lists (text, kind) up to the end of line.
    Toks scan(const std::string& line, TRangeState start = TRangeState::Normal) {
        Toks out;
        // SetRange comes before SetLine so that the line starts in the given range.
        hl.SetRange(start);
        hl.SetLine(line, 0);
        // The guard stops a scanner that never reaches the end of line after 10000 tokens instead
        // of hanging. Each token is also checked to end within the line.
        int guard = 0;
        while (!hl.GetEol() && ++guard < 10000) {
            EXPECT_EQ(hl.GetTokenPos() + hl.GetTokenLength() <= int(line.size()), true);
            out.emplace_back(std::string(hl.GetTokenText()), hl.GetTokenKind());
            hl.Next();
        }
        return out;
    }
};

constexpr int Sp = SymKind::Space, Id = SymKind::Identifier, Kw = SymKind::Keyword,
              Num = SymKind::Number, Hex = SymKind::NumberHex, Bin = SymKind::NumberBin,
              Sym = SymKind::Symbol, Str = SymKind::String, Com = SymKind::Comment,
              Unk = SymKind::Unknown, Asm = SymKind::AsmLine, Dev = SymKind::Device,
              Pre = SymKind::Preprocessor;

} // namespace

TEST(SynHighlighter, TokensOfOneLine) {
    Fixture f;
    struct Case {
        std::string line;
        Toks toks;
    };
    // A number takes following hex letters (12AB) but stops before other letters (123xyz), unless
    // the whole word is a device name. $ and % keep only hex or binary digits and otherwise stand
    // alone. A $ or # word is a preprocessor keyword only if it matches whole. + - * inside a word
    // belong to the identifier. Doubled quotes stay inside a string, and an unclosed string runs
    // to the line end. @ at the line start makes an assembler line up to a ; comment. Bytes above
    // 127 are unknown one at a time.
    const std::vector<Case> cases = {
        {"print x", {{"print", Kw}, {" ", Sp}, {"x", Id}}},
        {"0x1F", {{"0", Num}, {"x1F", Id}}},
        {"$FF", {{"$FF", Hex}}},
        {"$ x", {{"$", Hex}, {" ", Sp}, {"x", Id}}},
        {"$DEFINE A", {{"$DEFINE", Pre}, {" ", Sp}, {"A", Id}}},
        {"$define", {{"$define", Pre}}},
        {"$DEFINEZ", {{"$", Hex}, {"DEFINEZ", Id}}},
        {"$FFG", {{"$", Hex}, {"FFG", Id}}},
        {"$12_x", {{"$12", Hex}, {"_x", Id}}},
        {"%1012", {{"%101", Bin}, {"2", Num}}},
        {"% 1", {{"%", Bin}, {" ", Sp}, {"1", Num}}},
        {"12AB", {{"12AB", Num}}},
        {"16F877 16F877A 16LF877 16F876",
         {{"16F877", Dev},
          {" ", Sp},
          {"16F877A", Dev},
          {" ", Sp},
          {"16LF877", Dev},
          {" ", Sp},
          {"16F876", Num}}},
        {"16F877,", {{"16F877", Dev}, {",", Sym}}},
        {"123xyz", {{"123", Num}, {"xyz", Id}}},
        {"a+b-c*d", {{"a+b-c*d", Id}}},
        {"a = b + 1",
         {{"a", Id},
          {" ", Sp},
          {"=", Sym},
          {" ", Sp},
          {"b", Id},
          {" ", Sp},
          {"+", Sym},
          {" ", Sp},
          {"1", Num}}},
        {"\"hi\" x", {{"\"hi\"", Str}, {" ", Sp}, {"x", Id}}},
        {"\"say \"\"hi\"\"\" x", {{"\"say \"\"hi\"\"\"", Str}, {" ", Sp}, {"x", Id}}},
        {"\"open", {{"\"open", Str}}},
        {"\"\"", {{"\"\"", Str}}},
        {"x ' note", {{"x", Id}, {" ", Sp}, {"' note", Com}}},
        {"; note", {{"; note", Com}}},
        {"@ movlw 5 ; load", {{"@ movlw 5 ", Asm}, {"; load", Com}}},
        {"x @y", {{"x", Id}, {" ", Sp}, {"@", Sym}, {"y", Id}}},
        {"(**) x", {{"(**)", Com}, {" ", Sp}, {"x", Id}}},
        {"(* c *) print", {{"(* c *)", Com}, {" ", Sp}, {"print", Kw}}},
        {"(.x)", {{"(.", Sym}, {"x", Id}, {")", Sym}}},
        {"(a)", {{"(", Sym}, {"a", Id}, {")", Sym}}},
        {"a<=b<>c<d>=e>f",
         {{"a", Id},
          {"<=", Sym},
          {"b", Id},
          {"<>", Sym},
          {"c", Id},
          {"<", Sym},
          {"d", Id},
          {">=", Sym},
          {"e", Id},
          {">", Sym},
          {"f", Id}}},
        {"&|^~:/.[]",
         {{"&", Sym},
          {"|", Sym},
          {"^", Sym},
          {"~", Sym},
          {":", Sym},
          {"/", Sym},
          {".", Sym},
          {"[", Sym},
          {"]", Sym}}},
        {"x{}!?\\", {{"x", Id}, {"{", Unk}, {"}", Unk}, {"!", Unk}, {"?", Unk}, {"\\", Unk}}},
        {"\t  x", {{"\t  ", Sp}, {"x", Id}}},
        {"#include \"a.inc\"", {{"#include", Pre}, {" ", Sp}, {"\"a.inc\"", Str}}},
        {"_B#VR1 = 0",
         {{"_B#VR1", SymKind::InternalVariable}, {" ", Sp}, {"=", Sym}, {" ", Sp}, {"0", Num}}},
        {"PORTB.0 = RB0",
         {{"PORTB", SymKind::SFR},
          {".", Sym},
          {"0", Num},
          {" ", Sp},
          {"=", Sym},
          {" ", Sp},
          {"RB0", SymKind::SFRBitname}}},
        {"MyMacro DEBUG_ON",
         {{"MyMacro", SymKind::Macro}, {" ", Sp}, {"DEBUG_ON", SymKind::PreprocessorDefine}}},
        {"Tblrd*+", {{"Tblrd*+", Id}}}, // a 16-bit core keyword on the 14-bit core
        {"\xc3\xa9t\xc3\xa9",
         {{"\xc3", Unk}, {"\xa9", Unk}, {"t", Id}, {"\xc3", Unk}, {"\xa9", Unk}}},
        {"", {}},
    };
    // Each line is scanned again with each line end appended. The same tokens are expected, plus
    // the line end as one trailing Space token.
    for (const auto& c : cases) {
        EXPECT_EQ(f.scan(c.line), c.toks) << c.line;
        // A line that ends with its line end is scanned by another path.
        for (const char* end : {"\r\n", "\n", "\r"}) {
            Toks withEnd = c.toks;
            withEnd.emplace_back(end, Sp);
            EXPECT_EQ(f.scan(c.line + end), withEnd) << c.line;
        }
    }
}

// Tblrd*+ is limited to DC16. With Core16 it is an assembler keyword; with Core12 it is an
// identifier, in any case.
TEST(SynHighlighter, KeywordsFollowTheCurrentCore) {
    Fixture f;
    f.db.Core = SymCore::Core16;
    EXPECT_EQ(f.scan("Tblrd*+"), (Toks{{"Tblrd*+", SymKind::AsmKeyword}}));
    f.db.Core = SymCore::Core12;
    EXPECT_EQ(f.scan("tblrd*+"), (Toks{{"tblrd*+", Id}}));
}

// The scanner remembers what the tables said about the words it has seen; every change of a
// table, of the document's table itself, of an entry's item and of the core must show at once,
// also in the middle of a line, for short, middle-sized and long words.
TEST(SynHighlighter, KindsFollowEveryChangeOfTheTables) {
    // The name lengths are 1, 5, 8, 9, 16, 17 and 26, so they sit on both sides of 8 and 16 bytes.
    for (const std::string name : {"Q", "Fresh", "FreshOne", "FreshOnes", "Fresh_Name_16chr",
                                   "Fresh_Name_17char", "Fresh_Name_Longer_Than_All"}) {
        SCOPED_TRACE(name);
        Fixture f;
        auto& db = f.db;
        // The word at the start, in the middle and at the end of a line, in either case.
        const std::string line = name + " = " + plat::toUpperAscii(name) + "\r\n  x" + name;
        // Counts the tokens equal to the name in any case. The x-prefixed occurrence is one longer
        // identifier and never matches, so exactly two kinds are expected.
        auto kinds = [&] {
            std::vector<int> k;
            for (const auto& t : f.scan(line))
                if (plat::iequals(t.first, name))
                    k.push_back(t.second);
            return k;
        };
        auto expectAll = [&](int kind, const char* step) {
            EXPECT_EQ(kinds(), (std::vector<int>{kind, kind})) << step;
            // A word that merely contains the name must never pick up its kind.
            EXPECT_EQ(f.scan("x" + name + "x"), (Toks{{"x" + name + "x", Id}})) << step;
        };
        expectAll(Id, "unknown");
        db.AddDocumentSymbol(name, SymKind::SFR);
        expectAll(SymKind::SFR, "declared");
        // The entry is removed from the table directly, bypassing the database, and this must also
        // show.
        db.DocumentSymbols->Remove(name);
        expectAll(Id, "declaration removed");
        db.AddDocumentSymbol(name, SymKind::Macro);
        expectAll(SymKind::Macro, "declared again");
        db.ClearDocumentSymbols();
        expectAll(Id, "declarations cleared");

        // This table is filled through Add, with an item owned by the test rather than by the
        // database.
        TDeclaredNames other;
        TSymDatabaseItem bitName;
        bitName.Kind = SymKind::SFRBitname;
        other.Add(name, &bitName);
        db.DocumentSymbols = &other;
        expectAll(SymKind::SFRBitname, "another document");
        db.DocumentSymbols = nullptr;
        expectAll(Id, "no document");
        {
            // A table made anew may reuse the address of the one before.
            auto fresh = std::make_unique<TDeclaredNames>();
            db.DocumentSymbols = fresh.get();
            db.AddDocumentSymbol(name, SymKind::PreprocessorDefine);
            expectAll(SymKind::PreprocessorDefine, "new document");
            db.DocumentSymbols = nullptr;
            // The old table is destroyed before the new one is made, so the address may repeat.
            // The expected Id shows that nothing learned about the destroyed table is reused.
            fresh.reset();
            fresh = std::make_unique<TDeclaredNames>();
            db.DocumentSymbols = fresh.get();
            expectAll(Id, "new empty document");
            db.DocumentSymbols = nullptr;
        }
        db.DocumentSymbols = &other;

        // A keyword wins over the document name. Each later step changes the keyword's item in
        // place, its core, the item itself or the table, and every step must show.
        db.AddKeyword(name, SymKind::UserKeyword);
        expectAll(SymKind::UserKeyword, "keyword before the declaration");
        TSymData* d = db.Keywords.Find(name);
        ASSERT_NE(d, nullptr);
        d->Item->Kind = SymKind::Declare;
        expectAll(SymKind::Declare, "item changed in place");
        // A keyword hidden on the current core makes the word an identifier, not the document name
        // behind it.
        d->Item->Cores = SymCore::bit(SymCore::Core16);
        expectAll(Id, "keyword not on this core");
        db.Core = SymCore::Core16;
        expectAll(SymKind::Declare, "core changed");
        auto item = std::make_unique<TSymDatabaseItem>();
        item->Kind = SymKind::Important;
        d->Item = std::move(item);
        expectAll(SymKind::Important, "item replaced");
        // An entry left with no item still blocks the document name; the word is just an
        // identifier.
        d->Item.reset();
        expectAll(Id, "item gone");
        // Only once the entry itself is gone does the document name show again.
        db.Keywords.Remove(name);
        expectAll(SymKind::SFRBitname, "keyword removed");

        db.AddKeyword(name, SymKind::Keyword);
        expectAll(Kw, "keyword added");
        db.Keywords.Clear();
        expectAll(SymKind::SFRBitname, "keywords cleared");
        db.AddKeyword(name, SymKind::Keyword);
        // SetSize drops the keyword entries, since the document name shows through afterwards.
        db.Keywords.SetSize(7);
        expectAll(SymKind::SFRBitname, "keyword table resized");

        // A change between two tokens of one line counts from the next token on.
        const std::string twice = name + " " + name;
        // The first token's kind is read before the name is removed from the document table. After
        // two Next calls, the second occurrence must already see the removal.
        f.hl.SetLine(twice, 0);
        EXPECT_EQ(f.hl.GetTokenKind(), SymKind::SFRBitname);
        other.Remove(name);
        f.hl.Next();
        f.hl.Next();
        EXPECT_EQ(f.hl.GetTokenKind(), Id);
        db.DocumentSymbols = nullptr;
    }
}

// Words are compared as a whole whatever their length and wherever they stand in a line: near
// its end (where fewer bytes follow them) and in lines shorter than a word of the cache.
TEST(SynHighlighter, WordsOfEveryLengthAnywhereInALine) {
    Fixture f;
    const std::string letters = "abcdefghijklmnopqrstuvwxyz";
    // Each keyword gets a longer twin ending in _Z, so a comparison that stopped after 8 or 16
    // bytes would confuse the two.
    for (size_t n = 1; n <= 20; ++n) {
        const std::string word = "K" + letters.substr(0, n - 1);
        f.db.AddKeyword(word, SymKind::UserKeyword);
        // Words that agree with it in their first 8 or 16 bytes.
        f.db.AddKeyword(word + "_Z", SymKind::Declare);
    }
    for (size_t n = 1; n <= 20; ++n) {
        const std::string word = "K" + letters.substr(0, n - 1);
        const std::string upper = plat::toUpperAscii(word);
        SCOPED_TRACE(word);
        // A prefix of nothing, "x " or 30 spaces puts the word at token 0, 2 or 1. The suffixes
        // place it at the line end, before a line end, or before more bytes.
        for (const std::string& before : {std::string(), std::string("x "), std::string(30, ' ')})
            for (const std::string& after :
                 {std::string(), std::string("\n"), std::string(" y"), std::string(25, ' ')}) {
                Toks t = f.scan(before + upper + after);
                ASSERT_EQ(t[before.empty() ? 0 : (before == "x " ? 2 : 1)],
                          (std::pair<std::string, int>{upper, SymKind::UserKeyword}))
                    << '[' << before << '|' << after << ']';
            }
        // Extensions that are not keywords, and a word differing only in its last letter, must
        // stay identifiers.
        EXPECT_EQ(f.scan(word + "_Z"), (Toks{{word + "_Z", SymKind::Declare}}));
        EXPECT_EQ(f.scan(word + "_"), (Toks{{word + "_", Id}}));
        EXPECT_EQ(f.scan(word + "_Y\r\n"), (Toks{{word + "_Y", Id}, {"\r\n", Sp}}));
        if (n > 1) {
            EXPECT_EQ(f.scan(word.substr(0, n - 1) + "z"),
                      (Toks{{word.substr(0, n - 1) + "z", Id}}));
        }
    }
    // Device names that begin with digits, short and long, and next to the line's end.
    f.db.AddKeyword("18F45K22", SymKind::Device);
    f.db.AddKeyword("16F1937123456789", SymKind::Device);
    for (const std::string dev : {"18F45K22", "18f45k22", "16F1937123456789"})
        for (const std::string& after : {std::string(), std::string("\r\n"), std::string(20, ' ')})
            EXPECT_EQ(f.scan(dev + after)[0], (std::pair<std::string, int>{dev, Dev})) << dev;
    // One character short of the long device name, the word is just a number.
    EXPECT_EQ(f.scan("16F193712345678"), (Toks{{"16F193712345678", Num}}));
}

TEST(SynHighlighter, LineEndsAreSpaceTokens) {
    Fixture f;
    EXPECT_EQ(f.scan("x\r\n"), (Toks{{"x", Id}, {"\r\n", Sp}}));
    EXPECT_EQ(f.scan("x\n"), (Toks{{"x", Id}, {"\n", Sp}}));
    EXPECT_EQ(f.scan("x\r"), (Toks{{"x", Id}, {"\r", Sp}}));
    // Comments, unclosed strings and assembler lines stop before the line end, which still comes
    // as its own token.
    EXPECT_EQ(f.scan("' c\r\n"), (Toks{{"' c", Com}, {"\r\n", Sp}}));
    EXPECT_EQ(f.scan("\"s\r\n"), (Toks{{"\"s", Str}, {"\r\n", Sp}}));
    EXPECT_EQ(f.scan("@ nop\r\n"), (Toks{{"@ nop", Asm}, {"\r\n", Sp}}));
    // A zero byte inside a line is just an unknown byte: every byte gets a token.
    EXPECT_EQ(f.scan(std::string("a\0b", 3)),
              (Toks{{"a", Id}, {std::string(1, '\0'), Unk}, {"b", Id}}));
}

// An unclosed block comment leaves GetRange at BlockComment for the next line. A line started in
// that range is comment up to *), and closing it returns the range to Normal. "(*)" does not close
// itself, because the star cannot serve both marks. An empty line or a bare line end keeps the
// range.
TEST(SynHighlighter, BlockCommentsCarryTheRange) {
    Fixture f;
    auto& hl = f.hl;
    EXPECT_EQ(f.scan("x (* open"), (Toks{{"x", Id}, {" ", Sp}, {"(* open", Com}}));
    EXPECT_EQ(hl.GetRange(), TRangeState::BlockComment);
    EXPECT_EQ(f.scan("still inside", TRangeState::BlockComment), (Toks{{"still inside", Com}}));
    EXPECT_EQ(hl.GetRange(), TRangeState::BlockComment);
    EXPECT_EQ(f.scan("", TRangeState::BlockComment), Toks{});
    EXPECT_EQ(hl.GetRange(), TRangeState::BlockComment);
    EXPECT_EQ(f.scan("end *) print", TRangeState::BlockComment),
              (Toks{{"end *)", Com}, {" ", Sp}, {"print", Kw}}));
    EXPECT_EQ(hl.GetRange(), TRangeState::Normal);
    EXPECT_EQ(f.scan("(*) x"), (Toks{{"(*) x", Com}}));
    EXPECT_EQ(hl.GetRange(), TRangeState::BlockComment);
    EXPECT_EQ(f.scan("(*"), (Toks{{"(*", Com}}));
    EXPECT_EQ(hl.GetRange(), TRangeState::BlockComment);
    EXPECT_EQ(f.scan("a (* b\r\n"), (Toks{{"a", Id}, {" ", Sp}, {"(* b", Com}, {"\r\n", Sp}}));
    EXPECT_EQ(hl.GetRange(), TRangeState::BlockComment);
    EXPECT_EQ(f.scan("\r\n", TRangeState::BlockComment), (Toks{{"\r\n", Sp}}));
    // The comment that closes the carried range and a new comment opened and closed on the same
    // line come out as separate tokens.
    EXPECT_EQ(f.scan("*)(* *)x", TRangeState::BlockComment),
              (Toks{{"*)", Com}, {"(* *)", Com}, {"x", Id}}));
    EXPECT_EQ(hl.GetRange(), TRangeState::Normal);
    // ResetRange returns the range to Normal whatever it was before.
    hl.SetRange(TRangeState::BlockComment);
    hl.ResetRange();
    EXPECT_EQ(hl.GetRange(), TRangeState::Normal);
}

// In these cases, SymbolFormat 3 shows keywords in upper case, 2 in lower case, 1 in the
// database's spelling and 0 as typed. Declared document names take their declared spelling
// whatever the format, but only while SymbolAutoChange is on. Strings, comments and unknown words
// are never respelled.
TEST(SynHighlighter, DisplaySpelling) {
    Fixture f;
    struct Case {
        uint8_t format;
        bool autoChange;
        std::string line;
        std::vector<std::string> shown;
    };
    const std::vector<Case> cases = {
        {3, true, "print x", {"PRINT", " ", "x"}},
        {2, true, "PRINT", {"print"}},
        {1, true, "PRINT high", {"Print", " ", "High"}},
        {0, true, "pRiNt", {"pRiNt"}},
        {1, true, "MOVLW movwf", {"movlw", " ", "MOVWF"}},
        {1, true, "ASM", {"asm"}},
        {3, true, "asm", {"ASM"}},
        {3, true, "$define", {"$DEFINE"}},
        {1, true, "lcd_dtpin", {"LCD_DTPin"}},
        {1, true, "16f877a", {"16F877A"}},
        {1, true, "myvar portb rb0", {"MyVar", " ", "PORTB", " ", "RB0"}},
        {1, false, "myvar portb", {"myvar", " ", "portb"}},
        {3, true, "mymacro debug_on", {"MyMacro", " ", "DEBUG_ON"}},
        {3, true, "\"print\" ' print", {"\"print\"", " ", "' print"}},
        {3, true, "unknownword", {"unknownword"}},
    };
    for (const auto& c : cases) {
        f.db.SymbolFormat = c.format;
        f.db.SymbolAutoChange = c.autoChange;
        f.hl.SetLine(c.line, 0);
        std::vector<std::string> shown;
        while (!f.hl.GetEol()) {
            std::string t = f.hl.GetToken();
            // GetToken must return exactly GetTokenLength bytes, so respelling never changes a
            // token's length.
            EXPECT_EQ(t.size(), size_t(f.hl.GetTokenLength()));
            shown.push_back(t);
            f.hl.Next();
        }
        EXPECT_EQ(shown, c.shown) << c.line << " format " << int(c.format);
    }
}

// Tokens of tens of thousands of bytes are never split. The word, the two spaces, the string and
// the comment to the line end make five tokens.
TEST(SynHighlighter, LongTokensAndLines) {
    Fixture f;
    std::string word(100000, 'w');
    std::string str = "\"" + std::string(70000, 's') + "\"";
    std::string line = word + " " + str + " (* " + std::string(50000, 'c');
    Toks t = f.scan(line);
    ASSERT_EQ(t.size(), 5u);
    EXPECT_EQ(t[0].first.size(), word.size());
    EXPECT_EQ(t[2].first.size(), str.size());
    EXPECT_EQ(t[4].second, Com);
    f.db.SymbolFormat = 3;
    f.hl.SetLine(word, 0);
    EXPECT_EQ(f.hl.GetToken(), word); // an identifier keeps its bytes
}

// The 21 attributes come in this fixed order, are found by name without regard to case, and have
// no default background.
TEST(SynHighlighter, AttributesInRegistrationOrderWithDefaults) {
    TSymDatabase db("", "");
    TSynTorvex hl(&db);
    const char* names[] = {"Assembler",
                           "Comment",
                           "Identifier",
                           "Reserved word",
                           "Number",
                           "Space",
                           "String",
                           "Symbol",
                           "Special Function Register",
                           "Special Function Register (Bitname)",
                           "ASM Keyword",
                           "User Defined",
                           "Device",
                           "Declare",
                           "Number HEX",
                           "Number BIN",
                           "Important",
                           "Macro Param",
                           "Internal Variable",
                           "Preprocessor Variable",
                           "Preprocessor Define"};
    ASSERT_EQ(hl.AttributeCount(), 21);
    for (int i = 0; i < 21; ++i) {
        EXPECT_EQ(hl.Attribute(i).Name, names[i]);
        EXPECT_EQ(hl.AttributeIndex(names[i]), i);
        EXPECT_FALSE(hl.Attribute(i).Background.has_value());
    }
    EXPECT_EQ(hl.AttributeIndex("reserved WORD"), 3);
    EXPECT_EQ(hl.AttributeIndex("nope"), -1);
    EXPECT_EQ(hl.AttributeByName("nope"), nullptr);
    EXPECT_EQ(hl.AttributeByName("comment"), hl.CommentAttri);

    using namespace FontStyle;
    struct Def {
        TSynHighlighterAttributes* a;
        std::optional<TColorRef> fg;
        uint8_t style;
    };
    // Default foreground and style of the attributes; nullopt means no foreground is set.
    const Def defs[] = {
        {hl.AsmAttri, std::nullopt, 0},           {hl.CommentAttri, Palette::Navy, Italic},
        {hl.KeyAttri, std::nullopt, Bold},        {hl.StringAttri, Palette::Green, 0},
        {hl.SFRAttri, std::nullopt, 0},           {hl.KeyASMAttri, Palette::Navy, Bold},
        {hl.UserAttri, Palette::Navy, Bold},      {hl.DeviceAttri, Palette::Navy, Bold},
        {hl.DeclareAttri, Palette::Maroon, Bold}, {hl.ImportantAttri, Palette::Red, Bold},
        {hl.KeyPreAttri, Palette::Maroon, Bold},  {hl.KeyPreDefineAttri, std::nullopt, Bold},
        {hl.InternalVarAttri, std::nullopt, 0},
    };
    for (const auto& d : defs) {
        EXPECT_EQ(d.a->Foreground, d.fg) << d.a->Name;
        EXPECT_EQ(d.a->Style, d.style) << d.a->Name;
    }
    EXPECT_EQ(Palette::Navy, 0x800000u); // red in the low byte, blue in the high byte
    EXPECT_EQ(ColorRed(Palette::Red), 255);
    EXPECT_EQ(ColorBlue(Palette::Navy), 128);
}

// AttributeOfKind maps kinds 11 and 12 both to Symbol and gives null for kinds 5 and 23.
// GetDefaultAttribute answers indices 0 to 4 and 20 to 32, with 31 and 32 both giving Preprocessor
// Variable, and null elsewhere.
TEST(SynHighlighter, KindAndIndexTables) {
    TSymDatabase db("", "");
    TSynTorvex hl(&db);
    const std::pair<int, const char*> kinds[] = {{0, "Assembler"},
                                                 {1, "Comment"},
                                                 {2, "Identifier"},
                                                 {3, "Reserved word"},
                                                 {4, "Preprocessor Variable"},
                                                 {6, "Number"},
                                                 {7, "Number HEX"},
                                                 {8, "Number BIN"},
                                                 {9, "Space"},
                                                 {10, "String"},
                                                 {11, "Symbol"},
                                                 {12, "Symbol"},
                                                 {13, "ASM Keyword"},
                                                 {14, "Special Function Register"},
                                                 {15, "Special Function Register (Bitname)"},
                                                 {16, "User Defined"},
                                                 {17, "Device"},
                                                 {18, "Declare"},
                                                 {19, "Macro Param"},
                                                 {20, "Preprocessor Define"},
                                                 {21, "Important"},
                                                 {22, "Internal Variable"}};
    for (const auto& [k, name] : kinds)
        EXPECT_EQ(hl.AttributeOfKind(uint8_t(k))->Name, name) << k;
    EXPECT_EQ(hl.AttributeOfKind(5), nullptr);
    EXPECT_EQ(hl.AttributeOfKind(23), nullptr);

    const std::pair<int, const char*> defaults[] = {{0, "Comment"},
                                                    {1, "Identifier"},
                                                    {2, "Reserved word"},
                                                    {3, "String"},
                                                    {4, "Space"},
                                                    {20, "User Defined"},
                                                    {21, "Special Function Register"},
                                                    {22, "Special Function Register (Bitname)"},
                                                    {23, "ASM Keyword"},
                                                    {24, "Device"},
                                                    {25, "Declare"},
                                                    {26, "Number HEX"},
                                                    {27, "Number BIN"},
                                                    {28, "Important"},
                                                    {29, "Macro Param"},
                                                    {30, "Internal Variable"},
                                                    {31, "Preprocessor Variable"},
                                                    {32, "Preprocessor Variable"}};
    for (const auto& [i, name] : defaults)
        EXPECT_EQ(hl.GetDefaultAttribute(i)->Name, name) << i;
    for (int i : {-1, 5, 19, 33, 100})
        EXPECT_EQ(hl.GetDefaultAttribute(i), nullptr) << i;
}

// AssignAttributes copies colours and styles of all 21 attributes, and ResetAttributes restores
// the defaults. The identifier characters are listed in ascending byte order.
TEST(SynHighlighter, AssignCopiesAttributesAndIdentChars) {
    TSymDatabase db("", "");
    TSynTorvex a(&db), b(&db);
    a.SFRAttri->Foreground = Palette::Green;
    a.CommentAttri->Background = ColorRGB(1, 2, 3);
    a.KeyAttri->Style = FontStyle::Underline;
    b.AssignAttributes(a);
    for (int i = 0; i < 21; ++i)
        EXPECT_EQ(b.Attribute(i), a.Attribute(i));
    b.ResetAttributes();
    EXPECT_FALSE(b.SFRAttri->Foreground.has_value());
    EXPECT_EQ(TSynTorvex::GetIdentChars(),
              "#$*+-0123456789@ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz");
    EXPECT_EQ(TSynTorvex::GetLanguageName(), "TORVEX");
    EXPECT_EQ(TSynTorvex::GetDefaultFilter(), "*.bas");
}
