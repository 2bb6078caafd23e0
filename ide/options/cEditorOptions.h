#pragma once
// Every editor and environment setting, with its default, read from and written to "Options"
// and "Options\Highlighter" of the settings store. The one instance is read at start-up; every
// other part of the environment reads its settings from it.

#include "language/SynHighlighterTORVEX.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TSettingsStore;

/// A highlighter attribute the options store and the dialog lists, in the list's order.
struct TOptionsAttribute {
    const char* ListName;     ///< "Keyword (ASM)": the entry of the dialog's list
    const char* RegistryName; ///< "KeywordASM": the values are this + "Color" and + "Style"
    TSynHighlighterAttributes* TSynTorvex::*Attr; ///< the highlighter's attribute
    TColorRef DefaultColor;
    uint8_t DefaultStyle; ///< FontStyle bits
};
const std::vector<TOptionsAttribute>& OptionsAttributes();

/// The style letters of an attribute: "B", "I", "U" in this order, each present when set.
std::string StyleText(uint8_t style);
/// Reads the style letters: each capital letter counts wherever it stands; small ones do not.
uint8_t ParseStyleText(std::string_view text);

/// The colours the dialog offers, in order.
struct TColorChoice {
    const char* Name;
    TColorRef Value;
};
const std::vector<TColorChoice>& ColorChoices();
/// The index of the colour in ColorChoices(); 0 ("Black") for any other value or none.
int ColorChoiceIndex(std::optional<TColorRef> value);

/// The online-update connection modes.
inline constexpr int32_t kConnectionDialUp = 0xB000;
inline constexpr int32_t kConnectionLan = 0xC000;
inline constexpr int32_t kConnectionManual = 0xE000;
/// The mode as the dialog gives it back: dial-up and LAN stay, anything else is manual.
int32_t NormalisedConnectionMode(int32_t mode);

/// The keyword-formatting choices kept by the symbol database and edited with the options.
struct TSymbolOptions {
    uint8_t SymbolFormat = 1; ///< 0 as typed, 1 database default, 2 lower case, 3 upper case
    bool SymbolAutoChange = true;
    bool SymbolAutoHighlightMacro = true;
};

/// The plain settings (copyable).
struct TEditorSettings {
    static constexpr const char* kDefaultAuthor = "[select VIEW...EDITOR OPTIONS]";
    static constexpr int kRightGutterMin = 4, kRightGutterMax = 160;
    static constexpr int kTabWidthMin = 1, kTabWidthMax = 32;
    static constexpr int kFontSizeMin = 6, kFontSizeMax = 16;

    bool AutoError = true;
    bool OpenLastFile = true;
    bool ClearUndo = true;
    bool HeaderAuto = true;
    std::string Author = kDefaultAuthor;
    std::string Copyright = kDefaultAuthor;
    bool ShowLineNumbers = false;
    bool ShowParamHint = true;
    bool ShowRightGutter = false;
    int32_t RightGutterWidth = 80;
    bool SmartTab = false;
    bool SpaceToTab = true;
    int32_t TabWidth = 4;
    bool AutoIndent = true;
    bool FullTitleFilename = false;
    bool FileChangePrompt = false;
    bool AutoSelect = false;
    bool FullSummary = true;
    bool DefaultSourceEnabled = true;
    bool TVXLargeIcons = false;
    bool TVXGrayIcons = false;
    bool TVXShowCaptions = true;
    bool CommitFormat = true;
    bool LockToolbar = true;
    /// The documents folder followed by "/" until the user chooses another.
    std::string DefaultSourceFolder;

    /// The editor font.
    std::string FontName = "Courier New";
    int32_t FontSize = 10;

    /// Editing aids. Each missing value leaves the editor as it was before they existed.
    static constexpr int kAutoCompleteCharsMin = 1, kAutoCompleteCharsMax = 9;
    static constexpr int kZoomMin = -10, kZoomMax = 20;
    bool CodeFolding = false;       ///< the fold margin and the fold commands
    bool AutoComplete = false;      ///< the completion list while typing (Ctrl+Space always)
    int32_t AutoCompleteChars = 3;  ///< ... after this many letters of a word
    int32_t EditorZoom = 0;         ///< points added to every page's font (Ctrl+wheel, Ctrl+=)
    bool FollowDarkPalette = false; ///< dark highlighter colours with a dark desktop palette

    /// The online-update connection mode handed to and from the dialog.
    int32_t ConnectionMode = kConnectionManual;
};

class TEditorOptions : public TEditorSettings {
public:
    /// The defaults: every setting, the editor font and the attribute colours and styles. The
    /// highlighter reads its keywords from db, which outlives the options.
    explicit TEditorOptions(const TSymDatabase& db);
    TEditorOptions(const TEditorOptions&) = delete;
    TEditorOptions& operator=(const TEditorOptions&) = delete;

    /// Takes every setting and the attribute colours and styles of another instance.
    void Assign(const TEditorOptions& other);
    /// Sets every value to its default.
    void SetDefaults();
    /// Reads "Options" and "Options\Highlighter". Each value that is missing, of another type or
    /// out of range keeps its default; the others are taken.
    void LoadFromRegistry(const TSettingsStore& store);
    /// Writes every setting and the highlighter values.
    void SaveToRegistry(TSettingsStore& store) const;

    /// The attribute of an entry of OptionsAttributes().
    TSynHighlighterAttributes& Attribute(const TOptionsAttribute& a) {
        return *(Highlighter.*a.Attr);
    }
    const TSynHighlighterAttributes& Attribute(const TOptionsAttribute& a) const {
        return *(Highlighter.*a.Attr);
    }
    /// The attribute with that registry name ("KeywordASM"), or nullptr.
    TSynHighlighterAttributes* AttributeByRegistryName(std::string_view name);

    /// Colours and styles of the highlighter attributes (the main highlighter copies them).
    TSynTorvex Highlighter;
};
