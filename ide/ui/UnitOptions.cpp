/*
 * Builds the options dialog with one tab for the compiler folder and one for the programmer
 * definitions, and passes every button on to the compiler, programmer and search-runner objects it
 * was given. The compiler label acts as the dialog's view of the folder. Searches, the manual
 * picker and the short "Working..." timer all write to it, and done() reads it back into the
 * compiler on OK only when it holds an absolute path. A background search reports progress into
 * the label and ends in searchFinished. While it runs, the automatic button cancels and the manual
 * button is disabled. showEvent resets the label, the button states and the programmer list each
 * time the dialog opens.
 */
#include "ui/UnitOptions.h"

#include "compiler/cCompiler.h"
#include "platform/FileUtil.h"
#include "programmers/cProgrammerOptions.h"
#include "programmers/cProgrammers.h"
#include "shell/cHelp.h"
#include "ui/UnitAddProgrammer.h"
#include "ui/cDialogs.h"
#include "ui/cSearchRunner.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
/// How long "Working..." shows before a folder found through the installation record.
constexpr int kWorkingMs = 500;
} // namespace

TFormOptions::TFormOptions(TCompiler& compiler, TProgrammer& programmer, QWidget* parent)
    : QDialog(parent), m_compiler(compiler), m_programmer(programmer) {
    setObjectName("FormOptions");
    setWindowTitle("Compile and Program Options");
    setModal(true);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName("Tabs");

    auto* compilerPage = new QWidget(m_tabs);
    m_compilerLabel = new QLabel(compilerPage);
    m_compilerLabel->setObjectName("LabelCompiler");
    QFont bold = m_compilerLabel->font();
    bold.setBold(true);
    m_compilerLabel->setFont(bold);
    m_compilerLabel->setTextFormat(Qt::PlainText);
    // An ignored horizontal size hint keeps a long path from widening the dialog; the tooltip set
    // alongside the text still shows all of it.
    m_compilerLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_findAuto = new QPushButton("Find Automatically...", compilerPage);
    m_findAuto->setObjectName("ButtonFindAutomatically");
    m_findManually = new QPushButton("Find Manually...", compilerPage);
    m_findManually->setObjectName("ButtonFindManually");
    auto* cl = new QVBoxLayout(compilerPage);
    cl->addWidget(m_compilerLabel);
    auto* cb = new QHBoxLayout;
    cb->addWidget(m_findAuto);
    cb->addWidget(m_findManually);
    cb->addStretch();
    cl->addLayout(cb);
    cl->addStretch();
    m_tabs->addTab(compilerPage, "Compiler");

    auto* programmerPage = new QWidget(m_tabs);
    auto* caption = new QLabel("Default Programmer", programmerPage);
    m_programmers = new QComboBox(programmerPage);
    m_programmers->setObjectName("ComboProgrammers");
    m_edit = new QPushButton("Edit...", programmerPage);
    m_edit->setObjectName("ButtonEdit");
    m_install = new QPushButton("Install New Programmer...", programmerPage);
    m_install->setObjectName("ButtonInstall");
    m_delete = new QPushButton("Delete Programmer Entry", programmerPage);
    m_delete->setObjectName("ButtonDelete");
    auto* pl = new QVBoxLayout(programmerPage);
    pl->addWidget(caption);
    auto* row = new QHBoxLayout;
    row->addWidget(m_programmers, 1);
    row->addWidget(m_edit);
    pl->addLayout(row);
    auto* pb = new QHBoxLayout;
    pb->addWidget(m_install);
    pb->addWidget(m_delete);
    pb->addStretch();
    pl->addLayout(pb);
    pl->addStretch();
    m_tabs->addTab(programmerPage, "Programmer");

    m_ok = new QPushButton("OK", this);
    m_ok->setObjectName("ButtonOK");
    m_ok->setDefault(true);
    m_help = new QPushButton("Help", this);
    m_help->setObjectName("ButtonHelp");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_help);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs, 1);
    layout->addLayout(buttons);
    resize(460, 200);

    m_runner = new TSearchRunner(this);
    // Single shot: after LocateInstalled succeeds, the label shows "Working..." for kWorkingMs and
    // then the folder text for CompilerPath as it then stands.
    m_working = new QTimer(this);
    m_working->setSingleShot(true);
    connect(m_working, &QTimer::timeout, this, [this] {
        setCompilerLabel(QString::fromStdString(CompilerFolderText(m_compiler.CompilerPath)));
    });
    // While a search runs, each progress text replaces the label; the final text comes from
    // searchFinished.
    connect(m_runner, &TSearchRunner::Progress, this, &TFormOptions::setCompilerLabel);
    connect(m_runner, &TSearchRunner::Finished, this, &TFormOptions::searchFinished);
    connect(m_findAuto, &QPushButton::clicked, this, [this] { findAutomaticallyClick(); });
    connect(m_findManually, &QPushButton::clicked, this, [this] { findManuallyClick(); });
    // activated fires only for a user's pick, not for setCurrentIndex, so refillProgrammers never
    // re-selects a programmer.
    connect(m_programmers, &QComboBox::activated, this, [this](int index) {
        // The choice takes effect at once; closing with Escape keeps it.
        m_programmer.Select(m_programmers->itemText(index).toStdString());
    });
    connect(m_edit, &QPushButton::clicked, this, [this] { editClick(); });
    connect(m_install, &QPushButton::clicked, this, [this] { installClick(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { deleteClick(); });
    connect(m_ok, &QPushButton::clicked, this, [this] { accept(); });
    connect(m_help, &QPushButton::clicked, this, [this] { helpClick(); });
}

TFormOptions::~TFormOptions() {
    // The runner is a child of the dialog and is destroyed after this body, so any running search
    // is stopped first.
    m_runner->Stop();
}

bool TFormOptions::Searching() const {
    return m_runner->Running();
}

void TFormOptions::setCompilerLabel(const QString& text) {
    m_compilerLabel->setText(text);
    // The tooltip carries the whole text because the label may be cut short by its ignored width.
    m_compilerLabel->setToolTip(text);
}

// Rebuilds the list from the programmer's names and selects the one equal to DisplayName. With
// names {"A","B"} and display "B", count() is 1 when "B" is added, so row 1 is selected. If no
// name matches, selected stays -1 and the combo shows no current item. With duplicate names the
// last match wins.
void TFormOptions::refillProgrammers() {
    m_programmers->clear();
    std::vector<std::string> names;
    m_programmer.GetNames(names);
    int selected = -1;
    for (const auto& name : names) {
        if (name == m_programmer.DisplayName())
            selected = m_programmers->count();
        m_programmers->addItem(QString::fromStdString(name));
    }
    m_programmers->setCurrentIndex(selected);
}

void TFormOptions::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    setCompilerLabel(QString::fromStdString(CompilerFolderText(m_compiler.CompilerPath)));
    // The button may have been left reading "Cancel" if a previous showing closed mid-search.
    m_findAuto->setText(OptionsText::FindAutomatically);
    m_findManually->setEnabled(true);
    refillProgrammers();
    m_ok->setFocus();
}

