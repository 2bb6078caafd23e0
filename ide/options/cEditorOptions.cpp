/*
 * Holds every editor setting together with a highlighter whose attributes carry the colours and
 * styles, and moves both to and from the settings store. kAttributes ties each attribute's dialog
 * name, registry name, highlighter member pointer and light default together. SetDefaults,
 * AttributeByRegistryName, the load and save pair and the colour scheme all go through that table.
 * LoadFromRegistry keeps the current value whenever a stored one is missing or out of range, so it
 * relies on SetDefaults having run first, as the constructor does. Colours are stored as integers
 * and styles as letter strings, under the registry name plus "Color" and "Style".
 */
#include "options/cEditorOptions.h"

#include "platform/FileUtil.h"
#include "platform/Folders.h"
#include "platform/SettingsStore.h"
#include "platform/TextUtil.h"

namespace {

const std::string kOptionsKey = SettingsKey("Options");
const std::string kHighlighterKey = SettingsKey("Options\\Highlighter");

using FS = uint8_t;
constexpr FS kB = FontStyle::Bold;
constexpr FS kI = FontStyle::Italic;

// In the dialog's list order. The member pointers let one entry reach the same attribute in any
// TSynTorvex instance, which is how the colour scheme edits a highlighter other than Highlighter.
const std::vector<TOptionsAttribute> kAttributes = {
    {"Comment", "Comment", &TSynTorvex::CommentAttri, Palette::Navy, kI},
    {"Device Name", "DeviceName", &TSynTorvex::DeviceAttri, Palette::Navy, kB},
    {"Identifier", "Identifier", &TSynTorvex::IdentifierAttri, Palette::Black, 0},
    {"Keyword (ASM)", "KeywordASM", &TSynTorvex::KeyASMAttri, Palette::Navy, kB},
    {"Keyword (Declare)", "Declare", &TSynTorvex::DeclareAttri, Palette::Maroon, kB},
    {"Keyword (Important)", "KeywordImportant", &TSynTorvex::ImportantAttri, Palette::Red, kB},
    {"Keyword (Macro)", "KeywordMacroParam", &TSynTorvex::MacroParamAttri, Palette::Black, 0},
    {"Keyword (Torvex)", "KeywordTorvex", &TSynTorvex::KeyAttri, Palette::Black, kB},
    {"Keyword (User)", "KeywordUser", &TSynTorvex::UserAttri, Palette::Black, kB},
    {"Number", "Number", &TSynTorvex::NumberAttri, Palette::Black, 0},
    {"Number (Binary)", "NumberBIN", &TSynTorvex::NumberBinAttri, Palette::Black, 0},
    {"Number (Hex)", "NumberHEX", &TSynTorvex::NumberHexAttri, Palette::Black, 0},
    {"SFR", "SFR", &TSynTorvex::SFRAttri, Palette::Green, 0},
    {"SFR (Bitname)", "SFRBitname", &TSynTorvex::SFRBitnameAttri, Palette::Black, 0},
    {"String", "String", &TSynTorvex::StringAttri, Palette::Green, 0},
    {"Symbol", "Symbol", &TSynTorvex::SymbolAttri, Palette::Black, 0},
    {"Internal Variable", "InternalVar", &TSynTorvex::InternalVarAttri, Palette::Black, 0},
    {"Preprocessor", "Preprocessor", &TSynTorvex::KeyPreAttri, Palette::Maroon, kB},
    {"Preprocessor Define", "MacroDefine", &TSynTorvex::KeyPreDefineAttri, Palette::Black, kB},
};

/// The order in which the highlighter values are read and written.
const char* const kStoreOrder[] = {
    "Comment",     "Declare",          "DeviceName",
    "Identifier",  "KeywordASM",       "KeywordTorvex",
    "KeywordUser", "KeywordImportant", "KeywordMacroParam",
    "Number",      "NumberHEX",        "NumberBIN",
    "SFR",         "SFRBitname",       "String",
    "Symbol",      "InternalVar",      "Preprocessor",
    "MacroDefine",
};

// Leaves v untouched when the store has no such boolean, so the value already there stands.
void readBool(const TSettingsStore& s, const char* name, bool& v) {
    if (auto r = s.ReadBool(kOptionsKey, name))
        v = *r;
}

// Out-of-range values are dropped rather than clamped. A stored TabWidth of 40, with the range 1
// to 32, keeps the old width.
void readInt(const TSettingsStore& s, const char* name, int32_t& v, int32_t lo, int32_t hi) {
    if (auto r = s.ReadInteger(kOptionsKey, name); r && *r >= lo && *r <= hi)
        v = *r;
}

/// A blank or missing author or copyright text shows the hint where to set it.
void readNotice(const TSettingsStore& s, const char* name, std::string& v) {
    // A value made only of spaces trims to empty and so also restores the hint. Any other text is
    // kept untrimmed.
    auto r = s.ReadString(kOptionsKey, name);
    v = (!r || plat::trim(*r).empty()) ? TEditorSettings::kDefaultAuthor : *r;
}

} // namespace

