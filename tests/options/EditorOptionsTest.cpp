/*
 * Tests how the editor options are read from and written to a settings store. Each test opens a
 * store in its own temporary folder and writes a few values, either under the plain options key or
 * under the highlighter subkey. It then builds a TEditorOptions on an empty keyword database,
 * calls LoadFromRegistry, and checks fields and highlighter attributes. The checks cover fresh
 * defaults, per-value fallback for missing or invalid values, a round trip through a saved file,
 * and the helpers for style letters, colour choices and connection modes.
 */
#include "TestSupport.h"
#include "language/cSymDatabase.h"
#include "options/cEditorOptions.h"
#include "platform/FileUtil.h"
#include "platform/Folders.h"
#include "platform/SettingsStore.h"

#include <gtest/gtest.h>

using testing_support::TempDir;

namespace {

// Plain settings live under this key; font and attribute values live under the highlighter subkey
// below it.
const std::string kOptions = SettingsKey("Options");
const std::string kHighlighter = SettingsKey("Options\\Highlighter");

// Every call names the same file, but inside the caller's TempDir, so stored values never leak
// from one test into another.
TSettingsStore storeIn(const TempDir& t) {
    return TSettingsStore(t.file("TorvexIDE.conf"));
}

/// Every value up to "CommitFormat", each the opposite of its default.
void writeAllButLockToolbar(TSettingsStore& s) {
    // These eleven default to true (see FreshInstallationHasTheDefaults), so writing false makes
    // each one visibly read; LockToolbar is left out on purpose.
    for (const char* name :
         {"AutoError", "OpenLastFile", "ClearUndo", "HeaderAuto", "ShowParamHint", "SpaceToTab",
          "AutoIndent", "FullSummary", "DefaultSourceEnabled", "TVXShowCaptions", "CommitFormat"})
        s.WriteBool(kOptions, name, false);
    // These eight default to false, so true proves they were read.
    for (const char* name : {"ShowLineNumbers", "ShowRightGutter", "SmartTab", "FullTitleFilename",
                             "FileChangePrompt", "AutoSelect", "TVXLargeIcons", "TVXGrayIcons"})
        s.WriteBool(kOptions, name, true);
    // Both strings and both integers differ from their defaults: the placeholder text, a width of
    // 80 and a tab width of 4.
    s.WriteString(kOptions, "Author", "Ada");
    s.WriteString(kOptions, "Copyright", "Halvern");
    s.WriteInteger(kOptions, "RightGutterWidth", 100);
    s.WriteInteger(kOptions, "TabWidth", 8);
}

/// The keyword database the options' highlighter reads (nothing loaded: no keywords).
const TSymDatabase& database() {
    // A function-local static is built on first use and shared by every options object in this
    // file.
    static const TSymDatabase db{"", ""};
    return db;
}

} // namespace

// No value has been written, so every field below must come from its default.
TEST(EditorOptions, FreshInstallationHasTheDefaults) {
    TempDir t;
    TSettingsStore s = storeIn(t);
    TEditorOptions o{database()};
    o.LoadFromRegistry(s);
    EXPECT_TRUE(o.AutoError);
    EXPECT_TRUE(o.OpenLastFile);
    EXPECT_TRUE(o.ClearUndo);
    EXPECT_TRUE(o.HeaderAuto);
    EXPECT_EQ(o.Author, "[select VIEW...EDITOR OPTIONS]");
    EXPECT_EQ(o.Copyright, "[select VIEW...EDITOR OPTIONS]");
    EXPECT_FALSE(o.ShowLineNumbers);
    EXPECT_TRUE(o.ShowParamHint);
    EXPECT_FALSE(o.ShowRightGutter);
    EXPECT_EQ(o.RightGutterWidth, 80);
    EXPECT_FALSE(o.SmartTab);
    EXPECT_TRUE(o.SpaceToTab);
    EXPECT_EQ(o.TabWidth, 4);
    EXPECT_TRUE(o.AutoIndent);
    EXPECT_FALSE(o.FullTitleFilename);
    EXPECT_FALSE(o.FileChangePrompt);
    EXPECT_FALSE(o.AutoSelect);
    EXPECT_TRUE(o.FullSummary);
    EXPECT_TRUE(o.DefaultSourceEnabled);
    EXPECT_FALSE(o.TVXLargeIcons);
    EXPECT_FALSE(o.TVXGrayIcons);
    EXPECT_TRUE(o.TVXShowCaptions);
    EXPECT_TRUE(o.CommitFormat);
    EXPECT_TRUE(o.LockToolbar);
    // The default folder ends in "/", unlike the fallback for a missing folder in
    // BadValuesFallBackToTheirDefaults.
    EXPECT_EQ(o.DefaultSourceFolder, GetUserDocumentsFolder() + "/");
    EXPECT_EQ(o.FontName, "Courier New");
    EXPECT_EQ(o.FontSize, 10);
    // The attribute defaults of the dialog, and the two attributes it does not list.
    const TSynTorvex& h = o.Highlighter;
    EXPECT_EQ(h.CommentAttri->Foreground, Palette::Navy);
    EXPECT_EQ(h.CommentAttri->Style, FontStyle::Italic);
    EXPECT_EQ(h.IdentifierAttri->Foreground, Palette::Black);
    EXPECT_EQ(h.KeyAttri->Style, FontStyle::Bold);
    EXPECT_EQ(h.ImportantAttri->Foreground, Palette::Red);
    EXPECT_EQ(h.SFRAttri->Foreground, Palette::Green);
    EXPECT_EQ(h.KeyPreAttri->Foreground, Palette::Maroon);
    // An empty optional means the attribute sets no foreground colour of its own.
    EXPECT_FALSE(h.SpaceAttri->Foreground.has_value());
    EXPECT_EQ(h.AsmAttri->Foreground, Palette::Black);
    EXPECT_FALSE(h.CommentAttri->Background.has_value());
    EXPECT_EQ(OptionsAttributes().size(), 19u);
}