void TFormOptions::keyPressEvent(QKeyEvent* e) {
    // Only a plain F1 opens help; everything else, Escape included, goes to QDialog's handling.
    if (e->key() == Qt::Key_F1 && e->modifiers() == Qt::NoModifier) {
        helpClick();
        return;
    }
    QDialog::keyPressEvent(e);
}

// The same button starts and cancels a search. A cancel is reported later through Finished, with
// cancelled set, and lands in searchFinished.
void TFormOptions::findAutomaticallyClick() {
    if (m_runner->Running()) {
        m_runner->Cancel();
        return;
    }
    // When the installation record already gives the folder, no search runs: the label shows
    // "Working..." until the timer puts the folder in.
    if (m_compiler.LocateInstalled()) {
        setCompilerLabel(OptionsText::Working);
        m_working->start(kWorkingMs);
        return;
    }
    // Places is copied at every start, so a change to the public member takes effect at the next
    // search.
    m_runner->Places = Places;
    // A search that fails to start leaves both buttons in their normal state.
    if (!m_runner->Start(m_compiler.CompilerNames))
        return;
    m_findAuto->setText(OptionsText::CancelSearch);
    m_findManually->setEnabled(false);
}

void TFormOptions::searchFinished(bool cancelled, bool found, const QString& folder) {
    // Cancelled restores the stored folder. Found stores the folder at once and shows it.
    // Otherwise a placeholder is shown and the stored path is left alone.
    if (cancelled) {
        setCompilerLabel(QString::fromStdString(CompilerFolderText(m_compiler.CompilerPath)));
    } else if (found) {
        m_compiler.SetCompilerPath(folder.toStdString());
        setCompilerLabel(folder);
    } else {
        setCompilerLabel(OptionsText::UnableToLocate);
    }
    m_findAuto->setText(OptionsText::FindAutomatically);
    m_findAuto->setEnabled(true);
    m_findManually->setEnabled(true);
}

