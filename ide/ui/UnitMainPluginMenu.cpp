// The main window's Plugin menu: built from the plug-in definitions each time it opens (and
// whenever they change, so that the shortcuts F2, F4 and F12 always start what the menu
// shows), its enable rules, and the editor pop-up's submenu of the redirect plug-in's choices
// kept in the document's ".zni" file.

#include "ui/UnitMainPluginMenu.h"

#include "options/cEditorOptions.h"
#include "plugins/cPluginMenu.h"
#include "plugins/cPluginMgr.h"
#include "plugins/cPluginToolbar.h"
#include "plugins/cRedirectSection.h"
#include "programmers/cProgrammers.h"
#include "shell/cFileItem.h"
#include "ui/UnitMain.h"
#include "ui/UnitMainPlugins.h"
#include "ui/cImages.h"

#include "platform/TextUtil.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

namespace {

/// The property of an item that names the definition file it starts.
constexpr const char* kDefinitionProperty = "pluginDefinition";

/// An icon from the plug-in strips' slot, both sizes, faded when disabled, and in greys only
/// when the toolbars show gray icons.
QIcon stripIcon(const TPluginImageStrips& s, int slot, bool gray) {
    // A negative slot gives an empty icon.
    QIcon icon;
    if (slot < 0)
        return icon;
    auto piece = [slot, gray](const QImage& strip, int size) {
        // Each slot is one square cell of the strip: for example, slot 2 at size 16 is the 16x16
        // piece starting at x 32.
        const QPixmap pm = QPixmap::fromImage(strip.copy(slot * size, 0, size, size));
        return gray ? Desaturate(pm) : pm;
    };
    // A size is added only when the strip is wide enough for the slot. For example, slot 3 needs
    // small and large strips at least 64 and 96 pixels wide. The faded pieces serve the disabled
    // state.
    if (s.Small.width() >= (slot + 1) * 16) {
        icon.addPixmap(piece(s.Small, 16));
        icon.addPixmap(piece(s.SmallFaded, 16), QIcon::Disabled);
    }
    if (s.Large.width() >= (slot + 1) * 24) {
        icon.addPixmap(piece(s.Large, 24));
        icon.addPixmap(piece(s.LargeFaded, 24), QIcon::Disabled);
    }
    return icon;
}

} // namespace

TMainPluginMenuState::TMainPluginMenuState() = default;
TMainPluginMenuState::~TMainPluginMenuState() = default;

QIcon TMainForm::PluginIcon(int imageIndex) const {
    // The icon follows the current gray-icons option when it is built.
    return stripIcon(PluginImages(), imageIndex, EditorOptions().TVXGrayIcons);
}

void TMainForm::buildPluginMenu() {
    m_pluginMenu = std::make_unique<TMainPluginMenuState>();
    TMainPluginMenuState& s = *m_pluginMenu;

    s.PluginMenu = new QMenu("Plu&gin", this);
    s.PluginMenu->setObjectName("MenuPlugin");
    // The menu is rebuilt on every opening, and only then are its enable states applied.
    connect(s.PluginMenu, &QMenu::aboutToShow, this, [this] {
        BuildPluginMenu();
        UpdatePluginMenuState(m_pluginMenu->PluginMenu);
    });
    m_menuView->addMenu(s.PluginMenu);

    // The editor's pop-up starts with the same menu and the redirect plug-in's choices.
    QMenu* popup = EditorPopupMenu();
    // With an empty pop-up, first is null, so both insertions append.
    QAction* first = popup->actions().value(0);
    popup->insertMenu(first, s.PluginMenu);
    // The redirect submenu stays hidden until PopRedirectPopup finds choices to show.
    s.RedirectMenu = new QMenu(this);
    s.RedirectMenu->setObjectName("PopRedirect");
    s.RedirectMenu->menuAction()->setVisible(false);
    popup->insertMenu(first, s.RedirectMenu);
    connect(popup, &QMenu::aboutToShow, this, [this] { PopRedirectPopup(); });
    connect(s.RedirectMenu, &QMenu::aboutToShow, this, [this] { RedirectMenuPopup(); });

    // The program panel's title: "Plugins" before the pop-up's drop-down.
    QToolBar* tools = programTitleTools();
    // This button opens the same Plugin menu at once and sits before the toolbar's first action.
    s.PluginsButton = new QToolButton(tools);
    s.PluginsButton->setObjectName("SpeedPlugins");
    s.PluginsButton->setText("Plugins");
    s.PluginsButton->setToolTip("Plugins");
    s.PluginsButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    s.PluginsButton->setMenu(s.PluginMenu);
    s.PluginsButton->setPopupMode(QToolButton::InstantPopup);
    s.PluginsButton->setAutoRaise(true);
    tools->insertWidget(tools->actions().value(0), s.PluginsButton);

    // The menu is built once now, so its items and shortcuts exist before it is first opened.
    BuildPluginMenu();
}

