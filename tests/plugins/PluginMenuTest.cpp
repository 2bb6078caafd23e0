// The Plugin menu's model from sets of definitions, and the enable rules.

#include "plugins/cPlugin.h"
#include "plugins/cPluginMenu.h"

#include "platform/FileUtil.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TKind = TPluginMenuNode::TKind;
using testing_support::TempDir;

/// The menu written as one line: items by caption (with "<F2>" for a shortcut), "-" for a
/// separator, a submenu as "Caption{...}", the empty menu's entry as "(None)".
std::string describe(const std::vector<TPluginMenuNode>& nodes) {
    // Builds the one-line form recursively, so a submenu's children appear inside its braces under
    // the same rules.
    std::string out;
    for (const auto& n : nodes) {
        if (!out.empty())
            out += " ";
        switch (n.Kind) {
        case TKind::Separator:
            out += "-";
            break;
        case TKind::None:
            out += "(" + n.Caption + ")";
            break;
        case TKind::SubMenu:
            out += n.Caption + "{" + describe(n.Children) + "}";
            break;
        case TKind::Item:
            // A shortcut is shown only when the node carries one.
            out += n.Caption + (n.Shortcut.empty() ? "" : "<" + n.Shortcut + ">");
            break;
        }
    }
    return out;
}

TPluginDefinition def(std::string caption, std::string subMenu = {}) {
    TPluginDefinition d;
    d.Caption = std::move(caption);
    d.SubMenu = std::move(subMenu);
    return d;
}

std::string menuOf(const std::vector<TPluginDefinition>& defs) {
    // The model gets pointers into defs, so defs must outlive the call; describe turns the result
    // into the string compared below.
    std::vector<const TPluginDefinition*> list;
    for (const auto& d : defs)
        list.push_back(&d);
    return describe(BuildPluginMenuModel(list));
}