void TFormOptions::findManuallyClick() {
    TFolderDlg dlg;
    dlg.Caption = "Select Folder";
    dlg.Status = "Please select the folder that contains the Torvex compiler:";
    // The picker opens in the current compiler folder when it exists on disk, otherwise at the
    // filesystem root.
    dlg.Selection = plat::dirExists(m_compiler.CompilerPath)
                        ? QString::fromStdString(m_compiler.CompilerPath)
                        : QString("/");
    if (auto folder = dlg.Execute(this)) {
        m_compiler.SetCompilerPath(folder->toStdString());
        setCompilerLabel(*folder);
    }
    // Focus returns to OK whether or not a folder was picked.
    m_ok->setFocus();
}

void TFormOptions::installClick() {
    TProgrammerFlowContext context;
    context.CompilerFolder = m_compiler.CompilerPath;
    context.Places = Places;
    context.CatalogueFile = CatalogueFile;
    // Only a completed install refreshes the list and tells the plug-ins; a cancelled wizard
    // changes neither.
    if (RunInstallProgrammer(m_programmer, context, this)) {
        refillProgrammers();
        if (NotifyPlugins)
            NotifyPlugins(OptionsNotify::ProgrammerInstalled);
    }
    m_programmers->setFocus();
}

void TFormOptions::editClick() {
    TProgrammerFlowContext context;
    context.CompilerFolder = m_compiler.CompilerPath;
    context.Places = Places;
    context.CatalogueFile = CatalogueFile;
    if (RunEditProgrammer(m_programmer, context, this))
        refillProgrammers();
}

void TFormOptions::deleteClick() {
    // The name comes from the combo's current text, which is empty when nothing is selected;
    // CheckDeleteProgrammer decides whether to ask or only to inform.
    const std::string name = m_programmers->currentText().toStdString();
    const TDeleteCheck check = CheckDeleteProgrammer(m_programmer, name);
    // When Ask is false the message only informs and nothing is deleted.
    if (!check.Ask) {
        ShowMessageDialog(QString::fromStdString(check.Message), TMsgDlgType::Information, mbOK);
    } else if (ShowMessageDialog(QString::fromStdString(check.Message), TMsgDlgType::Information,
                                 mbYes | mbNo) == mrYes) {
        if (m_programmer.Delete(name)) {
            refillProgrammers();
            if (NotifyPlugins)
                NotifyPlugins(OptionsNotify::ProgrammerDeleted);
        }
    }
    m_programmers->setFocus();
}

void TFormOptions::helpClick() {
    ShowHelpTopic(HelpFileName(), "WindowContext", OptionsText::HelpTopic);
}

void TFormOptions::done(int result) {
    // done() runs for OK, Escape and closing alike. The pending "Working..." timer is stopped so
    // it cannot rewrite the label after the dialog has gone.
    m_working->stop();
    if (m_runner->Running()) {
        // The label shows a folder being searched, not a folder found.
        m_runner->Stop();
        setCompilerLabel(QString::fromStdString(CompilerFolderText(m_compiler.CompilerPath)));
    }
    m_findAuto->setText(OptionsText::FindAutomatically);
    m_findManually->setEnabled(true);
    // A placeholder ("[not defined]", "[unable to locate]", "Working...") names no folder and
    // changes nothing, even where the current folder happens to hold one of that name.
    const std::string text = m_compilerLabel->text().toStdString();
    // For example, an accepted label "/opt/torvex" is stored, while "[not defined]" is not an
    // absolute path and changes nothing. A rejected dialog stores nothing.
    if (result == QDialog::Accepted && plat::isAbsolutePath(text))
        m_compiler.SetCompilerPath(text);
    QDialog::done(result);
}