QMenu* TMainForm::PluginMenu() const {
    // These return null until buildPluginMenu has run.
    return m_pluginMenu ? m_pluginMenu->PluginMenu : nullptr;
}

QMenu* TMainForm::RedirectMenu() const {
    return m_pluginMenu ? m_pluginMenu->RedirectMenu : nullptr;
}

QToolButton* TMainForm::PluginsButton() const {
    return m_pluginMenu ? m_pluginMenu->PluginsButton : nullptr;
}

void TMainForm::BuildPluginMenu() {
    QMenu* menu = PluginMenu();
    if (!menu)
        return;
    // Old items are deleted later: the menu may be rebuilt while one of them is being handled.
    for (QAction* a : menu->actions()) {
        menu->removeAction(a);
        // A submenu goes with its items; an item or separator of this menu on its own.
        if (QMenu* sub = a->menu(); sub && sub->parent() == menu)
            sub->deleteLater();
        else if (a->parent() == menu)
            a->deleteLater();
    }
    // Without a manager, the model is built from no definitions.
    std::vector<const TPluginDefinition*> defs;
    if (TPluginMgr* mgr = PluginManager())
        for (int i = 0; i < mgr->Count(); ++i)
            defs.push_back(&mgr->Item(i));

    // A std::function is used so the lambda can call itself for submenus.
    std::function<void(QMenu*, const std::vector<TPluginMenuNode>&)> fill =
        [&](QMenu* into, const std::vector<TPluginMenuNode>& nodes) {
            for (const auto& n : nodes) {
                switch (n.Kind) {
                case TPluginMenuNode::TKind::Separator:
                    into->addSeparator();
                    break;
                case TPluginMenuNode::TKind::None: {
                    // A None node shows as a disabled caption.
                    auto* none = new QAction(QString::fromStdString(n.Caption), into);
                    none->setEnabled(false);
                    into->addAction(none);
                    break;
                }
                case TPluginMenuNode::TKind::SubMenu: {
                    auto* sub = new QMenu(QString::fromStdString(n.Caption), into);
                    // Each submenu sets its own enable states when it opens, since
                    // UpdatePluginMenuState covers only the menu it is given.
                    connect(sub, &QMenu::aboutToShow, this,
                            [this, sub] { UpdatePluginMenuState(sub); });
                    fill(sub, n.Children);
                    into->addMenu(sub);
                    break;
                }
                case TPluginMenuNode::TKind::Item: {
                    auto* item = new QAction(QString::fromStdString(n.Caption), into);
                    if (!n.Shortcut.empty())
                        item->setShortcut(QKeySequence(QString::fromStdString(n.Shortcut)));
                    // A negative image index gives an empty icon.
                    item->setIcon(PluginIcon(n.Plugin->ImageIndex));
                    const QString file = QString::fromStdString(n.Plugin->DefinitionFile);
                    // This property is how UpdatePluginMenuState finds an item's definition.
                    // Separators, submenus and None captions lack it and are skipped there.
                    item->setProperty(kDefinitionProperty, file);
                    connect(item, &QAction::triggered, this,
                            [this, file] { PluginMenuItemClick(file); });
                    into->addAction(item);
                    break;
                }
                }
            }
        };
    fill(menu, BuildPluginMenuModel(defs));
}

void TMainForm::UpdatePluginMenuState(QMenu* menu) {
    TPluginMgr* mgr = PluginManager();
    if (!menu || !mgr)
        return;
    const TFileItem* page = ActivePage();
    const TPluginEnableState state =
        PluginEnableStateFor(page ? page->FileName : std::string(), m_editor->hasSelectedText());
    for (QAction* a : menu->actions()) {
        const QString file = a->property(kDefinitionProperty).toString();
        if (file.isEmpty())
            continue;
        if (const TPlugin* def = findPluginDefinition(file.toStdString()))
            if (auto enabled = PluginEnabled(*def, state))
                a->setEnabled(*enabled);
    }
}

TPlugin* TMainForm::findPluginDefinition(const std::string& definitionFile) const {
    TPluginMgr* mgr = PluginManager();
    if (!mgr)
        return nullptr;
    for (int i = 0; i < mgr->Count(); ++i)
        if (plat::iequals(mgr->Item(i).DefinitionFile, definitionFile))
            return &mgr->Item(i);
    return nullptr;
}