// A missing value must not stop the reading of the values stored after it.
TEST(EditorOptions, AMissingValueTakesOnlyItsOwnDefault) {
    TempDir t;
    TSettingsStore s = storeIn(t);
    writeAllButLockToolbar(s);
    TEditorOptions o{database()};
    o.LoadFromRegistry(s);
    // Everything stored is read, also the values after the missing one's place.
    EXPECT_FALSE(o.AutoError);
    EXPECT_FALSE(o.CommitFormat);
    EXPECT_FALSE(o.DefaultSourceEnabled);
    EXPECT_FALSE(o.TVXShowCaptions);
    EXPECT_TRUE(o.TVXLargeIcons);
    EXPECT_TRUE(o.TVXGrayIcons);
    EXPECT_TRUE(o.FileChangePrompt);
    EXPECT_EQ(o.Author, "Ada");
    EXPECT_EQ(o.TabWidth, 8);
    EXPECT_EQ(o.RightGutterWidth, 100);
    EXPECT_TRUE(o.LockToolbar); // missing: its own default

    // A value missing in the middle does not reset what follows either.
    s.DeleteValue(kOptions, "ShowLineNumbers");
    s.WriteBool(kOptions, "LockToolbar", false);
    TEditorOptions p{database()};
    p.LoadFromRegistry(s);
    EXPECT_FALSE(p.ShowLineNumbers);
    EXPECT_TRUE(p.SmartTab);
    EXPECT_FALSE(p.LockToolbar);
}

// Each invalid value is rejected on its own, and only that field takes its default.
TEST(EditorOptions, BadValuesFallBackToTheirDefaults) {
    TempDir t;
    TSettingsStore s = storeIn(t);
    // Whitespace-only text counts as empty, so the placeholder author returns.
    s.WriteString(kOptions, "Author", "   ");
    s.WriteInteger(kOptions, "TabWidth", 0);
    s.WriteInteger(kOptions, "RightGutterWidth", 1000);
    s.WriteString(kOptions, "AutoError", "yes"); // a text where a Boolean belongs
    // A folder that does not exist falls back to the documents folder, without the trailing slash
    // the fresh default has.
    s.WriteString(kOptions, "DefaultSourceFolder", t.file("gone"));
    s.WriteInteger(kHighlighter, "FontSize", 99);
    s.WriteString(kHighlighter, "FontName", "");
    TEditorOptions o{database()};
    o.LoadFromRegistry(s);
    EXPECT_EQ(o.Author, "[select VIEW...EDITOR OPTIONS]");
    EXPECT_EQ(o.TabWidth, 4);
    EXPECT_EQ(o.RightGutterWidth, 80);
    EXPECT_TRUE(o.AutoError);
    EXPECT_EQ(o.DefaultSourceFolder, GetUserDocumentsFolder()); // without the final "/"
    EXPECT_EQ(o.FontSize, 10);
    EXPECT_EQ(o.FontName, "Courier New");

    // Loading into the same object again overwrites the earlier fallback, and an existing folder
    // is kept exactly as written.
    s.WriteString(kOptions, "DefaultSourceFolder", t.path());
    o.LoadFromRegistry(s);
    EXPECT_EQ(o.DefaultSourceFolder, t.path());
}

