// The outline model: its tree operations, which reports become which items, duplicate marks,
// include scopes, the device node, take-over into a document's model with its remembered node
// states, and what it hands to the symbol database.

#include "ExplorerTestSupport.h"
#include "language/cSymDatabase.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

using explorer_test::dumpModel;

namespace {

// LCD_DTPIN, in any letter case, is the only declare keyword here, so an assignment such as "Speed
// = 4" is not a declare unless a DECLARE came first.
TExplorerDefaults testDefaults() {
    TExplorerDefaults d;
    d.DefaultDevice = "16F84";
    d.DefaultCore = 1;
    d.DefaultOsc = 4;
    d.IsDeclareKeyword = [](std::string_view n) { return plat::iequals(n, "LCD_DTPIN"); };
    return d;
}

// A model with the default device's registers PORTB and STATUS, fed with the reports of text.
struct Outline {
    TExplorer model{testDefaults()};

    // The root's path is set before the reset, so each declaration of the main file shares that
    // text. The registers are added in order: PORTB becomes the device node's child 0 and STATUS
    // its child 1, which the tests index directly.
    explicit Outline(std::string_view text = {}) {
        model.Root().FileName = "/w/main.bas";
        model.ResetForParse();
        model.AddSfr("PORTB");
        model.AddSfr("STATUS");
        if (!text.empty())
            feed(text);
    }
    // Connects each parser callback to the model method of the same kind, then parses. OnLabelData
    // ignores its arguments and turns the latest label into a data label, as in "Loop:\r\nCDATA
    // 1".
    void feed(std::string_view text) {
        TTindral p;
        TExplorer& m = model;
        p.OnDeclare = [&m](const std::string& n, int l) { m.AddDeclare(n, l); };
        p.OnAssign = [&m](const std::string& n, int l) { m.AddAssign(n, l); };
        p.OnConstant = [&m](const std::string& n, int l) { m.AddConstant(n, l); };
        p.OnSymbol = [&m](const std::string& n, const std::string& v, int l) {
            m.AddSymbol(n, v, l);
        };
        p.OnVariable = [&m](const std::string& n, const std::string& t, int l, bool s) {
            m.AddVariable(n, t, l, s);
        };
        p.OnAlias = [&m](const std::string& n, const std::string& t, int l,
                         const std::string& mod) { m.AddAlias(n, t, l, mod); };
        p.OnLabel = [&m](const std::string& n, int l) { m.AddLabel(n, l); };
        p.OnLabelData = [&m](const std::string&, int) { m.LabelToData(); };
        p.OnDataLabel = [&m](const std::string& n, int l) { m.AddDataLabel(n, l); };
        p.OnMacro = [&m](const std::string& n, int l) { m.AddMacro(n, l); };
        p.OnDefine = [&m](const std::string& n, int l) { m.AddDefine(n, l); };
        p.OnXtal = [&m](const std::string& v, int l) { m.SetXtal(v, l); };
        p.SourceStream() = OutlineText(text);
        p.Parse();
    }
    // Looks at top-level categories only; null when no category has that title.
    const TExplorerItem* category(const char* title) const {
        for (int i = 0; i < model.Root().ChildCount(); ++i)
            if (model.Root().Child(i)->Name == title)
                return model.Root().Child(i);
        return nullptr;
    }
    // Names in a top-level category, with "*" after duplicates.
    std::string names(const char* title) const {
        std::string out;
        const TExplorerItem* cat = category(title);
        // With no such category the loop does not run and the result is the empty string.
        for (int i = 0; cat && i < cat->ChildCount(); ++i)
            out += (out.empty() ? "" : " ") + cat->Child(i)->Name +
                   (cat->Child(i)->Duplicate ? "*" : "");
        return out;
    }
};

// AddChild numbers children by position and refuses null. RemoveChild hands back ownership with
// Parent cleared and renumbers the later siblings; for anything that is not its child it gives
// null.
TEST(ExplorerItem, ChildrenKeepTheirIndexes) {
    TExplorerItem root;
    TExplorerItem* kids[4];
    for (int i = 0; i < 4; ++i) {
        auto c = std::make_unique<TExplorerItem>();
        c->Name = std::string(1, char('a' + i));
        kids[i] = c.get();
        ASSERT_TRUE(root.AddChild(std::move(c)));
        EXPECT_EQ(i, kids[i]->Index);
    }
    EXPECT_FALSE(root.AddChild(nullptr));
    EXPECT_EQ(kids[0], root.FirstChild());
    EXPECT_EQ(kids[3], root.LastChild());
    EXPECT_EQ(kids[2], kids[1]->NextSibling());
    EXPECT_EQ(kids[0], kids[1]->PrevSibling());
    EXPECT_EQ(nullptr, kids[0]->PrevSibling());
    EXPECT_EQ(nullptr, kids[3]->NextSibling());

    // After child 1 is removed, kids[2] moves from index 2 to 1 and kids[3] from 3 to 2.
    std::unique_ptr<TExplorerItem> removed = root.RemoveChild(kids[1]);
    ASSERT_EQ(kids[1], removed.get());
    EXPECT_EQ(nullptr, removed->Parent());
    EXPECT_EQ(3, root.ChildCount());
    EXPECT_EQ(1, kids[2]->Index);
    EXPECT_EQ(2, kids[3]->Index);
    EXPECT_EQ(nullptr, root.RemoveChild(kids[1])); // not a child any more
    TExplorerItem other;
    EXPECT_EQ(nullptr, other.RemoveChild(kids[2]));
    root.ClearChildren();
    EXPECT_FALSE(root.HasChildren());
}

// Only a category that has children gets a key, here "14(Variables)". A leaf, and the empty
// Constants category, get the empty string.
TEST(ExplorerItem, KeysDependOnDepthIndexAndName) {
    Outline o("DIM x");
    TExplorerItem* vars = const_cast<TExplorerItem*>(o.category("Variables"));
    ASSERT_NE(nullptr, vars);
    EXPECT_EQ("14(Variables)", vars->GetKey());
    EXPECT_EQ("14(Variables)", vars->Key());
    EXPECT_EQ("", vars->FirstChild()->GetKey());
    TExplorerItem* consts = const_cast<TExplorerItem*>(o.category("Constants"));
    EXPECT_EQ("", consts->GetKey()); // no children
}

// The copy is deep: its child points back to the copy as parent, and it has its own register
// record, so clearing the source's record leaves the copy's bits.
TEST(ExplorerItem, CopyIsDeepWithRegisterRecords) {
    TExplorerItem src;
    src.Name = "root";
    auto reg = std::make_unique<TExplorerItem>();
    reg->Name = "STATUS";
    reg->MutableSfr().AddBit(0, "C", false, "carry");
    src.AddChild(std::move(reg));
    TExplorerItem copy;
    copy.CopyFrom(src);
    ASSERT_EQ(1, copy.ChildCount());
    EXPECT_EQ(&copy, copy.FirstChild()->Parent());
    EXPECT_TRUE(copy.FirstChild()->Sfr().HasBitNames());
    src.FirstChild()->MutableSfr().Clear();
    EXPECT_TRUE(copy.FirstChild()->Sfr().HasBitNames());
}

TEST(ExplorerItem, NamesOfEveryLengthReadBackWhole) {
    // Up to 15 bytes are kept in place, longer names in a block of their own.
    for (size_t length : {0, 1, 14, 15, 16, 17, 64, 300}) {
        SCOPED_TRACE(length);
        std::string text;
        // The letters repeat A to Z, so every length has known content.
        for (size_t i = 0; i < length; ++i)
            text += char('A' + i % 26);
        TExplorerItem item;
        item.Name = text;
        EXPECT_EQ(text, item.Name.view());
        EXPECT_EQ(length, item.Name.size());
        EXPECT_EQ(length == 0, item.Name.empty());
        EXPECT_EQ(length, std::strlen(item.Name.c_str())); // always ends in a terminator
        EXPECT_EQ(text, item.Name.str());
        // Copies own their bytes: changing the original leaves the copy alone.
        TExplorerItem copy;
        copy.CopyFrom(item);
        item.Name = "x";
        EXPECT_EQ(text, copy.Name);
        // A part of a name's own text can become the name.
        copy.Name = copy.Name.view().substr(length / 2);
        EXPECT_EQ(text.substr(length / 2), copy.Name);
    }
}

TEST(ExplorerItem, ItemsMadeOnOneThreadAreFreedOnAnother) {
    // As an outline is: built on the parse thread, taken over and freed on the user-interface
    // thread, with items moved and removed on the way. Enough items to fill several of the
    // store's blocks; the sanitizer build reports any item freed twice or read after it went.
    std::unique_ptr<TExplorerItem> root;
    std::unique_ptr<TExplorerItem> removed;
    std::thread parse([&] {
        root = std::make_unique<TExplorerItem>();
        for (int c = 0; c < 3; ++c) {
            auto cat = std::make_unique<TExplorerItem>();
            cat->Name = "Category" + std::to_string(c);
            cat->IsCategory = true;
            // Three categories of 6000 items each: 18000 items on the parse thread.
            for (int i = 0; i < 6000; ++i) {
                auto item = std::make_unique<TExplorerItem>();
                item->Name = "Name_" + std::to_string(c) + "_" + std::to_string(i);
                item->Line = i + 1;
                cat->AddChild(std::move(item));
            }
            root->AddChild(std::move(cat));
        }
        // Removes Name_1_10, the child at index 10 of the second category.
        removed = root->Child(1)->RemoveChild(root->Child(1)->Child(10));
        // An empty category below another node goes with Prune.
        auto include = std::make_unique<TExplorerItem>();
        include->IsInclude = true;
        auto empty = std::make_unique<TExplorerItem>();
        empty->IsCategory = true;
        include->AddChild(std::move(empty));
        root->Child(0)->AddChild(std::move(include));
        // Prune drops the empty category under the include but keeps the include itself, now
        // childless.
        root->Prune();
    });
    parse.join();
    ASSERT_TRUE(root && removed);
    EXPECT_EQ("Name_1_10", removed->Name);
    EXPECT_EQ(nullptr, removed->Parent());
    ASSERT_EQ(3, root->ChildCount());
    // 6000 minus the removed one; Name_1_11 shifted down into index 10.
    EXPECT_EQ(5999, root->Child(1)->ChildCount());
    EXPECT_EQ("Name_1_11", root->Child(1)->Child(10)->Name);
    EXPECT_EQ(10, root->Child(1)->Child(10)->Index);
    const TExplorerItem* include = root->Child(0)->LastChild();
    ASSERT_TRUE(include->IsInclude);
    EXPECT_FALSE(include->HasChildren());

    // A copy made here is independent of the original, which goes first.
    TExplorerItem copy;
    // The copy is made on this thread, and the original is freed first.
    copy.CopyFrom(*root);
    root.reset();
    ASSERT_EQ(3, copy.ChildCount());
    EXPECT_EQ(6000, copy.Child(2)->ChildCount());
    EXPECT_EQ("Name_2_5999", copy.Child(2)->LastChild()->Name);
    EXPECT_EQ(6000, copy.Child(2)->LastChild()->Line);
    // The removed item outlives the tree it came from, and can join another.
    EXPECT_EQ("Name_1_10", removed->Name);
    copy.Child(1)->AddChild(std::move(removed));
    EXPECT_EQ("Name_1_10", copy.Child(1)->LastChild()->Name);
    // The copy's children are freed on a third thread.
    std::thread([&] { copy.ClearChildren(); }).join();
    EXPECT_FALSE(copy.HasChildren());
}

TEST(ExplorerItem, OnlyNodesWithChildrenKeepAKey) {
    TExplorerItem root;
    auto cat = std::make_unique<TExplorerItem>();
    cat->Name = "Labels";
    TExplorerItem* raw = cat.get();
    root.AddChild(std::move(cat));
    // No key while the node has no children; GetKey gives "10(Labels)" once it has one.
    EXPECT_EQ("", raw->GetKey());
    EXPECT_EQ("", raw->Key());
    raw->AddChild(std::make_unique<TExplorerItem>());
    EXPECT_EQ("10(Labels)", raw->GetKey());
    // The key survives the children going and a copy of the node.
    raw->ClearChildren();
    EXPECT_EQ("10(Labels)", raw->Key());
    TExplorerItem copy;
    copy.CopyFrom(*raw);
    EXPECT_EQ("10(Labels)", copy.Key());
    raw->SetKey("");
    EXPECT_EQ("", raw->Key());
    EXPECT_EQ("10(Labels)", copy.Key());
}

TEST(ExplorerItem, ATypeWordStaysWhileTheItemGainsAndLosesChildrenAndARecord) {
    // A variable's type word shares its place with the side record of nodes that have
    // children, a key or a register record; a variable given those keeps its type word.
    TExplorerItem parent;
    auto owned = std::make_unique<TExplorerItem>();
    TExplorerItem* var = owned.get();
    parent.AddChild(std::move(owned));
    const TSharedText word("BYTE");
    var->SetTypeName(word);
    // SharesWith holds when both texts refer to the same stored text, not merely to equal letters.
    EXPECT_TRUE(var->TypeName().SharesWith(word));
    var->AddChild(std::make_unique<TExplorerItem>());
    var->MutableSfr().AddBit(1, "B1", false, "bit one");
    // A node with an empty name and a child gets "10()", and the type word is still the shared
    // one.
    EXPECT_EQ("10()", var->GetKey());
    EXPECT_TRUE(var->TypeName().SharesWith(word));
    var->SetTypeName("WORD");
    EXPECT_EQ("WORD", var->TypeName());
    TExplorerItem copy;
    copy.CopyFrom(*var);
    EXPECT_EQ("WORD", copy.TypeName());
    EXPECT_TRUE(copy.Sfr().HasBitNames());
    var->ClearChildren();
    var->SetKey("");
    var->MutableSfr().Clear();
    EXPECT_EQ("WORD", var->TypeName());
    var->SetTypeName(word);
    EXPECT_TRUE(var->TypeName().SharesWith(word));
    EXPECT_EQ("WORD", copy.TypeName());
    // The node copied over a node with a type word and a record takes the copy's fields only.
    TExplorerItem plain;
    copy.CopyFrom(plain);
    EXPECT_TRUE(copy.TypeName().empty());
    EXPECT_FALSE(copy.HasSfr());
    EXPECT_EQ("", copy.Key());
}

TEST(ExplorerItem, SharedTextsAreSharedUntilOneHolderChangesTheirs) {
    // Two declarations use BYTE and one uses Byte, so they cover sharing by exact spelling.
    Outline o("DIM a AS BYTE\r\nDIM b AS WORD\r\nSYMBOL Limit = 5\r\nDIM c AS BYTE\r\n"
              "DIM d AS Byte");
    const TExplorerItem* vars = o.category("Variables");
    const TExplorerItem* consts = o.category("Constants");
    ASSERT_TRUE(vars && consts);
    ASSERT_EQ(4, vars->ChildCount());
    TExplorerItem* a = vars->Child(0);
    const TExplorerItem* b = vars->Child(1);
    // Variables of one type share its word as written; another spelling has a text of its own.
    EXPECT_TRUE(vars->Child(2)->TypeName().SharesWith(a->TypeName()));
    EXPECT_FALSE(b->TypeName().SharesWith(a->TypeName()));
    EXPECT_EQ("Byte", vars->Child(3)->TypeName());
    EXPECT_FALSE(vars->Child(3)->TypeName().SharesWith(a->TypeName()));
    // Every declaration of the main file shares the root's path instead of a copy of its own.
    ASSERT_EQ(1, consts->ChildCount());
    const TExplorerItem* limit = consts->Child(0);
    for (const TExplorerItem* item : {static_cast<const TExplorerItem*>(a), b, limit}) {
        EXPECT_EQ("/w/main.bas", item->FileName);
        EXPECT_TRUE(item->FileName.SharesWith(o.model.Root().FileName));
    }
    // A copy of the tree shares them too, and reads the same.
    TExplorerItem copy;
    copy.CopyFrom(o.model.Root());
    const TExplorerItem* copied = nullptr;
    for (int i = 0; i < copy.ChildCount(); ++i)
        if (copy.Child(i)->Name == "Variables")
            copied = copy.Child(i)->Child(0);
    ASSERT_NE(nullptr, copied);
    EXPECT_TRUE(copied->FileName.SharesWith(a->FileName));
    EXPECT_EQ("BYTE", copied->TypeName());
    // Changing one holder's text leaves every other holder alone.
    a->FileName = std::string("/w/other.bas");
    a->SetTypeName("WORD");
    EXPECT_EQ("/w/other.bas", a->FileName);
    EXPECT_EQ("/w/main.bas", b->FileName);
    EXPECT_EQ("/w/main.bas", copied->FileName);
    EXPECT_EQ("BYTE", copied->TypeName());
    // An empty text holds nothing and reads as the empty string.
    a->SetTypeName(std::string());
    EXPECT_TRUE(a->TypeName().empty());
    EXPECT_EQ("", a->TypeName().str());
    EXPECT_FALSE(a->TypeName().SharesWith(copied->TypeName()));
}

// Nine fixed categories. The first is the device node, named after the default device and
// collapsed; all the others start expanded.
TEST(Explorer, FixedCategoriesInOrder) {
    TExplorer m(testDefaults());
    std::string titles;
    for (int i = 0; i < m.Root().ChildCount(); ++i) {
        const TExplorerItem* c = m.Root().Child(i);
        EXPECT_TRUE(c->IsCategory);
        EXPECT_EQ(i != 0, c->ExpandedByDefault) << c->Name;
        titles += c->Name + "|";
    }
    EXPECT_EQ("16F84|Includes|Declares|Constants|Variables|Alias and Modifiers|Labels|Macros|"
              "Data Labels|",
              titles);
    EXPECT_EQ(m.Root().Child(0), m.DeviceNode());
}

TEST(Explorer, WhichReportsBecomeWhichItems) {
    struct Row {
        const char* text;
        const char* category;
        const char* expected;
    };
    // Each row feeds one text and lists the names in one category; "" means none there. The rows
    // show the rules: PORTB#1, w.LOWBYTE, w.7 and plain w make aliases, but a spaced "w . 32" and
    // w.Junk do not. A DIM of a constant's type is listed as a constant. A bare assignment is a
    // declare only for a declare keyword or after DECLARE. A label becomes a data label only when
    // data follows it directly. XTAL is listed as xtal.
    const Row rows[] = {
        {"DIM LED AS PORTB.2", "Alias and Modifiers", "LED"},
        {"DIM LED AS PORTB.2", "Variables", ""},
        {"DIM x AS MyType", "Variables", ""},
        {"DIM x AS MyType", "Alias and Modifiers", ""},
        {"DIM p AS PORTB#1", "Alias and Modifiers", "p"},
        {"DIM w AS WORD\r\nDIM lo AS w.LOWBYTE", "Alias and Modifiers", "lo"},
        {"DIM w AS WORD\r\nDIM b AS w.7", "Alias and Modifiers", "b"},
        // ".32" scans as a number: the parser reports a variable of type w, which is an alias.
        {"DIM w AS WORD\r\nDIM b AS w.32", "Alias and Modifiers", "b"},
        {"DIM w AS WORD\r\nDIM b AS w . 32", "Alias and Modifiers", ""},
        {"DIM w AS WORD\r\nDIM b AS w.Junk", "Alias and Modifiers", ""},
        {"DIM w AS WORD\r\nDIM v AS w", "Alias and Modifiers", "v"},
        {"SYMBOL Max = 10\r\nDIM c AS Max", "Constants", "Max c"},
        {"SYMBOL LED = PORTB", "Alias and Modifiers", "LED"},
        {"SYMBOL LED = PORTB.0", "Alias and Modifiers", "LED"},
        {"SYMBOL Ten = 10", "Constants", "Ten"},
        {"SYMBOL Name = Other", "Constants", "Name"},
        {"SYMBOL Msg = \"hi\"", "Constants", "Msg"},
        {"SYMBOL Z = STATUS.2", "Alias and Modifiers", "Z"},
        {"LCD_DTPIN = PORTB.4", "Declares", "LCD_DTPIN"},
        {"Speed = 4", "Declares", ""},
        {"DECLARE Speed 1\r\nSpeed = 4", "Declares", "Speed Speed"},
        {"Loop:\r\nCDATA 1", "Data Labels", "Loop"},
        {"Loop:\r\nCDATA 1", "Labels", ""},
        {"Loop:\r\nDIM x\r\nCDATA 1", "Labels", "Loop"},
        {"Loop:\r\nDIM x\r\nCDATA 1", "Data Labels", ""},
        {"Tab EDATA 1", "Data Labels", "Tab"},
        {"Blink MACRO\r\n$DEFINE Fast", "Macros", "Blink Fast"},
        {"XTAL = 20", "Declares", "xtal"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.expected, Outline(r.text).names(r.category)) << r.text << " / " << r.category;
}

// The string's Cores value differs from a byte's, and its type word is stored as "string" whatever
// was written, while BYTE keeps its case.
TEST(Explorer, StringVariablesExistOnlyOnTheSixteenBitCore) {
    Outline o("DIM s AS STRING * 8\r\nDIM b AS BYTE");
    const TExplorerItem* vars = o.category("Variables");
    ASSERT_EQ(2, vars->ChildCount());
    EXPECT_EQ(4, vars->Child(0)->Cores);
    EXPECT_EQ("string", vars->Child(0)->TypeName());
    EXPECT_EQ(7, vars->Child(1)->Cores);
    EXPECT_EQ("BYTE", vars->Child(1)->TypeName());
}

TEST(Explorer, DuplicateMarks) {
    struct Row {
        const char* text;
        const char* category;
        const char* expected;
    };
    // The same name with the same type and SHARED on both lines is not marked, even when the
    // type's letter case differs; differing SHARED types are marked. Repeated DECLAREs and MACROs
    // are not. A macro and a variable of one name are marked in both categories. Names are
    // compared ignoring case, as in Opt and opt or Start and START. A declaration named like a
    // register is marked, a type word is not, and every repeat of a name is marked.
    const Row rows[] = {
        {"DIM x AS BYTE\r\nDIM x AS BYTE", "Variables", "x* x*"},
        {"DIM x AS BYTE SHARED\r\nDIM x AS BYTE SHARED", "Variables", "x x"},
        {"DIM x AS byte\r\nDIM x AS BYTE SHARED", "Variables", "x x"},
        {"DIM x AS WORD SHARED\r\nDIM x AS BYTE SHARED", "Variables", "x* x*"},
        {"DECLARE X 1\r\nDECLARE X 2", "Declares", "X X"},
        {"Blink MACRO\r\nBlink MACRO", "Macros", "Blink Blink"},
        {"Blink MACRO\r\nDIM Blink", "Macros", "Blink*"},
        {"Blink MACRO\r\nDIM Blink", "Variables", "Blink*"},
        {"$DEFINE Opt\r\nSYMBOL opt = 1", "Macros", "Opt*"},
        {"Start:\r\nSTART:", "Labels", "Start* START*"},
        {"DIM STATUS", "Variables", "STATUS*"},
        {"DIM byte", "Variables", "byte"},
        {"DIM a\r\nDIM b\r\nDIM a\r\nDIM a", "Variables", "a* b a* a*"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.expected, Outline(r.text).names(r.category)) << r.text << " / " << r.category;
    // The register that a declaration repeats is marked as well.
    Outline o("DIM STATUS");
    // Child 1 is STATUS, the register repeated by the DIM; PORTB, child 0, stays unmarked.
    EXPECT_TRUE(o.model.DeviceNode()->Child(1)->Duplicate);
    EXPECT_FALSE(o.model.DeviceNode()->Child(0)->Duplicate);
}

// XTAL reads decimal and $ hex (e.g. $10 is 16). A fraction, a % value or a number too large
// leaves the default 4. A fraction still lists xtal under Declares but does not set the flag.
TEST(Explorer, Oscillator) {
    Outline twenty("XTAL = 20");
    EXPECT_EQ(20, twenty.model.Osc);
    EXPECT_TRUE(twenty.model.SourceDeclaresXtal);
    Outline hex("XTAL $10");
    EXPECT_EQ(16, hex.model.Osc);
    Outline fraction("XTAL = 4.5");
    EXPECT_EQ("xtal", fraction.names("Declares"));
    EXPECT_EQ(4, fraction.model.Osc);
    EXPECT_FALSE(fraction.model.SourceDeclaresXtal);
    Outline binary("XTAL %1000");
    EXPECT_EQ(4, binary.model.Osc);
    Outline huge("XTAL 99999999999");
    EXPECT_EQ(4, huge.model.Osc);
    EXPECT_FALSE(huge.model.SourceDeclaresXtal);
    // A second XTAL that is not a number puts the default back.
    Outline twice("XTAL 20\r\nXTAL 1.5");
    EXPECT_EQ(4, twice.model.Osc);
    EXPECT_TRUE(twice.model.SourceDeclaresXtal);
}

// EnterInclude makes the included file current, so later items go under that include's own
// categories with InInclude set and the file's path. LeaveInclude returns to the outer file.
// Finish prunes empty categories inside includes but keeps the top-level ones.
TEST(Explorer, IncludeScopesAndPruning) {
    Outline o;
    TExplorer& m = o.model;
    m.AddVariable("top", "byte", 1, false);
    m.EnterInclude("/w/inc/First.inc", 2);
    EXPECT_TRUE(m.InInclude());
    EXPECT_EQ("/w/inc/First.inc", m.CurrentFile());
    m.AddVariable("inner", "word", 1, false);
    m.EnterInclude("/w/inc/empty.inc", 2);
    m.LeaveInclude();
    m.LeaveInclude();
    EXPECT_FALSE(m.InInclude());
    m.AddVariable("after", "byte", 5, false);
    m.Finish();

    const TExplorerItem* includes = o.category("Includes");
    ASSERT_EQ(1, includes->ChildCount());
    const TExplorerItem* first = includes->Child(0);
    EXPECT_TRUE(first->IsInclude);
    EXPECT_EQ("First.inc", first->Name);
    EXPECT_EQ(2, first->Line);
    // Its own categories, collapsed; the empty one pruned; the nested include kept.
    std::string inner;
    for (int i = 0; i < first->ChildCount(); ++i)
        inner += first->Child(i)->Name + (first->Child(i)->ExpandedByDefault ? "+" : "") + "|";
    // No "+" on either: an include's categories start collapsed. The nested empty.inc stays even
    // with no declarations.
    EXPECT_EQ("Variables|Includes|", inner);
    const TExplorerItem* innerVar = first->Child(0)->Child(0);
    EXPECT_EQ("inner", innerVar->Name);
    EXPECT_TRUE(innerVar->InInclude);
    EXPECT_EQ("/w/inc/First.inc", innerVar->FileName);
    EXPECT_EQ("top after", o.names("Variables"));
    EXPECT_EQ("", o.names("Constants")); // empty top-level categories stay
    EXPECT_NE(nullptr, o.category("Constants"));

    std::vector<std::string> files;
    // Files are matched ignoring case, and only direct includes are returned: main gives First.inc
    // but not empty.inc; first.inc gives empty.inc; an unknown file gives none.
    m.IncludeFiles("/W/MAIN.BAS", files);
    EXPECT_EQ(std::vector<std::string>{"/w/inc/First.inc"}, files);
    files.clear();
    m.IncludeFiles("/w/inc/first.inc", files);
    EXPECT_EQ(std::vector<std::string>{"/w/inc/empty.inc"}, files);
    files.clear();
    m.IncludeFiles("/nowhere.bas", files);
    EXPECT_TRUE(files.empty());
}

// An unmatched LeaveInclude keeps Current on the root and leaves exactly one scope.
TEST(Explorer, LeaveIncludeAtTheTopIsHarmless) {
    Outline o;
    o.model.LeaveInclude();
    EXPECT_EQ(&o.model.Root(), o.model.Current);
    EXPECT_EQ(1, o.model.Scopes.Count());
}

// SetDevice renames the device node, drops its registers and bit names, and forgets their kinds
// (KindOf gives 0). Registers added afterwards are found by any case and show the Unavailable
// image.
TEST(Explorer, DeviceChangeReplacesTheRegisters) {
    Outline o("DIM v AS PORTB");
    TExplorer& m = o.model;
    m.AddBitInfo("RB0", "pin", false, 0, "PORTB");
    ASSERT_EQ(1u, m.BitNames.size());
    m.SetDevice("16F877");
    EXPECT_EQ("16F877", m.Device);
    TExplorerItem* node = m.DeviceNode();
    ASSERT_NE(nullptr, node);
    EXPECT_EQ(&m.Root(), node->Parent());
    EXPECT_EQ("16F877", node->Name);
    EXPECT_EQ(0, node->ChildCount());
    EXPECT_TRUE(m.BitNames.empty());
    EXPECT_EQ(0, m.KindOf("STATUS"));
    m.AddSfr("PORTC");
    EXPECT_EQ(ExplorerKind::Register, m.KindOf("portc"));
    ASSERT_EQ(1, node->ChildCount());
    EXPECT_EQ(ExplorerImage::Unavailable, node->Child(0)->ImageEmpty);
    // The alias keeps its own entry.
    EXPECT_EQ(ExplorerKind::Alias, m.KindOf("v"));
}

// The arguments are the name, the description, a protected flag, the bit number and the register.
// A bit of an unknown register, and a bare AddBitName, still join BitNames, which keeps the order
// of the calls.
TEST(Explorer, RegisterRecordsAndBitNames) {
    Outline o("SYMBOL C = STATUS.0\r\nDIM RP0");
    TExplorer& m = o.model;
    m.AddBitInfo("C", "Carry", false, 0, "STATUS");
    m.AddBitInfo("RP0", "Bank", true, 5, "STATUS");
    m.AddBitField("Port B", "pins", 7, 0, "PORTB");
    m.AddBitInfo("X", "none", false, 1, "NOREG");
    m.AddBitName("LONELY");
    m.Finish();
    const TExplorerItem* status = m.DeviceNode()->Child(1);
    EXPECT_EQ("STATUS", status->Sfr().Name);
    ASSERT_NE(nullptr, status->Sfr().Bit(5));
    EXPECT_TRUE(status->Sfr().Bit(5)->Names[0].Protected);
    EXPECT_TRUE(m.DeviceNode()->Child(0)->Sfr().HasFields());
    // Declared names that are bit names take the bit-name kind.
    EXPECT_EQ(ExplorerKind::BitName, m.KindOf("C"));
    EXPECT_EQ(ExplorerKind::BitName, m.KindOf("RP0"));
    EXPECT_EQ((std::vector<std::string>{"C", "RP0", "X", "LONELY"}), m.BitNames);
}

// CopyFrom and TakeFrom both give the parsed dump, and each keeps the node states the target
// remembered by key; an unknown key reads -1. The copy leaves its kind index empty.
TEST(Explorer, TakeOverKeepsNodeStatesAndMatchesACopy) {
    Outline parsed("DIM a\r\nLoop:\r\nINCLUDE \"x.inc\"");
    parsed.model.EnterInclude("/w/x.inc", 3);
    parsed.model.AddConstant("k", 1);
    parsed.model.LeaveInclude();
    parsed.model.SetXtal("8", 4);
    parsed.model.Finish();
    const std::string expected = dumpModel(parsed.model, "/w");

    TExplorer copied(testDefaults());
    copied.SetNodeState("14(Variables)", 0);
    copied.CopyFrom(parsed.model);
    EXPECT_EQ(expected, dumpModel(copied, "/w"));
    EXPECT_EQ(0, copied.GetNodeState("14(Variables)"));
    EXPECT_EQ(-1, copied.GetNodeState("15(Alias and Modifiers)"));
    EXPECT_EQ(0, copied.KindOf("a")); // the copy's index stays empty
    EXPECT_EQ(8, copied.Osc);
    EXPECT_TRUE(copied.SourceDeclaresXtal);

    // TakeFrom moves the tree out, leaving the parsed model with no children and an empty index;
    // ResetForParse rebuilds its nine categories.
    TExplorer taken(testDefaults());
    taken.SetNodeState("11(Includes)", 1);
    taken.TakeFrom(parsed.model);
    EXPECT_EQ(expected, dumpModel(taken, "/w"));
    EXPECT_EQ(1, taken.GetNodeState("11(Includes)"));
    EXPECT_EQ(0, parsed.model.Root().ChildCount());
    EXPECT_EQ(0, parsed.model.KindOf("a"));
    // The emptied model can be filled again.
    parsed.model.ResetForParse();
    EXPECT_EQ(9, parsed.model.Root().ChildCount());
}

// Reset rebuilds the tree, but the device node keeps the name SetDevice gave it.
TEST(Explorer, ResetKeepsTheDeviceName) {
    TExplorer m(testDefaults());
    m.SetDevice("16F877");
    m.Reset();
    EXPECT_EQ("16F877", m.Root().Child(0)->Name);
    EXPECT_EQ(m.Root().Child(0), m.DeviceNode());
}

// PublishSymbols first empties the document table, then enters each declared name by kind.
// Registers go in as SFR, declares as Declare, and constants, variables, aliases, labels and data
// labels as Identifier. Macros go in as Macro, $DEFINE names as PreprocessorDefine and bit names
// as SFRBitname. Category titles stay out, and the device goes into the database as Device.
TEST(Explorer, PublishSymbolsByKind) {
    testing_support::TempDir dir;
    TSymDatabase db(dir.path(), dir.file("user"));
    TDeclaredNames docTable;
    db.DocumentSymbols = &docTable;
    db.AddDocumentSymbol("stale", SymKind::Identifier);

    Outline o("DECLARE LCD_LINES 2\r\nSYMBOL K = 1\r\nDIM v\r\nDIM al AS PORTB\r\nL1:\r\n"
              "T EDATA 1\r\nM MACRO\r\n$DEFINE D\r\nSYMBOL C = STATUS.0");
    o.model.AddBitInfo("C", "", false, 0, "STATUS");
    o.model.Finish();
    o.model.PublishSymbols(db);
    auto kindOf = [&](const char* n) {
        const TSymDatabaseItem* item = docTable.Find(n);
        return item ? int(item->Kind) : -1;
    };
    EXPECT_EQ(-1, kindOf("stale"));
    EXPECT_EQ(SymKind::SFR, kindOf("PORTB"));
    EXPECT_EQ(SymKind::Declare, kindOf("LCD_LINES"));
    EXPECT_EQ(SymKind::Identifier, kindOf("K"));
    EXPECT_EQ(SymKind::Identifier, kindOf("v"));
    EXPECT_EQ(SymKind::Identifier, kindOf("al"));
    EXPECT_EQ(SymKind::Identifier, kindOf("L1"));
    EXPECT_EQ(SymKind::Identifier, kindOf("T"));
    EXPECT_EQ(SymKind::Macro, kindOf("M"));
    EXPECT_EQ(SymKind::PreprocessorDefine, kindOf("D"));
    EXPECT_EQ(SymKind::SFRBitname, kindOf("C"));
    EXPECT_EQ(-1, kindOf("Variables"));
    ASSERT_NE(nullptr, db.FindSymbol("16F84"));
    EXPECT_EQ(SymKind::Device, db.FindSymbol("16F84")->Item->Kind);

    // With AutoHighlightMacro off, a macro is published as a plain Identifier.
    TExplorerDefaults noMacros = testDefaults();
    noMacros.AutoHighlightMacro = false;
    TExplorer plain(noMacros);
    plain.AddMacro("M2", 1);
    plain.PublishSymbols(db);
    EXPECT_EQ(SymKind::Identifier, kindOf("M2"));
    EXPECT_EQ(-1, kindOf("M")); // cleared first
}

// FromDatabase turns the device name into upper case and keeps only declare keywords of the
// current core, matched in any case. The result is a snapshot that later keywords do not reach.
TEST(Explorer, DefaultsFromTheDatabase) {
    testing_support::TempDir dir;
    TSymDatabase db(dir.path(), dir.file("user"));
    ASSERT_TRUE(
        db.LoadText("DATABASE\r\nDEVICE = \"16f877\"\r\nOSC = 20\r\nCORE = DC14\r\n"
                    "KEY (\"LCD_DTPIN\", \"ALL_DIGITAL\")\r\nHIGHLIGHTER = KeywordDeclare\r\n"
                    "ENDKEY\r\nKEY (\"BIG_ONLY\")\r\nHIGHLIGHTER = KeywordDeclare\r\n"
                    "DEVICECORE = [DC16]\r\nENDKEY\r\nKEY (\"PRINT\")\r\n"
                    "HIGHLIGHTER = Keyword\r\nENDKEY\r\nEND DATABASE\r\n"));
    TExplorerDefaults d = TExplorerDefaults::FromDatabase(db);
    EXPECT_EQ("16F877", d.DefaultDevice);
    EXPECT_EQ(20, d.DefaultOsc);
    ASSERT_TRUE(d.IsDeclareKeyword);
    EXPECT_TRUE(d.IsDeclareKeyword("lcd_dtpin"));
    EXPECT_TRUE(d.IsDeclareKeyword("All_Digital"));
    EXPECT_FALSE(d.IsDeclareKeyword("BIG_ONLY")); // not on the current core
    EXPECT_FALSE(d.IsDeclareKeyword("PRINT"));
    // The snapshot does not follow later changes of the database.
    db.AddKeyword("LATER", SymKind::Declare);
    EXPECT_FALSE(d.IsDeclareKeyword("LATER"));
}

} // namespace
