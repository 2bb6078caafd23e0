// The hashed symbol table: key folding, duplicates, removal and bucket lifetime.

#include "language/cSymTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The reference ELF hash, written out independently of the table.
uint32_t refElf(const std::string& s) {
    // Tests the hashed symbol table. Keys fold ASCII letters to lower case, and the ELF hash of
    // the key modulo the bucket count picks the slot. Each slot holds a doubly linked chain in
    // insertion order, and its bucket is freed when the last entry goes. Duplicates are allowed,
    // and Find and Remove act on the earliest one. Stamp changes with every change of the entries.
    // refElf recomputes the hash independently so that Hash can be checked against it.
    uint32_t h = 0;
    for (unsigned char c : s) {
        // Each byte shifts the previous hash up one nibble. For "ab": 0x61, then (0x61 << 4) +
        // 0x62 = 0x672.
        h = (h << 4) + c;
        // Once the top nibble fills, it is xored into bits 4 to 7 and then cleared, so the result
        // always fits in 28 bits.
        uint32_t g = h & 0xF0000000u;
        if (g) {
            h ^= g >> 24;
            h ^= g;
        }
    }
    return h;
}

} // namespace

// The test takes 6151 as the bucket count of kKeywordBuckets. The empty key hashes to 0, and bytes
// above 127 are hashed as unsigned values.
TEST(SymTable, HashIsElfModuloBucketCount) {
    TSymTable t(TSymTable::kKeywordBuckets);
    for (std::string k : {"", "a", "portb", "abcdefghijklmnopqrstuvwxyz0123456789", "\xff\x80z"})
        EXPECT_EQ(t.Hash(k), refElf(k) % 6151u) << k;
    EXPECT_EQ(t.Hash(""), 0u);
    // A long key exercises the high-nibble folding step.
    std::string longKey(300, 'q');
    EXPECT_EQ(t.Hash(longKey), refElf(longKey) % 6151u);
    EXPECT_LT(t.Hash(longKey), 6151u);
}

// Any ASCII case of the name finds the same entry, and Name keeps the spelling given to Add.
TEST(SymTable, NamesDifferingInCaseAreOneSymbol) {
    TSymTable t(TSymTable::kDocumentBuckets);
    TSymData* d = t.Add("PortB");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Name, "PortB");
    for (const char* n : {"PORTB", "portb", "PortB", "pORTb"}) {
        ASSERT_EQ(t.Find(n), d) << n;
        EXPECT_EQ(t.Find(n)->Name, "PortB");
    }
    EXPECT_EQ(t.Find("PORTC"), nullptr);
}

// KeyOf lowers only A to Z. Digits, punctuation and bytes above 127 stay as they are, so names
// containing them match only byte for byte.
TEST(SymTable, OnlyAsciiLettersFold) {
    TSymTable t(TSymTable::kScopeBuckets);
    const std::vector<std::string> names = {"a_1", "$define", "#include", "x\xc4y", "@@"};
    for (const auto& n : names)
        t.Add(n);
    EXPECT_EQ(TSymTable::KeyOf("AbC_$#\xc4\xe4Z9"), "abc_$#\xc4\xe4z9");
    EXPECT_NE(t.Find("A_1"), nullptr);
    EXPECT_NE(t.Find("$DEFINE"), nullptr);
    EXPECT_NE(t.Find("#INCLUDE"), nullptr);
    EXPECT_NE(t.Find("X\xc4Y"), nullptr);
    EXPECT_EQ(t.Find("x\xe4y"), nullptr); // bytes above 127 never fold
    EXPECT_EQ(t.Find("a-1"), nullptr);
}

// The empty name hashes to 0, so its entry occupies slot 0, and removing it frees that bucket.
TEST(SymTable, EmptyNameIsAValidKey) {
    TSymTable t(5);
    EXPECT_EQ(t.Find(""), nullptr);
    TSymData* d = t.Add("");
    EXPECT_EQ(t.Find(""), d);
    ASSERT_NE(t.Buckets()[0], nullptr);
    EXPECT_TRUE(t.Remove(""));
    EXPECT_EQ(t.Buckets()[0], nullptr);
}

// Add never rejects a duplicate key; it appends a second entry. Find returns the earlier entry,
// and each Remove takes the earliest one remaining.
TEST(SymTable, DuplicatesFindFirstAndRemoveInOrder) {
    TSymTable t(TSymTable::kDocumentBuckets);
    TSymData* first = t.Add("Loop");
    first->Tag = 1;
    TSymData* second = t.Add("LOOP");
    second->Tag = 2;
    EXPECT_NE(first, second);
    EXPECT_EQ(t.Find("loop")->Tag, 1);
    EXPECT_TRUE(t.Remove("loop"));
    ASSERT_NE(t.Find("loop"), nullptr);
    EXPECT_EQ(t.Find("loop")->Tag, 2);
    EXPECT_EQ(t.Find("loop")->Name, "LOOP");
    EXPECT_TRUE(t.Remove("Loop"));
    EXPECT_EQ(t.Find("loop"), nullptr);
    EXPECT_FALSE(t.Remove("loop"));
}

