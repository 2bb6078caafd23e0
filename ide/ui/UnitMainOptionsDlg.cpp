// The main window's side of the compile and program options: the View menu's "&Compile and
// Program Options...", its offer on the first run, the install wizard of the "Program"
// drop-down, the folder search window for the programmer launch and the bootloader commands,
// and the compiler search before a compilation. The dialogs and the rules do the work; this
// file shows them and refreshes the window afterwards.

#include "compiler/cCompiler.h"
#include "platform/FileUtil.h"
#include "platform/SettingsStore.h"
#include "programmers/cProgrammerOptions.h"
#include "programmers/cProgrammers.h"
#include "shell/cShellSettings.h"
#include "ui/TorvexApplication.h"
#include "ui/UnitAddProgrammer.h"
#include "ui/UnitExplorer.h"
#include "ui/UnitFolderSearch.h"
#include "ui/UnitMain.h"
#include "ui/UnitMainProgram.h"
#include "ui/UnitOptions.h"

#include <QAction>
#include <QMenu>

void TMainForm::buildOptionsCommands() {
    QAction* options = addAction("ViewOptions", "&Compile and Program Options...");
    connect(options, &QAction::triggered, this, [this] { ShowOptions(); });
    // After the loader items and their separator, before "&Editor Options...".
    m_menuView->insertAction(Action("ViewEditorOptions"), options);

    TMainProgramState& program = ProgramState();
    program.InstallProgrammer = [this] { InstallProgrammerClick(); };
    program.Host.FolderSearch = [this](const std::string& caption, const std::string& fileName) {
        return FolderSearch(caption, {fileName});
    };
}

void TMainForm::SetSearchPlaces(std::optional<TSearchPlaces> places) {
    m_searchPlaces = places ? std::make_shared<const TSearchPlaces>(std::move(*places)) : nullptr;
}

std::optional<std::string> TMainForm::FolderSearch(const std::string& caption,
                                                   const std::vector<std::string>& names) {
    std::optional<TSearchPlaces> places;
    if (m_searchPlaces)
        places = *m_searchPlaces;
    return RunFolderSearch(this, caption, names, places);
}

void TMainForm::notifyPlugins(int code) {
    if (m_program && m_program->NotifyPlugins)
        m_program->NotifyPlugins(code);
}

void TMainForm::ShowOptions() {
    TFormOptions dlg(*m_env.Compiler, Programmer(), this);
    if (m_searchPlaces)
        dlg.Places = *m_searchPlaces;
    dlg.NotifyPlugins = [this](int code) { notifyPlugins(code); };
    dlg.exec();
    RefreshLoaderCommands();
    UpdateCaption();
    if (m_explorerLink)
        m_explorerLink->RequestParse();
}

bool TMainForm::OfferOptionsOnFirstRun() {
    if (!IsFirstRun(m_env.Settings))
        return false;
    TCompiler& compiler = *m_env.Compiler;
    if (plat::dirExists(compiler.CompilerPath) || compiler.LocateInstalled())
        return false;
    ShowOptions();
    return true;
}

void TMainForm::InstallProgrammerClick() {
    TProgrammerFlowContext context;
    context.CompilerFolder = m_env.Compiler->CompilerPath;
    if (m_searchPlaces)
        context.Places = *m_searchPlaces;
    if (!RunInstallProgrammer(Programmer(), context, this))
        return;
    // The new definition is the current programmer, not a redirect.
    Programmer().PluginRedirect = false;
    RefreshLoaderCommands();
    notifyPlugins(OptionsNotify::ProgrammerInstalled);
}

bool TMainForm::SearchForCompiler() {
    TCompiler& compiler = *m_env.Compiler;
    const std::optional<std::string> folder =
        FolderSearch(OptionsText::SearchingForCompiler, compiler.CompilerNames);
    if (!folder)
        return false;
    compiler.SetCompilerPath(*folder);
    UpdateCaption();
    if (m_explorerLink)
        m_explorerLink->RequestParse();
    return true;
}
