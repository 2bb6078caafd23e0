// The main window's plug-in toolbar: buttons built from the toolbar's model with the plug-ins'
// icons, their enable rules, the "Plugin" toggle (enabled while the toolbar has entries), the
// "Customise Plugin Toolbar..." dialog, and following the definitions when they change.

#include "ui/UnitMainPluginMenu.h"

#include "plugins/cPluginMenu.h"
#include "plugins/cPluginMgr.h"
#include "plugins/cPluginToolbar.h"
#include "shell/cFileItem.h"
#include "ui/UnitMain.h"
#include "ui/UnitPluginToolbar.h"
#include "ui/cActionNames.h"

#include "platform/SettingsStore.h"
#include "ui/TorvexApplication.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>

namespace {

/// The property of a toolbar button that names its definition file.
constexpr const char* kEntryProperty = "pluginEntryFile";

} // namespace

// Builds the plug-in toolbar. The model is created and loaded from the settings only when a
// plug-in manager exists. Otherwise it stays null, and `BuildPluginToolbar` leaves the toolbar
// empty. The model must be loaded before `BuildPluginToolbar` runs, because that call reads its
// entries.
void TMainForm::buildPluginToolbar() {
    TMainPluginMenuState& s = *m_pluginMenu;
    if (TPluginMgr* mgr = PluginManager()) {
        s.Toolbar = std::make_unique<TPluginToolbar>(*mgr);
        s.Toolbar->LoadFromRegistry(m_env.Settings);
    }

    // The customise command goes at the end of the toolbars menu, after a separator. Each time
    // that menu opens, the "Plugin" toggle's enabled state is refreshed.
    QAction* customise = addAction(ActionName::PopToolCustPlugin, "Customise Plugin Toolbar...");
    connect(customise, &QAction::triggered, this, [this] { PopToolCustPluginClick(); });
    m_menuToolbars->addSeparator();
    m_menuToolbars->addAction(customise);
    connect(m_menuToolbars, &QMenu::aboutToShow, this, [this] { updatePluginToggle(); });

    // Page loads, finished compiles and selection changes all recompute which buttons are enabled.
    connect(this, &TMainForm::PageLoaded, this, [this] { UpdatePluginToolbarState(); });
    connect(this, &TMainForm::CompileFinished, this, [this] { UpdatePluginToolbarState(); });
    // The selection rule is kept current as the selection changes.
    connect(m_editor, &QsciScintilla::selectionChanged, this,
            [this] { UpdatePluginToolbarState(); });

    BuildPluginToolbar();
    // Shown with its buttons; the stored toolbar positions may hide it again.
    showPluginToolbarIfUsed();
}

TPluginToolbar* TMainForm::PluginToolbarModel() const {
    return m_pluginMenu ? m_pluginMenu->Toolbar.get() : nullptr;
}

void TMainForm::BuildPluginToolbar() {
    const TPluginToolbar* model = PluginToolbarModel();
    // The action list is copied before `clear()`, because `clear()` empties it. Only actions
    // parented to the toolbar are deleted. `deleteLater` defers each deletion to the event loop
    // instead of freeing the action during this call.
    const QList<QAction*> old = m_tbPlugin->actions();
    m_tbPlugin->clear();
    for (QAction* a : old)
        if (a->parent() == m_tbPlugin)
            a->deleteLater();
    if (!model)
        return;
    // Separator entries become toolbar separators. These have no `kEntryProperty`, so
    // `UpdatePluginToolbarState` disables them.
    for (const TPluginSpeed& e : model->Entries()) {
        if (e.EntryKind == TPluginSpeed::Separator) {
            m_tbPlugin->addSeparator();
            continue;
        }
        // The tooltip keeps the full caption, while the button shows the shorter text from
        // `PluginButtonCaption`.
        const QString hint = QString::fromStdString(e.EntryCaption);
        auto* a =
            new QAction(QString::fromStdString(PluginButtonCaption(e.EntryCaption)), m_tbPlugin);
        a->setToolTip(hint);
        a->setIcon(PluginIcon(e.EntryImage));
        const QString file = QString::fromStdString(e.EntryFile);
        a->setProperty(kEntryProperty, file);
        // The file name is captured by value, so a click looks up the definition by file at the
        // time of the click.
        connect(a, &QAction::triggered, this, [this, file] { PluginMenuItemClick(file); });
        m_tbPlugin->addAction(a);
    }
    UpdatePluginToolbarState();
    updatePluginToggle();
}

// The enable state is computed once, from the active page's file name (empty with no page) and
// whether the editor has a selection, and then applied to every action.
void TMainForm::UpdatePluginToolbarState() {
    const TFileItem* page = ActivePage();
    const TPluginEnableState state =
        PluginEnableStateFor(page ? page->FileName : std::string(), m_editor->hasSelectedText());
    for (QAction* a : m_tbPlugin->actions()) {
        const QString file = a->property(kEntryProperty).toString();
        // Any action without an entry file, such as a separator, is disabled.
        if (file.isEmpty()) {
            a->setEnabled(false); // separators
            continue;
        }
        // An entry whose definition file is no longer known is disabled instead of left clickable.
        const TPlugin* def = findPluginDefinition(file.toStdString());
        if (!def) {
            a->setEnabled(false);
            continue;
        }
        // When `PluginEnabled` gives no answer, the action keeps whatever enabled state it already
        // has.
        if (auto enabled = PluginEnabled(*def, state))
            a->setEnabled(*enabled);
    }
}

void TMainForm::updatePluginToggle() {
    const TPluginToolbar* model = PluginToolbarModel();
    // The toggle follows `Count()`, the model's entries, while `showPluginToolbarIfUsed` decides
    // visibility by `PluginCount()`.
    m_tbPlugin->toggleViewAction()->setEnabled(model && model->Count() > 0);
}

void TMainForm::showPluginToolbarIfUsed() {
    const TPluginToolbar* model = PluginToolbarModel();
    m_tbPlugin->setVisible(model && model->PluginCount() > 0);
}

// The model is synchronised with the new definitions before the buttons are rebuilt from it. The
// plug-in menu is rebuilt last.
void TMainForm::PluginDefinitionsChanged() {
    if (!m_pluginMenu)
        return;
    if (TPluginToolbar* model = PluginToolbarModel())
        model->Synchronise();
    BuildPluginToolbar();
    showPluginToolbarIfUsed();
    BuildPluginMenu();
}

// Does nothing without a manager or a model. When the dialog reports a change, the manager reloads
// and the icon strips are rebuilt before the buttons, so the new buttons take the new icons.
void TMainForm::PopToolCustPluginClick() {
    TPluginMgr* mgr = PluginManager();
    TPluginToolbar* model = PluginToolbarModel();
    if (!mgr || !model)
        return;
    TFormPluginToolbar dlg(*mgr, *model, this);
    dlg.OnToolbarChanged = [this, mgr] {
        mgr->Reload();
        rebuildPluginImages();
        PluginDefinitionsChanged();
    };
    dlg.exec();
}

// Only ever hides the toolbar. It never shows it.
void TMainForm::LoadPluginToolbarVisibility() {
    // A toolbar shown at the last start stays hidden while it has no button.
    const TPluginToolbar* model = PluginToolbarModel();
    if (!model || model->PluginCount() == 0)
        m_tbPlugin->hide();
}

// Without a model there is nothing to save, and the stored settings are left as they are.
void TMainForm::SavePluginToolbar(TSettingsStore& store) const {
    if (const TPluginToolbar* model = PluginToolbarModel())
        model->SaveToRegistry(store);
}