TEST(SymTable, ChainsKeepOrderWhenMiddleHeadAndTailAreRemoved) {
    // One bucket forces every name into the same chain.
    TSymTable t(1);
    for (const char* n : {"a", "b", "c", "d", "e"})
        t.Add(n);
    const auto& b = t.Buckets()[0];
    // Walks the chain forward by Next and backward by Prev. Unlinking that patched only one
    // direction would make the two strings differ. Single-character keys let the backward walk
    // rebuild the string from one byte each.
    auto chain = [&] {
        std::string s, back;
        for (TSymItem* n = b->First; n; n = n->Next)
            s += n->Key();
        for (TSymItem* n = b->Last; n; n = n->Prev)
            back.insert(back.begin(), n->Key()[0]);
        EXPECT_EQ(s, back); // the Prev links mirror the Next links
        return s;
    };
    EXPECT_EQ(chain(), "abcde");
    EXPECT_TRUE(t.Remove("c"));
    EXPECT_EQ(chain(), "abde");
    EXPECT_TRUE(t.Remove("A"));
    EXPECT_EQ(chain(), "bde");
    EXPECT_TRUE(t.Remove("e"));
    EXPECT_EQ(chain(), "bd");
    // After the head and tail are removed, the new ends must have their outward links cleared.
    EXPECT_EQ(b->First->Prev, nullptr);
    EXPECT_EQ(b->Last->Next, nullptr);
    EXPECT_FALSE(t.Remove("zz")); // absent name in an occupied slot changes nothing
    EXPECT_EQ(chain(), "bd");
}

// The slot comes from the folded key, which is the key Add used for "TRISB".
TEST(SymTable, RemovingLastEntryOfSlotFreesBucket) {
    TSymTable t(TSymTable::kKeywordBuckets);
    t.Add("TRISB");
    uint32_t slot = t.Hash("trisb");
    ASSERT_NE(t.Buckets()[slot], nullptr);
    EXPECT_TRUE(t.Remove("trisb"));
    EXPECT_EQ(t.Buckets()[slot], nullptr);
    EXPECT_EQ(t.Find("TRISB"), nullptr);
    EXPECT_FALSE(t.Remove("TRISB"));
}

// Clear destroys owned Items but only forgets Ref pointers. It keeps the bucket count and empties
// every slot.
TEST(SymTable, ClearFreesItemsButNeverRefs) {
    TSymTable t(TSymTable::kNodeStateBuckets);
    int outside = 42;
    TSymData* d = t.Add("Print");
    d->Item = std::make_unique<TSymDatabaseItem>();
    d->Item->Name = "Print";
    d->Ref = &outside;
    t.Add("x")->SetRefValue(1);
    EXPECT_EQ(t.Find("X")->RefValue(), 1);
    t.Clear();
    EXPECT_EQ(outside, 42);
    EXPECT_EQ(t.Find("print"), nullptr);
    EXPECT_EQ(t.BucketCount(), TSymTable::kNodeStateBuckets);
    for (const auto& b : t.Buckets())
        EXPECT_EQ(b, nullptr);
    // Still usable after Clear.
    t.Add("again");
    EXPECT_NE(t.Find("AGAIN"), nullptr);
}

// 5000 names share kScopeBuckets slots, so chains grow long. HashOf folds and hashes in one step,
// so for any bucket count it must equal Hash of KeyOf before the modulo.
TEST(SymTable, ManyNamesAllFound) {
    TSymTable t(TSymTable::kScopeBuckets);
    for (int i = 0; i < 5000; ++i)
        t.Add("Name" + std::to_string(i))->Tag = i;
    for (int i = 0; i < 5000; ++i) {
        TSymData* d = t.Find("NAME" + std::to_string(i));
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->Tag, i);
        // Each name sits in the slot Hash gives for its key.
        EXPECT_NE(t.Buckets()[t.Hash(TSymTable::KeyOf("Name" + std::to_string(i)))], nullptr);
    }
    // The hash of a name is the hash of its key before the slot reduction.
    for (const char* n : {"", "PORTB", "abcdefghijklmnopqrstuvwxyz_LONG_NAME_123"})
        for (uint32_t count : {1u, 2u, 193u, 6151u, 65521u})
            EXPECT_EQ(TSymTable(count).Hash(TSymTable::KeyOf(n)), TSymTable::HashOf(n) % count);
    // Removing every even name by its lower-case spelling must leave exactly the odd ones
    // findable.
    for (int i = 0; i < 5000; i += 2)
        EXPECT_TRUE(t.Remove("name" + std::to_string(i)));
    for (int i = 0; i < 5000; ++i)
        EXPECT_EQ(t.Find("Name" + std::to_string(i)) != nullptr, i % 2 == 1);
}

