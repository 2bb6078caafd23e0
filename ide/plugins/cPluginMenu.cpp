// The Plugin menu's model and enable rules.

#include "plugins/cPluginMenu.h"

#include "plugins/cPlugin.h"

#include "platform/FileUtil.h"
#include "platform/TextUtil.h"

std::string PluginMenuShortcut(std::string_view shortcut) {
    // The match is exact and case-sensitive: "f2" or " F2" gives no shortcut.
    if (shortcut == "F2" || shortcut == "F4" || shortcut == "F12")
        return std::string(shortcut);
    return {};
}

namespace {

using TNode = TPluginMenuNode;
using TKind = TPluginMenuNode::TKind;

TNode separator() {
    TNode n;
    n.Kind = TKind::Separator;
    return n;
}

} // namespace

std::vector<TPluginMenuNode>
BuildPluginMenuModel(const std::vector<const TPluginDefinition*>& definitions) {
    std::vector<TNode> menu;
    for (const TPluginDefinition* def : definitions) {
        if (!def || !def->ShowInMenu)
            continue;
        std::vector<TNode>* container = &menu;
        // The submenu name is trimmed here, and each existing caption is trimmed when compared,
        // ignoring case; the submenu keeps the caption of the first definition that made it.
        const std::string subMenu = plat::trim(def->SubMenu);
        if (!subMenu.empty()) {
            // at equal to menu.size() means no submenu of that caption exists yet.
            size_t at = menu.size();
            for (size_t i = 0; i < menu.size(); ++i)
                if (menu[i].Kind == TKind::SubMenu &&
                    plat::iequals(plat::trim(menu[i].Caption), subMenu)) {
                    at = i;
                    break;
                }
            if (at < menu.size()) {
                // The separators go around the existing submenu, each time one is asked for.
                if (def->SubMenuSeparatorBefore)
                    menu.insert(menu.begin() + static_cast<long>(at++), separator());
                if (def->SubMenuSeparatorAfter)
                    menu.insert(menu.begin() + static_cast<long>(at + 1), separator());
            } else {
                if (def->SubMenuSeparatorBefore)
                    menu.push_back(separator());
                TNode sub;
                sub.Kind = TKind::SubMenu;
                sub.Caption = def->SubMenu;
                menu.push_back(std::move(sub));
                at = menu.size() - 1;
                if (def->SubMenuSeparatorAfter)
                    menu.push_back(separator());
            }
            // The pointer is taken after all insertions for this definition, which may move the
            // top-level entries, and it is used only within this pass of the loop.
            container = &menu[at].Children;
        }
        // A blank caption stops here, after its submenu and that submenu's separators have already
        // been added.
        if (plat::trim(def->Caption).empty())
            continue;
        TNode item;
        item.Caption = def->Caption;
        item.Shortcut = PluginMenuShortcut(def->Shortcut);
        item.Plugin = def;
        if (def->SeparatorBefore)
            container->push_back(separator());
        container->push_back(std::move(item));
        if (def->SeparatorAfter)
            container->push_back(separator());
    }
    if (menu.empty()) {
        TNode none;
        none.Kind = TKind::None;
        none.Caption = "None";
        menu.push_back(std::move(none));
    }
    return menu;
}

std::optional<bool> PluginEnabled(const TPluginDefinition& def, const TPluginEnableState& state) {
    // The order decides: a definition with both NeedsAsm and NeedsSelection is enabled by the
    // ".asm" file alone, and the selection is ignored.
    if (def.NeedsAsm)
        return state.AsmExists;
    if (def.NeedsHex)
        return state.HexExists;
    if (def.NeedsSelection)
        return state.HasSelection;
    return std::nullopt;
}

TPluginEnableState PluginEnableStateFor(const std::string& documentPath, bool hasSelection) {
    TPluginEnableState s;
    s.HasSelection = hasSelection;
    // With no document, both files count as missing, so items that need either are disabled; the
    // files looked for are the document's path with its extension changed to ".asm" and ".hex".
    if (!documentPath.empty()) {
        s.AsmExists = plat::fileExists(plat::changeFileExt(documentPath, ".asm"));
        s.HexExists = plat::fileExists(plat::changeFileExt(documentPath, ".hex"));
    }
    return s;
}