void TMainForm::PluginMenuItemClick(const QString& definitionFile) {
    TPluginMgr* mgr = PluginManager();
    // Without a manager, the lookup returns null, so Execute is never reached with a null manager.
    if (const TPlugin* def = findPluginDefinition(definitionFile.toStdString()))
        mgr->Execute(*def, false);
}

// ---------------------------------------------------------------------------------------------
// The redirect plug-in's choices.

void TMainForm::PopRedirectPopup() {
    QMenu* sub = RedirectMenu();
    if (!sub)
        return;
    // The submenu is hidden at each opening of the pop-up and shown again only when all checks
    // pass and the choices can be read.
    sub->menuAction()->setVisible(false);
    TProgrammer& programmer = Programmer();
    const TFileItem* page = ActivePage();
    TPluginMgr* mgr = PluginManager();
    if (!programmer.PluginRedirect || !page || !mgr)
        return;
    const std::string& name = programmer.PluginRedirectName;
    const TPluginFolders folders = mgr->Folders();
    // A ".zni" file that cannot be read or written leaves the submenu hidden.
    (void)ValidateRedirectSection(page->FileName, name, folders);
    const auto choices = ReadRedirectMenu(page->FileName, name, folders);
    if (!choices)
        return;
    // Old choices are removed only after new ones were read. If reading fails, they remain but
    // stay hidden.
    for (QAction* a : sub->actions()) {
        sub->removeAction(a);
        if (a->parent() == sub)
            a->deleteLater();
    }
    sub->setTitle(QString::fromStdString(choices->Caption));
    // The submenu's hint names the plug-in the choices belong to.
    sub->menuAction()->setData(QString::fromStdString(name));
    sub->menuAction()->setToolTip(QString::fromStdString(name));
    auto addChoice = [this, sub](const QString& caption, const QString& hint) {
        auto* a = new QAction(caption, sub);
        a->setCheckable(true);
        a->setData(hint);
        a->setStatusTip(hint);
        connect(a, &QAction::triggered, this, [this, hint] { RedirectChoiceClick(hint); });
        sub->addAction(a);
    };
    // A default entry appears only when its name is not blank. Its hint is empty, so choosing it
    // stores an empty choice.
    if (!plat::trimView(choices->DefaultName).empty()) {
        addChoice(QString::fromStdString(choices->DefaultName), QString());
        sub->addSeparator();
    }
    for (const auto& choice : choices->Choices)
        addChoice(QString::fromStdString(RedirectChoiceCaption(choice)),
                  QString::fromStdString(choice));
    // Any image index of 0 or above shows the same "program" icon.
    sub->setIcon(choices->ImageIndex >= 0 ? TorvexIcon("program") : QIcon());
    sub->menuAction()->setVisible(true);
}

void TMainForm::RedirectMenuPopup() {
    QMenu* sub = RedirectMenu();
    const TFileItem* page = ActivePage();
    TPluginMgr* mgr = PluginManager();
    if (!sub || !page || !mgr)
        return;
    const std::string name = sub->menuAction()->data().toString().toStdString();
    const auto choices = ReadRedirectMenu(page->FileName, name, mgr->Folders());
    // The check marks are recomputed on every opening from the file's Selected entry, compared
    // case-insensitively. The default entry, whose hint is empty, is checked when Selected is
    // empty, and nothing is checked when the file cannot be read.
    const QString selected = choices ? QString::fromStdString(choices->Selected) : QString();
    for (QAction* a : sub->actions())
        if (!a->isSeparator())
            a->setChecked(choices &&
                          a->data().toString().compare(selected, Qt::CaseInsensitive) == 0);
}

void TMainForm::RedirectChoiceClick(const QString& hint) {
    QMenu* sub = RedirectMenu();
    TPluginMgr* mgr = PluginManager();
    if (!sub || !mgr)
        return;
    TProgrammer& programmer = Programmer();
    // The redirect name comes from the submenu's data, set by the last PopRedirectPopup.
    programmer.PluginRedirectName = sub->menuAction()->data().toString().toStdString();
    programmer.PluginRedirect = true;
    // Without a ".zni" file the choice is not kept (the plug-in has not set one up).
    if (const TFileItem* page = ActivePage())
        (void)StoreRedirectChoice(page->FileName, programmer.PluginRedirectName, hint.toStdString(),
                                  mgr->Folders());
    // The loader commands are refreshed last, after the programmer's redirect settings have
    // changed.
    RefreshLoaderCommands();
}