TEST(PluginMenu, BuiltFromTheDefinitionsInListOrder) {
    struct Case {
        const char* name;
        std::vector<TPluginDefinition> defs;
        const char* menu;
    };
    auto withSeparators = [](TPluginDefinition d, bool before, bool after) {
        d.SeparatorBefore = before;
        d.SeparatorAfter = after;
        return d;
    };
    auto subSeparators = [](TPluginDefinition d, bool before, bool after) {
        d.SubMenuSeparatorBefore = before;
        d.SubMenuSeparatorAfter = after;
        return d;
    };
    auto shortcut = [](TPluginDefinition d, const char* key) {
        d.Shortcut = key;
        return d;
    };
    auto hidden = [](TPluginDefinition d) {
        d.ShowInMenu = false;
        return d;
    };
    // Each row is a list of definitions and the expected line. Submenu names are matched ignoring
    // case and surrounding blanks, and the first spelling is kept. Item separators sit inside the
    // item's container. Submenu separators go around the submenu where it first appeared, even for
    // later definitions: in the last separator row, B's before-separator lands before S, and B's
    // and C's after-separators give two separators between S and Y.
    const Case cases[] = {
        {"nothing shown gives the disabled None", {}, "(None)"},
        {"only hidden definitions", {hidden(def("A"))}, "(None)"},
        {"plain items", {def("A"), def("B")}, "A B"},
        {"submenus of different letter case share the first one's caption",
         {def("A", "Tools"), def("B", "tools"), def("C", " TOOLS ")},
         "Tools{A B C}"},
        {"a blank caption makes its submenu but no item",
         {def("  ", "Empty"), def("", "")},
         "Empty{}"},
        {"item separators go around the item in its container",
         {withSeparators(def("A"), true, true), withSeparators(def("B", "S"), true, false)},
         "- A - S{- B}"},
        {"submenu separators around a new submenu",
         {subSeparators(def("A", "S"), true, true), def("B")},
         "- S{A} - B"},
        {"separators around an existing submenu are inserted again for each definition",
         {def("X"), def("A", "S"), def("Y"), subSeparators(def("B", "s"), true, true),
          subSeparators(def("C", "S"), false, true)},
         "X - S{A B C} - - Y"},
        {"F2, F4 and F12 as written are shortcuts, others none",
         {shortcut(def("A"), "F2"), shortcut(def("B"), "F4"), shortcut(def("C"), "F12"),
          shortcut(def("D"), "f2"), shortcut(def("E"), "F3"), shortcut(def("F"), " F2")},
         "A<F2> B<F4> C<F12> D E F"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.menu, menuOf(c.defs)) << c.name;
}

TEST(PluginMenu, ItemsCarryTheirDefinition) {
    std::vector<TPluginDefinition> defs = {def("A", "S"), def("B")};
    // Items point at the definitions they came from, while a submenu node has no Plugin.
    auto menu = BuildPluginMenuModel({&defs[0], &defs[1]});
    ASSERT_EQ(2u, menu.size());
    ASSERT_EQ(1u, menu[0].Children.size());
    EXPECT_EQ(&defs[0], menu[0].Children[0].Plugin);
    EXPECT_EQ(&defs[1], menu[1].Plugin);
    EXPECT_EQ(nullptr, menu[0].Plugin);
}

TEST(PluginMenu, TheFirstConditionSetDecidesTheEnabledState) {
    struct Case {
        bool asm_, hex, sel;               // what the definition needs
        bool asmExists, hexExists, hasSel; // the state
        std::optional<bool> enabled;
    };
    // Each row gives the three needs, then the state, then the expected result. The result is
    // nullopt when nothing is needed; otherwise the first need that is set, in the order Asm, Hex,
    // Selection, decides alone. The fourth row shows this: Asm is missing, so the result is false
    // regardless of the others.
    const Case cases[] = {
        {false, false, false, true, true, true, std::nullopt},
        {true, false, false, true, false, false, true},
        {true, false, false, false, true, true, false},
        {true, true, true, false, true, true, false}, // NeedsAsm decides, the rest is not asked
        {false, true, false, false, true, false, true},
        {false, true, true, true, false, true, false},
        {false, false, true, false, false, true, true},
        {false, false, true, true, true, false, false},
    };
    for (const auto& c : cases) {
        TPluginDefinition d;
        d.NeedsAsm = c.asm_;
        d.NeedsHex = c.hex;
        d.NeedsSelection = c.sel;
        // The failure message prints the six flags so that the failing row can be read off.
        EXPECT_EQ(c.enabled, PluginEnabled(d, {c.asmExists, c.hexExists, c.hasSel}))
            << c.asm_ << c.hex << c.sel << " / " << c.asmExists << c.hexExists << c.hasSel;
    }
}

TEST(PluginMenu, TheStateLooksForTheDocumentsAsmAndHexFiles) {
    TempDir dir;
    // Only the document's name matters here: the state looks for sibling files with the same base
    // name.
    const std::string doc = dir.write("prog.bas", "x");
    // The second argument becomes HasSelection.
    auto s = PluginEnableStateFor(doc, false);
    EXPECT_FALSE(s.AsmExists);
    EXPECT_FALSE(s.HexExists);
    // The hex file sits beside the document with the same base name.
    dir.write("prog.hex", ":00000001FF\r\n");
    s = PluginEnableStateFor(doc, true);
    EXPECT_FALSE(s.AsmExists);
    EXPECT_TRUE(s.HexExists);
    EXPECT_TRUE(s.HasSelection);
    // An empty file still counts as existing.
    dir.write("prog.asm", "");
    EXPECT_TRUE(PluginEnableStateFor(doc, false).AsmExists);
    // Without an active document nothing exists.
    s = PluginEnableStateFor("", false);
    // With an empty document path, both flags stay false even though prog.asm and prog.hex exist.
    EXPECT_FALSE(s.AsmExists || s.HexExists);
}

} // namespace