// Readers that remember lookups rely on the stamp: it changes with every change of the entries,
// never takes a value it had before and differs between tables.
TEST(SymTable, StampChangesWithEveryChangeOfTheEntries) {
    // Each new stamp is compared against every earlier value, so a repeat fails. Find and a failed
    // Remove leave the stamp alone, while Clear and SetSize change it even on an empty table.
    TSymTable t(TSymTable::kScopeBuckets);
    TSymTable other(TSymTable::kScopeBuckets);
    std::vector<uint64_t> seen{t.Stamp(), other.Stamp()};
    EXPECT_NE(t.Stamp(), other.Stamp());
    auto expectNew = [&](const char* step) {
        for (uint64_t s : seen)
            EXPECT_NE(t.Stamp(), s) << step;
        seen.push_back(t.Stamp());
    };
    auto expectSame = [&](const char* step) { EXPECT_EQ(t.Stamp(), seen.back()) << step; };
    t.Add("Alpha");
    expectNew("add");
    t.Add("alpha");
    expectNew("add a duplicate");
    EXPECT_NE(t.Find("ALPHA"), nullptr);
    expectSame("find");
    EXPECT_FALSE(t.Remove("beta"));
    expectSame("remove of a missing name");
    EXPECT_TRUE(t.Remove("alpha"));
    expectNew("remove");
    t.Clear();
    expectNew("clear");
    t.Clear();
    expectNew("clear of an empty table");
    t.SetSize(3);
    expectNew("set size");
    other.Add("Alpha");
    EXPECT_NE(other.Stamp(), t.Stamp());
}

TEST(SymTable, EntriesSurviveRemovesAndReuseAcrossManyNodeBlocks) {
    // Enough names for several node blocks, the largest ones included; removed places are
    // reused by later adds, and every entry keeps its own name, payload and chain links.
    TSymTable t(TSymTable::kDocumentBuckets);
    // Every third name is removed and as many are added under other names. The later entries must
    // not inherit Tag, RefValue or Item from the places they reuse.
    const int count = 20000;
    auto name = [](const char* prefix, int i) { return prefix + std::to_string(i); };
    for (int i = 0; i < count; ++i) {
        TSymData* d = t.Add(name("Name", i));
        d->Tag = i;
        d->SetRefValue(i * 2);
    }
    for (int i = 0; i < count; i += 3)
        ASSERT_TRUE(t.Remove(name("NAME", i)));
    for (int i = 0; i < count; i += 3) {
        TSymData* d = t.Add(name("Later", i));
        d->Tag = -i;
        d->Item = std::make_unique<TSymDatabaseItem>();
        d->Item->Name = name("item", i);
    }
    for (int i = 0; i < count; ++i) {
        const TSymData* d = t.Find(name("name", i));
        if (i % 3 == 0) {
            EXPECT_EQ(d, nullptr) << i;
            const TSymData* later = t.Find(name("LATER", i));
            ASSERT_NE(later, nullptr) << i;
            EXPECT_EQ(later->Name, name("Later", i));
            EXPECT_EQ(later->Tag, -i);
            ASSERT_NE(later->Item, nullptr);
            EXPECT_EQ(later->Item->Name, name("item", i));
        } else {
            ASSERT_NE(d, nullptr) << i;
            EXPECT_EQ(d->Name, name("Name", i));
            EXPECT_EQ(d->Tag, i);
            EXPECT_EQ(d->RefValue(), i * 2);
        }
    }
    // The chains stay consistent both ways.
    size_t entries = 0;
    // Checks every Prev link, that each stored key is KeyOf of its Name, and that the total is
    // 20000: the 13333 remaining originals plus the 6667 Later names.
    for (const auto& b : t.Buckets()) {
        if (!b)
            continue;
        const TSymItem* prev = nullptr;
        for (const TSymItem* n = b->First; n; n = n->Next) {
            EXPECT_EQ(n->Prev, prev);
            EXPECT_EQ(n->Key(), TSymTable::KeyOf(n->Data.Name));
            prev = n;
            ++entries;
        }
        EXPECT_EQ(b->Last, prev);
    }
    EXPECT_EQ(entries, size_t(count));
    // Clear after heavy use must still leave a table that accepts and finds new names.
    t.Clear();
    EXPECT_EQ(t.Find("name1"), nullptr);
    t.Add("Again")->Tag = 7;
    ASSERT_NE(t.Find("AGAIN"), nullptr);
    EXPECT_EQ(t.Find("again")->Tag, 7);
}
