#include "ui/UnitAddProgrammer.h"

#include "platform/TextUtil.h"
#include "programmers/cProgrammers.h"
#include "ui/UnitFolderSearch.h"
#include "ui/cDialogs.h"
#include "ui/cSearchRunner.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr const char* kExampleText = "EPICWin Example : -pPIC$target-device$ $hex-filename$";

QLabel* textLabel(const char* text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

/// A page of one explaining text and one named field below it; returns the field.
QLineEdit* fieldPage(QStackedWidget* pages, const char* text, const char* label, const char* name) {
    auto* page = new QWidget(pages);
    auto* edit = new QLineEdit(page);
    edit->setObjectName(name);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(textLabel(text, page));
    auto* form = new QFormLayout;
    form->addRow(label, edit);
    layout->addLayout(form);
    layout->addStretch();
    return edit;
}

/// Sets a line edit's text only when it differs, so that typing keeps its cursor.
void setEditText(QLineEdit* edit, const std::string& text) {
    const QString t = QString::fromStdString(text);
    if (edit->text() != t)
        edit->setText(t);
}

} // namespace

TFormAddProgrammer::TFormAddProgrammer(TProgrammer& programmer, QWidget* parent)
    : QDialog(parent), m_programmer(programmer), m_wizard(programmer) {
    setObjectName("FormAddProgrammer");
    setWindowTitle("Install New Programmer");
    setModal(true);
    m_runner = new TSearchRunner(this);
    connect(m_runner, &TSearchRunner::Progress, this, [this](const QString& folder) {
        m_wizard.SearchProgress(folder.toStdString());
        m_path->setText(folder);
    });
    connect(m_runner, &TSearchRunner::Finished, this, &TFormAddProgrammer::searchFinished);
    buildPages();
    resize(480, 300);
}

TFormAddProgrammer::~TFormAddProgrammer() {
    m_runner->Stop();
}

void TFormAddProgrammer::SetPlaces(std::optional<TSearchPlaces> places) {
    m_runner->Places = std::move(places);
}

bool TFormAddProgrammer::Searching() const {
    return m_runner->Running();
}