const std::vector<TOptionsAttribute>& OptionsAttributes() {
    return kAttributes;
}

// The letters come out in the fixed order B, I, U. Bold with Underline gives "BU", and no style
// gives an empty string, which ParseStyleText reads back as 0.
std::string StyleText(uint8_t style) {
    std::string s;
    if (style & FontStyle::Bold)
        s += 'B';
    if (style & FontStyle::Italic)
        s += 'I';
    if (style & FontStyle::Underline)
        s += 'U';
    return s;
}

// Each letter is searched for anywhere in the text, so "IB" and "BI" both give Bold with Italic.
// Every other character is ignored.
uint8_t ParseStyleText(std::string_view text) {
    uint8_t style = 0;
    if (text.find('B') != std::string_view::npos)
        style |= FontStyle::Bold;
    if (text.find('I') != std::string_view::npos)
        style |= FontStyle::Italic;
    if (text.find('U') != std::string_view::npos)
        style |= FontStyle::Underline;
    return style;
}

const std::vector<TColorChoice>& ColorChoices() {
    // A function-local static: it is built once, on first use, and shared by every caller.
    static const std::vector<TColorChoice> choices = {
        {"Black", 0x000000}, {"Gray", 0x808080},   {"Silver", 0xC0C0C0}, {"Maroon", 0x000080},
        {"Red", 0x0000FF},   {"Yellow", 0x00FFFF}, {"Green", 0x008000},  {"Lime", 0x00FF00},
        {"Teal", 0x808000},  {"Cyan", 0xFFFF00},   {"Navy", 0x800000},   {"Blue", 0xFF0000},
    };
    return choices;
}

// An empty optional and a colour not in the list both give 0, the first entry, so the dialog
// always receives a valid index.
int ColorChoiceIndex(std::optional<TColorRef> value) {
    if (!value)
        return 0;
    const auto& c = ColorChoices();
    for (size_t i = 0; i < c.size(); ++i)
        if (c[i].Value == *value)
            return int(i);
    return 0;
}

int32_t NormalisedConnectionMode(int32_t mode) {
    // Any value other than the dial-up or LAN constant maps to manual, including 0.
    return mode == kConnectionDialUp || mode == kConnectionLan ? mode : kConnectionManual;
}

// The highlighter is built from db's address, so db must stay alive while these options do.
// SetDefaults then gives every value its starting state.
TEditorOptions::TEditorOptions(const TSymDatabase& db) : Highlighter(&db) {
    SetDefaults();
}

void TEditorOptions::SetDefaults() {
    // Assigns a fresh default object to the TEditorSettings part only. The highlighter is outside
    // that part and is reset below.
    static_cast<TEditorSettings&>(*this) = TEditorSettings();
    DefaultSourceFolder = GetUserDocumentsFolder() + "/";
    Highlighter.ResetAttributes();
    // The space attribute has no colour and no style; the assembler attribute is black and is
    // not stored.
    Highlighter.SpaceAttri->Foreground.reset();
    Highlighter.SpaceAttri->Style = 0;
    Highlighter.AsmAttri->Foreground = Palette::Black;
    // Each listed attribute gets its light default colour, no background and its default style.
    // These exact colours are what AssignSchemeAttributes later treats as still at the default.
    for (const auto& a : kAttributes) {
        TSynHighlighterAttributes& attr = Attribute(a);
        attr.Foreground = a.DefaultColor;
        attr.Background.reset();
        attr.Style = a.DefaultStyle;
    }
}

