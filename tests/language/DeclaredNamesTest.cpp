// The table of a document's declared names: lookups by key, the first declaration winning,
// names whose hashes are equal, growth, removal, stamps and the limits of an entry.

#include "language/cDeclaredNames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Items {
    TSymDatabaseItem sfr, macro;
    Items() {
        sfr.Kind = SymKind::SFR;
        macro.Kind = SymKind::Macro;
    }
};

TEST(DeclaredNames, KeysFoldOnlyAsciiLettersAndTheFirstDeclarationWins) {
    Items it;
    TDeclaredNames t;
    EXPECT_EQ(nullptr, t.Find("anything")); // an empty table has no slots yet
    EXPECT_TRUE(t.Add("PortB", &it.sfr));
    EXPECT_FALSE(t.Add("PORTB", &it.macro));
    EXPECT_TRUE(t.Add("\xC4nde", &it.macro));
    struct Case {
        const char* name;
        const TSymDatabaseItem* item;
        const char* spelling;
    } cases[] = {
        {"portb", &it.sfr, "PortB"}, {"PORTB", &it.sfr, "PortB"}, {"\xC4NDE", &it.macro, "\xC4nde"},
        {"\xE4nde", nullptr, ""}, // only A-Z fold
        {"port", nullptr, ""},       {"portbb", nullptr, ""},     {"", nullptr, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.item, t.Find(c.name)) << c.name;
        EXPECT_EQ(c.spelling, t.Spelling(c.name)) << c.name;
    }
    EXPECT_EQ(2u, t.Count());
}

TEST(DeclaredNames, NamesOfEqualHashAndManyNamesAreAllFound) {
    Items it;
    TDeclaredNames t;
    // "aq" and "ba" have the same hash, so they compete for the same slots.
    ASSERT_EQ(TSymTable::HashOf("aq"), TSymTable::HashOf("ba"));
    EXPECT_TRUE(t.Add("aq", &it.sfr));
    EXPECT_TRUE(t.Add("BA", &it.macro));
    EXPECT_EQ(&it.sfr, t.Find("AQ"));
    EXPECT_EQ(&it.macro, t.Find("ba"));
    // Enough names for the slots to be made anew several times, with clusters on the way.
    std::vector<std::string> names;
    for (int i = 0; i < 20000; ++i)
        names.push_back("Name_" + std::to_string(i));
    for (size_t i = 0; i < names.size(); ++i)
        ASSERT_TRUE(t.Add(names[i], i % 2 ? &it.sfr : &it.macro)) << names[i];
    t.Compact();
    for (size_t i = 0; i < names.size(); ++i) {
        ASSERT_EQ(i % 2 ? &it.sfr : &it.macro, t.Find(names[i])) << names[i];
        ASSERT_EQ(names[i], t.Spelling(names[i]));
    }
    EXPECT_EQ(nullptr, t.Find("Name_20000"));
    EXPECT_EQ(&it.sfr, t.Find("aq"));
    EXPECT_EQ(names.size() + 2, t.Count());
}

TEST(DeclaredNames, RemovedNamesAreGoneAndOthersOfTheirRunStay) {
    Items it;
    TDeclaredNames t;
    ASSERT_TRUE(t.Add("aq", &it.sfr));
    ASSERT_TRUE(t.Add("ba", &it.sfr)); // probes past "aq"
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(t.Add("v" + std::to_string(i), &it.sfr));
    EXPECT_TRUE(t.Remove("AQ"));
    EXPECT_FALSE(t.Remove("aq"));
    EXPECT_FALSE(t.Remove("never"));
    EXPECT_EQ(nullptr, t.Find("aq"));
    EXPECT_EQ(&it.sfr, t.Find("ba"));
    for (int i = 0; i < 100; i += 2)
        ASSERT_TRUE(t.Remove("V" + std::to_string(i)));
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(i % 2 ? &it.sfr : nullptr, t.Find("v" + std::to_string(i))) << i;
    // Declared again after its removal, with another kind.
    EXPECT_TRUE(t.Add("Aq", &it.macro));
    EXPECT_EQ(&it.macro, t.Find("aq"));
    EXPECT_EQ("Aq", t.Spelling("AQ"));
    EXPECT_EQ(52u, t.Count());
}

TEST(DeclaredNames, StampsChangeWithTheNamesAndNoTwoTablesShareOne) {
    Items it;
    TDeclaredNames t;
    TSymTable keywords(TSymTable::kScopeBuckets);
    const uint64_t fresh = t.Stamp();
    EXPECT_NE(fresh, keywords.Stamp());
    EXPECT_NE(fresh, TDeclaredNames().Stamp());
    ASSERT_TRUE(t.Add("a", &it.sfr));
    const uint64_t added = t.Stamp();
    EXPECT_NE(fresh, added);
    EXPECT_FALSE(t.Add("A", &it.sfr));
    EXPECT_NE(nullptr, t.Find("a"));
    t.Compact();
    EXPECT_EQ(added, t.Stamp()); // nothing that a reader found has changed
    EXPECT_FALSE(t.Remove("b"));
    EXPECT_EQ(added, t.Stamp());
    EXPECT_TRUE(t.Remove("a"));
    const uint64_t removed = t.Stamp();
    EXPECT_NE(added, removed);
    t.Clear();
    EXPECT_NE(removed, t.Stamp());
    EXPECT_EQ(0u, t.Count());
    EXPECT_EQ(nullptr, t.Find("a"));
    EXPECT_TRUE(t.Add("a", &it.macro)); // usable again after a clear
    EXPECT_EQ(&it.macro, t.Find("a"));
}

TEST(DeclaredNames, NamesAndItemsBeyondTheEntryLimitsAreRefused) {
    TDeclaredNames t;
    std::vector<TSymDatabaseItem> items(257);
    for (size_t i = 0; i < 256; ++i)
        ASSERT_TRUE(t.Add("n" + std::to_string(i), &items[i]));
    EXPECT_FALSE(t.Add("one_more", &items[256])); // a 257th distinct item
    EXPECT_TRUE(t.Add("shared", &items[0]));      // an item already there still goes
    EXPECT_EQ(nullptr, t.Find("one_more"));
    const std::string longest(65535, 'x');
    EXPECT_TRUE(t.Add(longest, &items[1]));
    EXPECT_EQ(&items[1], t.Find(longest));
    EXPECT_FALSE(t.Add(longest + "x", &items[1]));
    EXPECT_EQ(nullptr, t.Find(longest + "x"));
    EXPECT_EQ(258u, t.Count());
}

} // namespace
