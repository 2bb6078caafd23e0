#pragma once
// What the main window keeps for the plug-ins' menus and toolbar: the "Plu&gin" menu (shown by
// the View menu, the editor's pop-up and the program panel's "Plugins" button), the pop-up's
// hidden submenu of a programmer plug-in's choices, and the plug-in toolbar's model.

#include <memory>

class QMenu;
class QToolButton;
class TPluginToolbar;

struct TMainPluginMenuState {
    TMainPluginMenuState();
    ~TMainPluginMenuState();
    TMainPluginMenuState(const TMainPluginMenuState&) = delete;
    TMainPluginMenuState& operator=(const TMainPluginMenuState&) = delete;

    QMenu* PluginMenu = nullptr;
    QToolButton* PluginsButton = nullptr;
    /// The redirect plug-in's choices in the editor's pop-up; hidden unless it has some.
    QMenu* RedirectMenu = nullptr;
    /// The model the "Plugin Toolbar" shows (created empty, loaded once the definitions are
    /// known).
    std::unique_ptr<TPluginToolbar> Toolbar;
};
