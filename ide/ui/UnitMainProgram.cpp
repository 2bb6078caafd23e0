// The main window's programmer commands: programming after "Compile and Program", "Program"
// and F11 through the current programmer, the "Program" drop-down, and the bootloader commands
// ("&Loader...", "Loader O&ptions..." in the View menu; "Read", "Verify", "Erase" and
// "Information" on the "Compile and Program" toolbar). The work is done by the programmer
// units; this file shows and forwards.

#include "ui/UnitMainProgram.h"

#include "compiler/cCompiler.h"
#include "platform/TextUtil.h"
#include "programmers/cProgrammers.h"
#include "shell/cFileItem.h"
#include "ui/TorvexApplication.h"
#include "ui/UnitMain.h"
#include "ui/cActionNames.h"
#include "ui/cImages.h"

#include <QAction>
#include <QMenu>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {

// One loader toolbar command: the name the action is registered under, the caption and tooltip it
// shows, its icon's name, and the command its click passes to LoaderClick.
struct LoaderAction {
    const char* name;
    const char* caption;
    const char* hint;
    const char* icon;
    TLoaderCommand command;
};

/// The four loader buttons, in toolbar order.
const LoaderAction kLoaderButtons[] = {
    {ActionName::LoaderRead, "Read", "Loader Read", "read", TLoaderCommand::Read},
    {ActionName::LoaderVerify, "Verify", "Loader Verify", "verify", TLoaderCommand::Verify},
    {ActionName::LoaderErase, "Erase", "Loader Erase MCU", "erase", TLoaderCommand::Erase},
    {ActionName::LoaderInformation, "Information", "Loader Information", "information",
     TLoaderCommand::Information},
};

/// Notification 9 to the plug-ins: the programmer or the redirect changed.
constexpr int kNotifyProgrammerChanged = 9;

} // namespace

TMainProgramState::~TMainProgramState() {
    CloseProgrammerProcess(ProgrammerProcess, Polls);
}

// Dereferences the environment's programmer without a check, so m_env.Programmer must be set
// whenever a programmer command runs.
TProgrammer& TMainForm::Programmer() const {
    return *m_env.Programmer;
}

// Only valid once buildProgramCommands has made m_program.
TMainProgramState& TMainForm::ProgramState() const {
    return *m_program;
}

// Looks up the "Program" action on the Compile toolbar and the View menu's options items, so those
// must exist before this runs. It makes the programmer state, wires the host's callbacks to the
// window, and adds the loader commands.
void TMainForm::buildProgramCommands() {
    m_program = std::make_unique<TMainProgramState>();
    TProgrammerHost& host = m_program->Host;
    host.ShowError = [this](const std::string& message) {
        SetStatus(QString::fromStdString(message), TStatusImage::Error);
    };
    host.CompilerFolder = [this] { return m_env.Compiler->CompilerPath; };
    host.RefreshLoaderCommands = [this] { RefreshLoaderCommands(); };
    host.ProcessStarted = [this] { watchProgrammerProcess(); };
    // The poll ticks every 250 ms. It is started only through host.ProcessStarted
    // (watchProgrammerProcess) and stops itself on the first tick that finds the process ended.
    m_program->ExitPoll = new QTimer(this);
    m_program->ExitPoll->setInterval(250);
    connect(m_program->ExitPoll, &QTimer::timeout, this, [this] {
        // Asking whether it runs reaps it; the record stays, as the next start expects.
        if (!IsProcessRunning(m_program->ProgrammerProcess))
            m_program->ExitPoll->stop();
    });

    // "Compile and Program", "Program" and F11 end here.
    SetProgrammerLauncher([this](const QString& hexFile, const QString& device) {
        ::LaunchProgrammer(Programmer(), m_program->ProgrammerProcess, hexFile.toStdString(),
                           device.toStdString(), m_program->Host, m_program->Polls);
    });

    // The "Program" button's drop-down chooses the current programmer.
    m_program->ProgramMenu = new QMenu(this);
    m_program->ProgramMenu->setObjectName("PopProgrammer");
    // The drop-down is rebuilt each time it is about to open, so it lists the programmers and
    // plug-ins as they are at that moment.
    connect(m_program->ProgramMenu, &QMenu::aboutToShow, this, [this] { PopProgrammerPopup(); });
    // The menu is attached only if the toolbar shows the "Program" action as a QToolButton.
    // MenuButtonPopup keeps a click on the button itself for programming; only its arrow opens the
    // menu.
    if (auto* button =
            qobject_cast<QToolButton*>(m_tbCompile->widgetForAction(Action(ActionName::Program)))) {
        button->setMenu(m_program->ProgramMenu);
        button->setPopupMode(QToolButton::MenuButtonPopup);
    }

    m_tbCompile->addSeparator();
    for (const auto& b : kLoaderButtons) {
        QAction* a = addAction(b.name, b.caption, b.icon);
        a->setToolTip(b.hint);
        // The command is copied out of the table entry so the lambda holds the value itself.
        const TLoaderCommand command = b.command;
        connect(a, &QAction::triggered, this, [this, command] { LoaderClick(command); });
        m_tbCompile->addAction(a);
    }

    // "&Loader..." and "Loader O&ptions..." with their separator, before the options items.
    QAction* loader = addAction(ActionName::ViewLoader, "&Loader...");
    QAction* loaderOptions = addAction(ActionName::ViewLoaderOptions, "Loader O&ptions...");
    connect(loader, &QAction::triggered, this, [this] { LoaderClick(TLoaderCommand::Window); });
    connect(loaderOptions, &QAction::triggered, this,
            [this] { LoaderClick(TLoaderCommand::Options); });
    // The loader items go before "Options" when that action exists, otherwise before "Editor
    // Options".
    QAction* before = Action(ActionName::ViewOptions) ? Action(ActionName::ViewOptions)
                                                      : Action(ActionName::ViewEditorOptions);
    m_menuView->insertAction(before, loader);
    m_menuView->insertAction(before, loaderOptions);
    // Kept so RefreshLoaderCommands can hide this separator together with the two loader items.
    m_program->LoaderSeparator = m_menuView->insertSeparator(before);
    // Visibility is checked again each time the View menu opens, since a loader program may have
    // appeared or gone since the last check.
    connect(m_menuView, &QMenu::aboutToShow, this, [this] { RefreshLoaderCommands(); });

    // Sets the toolbar buttons' first enabled state before any menu has been opened.
    RefreshLoaderCommands();
}

