// The keyword database shipped with the program: it must load without a single error and
// hold what users see coloured and hinted.

#include "language/cSymDatabase.h"

#include "TestSupport.h"
#include "language/SynHighlighterTORVEX.h"
#include "platform/FileUtil.h"
#include "platform/TextUtil.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// ok is declared after db, so it is initialised after db is built and holds the result of loading
// the database file from the source tree's data directory.
struct Shipped {
    TSymDatabase db{testing_support::sourceDir() + "/data", ""};
    bool ok = db.LoadFile(testing_support::sourceDir() + "/data/database.znd");
};

} // namespace

// Each load error is reported with the file name in front. The default device, core and oscillator
// are the values the shipped file must set.
TEST(ShippedDatabase, LoadsWithoutErrors) {
    Shipped s;
    EXPECT_TRUE(s.ok);
    for (const auto& e : s.db.LastErrors())
        ADD_FAILURE() << "database.znd:" << e;
    EXPECT_EQ(s.db.DefaultDevice, "16F84");
    EXPECT_EQ(s.db.DefaultCore, 1);
    EXPECT_EQ(s.db.DefaultOsc, 4);
}

TEST(ShippedDatabase, EveryKeywordHasAKindAndAHint) {
    Shipped s;
    ASSERT_TRUE(s.ok);
    // Walk the table's chains: every entry came from the file.
    int count = 0;
    std::set<int> kinds;
    // Empty buckets are null and are skipped, and each chain is followed through Next.
    for (const auto& b : s.db.Keywords.Buckets()) {
        if (!b)
            continue;
        for (TSymItem* n = b->First; n; n = n->Next) {
            const TSymDatabaseItem* it = n->Data.Item.get();
            ASSERT_NE(it, nullptr);
            ++count;
            kinds.insert(it->Kind);
            EXPECT_NE(it->Kind, SymKind::Unknown) << it->Name;
            EXPECT_FALSE(it->Hint.empty()) << it->Name;
            // The reader keeps only the first 510 bytes of a string, so a hint shorter than 510
            // bytes shows that none was cut.
            EXPECT_LT(it->Hint.size(), 510u) << it->Name; // never cut by the reader
            // A zero core mask would leave the keyword on no core at all.
            EXPECT_NE(it->Cores, 0) << it->Name;
        }
    }
    EXPECT_GT(count, 500);
    // Each listed kind must belong to at least one keyword. As the parser maps them, these are
    // Keyword 3, Preprocessor 4, Asm 13, Device 17, Declare 18, Important 21 and InternalVariable
    // 22.
    for (int k : {3, 4, 13, 17, 18, 21, 22})
        EXPECT_TRUE(kinds.count(k)) << "no keyword of kind " << k;
}