TEST(EditorOptions, StyleLettersAndColourChoices) {
    struct Case {
        const char* text;
        uint8_t style;
    } cases[] = {
        {"IB", FontStyle::Bold | FontStyle::Italic},
        {"b", 0},
        {"", 0},
        {"BIU", FontStyle::Bold | FontStyle::Italic | FontStyle::Underline},
        {"xUx", FontStyle::Underline},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseStyleText(c.text), c.style) << c.text;
    // The letters are written in the fixed order B, I, U, whatever order the flags are combined
    // in.
    EXPECT_EQ(StyleText(FontStyle::Underline | FontStyle::Bold), "BU");
    EXPECT_EQ(StyleText(0), "");

    EXPECT_EQ(ColorChoices().size(), 12u);
    EXPECT_STREQ(ColorChoices()[ColorChoiceIndex(Palette::Navy)].Name, "Navy");
    EXPECT_STREQ(ColorChoices()[ColorChoiceIndex(0xFF0000)].Name, "Blue");
    // Any colour outside the twelve choices, and an unset colour, both map to index 0.
    EXPECT_EQ(ColorChoiceIndex(0x123456), 0); // shows "Black"
    EXPECT_EQ(ColorChoiceIndex(std::nullopt), 0);

    // Three modes pass through unchanged, while 0xA000 is mapped to 0xE000.
    EXPECT_EQ(NormalisedConnectionMode(0xB000), 0xB000);
    EXPECT_EQ(NormalisedConnectionMode(0xC000), 0xC000);
    EXPECT_EQ(NormalisedConnectionMode(0xA000), 0xE000);
    EXPECT_EQ(NormalisedConnectionMode(0xE000), 0xE000);
}

TEST(EditorOptions, WrittenSettingsReadBackTheSame) {
    TempDir t;
    TSettingsStore s = storeIn(t);
    TEditorOptions o{database()};
    o.Author = "Ada";
    o.TabWidth = 2;
    o.LockToolbar = false;
    o.CommitFormat = false;
    o.DefaultSourceFolder = t.path();
    o.FontName = "DejaVu Sans Mono";
    o.FontSize = 12;
    o.Highlighter.StringAttri->Foreground = 0x123456;
    o.Highlighter.StringAttri->Style = FontStyle::Underline;
    o.SaveToRegistry(s);
    ASSERT_TRUE(s.Save());

    // A style is stored as its letters and a colour as a plain integer.
    EXPECT_EQ(s.ReadString(kHighlighter, "StringStyle"), "U");
    EXPECT_EQ(s.ReadInteger(kHighlighter, "StringColor"), 0x123456);
    EXPECT_EQ(s.ReadString(kHighlighter, "CommentStyle"), "I");
    // The assembler attribute is left out of the store even though its foreground is set.
    EXPECT_FALSE(s.ValueExists(kHighlighter, "AssemblerColor")); // not stored

    TSettingsStore again(s.FileName());
    TEditorOptions p{database()};
    p.LoadFromRegistry(again);
    EXPECT_EQ(p.Author, "Ada");
    EXPECT_EQ(p.TabWidth, 2);
    EXPECT_FALSE(p.LockToolbar);
    EXPECT_FALSE(p.CommitFormat);
    EXPECT_EQ(p.DefaultSourceFolder, t.path());
    EXPECT_EQ(p.FontName, "DejaVu Sans Mono");
    EXPECT_EQ(p.FontSize, 12);
    // A colour that is not one of the twelve choices still round-trips unchanged.
    EXPECT_EQ(p.Highlighter.StringAttri->Foreground, 0x123456u); // kept though not a choice
    EXPECT_EQ(p.Highlighter.StringAttri->Style, FontStyle::Underline);

    // Assign copies plain settings and attributes alike.
    TEditorOptions q{database()};
    q.Assign(p);
    EXPECT_EQ(q.Author, "Ada");
    EXPECT_EQ(q.Highlighter.StringAttri->Foreground, 0x123456u);
}

// Attributes are read one by one, so a bad value costs only its own field.
TEST(EditorOptions, OneDamagedAttributeLeavesTheOthersRead) {
    TempDir t;
    TSettingsStore s = storeIn(t);
    // A string where an integer belongs leaves the comment colour at its default of Navy.
    s.WriteString(kHighlighter, "CommentColor", "not a number");
    s.WriteInteger(kHighlighter, "DeclareColor", 0x0000FF);
    // The stored name "MacroDefineStyle" feeds KeyPreDefineAttri.
    s.WriteString(kHighlighter, "MacroDefineStyle", "U");
    TEditorOptions o{database()};
    o.LoadFromRegistry(s);
    EXPECT_EQ(o.Highlighter.CommentAttri->Foreground, Palette::Navy);
    EXPECT_EQ(o.Highlighter.DeclareAttri->Foreground, 0x0000FFu);
    EXPECT_EQ(o.Highlighter.KeyPreDefineAttri->Style, FontStyle::Underline);
}