void TFormAddProgrammer::buildPages() {
    m_title = new QLabel(this);
    m_title->setObjectName("LabelTitle");
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName("Pages");

    // 0: Available Programmers
    auto* p0 = new QWidget(m_pages);
    m_catalogue = new QListWidget(p0);
    m_catalogue->setObjectName("ListCatalogue");
    m_installSelected = new QRadioButton("Install selected programmer", p0);
    m_installSelected->setObjectName("RadioInstallSelected");
    m_customEntry = new QRadioButton("Create a custom programmer entry", p0);
    m_customEntry->setObjectName("RadioCustomEntry");
    m_installSelected->setChecked(true);
    auto* l0 = new QVBoxLayout(p0);
    l0->addWidget(m_catalogue);
    l0->addWidget(m_installSelected);
    l0->addWidget(m_customEntry);
    connect(m_catalogue, &QListWidget::currentRowChanged, this, [this] {
        pull();
        push();
    });
    connect(m_installSelected, &QRadioButton::toggled, this, [this] {
        pull();
        push();
    });

    // 1: Select Options
    auto* p1 = new QWidget(m_pages);
    m_maximize = new QCheckBox("Maximize MPLAB", p1);
    m_maximize->setObjectName("CheckMaximize");
    m_start = new QCheckBox("Automatically start the default MPLAB programmer", p1);
    m_start->setObjectName("CheckStart");
    auto* l1 = new QVBoxLayout(p1);
    l1->addWidget(textLabel("There are a number of optional parameters you can use when "
                            "starting MPLAB.  Please select the options you want to use from "
                            "the following:",
                            p1));
    l1->addWidget(m_maximize);
    l1->addWidget(m_start);
    l1->addStretch();
    connect(m_maximize, &QCheckBox::toggled, this, [this] { pull(); });
    connect(m_start, &QCheckBox::toggled, this, [this] { pull(); });

    // 2: Development Mode
    auto* p2 = new QWidget(m_pages);
    m_modes = new QListWidget(p2);
    m_modes->setObjectName("ListModes");
    auto* l2 = new QVBoxLayout(p2);
    l2->addWidget(textLabel("Please select the default development mode you would like to use "
                            "when MPLAB is started by Torvex IDE",
                            p2));
    l2->addWidget(m_modes);
    connect(m_modes, &QListWidget::currentRowChanged, this, [this] { pull(); });

    // 3: Select Display Name; 4: Select Programmer Executable. Typing changes which buttons
    // the wizard allows at once.
    m_displayName = fieldPage(m_pages,
                              "Type in the name of the programmer to be displayed in the Torvex "
                              "IDE drop down selection boxes.  For example, Zarnoth Loader. The "
                              "name is for display purposes only, and can be anything you like.",
                              "Display Name :", "EditDisplayName");
    m_executable = fieldPage(m_pages,
                             "Type in the name of the programmer executable name. For example, "
                             "epicwin.exe or meloader.exe.  Don't include the pathname, just the "
                             "executable name.",
                             "Programmer Filename :", "EditExecutable");
    for (QLineEdit* edit : {m_displayName, m_executable})
        connect(edit, &QLineEdit::textEdited, this, [this] {
            pull();
            push();
        });
    QWidget* p3 = m_displayName->parentWidget();
    QWidget* p4 = m_executable->parentWidget();

    // 5: Select Programmer Path
    auto* p5 = new QWidget(m_pages);
    m_path = new QLabel(p5);
    m_path->setObjectName("LabelPath");
    m_path->setFont(bold);
    m_path->setTextFormat(Qt::PlainText);
    m_path->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_findAuto = new QPushButton("Find Automatically...", p5);
    m_findAuto->setObjectName("ButtonFindAutomatically");
    m_findManually = new QPushButton("Find Manually...", p5);
    m_findManually->setObjectName("ButtonFindManually");
    auto* l5 = new QVBoxLayout(p5);
    l5->addWidget(textLabel("Torvex IDE can automatically search for the path that contains the "
                            "programmer executable, or you can choose it manually.",
                            p5));
    l5->addWidget(m_path);
    auto* b5 = new QHBoxLayout;
    b5->addWidget(m_findAuto);
    b5->addWidget(m_findManually);
    b5->addStretch();
    l5->addLayout(b5);
    l5->addStretch();
    connect(m_findAuto, &QPushButton::clicked, this, [this] { findAutomaticallyClick(); });
    connect(m_findManually, &QPushButton::clicked, this, [this] { findManuallyClick(); });

    // 6: Select Parameters
    auto* p6 = new QWidget(m_pages);
    m_exampleLink = new QLabel("<a href=\"example\">Click here to view an example</a>", p6);
    m_exampleLink->setObjectName("LabelExampleLink");
    m_exampleLink->setTextFormat(Qt::RichText);
    m_example = new QLabel(kExampleText, p6);
    m_example->setObjectName("LabelExample");
    m_example->setTextFormat(Qt::PlainText);
    m_params = new QLineEdit(p6);
    m_params->setObjectName("EditParams");
    auto* l6 = new QVBoxLayout(p6);
    l6->addWidget(textLabel("Torvex IDE enables you to pass certain parameters when the "
                            "programmer is started. You can also 'bind' hex filenames and "
                            "target devices using $hex-filename$ and $target-device$ "
                            "respectively.",
                            p6));
    l6->addWidget(m_exampleLink);
    l6->addWidget(m_example);
    auto* f6 = new QFormLayout;
    f6->addRow("Parameters :", m_params);
    l6->addLayout(f6);
    l6->addStretch();
    connect(m_exampleLink, &QLabel::linkActivated, this, [this] {
        m_wizard.ExampleShown = true;
        push();
    });
    connect(m_params, &QLineEdit::textEdited, this, [this] { pull(); });

    for (QWidget* p : {p0, p1, p2, p3, p4, p5, p6})
        m_pages->addWidget(p);

    m_back = new QPushButton("< Back", this);
    m_back->setObjectName("ButtonBack");
    m_next = new QPushButton("Next >", this);
    m_next->setObjectName("ButtonNext");
    m_cancel = new QPushButton("Cancel", this);
    m_cancel->setObjectName("ButtonCancel");
    m_next->setDefault(true);
    connect(m_back, &QPushButton::clicked, this, [this] { backClick(); });
    connect(m_next, &QPushButton::clicked, this, [this] { nextClick(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { cancelClick(); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_back);
    buttons->addWidget(m_next);
    buttons->addSpacing(12);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    layout->addWidget(m_pages, 1);
    layout->addLayout(buttons);
}

void TFormAddProgrammer::Open(int startPage) {
    m_runner->Stop();
    m_wizard.Open(startPage);
    m_pushing = true;
    m_catalogue->clear();
    for (const auto& name : m_wizard.CatalogueNames)
        m_catalogue->addItem(QString::fromStdString(name));
    m_modes->clear();
    for (const auto& name : m_wizard.ModeNames)
        m_modes->addItem(QString::fromStdString(name));
    m_pushing = false;
    push();
    focusPage();
}

void TFormAddProgrammer::OpenForEdit() {
    Open(WizardPage::Executable);
    m_wizard.OpenForEdit();
    push();
    focusPage();
}

void TFormAddProgrammer::pull() {
    if (m_pushing)
        return;
    m_wizard.CatalogueIndex = m_catalogue->currentRow();
    m_wizard.InstallFromCatalogue = m_installSelected->isChecked();
    m_wizard.MaximizeMPLAB = m_maximize->isChecked();
    m_wizard.StartMPLAB = m_start->isChecked();
    m_wizard.ModeIndex = m_modes->currentRow();
    // Typed text is kept exactly as typed.
    m_wizard.DisplayName = m_displayName->text().toStdString();
    m_wizard.ExecutableName = m_executable->text().toStdString();
    m_wizard.Params = m_params->text().toStdString();
}

void TFormAddProgrammer::push() {
    m_pushing = true;
    const TAddProgrammerWizard& w = m_wizard;
    setWindowTitle(QString::fromStdString(w.Caption()));
    m_title->setText(QString::fromStdString(w.PageTitle()));
    m_pages->setCurrentIndex(w.Page);
    m_catalogue->setCurrentRow(w.CatalogueIndex);
    m_installSelected->setChecked(w.InstallFromCatalogue);
    m_customEntry->setChecked(!w.InstallFromCatalogue);
    m_maximize->setChecked(w.MaximizeMPLAB);
    m_start->setChecked(w.StartMPLAB);
    m_modes->setCurrentRow(w.ModeIndex);
    setEditText(m_displayName, w.DisplayName);
    setEditText(m_executable, w.ExecutableName);
    setEditText(m_params, w.Params);
    m_path->setText(QString::fromStdString(w.PathLabel));
    m_path->setToolTip(m_path->text());
    m_exampleLink->setVisible(!w.ExampleShown);
    m_example->setVisible(w.ExampleShown);
    m_next->setEnabled(w.NextEnabled());
    m_back->setEnabled(w.BackEnabled());
    m_findAuto->setEnabled(w.PathButtonsEnabled());
    m_findManually->setEnabled(w.PathButtonsEnabled());
    m_cancel->setText(QString::fromStdString(w.CancelCaption()));
    m_pushing = false;
}

void TFormAddProgrammer::focusPage() {
    switch (m_wizard.Page) {
    case WizardPage::DisplayName:
        m_displayName->setFocus();
        break;
    case WizardPage::Executable:
        m_executable->setFocus();
        break;
    case WizardPage::Path:
        m_findAuto->setFocus();
        break;
    case WizardPage::Parameters:
        m_params->setFocus();
        break;
    default:
        break;
    }
}

void TFormAddProgrammer::nextClick() {
    pull();
    const int before = m_wizard.Page;
    const TWizardStep step = m_wizard.Next();
    push();
    if (!step.Message.empty())
        ShowMessageDialog(QString::fromStdString(step.Message), TMsgDlgType::Information, mbOK);
    if (step.Result == TWizardStep::Finished) {
        accept();
        return;
    }
    if (m_wizard.Page != before)
        focusPage();
}

void TFormAddProgrammer::backClick() {
    pull();
    m_wizard.Back();
    push();
    focusPage();
}

void TFormAddProgrammer::cancelClick() {
    if (m_runner->Running()) {
        // A running search is stopped; the window stays.
        m_runner->Cancel();
        return;
    }
    if (m_wizard.IsLastPage())
        accept();
    else
        reject();
}

void TFormAddProgrammer::findAutomaticallyClick() {
    pull();
    if (m_wizard.FindInKnownFolder()) {
        push();
        return;
    }
    if (!m_runner->Start({plat::trim(m_wizard.ExecutableName)}))
        return;
    m_wizard.SearchStarted();
    push();
}

void TFormAddProgrammer::searchFinished(bool cancelled, bool found, const QString& folder) {
    m_wizard.SearchEnded(cancelled, found, folder.toStdString());
    push();
}

void TFormAddProgrammer::findManuallyClick() {
    TFolderDlg dlg;
    dlg.Caption = "Select Folder";
    dlg.Status =
        "Please select the folder that contains the PIC programmer you want Torvex IDE to use:";
    dlg.Selection = "/";
    if (auto folder = dlg.Execute(this)) {
        m_wizard.FolderChosen(folder->toStdString());
        push();
    }
}

void TFormAddProgrammer::done(int result) {
    // Closing the window in any way stops a running search.
    if (m_runner->Running()) {
        m_runner->Stop();
        m_wizard.Searching = false;
    }
    QDialog::done(result);
}

bool RunInstallProgrammer(TProgrammer& programmer, const TProgrammerFlowContext& context,
                          QWidget* parent) {
    TFormAddProgrammer window(programmer, parent);
    window.SetPlaces(context.Places);
    TAddProgrammerWizard& wizard = window.Wizard();
    if (!context.CatalogueFile.empty())
        wizard.CatalogueFile = context.CatalogueFile;
    wizard.KnownFolder = context.CompilerFolder;
    window.Open(WizardPage::Available);
    if (window.exec() != QDialog::Accepted)
        return false;
    InstallFromWizard(programmer, wizard, [&](const std::string& caption, const std::string& name) {
        return RunFolderSearch(parent, caption, {name}, context.Places);
    });
    return true;
}

bool RunEditProgrammer(TProgrammer& programmer, const TProgrammerFlowContext& context,
                       QWidget* parent) {
    TFormAddProgrammer window(programmer, parent);
    window.SetPlaces(context.Places);
    TAddProgrammerWizard& wizard = window.Wizard();
    if (!context.CatalogueFile.empty())
        wizard.CatalogueFile = context.CatalogueFile;
    wizard.KnownFolder = context.CompilerFolder;
    window.OpenForEdit();
    if (window.exec() != QDialog::Accepted)
        return false;
    ApplyEditFromWizard(programmer, wizard);
    return true;
}
