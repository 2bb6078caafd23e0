/*
 * Gives each highlighter attribute a colour for a dark desktop palette, looked up by its registry
 * name, and lays those colours over the light defaults. AssignSchemeAttributes first copies the
 * stored options into the highlighter. With dark set, it then replaces only the foregrounds that
 * are unset or still equal to the light default, so colours a person chose stay as they are.
 * IsDarkColor decides whether the dark branch is taken.
 */
#include "options/cColorScheme.h"

#include "platform/TextUtil.h"

#include <algorithm>
#include <string_view>

namespace {

struct DarkColor {
    std::string_view RegistryName;
    TColorRef Color;
};

// Readable on a background near #1E1E1E, and told apart as the light scheme tells its kinds
// apart.
constexpr DarkColor kDark[] = {
    {"Comment", ColorRGB(0x8A, 0xB3, 0x7A)},
    {"DeviceName", ColorRGB(0x6C, 0xB6, 0xFF)},
    {"Identifier", ColorRGB(0xD4, 0xD4, 0xD4)},
    {"KeywordASM", ColorRGB(0x6C, 0xB6, 0xFF)},
    {"Declare", ColorRGB(0xE0, 0x9A, 0x7A)},
    {"KeywordImportant", ColorRGB(0xFF, 0x6B, 0x6B)},
    {"KeywordMacroParam", ColorRGB(0xDC, 0xDC, 0xAA)},
    {"KeywordTorvex", ColorRGB(0xE6, 0xE6, 0xE6)},
    {"KeywordUser", ColorRGB(0xE6, 0xE6, 0xE6)},
    {"Number", ColorRGB(0xB5, 0xCE, 0xA8)},
    {"NumberBIN", ColorRGB(0xB5, 0xCE, 0xA8)},
    {"NumberHEX", ColorRGB(0xB5, 0xCE, 0xA8)},
    {"SFR", ColorRGB(0x4E, 0xC9, 0xB0)},
    {"SFRBitname", ColorRGB(0x9C, 0xDC, 0xFE)},
    {"String", ColorRGB(0xCE, 0x91, 0x78)},
    {"Symbol", ColorRGB(0xD4, 0xD4, 0xD4)},
    {"InternalVar", ColorRGB(0x9C, 0xDC, 0xFE)},
    {"Preprocessor", ColorRGB(0xE0, 0x9A, 0x7A)},
    {"MacroDefine", ColorRGB(0xDC, 0xDC, 0xAA)},
};

} // namespace

// Case-insensitive linear search of kDark. A name the table lacks gets the assembler's dark
// colour.
TColorRef DarkSchemeColor(const TOptionsAttribute& a) {
    for (const DarkColor& d : kDark)
        if (plat::iequals(d.RegistryName, a.RegistryName))
            return d.Color;
    return kDarkAssemblerColor;
}

void AssignSchemeAttributes(TSynTorvex& hl, const TEditorOptions& options, bool dark) {
    hl.AssignAttributes(options.Highlighter);
    if (!dark)
        return;
    for (const TOptionsAttribute& a : OptionsAttributes()) {
        // The member pointer from the options table reaches the same attribute in this
        // highlighter, not in the options' own copy.
        TSynHighlighterAttributes& attr = *(hl.*a.Attr);
        if (!attr.Foreground || *attr.Foreground == a.DefaultColor)
            attr.Foreground = DarkSchemeColor(a);
    }
    if (!hl.AsmAttri->Foreground || *hl.AsmAttri->Foreground == Palette::Black)
        hl.AsmAttri->Foreground = kDarkAssemblerColor;
}

// The weights sum to 1000, so this compares the weighted mean of the channels with 128. Grey 127
// gives 127000 and is dark; grey 128 gives 128000 and is not. The largest sum, 255000, fits an
// int.
bool IsDarkColor(uint8_t r, uint8_t g, uint8_t b) {
    // Perceived lightness (the weights of the luma of television standards).
    return 299 * r + 587 * g + 114 * b < 128 * 1000;
}
