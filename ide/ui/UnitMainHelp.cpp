// The main window's side of the help: the help window, made when help is first asked for and
// kept for the window's life, is where every help call of the environment goes (F1 in the
// editor and in dialogs, the hint's links, "&Help Topics...").

#include "ui/UnitMain.h"

#include "platform/Folders.h"
#include "shell/cHelp.h"
#include "ui/UnitHelp.h"

void TMainForm::buildHelp() {
    addAction("HelpTopics", "&Help Topics...");
    connect(Action("HelpTopics"), &QAction::triggered, this, [this] { HelpTopicsClick(); });
    // Every window name ("WindowContext", "WindowMessage") is served by the one help window.
    SetHelpViewer(
        [this](const std::string& helpFile, const std::string&, const std::string& topic) {
            return FormHelp()->OpenTopic(helpFile, topic);
        });
}

void TMainForm::releaseHelp() {
    SetHelpViewer({});
}

TFormHelp* TMainForm::FormHelp() {
    if (!m_formHelp)
        m_formHelp = new TFormHelp(HelpFileName(), GetUserDataFolder() + "/Help", this);
    return m_formHelp;
}

void TMainForm::HelpTopicsClick() {
    (void)ShowHelpFile(HelpFileName());
}