void TMainForm::watchProgrammerProcess() {
    // Only a record that holds a process is polled. Starting a timer that is already running just
    // restarts its interval.
    if (m_program->ProgrammerProcess.HasProcess())
        m_program->ExitPoll->start();
}

void TMainForm::RefreshLoaderCommands() {
    // Calls that arrive before buildProgramCommands has run do nothing.
    if (!m_program)
        return;
    // The buttons and the menu items follow two separate conditions. If the programmer enables its
    // loader commands but no loader program is found, the buttons are enabled while "&Loader..."
    // and its options item stay hidden.
    const bool enabled = Programmer().LoaderCommandsEnabled();
    for (const auto& b : kLoaderButtons)
        Action(b.name)->setEnabled(enabled);
    const bool found = !FindLoaderProgram(Programmer()).empty();
    Action(ActionName::ViewLoader)->setVisible(found);
    Action(ActionName::ViewLoaderOptions)->setVisible(found);
    m_program->LoaderSeparator->setVisible(found);
}

void TMainForm::LoaderClick(TLoaderCommand command) {
    const TFileItem* page = ActivePage();
    // With no active page the loader gets an empty file name. An empty argument list means there
    // is nothing to run, and no process starts.
    const std::vector<std::string> args =
        LoaderArguments(page ? page->FileName : std::string(), command);
    if (args.empty())
        return;
    ::RunLoader(Programmer(), m_program->ProgrammerProcess, args, m_program->Host,
                m_program->Polls);
}

// Choosing a listed programmer ends any plug-in redirect. The plug-ins hear of the change before
// the loader commands are refreshed.
void TMainForm::SelectProgrammerClick(const QString& displayName) {
    TProgrammer& programmer = Programmer();
    programmer.Select(displayName.toStdString());
    programmer.PluginRedirect = false;
    if (m_program->NotifyPlugins)
        m_program->NotifyPlugins(kNotifyProgrammerChanged);
    RefreshLoaderCommands();
}

// Only the redirect is set; Current keeps the programmer chosen before. The plug-ins are notified
// after the refresh, the reverse of SelectProgrammerClick.
void TMainForm::SelectProgrammerPluginClick(const QString& caption) {
    TProgrammer& programmer = Programmer();
    programmer.PluginRedirectName = caption.toStdString();
    programmer.PluginRedirect = true;
    RefreshLoaderCommands();
    if (m_program->NotifyPlugins)
        m_program->NotifyPlugins(kNotifyProgrammerChanged);
}

void TMainForm::PopProgrammerPopup() {
    TProgrammer& programmer = Programmer();
    // The redirect is checked before any check marks are drawn, so the marks reflect its state
    // after the check.
    ValidateRedirect(programmer, m_program->Host);
    QMenu* menu = m_program->ProgramMenu;
    menu->clear();
    QAction* install = menu->addAction("&Install New Programmer...");
    // The item is disabled while InstallProgrammer is unset, and the click checks it again before
    // calling.
    install->setEnabled(bool(m_program->InstallProgrammer));
    connect(install, &QAction::triggered, this, [this] {
        if (m_program->InstallProgrammer)
            m_program->InstallProgrammer();
    });
    menu->addSeparator();
    for (const auto& p : programmer.Items) {
        const QString name = QString::fromStdString(p.DisplayName);
        QAction* a = menu->addAction(name);
        a->setCheckable(true);
        // Names are compared ignoring case. While a plug-in redirect is on, no listed programmer
        // is checked.
        a->setChecked(!programmer.PluginRedirect &&
                      plat::iequals(p.DisplayName, programmer.Current.DisplayName));
        connect(a, &QAction::triggered, this, [this, name] { SelectProgrammerClick(name); });
    }
    const std::vector<std::string> plugins =
        m_program->ProgrammerPlugins ? m_program->ProgrammerPlugins() : std::vector<std::string>{};
    // With no programmer plug-ins the menu ends after the programmer list, with no trailing
    // separator.
    if (plugins.empty())
        return;
    menu->addSeparator();
    for (const auto& caption : plugins) {
        const QString text = QString::fromStdString(caption);
        QAction* a = menu->addAction(TorvexIcon("plugin"), text);
        a->setCheckable(true);
        a->setChecked(programmer.PluginRedirect &&
                      plat::iequals(caption, programmer.PluginRedirectName));
        connect(a, &QAction::triggered, this, [this, text] { SelectProgrammerPluginClick(text); });
    }
}

// Returns null until buildProgramCommands has run.
QMenu* TMainForm::ProgrammerMenu() const {
    return m_program ? m_program->ProgramMenu : nullptr;
}
