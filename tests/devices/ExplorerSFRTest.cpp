// The register record: how bit names and fields share the eight slots.

#include "devices/cExplorerSFR.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// One letter per slot, bit 7 first: '-' empty, 'b' bit names, 'f' field.
std::string layout(const TExplorerSFR& r) {
    // Slots are read from bit 7 down to bit 0, so the string is laid out the way a register is
    // drawn. For example, "--b----b" means bit names in slots 5 and 0.
    std::string s;
    for (int i = 7; i >= 0; --i) {
        const TSFRItem* it = r.Bit(i);
        // An empty slot gives '-'. Any item that is not of the bit-names kind is shown as 'f'.
        s += !it ? '-' : it->Kind == TSFRItem::KindBitNames ? 'b' : 'f';
    }
    return s;
}

} // namespace

// Several names for one bit gather in a single item in that bit's slot.
TEST(ExplorerSFR, BitNamesCollectInTheirSlot) {
    TExplorerSFR r;
    r.Name = "STATUS";
    r.AddBit(0, "C", false, "Carry");
    r.AddBit(5, "RP0", true, "");
    r.AddBit(5, "BANK0", false, "Alias");
    // Bit numbers outside 0..7 add nothing, so only slots 5 and 0 are filled in the layout below.
    r.AddBit(8, "X", false, "");
    r.AddBit(-1, "Y", false, "");
    EXPECT_EQ(layout(r), "--b----b");
    const TSFRItem* b5 = r.Bit(5);
    ASSERT_NE(b5, nullptr);
    // Names keep the order they were added in, each with its own flag. The hints run parallel to
    // the names, and an empty hint keeps its place.
    EXPECT_EQ(b5->Names, (std::vector<TSFRBitName>{{"RP0", true}, {"BANK0", false}}));
    EXPECT_EQ(b5->Hints, (std::vector<std::string>{"", "Alias"}));
    EXPECT_EQ(r.Bit(0)->Hints.front(), "Carry");
    EXPECT_EQ(r.Bit(8), nullptr);
    EXPECT_EQ(r.Bit(-1), nullptr);
    EXPECT_TRUE(r.HasBitNames());
    EXPECT_FALSE(r.HasFields());
    // Bit names alone are enough for HasInfo.
    EXPECT_TRUE(r.HasInfo());
}

// Each case builds a fresh register from its steps. Comparing layouts shows which item a later
// step keeps, replaces or refuses.
TEST(ExplorerSFR, FieldsAndBitNamesShareTheSlots) {
    struct Step {
        char kind; // 'b' AddBit(lo), 'f' AddField(lo, hi)
        int lo, hi;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        const char* layout;
    };
    // A field appears in the slot of its high bit. So field 0..2 shows as 'f' in the sixth
    // character, which is bit 2.
    const Case cases[] = {
        {"a field sits in the slot of its high bit", {{'f', 0, 2}}, "-----f--"},
        {"field [0..1] and bit 7 named", {{'f', 0, 1}, {'b', 7, 0}}, "b-----f-"},
        {"a bit named inside a field removes it", {{'f', 0, 3}, {'b', 2, 0}}, "-----b--"},
        {"a bit named outside a field keeps it", {{'f', 0, 3}, {'b', 4, 0}}, "---bf---"},
        {"a field over named bits is refused", {{'b', 2, 0}, {'f', 0, 3}}, "-----b--"},
        {"a field whose end overlaps another replaces it", {{'f', 0, 3}, {'f', 3, 5}}, "--f-----"},
        {"a field with its low end inside replaces it", {{'f', 2, 4}, {'f', 0, 2}}, "-----f--"},
        {"disjoint fields stay", {{'f', 0, 1}, {'f', 4, 7}}, "f-----f-"},
        {"a field above bit 7 is ignored", {{'f', 4, 8}}, "--------"},
        {"a field with low above high is ignored", {{'f', 3, 2}}, "--------"},
        {"a negative low bit is ignored", {{'f', -1, 2}}, "--------"},
        {"a one-bit field stays in its slot", {{'f', 3, 3}}, "----f---"},
        {"a one-bit field spans every bit, so any bit name removes it",
         {{'f', 3, 3}, {'b', 6, 0}},
         "-b------"},
    };
    for (const Case& c : cases) {
        TExplorerSFR r;
        for (const Step& s : c.steps) {
            if (s.kind == 'b')
                r.AddBit(s.lo, "N", false, "");
            else
                r.AddField(s.lo, s.hi, "T", "");
        }
        // The case text is streamed into the failure message, so a failing case can be identified.
        EXPECT_EQ(layout(r), c.layout) << c.what;
    }
}

// AddField(3, 3) is kept in slot 3 but marked Single, with Low 0 and High 7, so it describes the
// whole register.
TEST(ExplorerSFR, OneBitFieldDescribesTheWholeRegister) {
    TExplorerSFR r;
    r.AddField(3, 3, "Timer count", "Counts up");
    const TSFRItem* f = r.Bit(3);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Kind, TSFRItem::KindField);
    EXPECT_TRUE(f->Single);
    EXPECT_EQ(f->Low, 0);
    EXPECT_EQ(f->High, 7);
    EXPECT_EQ(f->FieldText, "Timer count");
    EXPECT_EQ(f->FieldHint, "Counts up");
    EXPECT_EQ(r.Bit(0), nullptr);
    EXPECT_TRUE(r.HasFields());
    EXPECT_FALSE(r.HasBitNames());

    // An ordinary multi-bit field then takes slot 2 with its own bounds and is not marked Single.
    r.AddField(0, 2, "PS", "");
    EXPECT_FALSE(r.Bit(2)->Single);
    EXPECT_EQ(r.Bit(2)->Low, 0);
    EXPECT_EQ(r.Bit(2)->High, 2);
}

// Assign makes b equal to a and discards b's own bit-1 entry. Later changes to b must not reach a.
TEST(ExplorerSFR, ClearAndDeepCopy) {
    TExplorerSFR a;
    a.Name = "INTCON";
    a.AddBit(7, "GIE", false, "Global");
    a.AddField(0, 2, "Flags", "");

    TExplorerSFR b;
    b.AddBit(1, "OLD", false, "");
    b.Assign(a);
    EXPECT_EQ(b, a);
    b.AddBit(7, "ALSO", false, "");
    b.Name = "OTHER";
    EXPECT_EQ(a.Bit(7)->Names.size(), 1u) << "the copy owns its entries";
    EXPECT_EQ(a.Name, "INTCON");

    // Clear empties every slot but keeps the register's name.
    a.Clear();
    EXPECT_EQ(a.Name, "INTCON");
    EXPECT_EQ(layout(a), "--------");
    EXPECT_FALSE(a.HasInfo());
    EXPECT_EQ(b.Bit(7)->Names.size(), 2u);
}