void TEditorOptions::Assign(const TEditorOptions& other) {
    // Self-assignment is skipped. Otherwise the plain settings are copied through the base-class
    // part, and AssignAttributes takes over the colours and styles.
    if (&other == this)
        return;
    static_cast<TEditorSettings&>(*this) = other;
    Highlighter.AssignAttributes(other.Highlighter);
}

// Matches RegistryName without regard to case. The pointer returned points into this instance's
// Highlighter.
TSynHighlighterAttributes* TEditorOptions::AttributeByRegistryName(std::string_view name) {
    for (const auto& a : kAttributes)
        if (plat::iequals(a.RegistryName, name))
            return &Attribute(a);
    return nullptr;
}

void TEditorOptions::LoadFromRegistry(const TSettingsStore& s) {
    // Without the Options key none of the general settings are touched. The highlighter key is
    // still checked on its own below.
    if (s.KeyExists(kOptionsKey)) {
        readBool(s, "AutoError", AutoError);
        readBool(s, "OpenLastFile", OpenLastFile);
        readBool(s, "ClearUndo", ClearUndo);
        readBool(s, "HeaderAuto", HeaderAuto);
        readNotice(s, "Author", Author);
        readNotice(s, "Copyright", Copyright);
        readBool(s, "ShowLineNumbers", ShowLineNumbers);
        readBool(s, "ShowParamHint", ShowParamHint);
        readBool(s, "ShowRightGutter", ShowRightGutter);
        readInt(s, "RightGutterWidth", RightGutterWidth, kRightGutterMin, kRightGutterMax);
        readBool(s, "SmartTab", SmartTab);
        readBool(s, "SpaceToTab", SpaceToTab);
        readInt(s, "TabWidth", TabWidth, kTabWidthMin, kTabWidthMax);
        readBool(s, "AutoIndent", AutoIndent);
        readBool(s, "FullTitleFilename", FullTitleFilename);
        readBool(s, "FileChangePrompt", FileChangePrompt);
        readBool(s, "AutoSelect", AutoSelect);
        readBool(s, "FullSummary", FullSummary);
        readBool(s, "DefaultSourceEnabled", DefaultSourceEnabled);
        readBool(s, "TVXLargeIcons", TVXLargeIcons);
        readBool(s, "TVXGrayIcons", TVXGrayIcons);
        readBool(s, "TVXShowCaptions", TVXShowCaptions);
        readBool(s, "CommitFormat", CommitFormat);
        readBool(s, "LockToolbar", LockToolbar);
        readBool(s, "CodeFolding", CodeFolding);
        readBool(s, "AutoComplete", AutoComplete);
        readInt(s, "AutoCompleteChars", AutoCompleteChars, kAutoCompleteCharsMin,
                kAutoCompleteCharsMax);
        readInt(s, "EditorZoom", EditorZoom, kZoomMin, kZoomMax);
        readBool(s, "FollowDarkPalette", FollowDarkPalette);
        auto folder = s.ReadString(kOptionsKey, "DefaultSourceFolder");
        // A stored folder that no longer exists falls back to the documents folder.
        DefaultSourceFolder =
            folder && plat::dirExists(*folder) ? *folder : GetUserDocumentsFolder();
    }

    if (!s.KeyExists(kHighlighterKey))
        return;
    // A font size outside 6 to 16 is ignored, and the current size stays.
    if (auto size = s.ReadInteger(kHighlighterKey, "FontSize");
        size && *size >= kFontSizeMin && *size <= kFontSizeMax)
        FontSize = *size;
    // A blank font name is ignored, so the font name is never set to an empty or all-space string.
    if (auto name = s.ReadString(kHighlighterKey, "FontName"); name && !plat::trim(*name).empty())
        FontName = *name;
    // Every name in kStoreOrder also appears in kAttributes, so the lookup below never yields null
    // for these names. The values read are names such as "CommentColor" and "CommentStyle".
    for (const char* reg : kStoreOrder) {
        TSynHighlighterAttributes* a = AttributeByRegistryName(reg);
        // Colour integers are taken without a range check. Color and Style are read independently,
        // so a missing Style keeps the current style even when Color is present.
        if (auto color = s.ReadInteger(kHighlighterKey, std::string(reg) + "Color"))
            a->Foreground = TColorRef(*color);
        if (auto style = s.ReadString(kHighlighterKey, std::string(reg) + "Style"))
            a->Style = ParseStyleText(*style);
    }
}

