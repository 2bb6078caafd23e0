#pragma once
// The "Install New Programmer" wizard without its window: the pages and where "< Back" and
// "Next >" lead, which buttons are enabled, installing from the catalogue ("programmer.ini")
// or by hand, editing the current definition, and what the install and edit flows do with
// the result. The window mirrors these fields in its controls and shows the messages.
//
// Whatever the user types (names, parameters) is kept as typed; a launch only ever passes it
// as elements of an argument vector.

#include "programmers/cProgrammerCatalogue.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class TProgrammer;

/// The wizard's pages.
namespace WizardPage {
inline constexpr int Available = 0;   ///< "Available Programmers"
inline constexpr int Options = 1;     ///< "Select Options" (MPLAB)
inline constexpr int Mode = 2;        ///< "Development Mode" (MPLAB)
inline constexpr int DisplayName = 3; ///< "Select Display Name"
inline constexpr int Executable = 4;  ///< "Select Programmer Executable"
inline constexpr int Path = 5;        ///< "Select Programmer Path"
inline constexpr int Parameters = 6;  ///< "Select Parameters"
inline constexpr int Count = 7;
} // namespace WizardPage

/// The placeholders the path label may hold.
namespace WizardPath {
inline constexpr const char* NotDefined = "[not-defined]";
inline constexpr const char* Cancelled = "[cancelled]";
/// "[unable to locate " + executable + "]"
std::string UnableToLocate(const std::string& executable);
} // namespace WizardPath

/// What "Next >" (or finishing from the catalogue) did.
struct TWizardStep {
    enum Kind { Stay, Moved, Finished };
    Kind Result = Stay;
    /// An information message to show first (empty: none).
    std::string Message;
};

class TAddProgrammerWizard {
public:
    /// The definitions the names are checked against (not owned).
    explicit TAddProgrammerWizard(const TProgrammer& programmer);

    /// The catalogue file (the program folder's "programmer.ini").
    std::string CatalogueFile;
    /// The folder "Find Automatically..." looks in first (the compiler folder).
    std::string KnownFolder;

    // ---- the controls' content ----
    std::vector<std::string> CatalogueNames; ///< sections of the catalogue, in file order
    int CatalogueIndex = -1;                 ///< the selected one; -1 for none
    std::vector<std::string> ModeNames;      ///< MPLAB development modes
    int ModeIndex = -1;
    bool InstallFromCatalogue = true; ///< "Install selected programmer" (else a custom entry)
    bool MaximizeMPLAB = false;       ///< "Maximize MPLAB"
    bool StartMPLAB = true;           ///< "Automatically start the default MPLAB programmer"
    std::string DisplayName;          ///< "Display Name :"
    std::string ExecutableName;       ///< "Programmer Filename :"
    std::string Params;               ///< "Parameters :"
    std::string PathLabel;            ///< the folder chosen on page 5, or a placeholder
    bool ExampleShown = false;        ///< the EPICWin example replaced its link

    // ---- the wizard's state ----
    int StartPage = WizardPage::Available;
    int Page = WizardPage::Available;
    bool Editing = false;
    bool NeedsPathSearch = false;
    std::string HookFilename;
    /// A search of page 5 runs (the path buttons and "< Back"/"Next >" are disabled).
    bool Searching = false;

    /// Opens on a page (0 to install, 4 to edit the current definition): the catalogue is
    /// read again; an empty catalogue turns page 0 into page 3. Then what showing the window
    /// does: no path search pending, no hook, and on page 0 the three edits emptied and the
    /// path label "[not-defined]"; the example link shown again.
    void Open(int startPage);
    /// Opens on page 4 with the current definition's executable, folder and parameters.
    void OpenForEdit();

    /// "Install New Programmer", or "Editing " + the current programmer's name.
    std::string Caption() const;
    std::string PageTitle() const;
    bool IsLastPage() const { return Page == WizardPage::Parameters; }
    bool NextEnabled() const;
    bool BackEnabled() const;
    /// "Finished" on the last page (it closes with OK), else "Cancel".
    std::string CancelCaption() const;
    bool PathButtonsEnabled() const { return !Searching; }

    void Back();
    TWizardStep Next();
    /// Takes the selected catalogue entry: its display name (when not in use yet), hook and
    /// executable (which must not be empty); the folder is searched after the wizard closes.
    TWizardStep InstallSelected();

    // ---- page 5 ----
    /// "Find Automatically..." without a search: true (and the label set) when KnownFolder
    /// holds the executable.
    bool FindInKnownFolder();
    void SearchStarted();
    void SearchProgress(const std::string& text);
    void SearchEnded(bool cancelled, bool found, const std::string& folder);
    /// "Find Manually...": a folder chosen by the user.
    void FolderChosen(const std::string& folder);

private:
    const TProgrammer& m_programmer;
    TProgrammerCatalogue m_catalogue;
    void reloadCatalogue();
    const TCatalogueEntry* selectedEntry() const;
};

/// The folder search of the flows: a caption and a file name, the folder found or nullopt.
using TFolderSearchFn =
    std::function<std::optional<std::string>(const std::string& caption, const std::string& name)>;

/// The install flow after the wizard closed with OK: the executable's folder is found (the
/// compiler folder, the bootloader folder and PATH first, then the folder search) when the
/// catalogue path asked for it, then the definition is added and selected.
void InstallFromWizard(TProgrammer& programmer, TAddProgrammerWizard& wizard,
                       const TFolderSearchFn& folderSearch);
/// The edit flow after the wizard closed with OK: the current definition takes the folder,
/// executable and parameters.
void ApplyEditFromWizard(TProgrammer& programmer, const TAddProgrammerWizard& wizard);
