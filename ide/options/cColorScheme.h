#pragma once
// The highlighter's colours on a dark desktop palette. The options keep the colours a person
// chose (the light scheme's defaults until they choose others); with a dark palette, every
// attribute still at its light default shows in the dark scheme's colour instead, so a
// person's own colours always win and nothing of the dark scheme is ever stored.

#include "options/cEditorOptions.h"

/// The dark scheme's colour of an options attribute (by its registry name).
TColorRef DarkSchemeColor(const TOptionsAttribute& a);
/// The dark scheme's colour for the assembler attribute, which the options do not list.
inline constexpr TColorRef kDarkAssemblerColor = ColorRGB(0xD4, 0xD4, 0xD4);

/// Copies the attributes of options into highlighter; with dark set, those at their light
/// default colour take the dark scheme's.
void AssignSchemeAttributes(TSynTorvex& highlighter, const TEditorOptions& options, bool dark);

/// A palette is dark when its window colour is (lightness below the middle), from its red,
/// green and blue.
bool IsDarkColor(uint8_t r, uint8_t g, uint8_t b);