void TEditorOptions::SaveToRegistry(TSettingsStore& s) const {
    // Each key is created before anything is written under it.
    s.CreateKey(kOptionsKey);
    s.WriteBool(kOptionsKey, "AutoError", AutoError);
    s.WriteBool(kOptionsKey, "OpenLastFile", OpenLastFile);
    s.WriteBool(kOptionsKey, "ClearUndo", ClearUndo);
    s.WriteBool(kOptionsKey, "HeaderAuto", HeaderAuto);
    s.WriteString(kOptionsKey, "Author", Author);
    s.WriteString(kOptionsKey, "Copyright", Copyright);
    s.WriteBool(kOptionsKey, "ShowLineNumbers", ShowLineNumbers);
    s.WriteBool(kOptionsKey, "ShowParamHint", ShowParamHint);
    s.WriteBool(kOptionsKey, "ShowRightGutter", ShowRightGutter);
    s.WriteInteger(kOptionsKey, "RightGutterWidth", RightGutterWidth);
    s.WriteBool(kOptionsKey, "SmartTab", SmartTab);
    s.WriteBool(kOptionsKey, "SpaceToTab", SpaceToTab);
    s.WriteInteger(kOptionsKey, "TabWidth", TabWidth);
    s.WriteBool(kOptionsKey, "AutoIndent", AutoIndent);
    s.WriteBool(kOptionsKey, "FullTitleFilename", FullTitleFilename);
    s.WriteBool(kOptionsKey, "FileChangePrompt", FileChangePrompt);
    s.WriteBool(kOptionsKey, "AutoSelect", AutoSelect);
    s.WriteBool(kOptionsKey, "FullSummary", FullSummary);
    s.WriteBool(kOptionsKey, "DefaultSourceEnabled", DefaultSourceEnabled);
    s.WriteBool(kOptionsKey, "TVXLargeIcons", TVXLargeIcons);
    s.WriteBool(kOptionsKey, "TVXGrayIcons", TVXGrayIcons);
    s.WriteBool(kOptionsKey, "TVXShowCaptions", TVXShowCaptions);
    s.WriteBool(kOptionsKey, "CommitFormat", CommitFormat);
    s.WriteBool(kOptionsKey, "LockToolbar", LockToolbar);
    s.WriteString(kOptionsKey, "DefaultSourceFolder", DefaultSourceFolder);
    s.WriteBool(kOptionsKey, "CodeFolding", CodeFolding);
    s.WriteBool(kOptionsKey, "AutoComplete", AutoComplete);
    s.WriteInteger(kOptionsKey, "AutoCompleteChars", AutoCompleteChars);
    s.WriteInteger(kOptionsKey, "EditorZoom", EditorZoom);
    s.WriteBool(kOptionsKey, "FollowDarkPalette", FollowDarkPalette);

    s.CreateKey(kHighlighterKey);
    s.WriteInteger(kHighlighterKey, "FontSize", FontSize);
    s.WriteString(kHighlighterKey, "FontName", FontName);
    for (const char* reg : kStoreOrder) {
        const TSynHighlighterAttributes* a =
            const_cast<TEditorOptions*>(this)->AttributeByRegistryName(reg);
        // An unset foreground is written as black, so after a reload it comes back as black rather
        // than unset.
        s.WriteInteger(kHighlighterKey, std::string(reg) + "Color",
                       int32_t(a->Foreground.value_or(Palette::Black)));
        // Written in StyleText's letter form, which LoadFromRegistry turns back into bits with
        // ParseStyleText.
        s.WriteString(kHighlighterKey, std::string(reg) + "Style", StyleText(a->Style));
    }
}
