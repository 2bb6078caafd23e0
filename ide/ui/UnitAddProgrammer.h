#pragma once
// The "Install New Programmer" wizard window: seven pages without tabs, a bold title, "< Back",
// "Next >" and "Cancel" ("Finished" on the last page). The rules live in TAddProgrammerWizard;
// the window mirrors its fields in the controls, forwards the buttons and shows its messages.

#include "programmers/cAddProgrammer.h"
#include "programmers/cSearchThread.h"

#include <QDialog>
#include <optional>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class TProgrammer;
class TSearchRunner;

class TFormAddProgrammer : public QDialog {
    Q_OBJECT
public:
    explicit TFormAddProgrammer(TProgrammer& programmer, QWidget* parent = nullptr);
    ~TFormAddProgrammer() override;

    TAddProgrammerWizard& Wizard() { return m_wizard; }
    /// Where "Find Automatically..." searches; unset, the default places of this machine.
    void SetPlaces(std::optional<TSearchPlaces> places);

    /// Opens on a page (0 installs, 4 edits); show the window modally afterwards.
    void Open(int startPage);
    /// Opens on page 4 with the current definition.
    void OpenForEdit();

    // The controls, for the callers' and the tests' eyes.
    QStackedWidget* Pages() const { return m_pages; }
    QLabel* TitleLabel() const { return m_title; }
    QListWidget* CatalogueList() const { return m_catalogue; }
    QRadioButton* InstallSelectedRadio() const { return m_installSelected; }
    QRadioButton* CustomEntryRadio() const { return m_customEntry; }
    QCheckBox* MaximizeCheck() const { return m_maximize; }
    QCheckBox* StartCheck() const { return m_start; }
    QListWidget* ModeList() const { return m_modes; }
    QLineEdit* DisplayNameEdit() const { return m_displayName; }
    QLineEdit* ExecutableEdit() const { return m_executable; }
    QLabel* PathLabel() const { return m_path; }
    QPushButton* FindAutomaticallyButton() const { return m_findAuto; }
    QPushButton* FindManuallyButton() const { return m_findManually; }
    QLabel* ExampleLink() const { return m_exampleLink; }
    QLabel* ExampleLabel() const { return m_example; }
    QLineEdit* ParamsEdit() const { return m_params; }
    QPushButton* BackButton() const { return m_back; }
    QPushButton* NextButton() const { return m_next; }
    QPushButton* CancelButton() const { return m_cancel; }
    bool Searching() const;

    void done(int result) override;

private:
    void buildPages();
    /// Controls to the wizard's fields.
    void pull();
    /// The wizard's fields to the controls, the page, the title and the buttons.
    void push();
    void focusPage();
    void nextClick();
    void backClick();
    void cancelClick();
    void findAutomaticallyClick();
    void findManuallyClick();
    void searchFinished(bool cancelled, bool found, const QString& folder);

    TProgrammer& m_programmer;
    TAddProgrammerWizard m_wizard;
    TSearchRunner* m_runner = nullptr;
    bool m_pushing = false;

    QLabel* m_title = nullptr;
    QStackedWidget* m_pages = nullptr;
    QListWidget* m_catalogue = nullptr;
    QRadioButton* m_installSelected = nullptr;
    QRadioButton* m_customEntry = nullptr;
    QCheckBox* m_maximize = nullptr;
    QCheckBox* m_start = nullptr;
    QListWidget* m_modes = nullptr;
    QLineEdit* m_displayName = nullptr;
    QLineEdit* m_executable = nullptr;
    QLabel* m_path = nullptr;
    QPushButton* m_findAuto = nullptr;
    QPushButton* m_findManually = nullptr;
    QLabel* m_exampleLink = nullptr;
    QLabel* m_example = nullptr;
    QLineEdit* m_params = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_cancel = nullptr;
};

/// What the install and edit flows need besides the programmer list.
struct TProgrammerFlowContext {
    /// The compiler folder: the wizard looks there first.
    std::string CompilerFolder;
    /// Where searches look; unset, the default places of this machine.
    std::optional<TSearchPlaces> Places;
    /// The catalogue; empty, the program folder's "programmer.ini".
    std::string CatalogueFile;
};

/// The install flow: the wizard from page 0; after "OK" the program's folder is found when the
/// catalogue entry needs it (the folder search window last), then the definition is added and
/// selected. True when a programmer was installed.
bool RunInstallProgrammer(TProgrammer& programmer, const TProgrammerFlowContext& context,
                          QWidget* parent);
/// The edit flow for the current programmer. True when it was changed.
bool RunEditProgrammer(TProgrammer& programmer, const TProgrammerFlowContext& context,
                       QWidget* parent);
