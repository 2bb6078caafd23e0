#pragma once
// The Plugin menu as a model: which submenus, items and separators the definitions give, in
// order, and which items the state of the active document enables. The main window turns the
// model into menus; the menu bar's "Plu&gin", the editor's pop-up and the program panel's
// "Plugins" button all show the same model.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TPluginDefinition;

struct TPluginMenuNode {
    enum class TKind { Item, Separator, SubMenu, None };
    TKind Kind = TKind::Item;
    /// An item's or submenu's caption as the definition spells it.
    std::string Caption;
    /// "F2", "F4" or "F12", else empty.
    std::string Shortcut;
    /// The definition an item starts (not owned); nullptr for the other kinds.
    const TPluginDefinition* Plugin = nullptr;
    /// A submenu's entries.
    std::vector<TPluginMenuNode> Children;
};

/// The function-key shortcut a definition's Shortcut gives its item: exactly "F2", "F4" or
/// "F12"; anything else gives none (empty).
std::string PluginMenuShortcut(std::string_view shortcut);

/// The menu for the definitions in list order. Definitions without ShowInMenu are left out.
/// A definition with a SubMenu puts its item into the first top-level submenu of that caption
/// (compared without regard to case; a new one is appended when none exists), and its
/// submenu separators go before and after that submenu each time a definition asks for them.
/// A blank Caption adds no item (its submenu is still made). An empty menu holds the single
/// entry of kind None.
std::vector<TPluginMenuNode>
BuildPluginMenuModel(const std::vector<const TPluginDefinition*>& definitions);

/// What the enable rules look at.
struct TPluginEnableState {
    bool AsmExists = false;    ///< the active document's ".asm" file exists
    bool HexExists = false;    ///< its ".hex" file exists
    bool HasSelection = false; ///< the editor has a non-empty selection
};

/// The enabled state of a plug-in's item or button: the first of NeedsAsm, NeedsHex and
/// NeedsSelection that the definition sets decides; nullopt when it sets none (the state stays
/// as it is).
std::optional<bool> PluginEnabled(const TPluginDefinition& def, const TPluginEnableState& state);

/// The enable state for a document path (empty: no active document) and the editor's
/// selection.
TPluginEnableState PluginEnableStateFor(const std::string& documentPath, bool hasSelection);
