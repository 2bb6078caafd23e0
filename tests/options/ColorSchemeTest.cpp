// The dark scheme: attributes at their light default take the dark colours, a person's own
// colours stay, styles and backgrounds are untouched, the options themselves never change, and
// which palettes count as dark; the editing aids' settings beside the other options.

#include "options/cColorScheme.h"

#include "TestSupport.h"
#include "platform/SettingsStore.h"

#include "language/cSymDatabase.h"

#include <gtest/gtest.h>

namespace {

/// The keyword database the options' highlighter reads (nothing loaded: no keywords).
const TSymDatabase& database() {
    static const TSymDatabase db{"", ""};
    return db;
}

TEST(ColorScheme, DefaultsTurnDarkAndOwnColoursWin) {
    TEditorOptions options{database()};
    TSynHighlighterAttributes* comment = options.AttributeByRegistryName("Comment");
    TSynHighlighterAttributes* sfr = options.AttributeByRegistryName("SFR");
    sfr->Foreground = ColorRGB(0xFF, 0x00, 0xFF); // chosen by the person
    sfr->Background = ColorRGB(0x10, 0x10, 0x10);

    TSynTorvex hl(&database());
    AssignSchemeAttributes(hl, options, true);
    for (const TOptionsAttribute& a : OptionsAttributes()) {
        SCOPED_TRACE(a.RegistryName);
        const TSynHighlighterAttributes& got = *(hl.*a.Attr);
        const TSynHighlighterAttributes& stored = options.Attribute(a);
        EXPECT_EQ(got.Style, stored.Style);
        EXPECT_EQ(got.Background, stored.Background);
        if (&stored == sfr) {
            EXPECT_EQ(got.Foreground, ColorRGB(0xFF, 0x00, 0xFF));
        } else {
            EXPECT_EQ(got.Foreground, DarkSchemeColor(a));
            // Light on dark: every default of the dark scheme is light.
            EXPECT_FALSE(IsDarkColor(ColorRed(*got.Foreground), ColorGreen(*got.Foreground),
                                     ColorBlue(*got.Foreground)));
        }
    }
    EXPECT_EQ(hl.AsmAttri->Foreground, kDarkAssemblerColor);
    // The options keep the light colours: nothing of the dark scheme is ever stored.
    EXPECT_EQ(comment->Foreground, Palette::Navy);

    // A light palette shows the options' colours as they are.
    TSynTorvex light(&database());
    AssignSchemeAttributes(light, options, false);
    EXPECT_EQ(light.CommentAttri->Foreground, Palette::Navy);
    EXPECT_EQ(light.SFRAttri->Foreground, ColorRGB(0xFF, 0x00, 0xFF));
}

TEST(ColorScheme, WhichPalettesAreDark) {
    const struct {
        uint8_t r, g, b;
        bool dark;
    } cases[] = {
        {0x00, 0x00, 0x00, true},  {0x35, 0x35, 0x35, true},  {0x1E, 0x1E, 0x2E, true},
        {0xEF, 0xEF, 0xEF, false}, {0xFF, 0xFF, 0xFF, false}, {0x80, 0x80, 0x80, false},
        {0x00, 0x00, 0xFF, true},  {0xFF, 0xFF, 0x00, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsDarkColor(c.r, c.g, c.b), c.dark)
            << int(c.r) << "," << int(c.g) << "," << int(c.b);
}

} // namespace

namespace {

// The editing aids' settings live beside the others: missing values leave the editor as it
// was, stored ones read back, values out of range keep the default.
TEST(EditingAidsOptions, MissingStoredAndOutOfRange) {
    testing_support::TempDir t;
    const std::string key = SettingsKey("Options");
    {
        TSettingsStore s(t.file("a.conf"));
        s.CreateKey(key);
        s.WriteBool(key, "AutoError", false); // an options key from before the aids
        TEditorOptions o{database()};
        o.LoadFromRegistry(s);
        EXPECT_FALSE(o.CodeFolding);
        EXPECT_FALSE(o.AutoComplete);
        EXPECT_EQ(o.AutoCompleteChars, 3);
        EXPECT_EQ(o.EditorZoom, 0);
        EXPECT_FALSE(o.FollowDarkPalette);
    }
    {
        TSettingsStore s(t.file("b.conf"));
        TEditorOptions o{database()};
        o.CodeFolding = o.AutoComplete = o.FollowDarkPalette = true;
        o.AutoCompleteChars = 5;
        o.EditorZoom = -3;
        o.SaveToRegistry(s);
        ASSERT_TRUE(s.Save());
        TSettingsStore again(s.FileName());
        TEditorOptions p{database()};
        p.LoadFromRegistry(again);
        EXPECT_TRUE(p.CodeFolding && p.AutoComplete && p.FollowDarkPalette);
        EXPECT_EQ(p.AutoCompleteChars, 5);
        EXPECT_EQ(p.EditorZoom, -3);

        again.WriteInteger(key, "AutoCompleteChars", 0);
        again.WriteInteger(key, "EditorZoom", 99);
        TEditorOptions q{database()};
        q.LoadFromRegistry(again);
        EXPECT_EQ(q.AutoCompleteChars, 3);
        EXPECT_EQ(q.EditorZoom, 0);
    }
}

} // namespace