TEST(ShippedDatabase, KnowsTheWordsUsersTypeMost) {
    Shipped s;
    ASSERT_TRUE(s.ok);
    struct Want {
        const char* name;
        int kind;
    };
    const Want wants[] = {
        {"print", 3},      {"high", 3},          {"low", 3},       {"for", 3},
        {"next", 3},       {"gosub", 3},         {"pause", 3},     {"serout", 3},
        {"hserin", 3},     {"lookup", 3},        {"eread", 3},     {"sqr", 3},
        {"left$", 3},      {"dim", 3},           {"word", 3},      {"on_interrupt", 3},
        {"device", 21},    {"xtal", 21},         {"declare", 21},  {"include", 21},
        {"$define", 4},    {"$ifdef", 4},        {"$endif", 4},    {"#include", 4},
        {"lcd_dtpin", 18}, {"hserial_baud", 18}, {"adc_bits", 18}, {"movlw", 13},
        {"movwf", 13},     {"btfss", 13},        {"decfsz", 13},   {"retfie", 13},
        {"sys_acc0", 22},  {"12F675", 17},       {"16F84", 17},    {"16F84A", 17},
        {"16F628A", 17},   {"16F877A", 17},      {"16F88", 17},    {"16F876A", 17},
        {"16F690", 17},    {"12F683", 17},       {"16LF877A", 17},
    };
    // Lookups ignore letter case here, as "16F84" and "print" show. At the default core, 12 is the
    // kind a word gets when its core mask leaves out the current core, which is also the parser's
    // default kind.
    for (const auto& w : wants)
        EXPECT_EQ(s.db.GetKind(w.name), w.kind) << w.name;
    // Every 14-bit core instruction is known.
    for (const char* m :
         {"ADDWF",  "ANDWF", "CLRF",  "CLRW",  "COMF",   "DECF",   "DECFSZ", "INCF",
          "INCFSZ", "IORWF", "MOVF",  "MOVWF", "NOP",    "RLF",    "RRF",    "SUBWF",
          "SWAPF",  "XORWF", "BCF",   "BSF",   "BTFSC",  "BTFSS",  "ADDLW",  "ANDLW",
          "IORLW",  "MOVLW", "SUBLW", "XORLW", "CLRWDT", "RETFIE", "RETLW"})
        EXPECT_EQ(s.db.GetKind(m), 13) << m;
    // CALL, GOTO, RETURN and SLEEP are BASIC statements first.
    for (const char* m : {"CALL", "GOTO", "RETURN", "SLEEP"})
        EXPECT_EQ(s.db.GetKind(m), 3) << m;
    // 16-bit core words are hidden on the 14-bit core.
    EXPECT_EQ(s.db.GetKind("movff"), 12);
    EXPECT_EQ(s.db.GetKind("usbinit"), 12);
    // Core 2 is the value CORE = DC16 gives, so movff and tblrd*+ become assembler words and
    // usbinit becomes a statement.
    s.db.Core = 2;
    EXPECT_EQ(s.db.GetKind("movff"), 13);
    EXPECT_EQ(s.db.GetKind("tblrd*+"), 13);
    EXPECT_EQ(s.db.GetKind("usbinit"), 3);
    // Core 0 is the DC12 core.
    s.db.Core = 0;
    EXPECT_EQ(s.db.GetKind("hserout"), 12); // the 12-bit core has no USART
    EXPECT_EQ(s.db.GetKind("option"), 13);
}

TEST(ShippedDatabase, DeviceNamesPaintAsDevices) {
    Shipped s;
    ASSERT_TRUE(s.ok);
    TSynTorvex hl(&s.db);
    // Each device name fills the line alone. It must scan as one Device token covering the whole
    // line, in lower case as well as upper case.
    for (const char* line : {"16F877A", "16f628a", "12F675", "18F25K22", "16LF877A"}) {
        hl.SetLine(line, 0);
        EXPECT_EQ(hl.GetTokenKind(), SymKind::Device) << line;
        EXPECT_EQ(hl.GetTokenLength(), int(std::string(line).size())) << line;
    }
}

TEST(ShippedDatabase, CopiedBesideThePrograms) {
    std::string copy = testing_support::binDir() + "/database.znd";
    if (!plat::fileExists(copy))
        GTEST_SKIP() << "data files not built in this tree";
    // The build adds a HELP line (the keyword's reference page) to every KEY and changes
    // nothing else.
    const std::string built = testing_support::slurp(copy);
    std::string withoutHelp;
    size_t pos = 0, keys = 0, helps = 0;
    // The last line may have no newline, in which case the piece runs to the end of the text. Each
    // kept line keeps its own newline, so the rebuilt text can be compared byte for byte.
    while (pos < built.size()) {
        size_t end = built.find('\n', pos);
        end = end == std::string::npos ? built.size() : end + 1;
        const std::string line = built.substr(pos, end - pos);
        // Matching uses the trimmed line so that indented KEY and HELP lines are found, but the
        // untrimmed line is what gets kept.
        const std::string_view text = plat::trimView(line);
        if (text.rfind("KEY (", 0) == 0)
            ++keys;
        if (text.rfind("HELP = \"TorvexIDE.qhc\" -> \"lang_", 0) == 0)
            ++helps;
        else
            withoutHelp += line;
        pos = end;
    }
    EXPECT_EQ(withoutHelp,
              testing_support::slurp(testing_support::sourceDir() + "/data/database.znd"));
    EXPECT_GT(keys, 500u);
    // Equal counts, together with the byte-for-byte match above, show the build adds as many HELP
    // lines as there are KEY lines and changes nothing else.
    EXPECT_EQ(helps, keys);
}
