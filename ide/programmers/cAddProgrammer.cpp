/*
 * Implements the add-programmer wizard's page logic over the catalogue and the existing
 * definitions. Open reloads the catalogue and resets the state. Next and Back then move Page: the
 * catalogue path runs Available, Options, Mode and finishes through InstallSelected, while the
 * custom path runs DisplayName, Executable, Path, Parameters. The page 5 search callbacks only set
 * PathLabel and Searching. After the window closes with OK, InstallFromWizard resolves any pending
 * folder search and adds and selects the definition, or ApplyEditFromWizard updates the current
 * one.
 */
#include "programmers/cAddProgrammer.h"

#include "platform/FileUtil.h"
#include "platform/TextUtil.h"
#include "programmers/cMPLAB.h"
#include "programmers/cProgrammerLaunch.h"
#include "programmers/cProgrammers.h"

namespace {

// Indexed by the WizardPage values, so the order must match the constants 0 to 6.
const char* const kTitles[WizardPage::Count] = {
    "Available Programmers",
    "Select Options",
    "Development Mode",
    "Select Display Name",
    "Select Programmer Executable",
    "Select Programmer Path",
    "Select Parameters",
};

// True for empty or whitespace-only text; this is what gates Next on the typed names.
bool blank(const std::string& s) {
    return plat::trimView(s).empty();
}

} // namespace

std::string WizardPath::UnableToLocate(const std::string& executable) {
    return "[unable to locate " + executable + "]";
}

TAddProgrammerWizard::TAddProgrammerWizard(const TProgrammer& programmer)
    : CatalogueFile(TProgrammerCatalogue::DefaultFileName()), m_programmer(programmer) {}

// Rebuilds both name lists from the file. Each selection resets to the first item, or to -1 when
// its list is empty, so an earlier selection never survives reopening.
void TAddProgrammerWizard::reloadCatalogue() {
    m_catalogue.LoadFromFile(CatalogueFile);
    CatalogueNames.clear();
    for (const auto& e : m_catalogue.Entries)
        CatalogueNames.push_back(e.Section);
    CatalogueIndex = CatalogueNames.empty() ? -1 : 0;
    ModeNames.clear();
    for (const auto& m : m_catalogue.MPLABModes)
        ModeNames.push_back(m.first);
    ModeIndex = ModeNames.empty() ? -1 : 0;
}

// Returns null when the index is -1 or out of range. The section name is trimmed before the
// lookup.
const TCatalogueEntry* TAddProgrammerWizard::selectedEntry() const {
    if (CatalogueIndex < 0 || size_t(CatalogueIndex) >= CatalogueNames.size())
        return nullptr;
    return m_catalogue.Find(plat::trim(CatalogueNames[size_t(CatalogueIndex)]));
}

void TAddProgrammerWizard::Open(int startPage) {
    reloadCatalogue();
    // With no catalogue entries there is nothing to install, so the wizard starts on the custom
    // path's first page. Back is then disabled there, because it equals StartPage.
    if (startPage == WizardPage::Available && CatalogueNames.empty())
        startPage = WizardPage::DisplayName;
    StartPage = startPage;
    Page = startPage;
    // Only the edit start page counts as editing; Caption depends on this flag.
    Editing = startPage == WizardPage::Executable;
    NeedsPathSearch = false;
    HookFilename.clear();
    Searching = false;
    InstallFromCatalogue = true;
    MaximizeMPLAB = false;
    StartMPLAB = true;
    if (StartPage == WizardPage::Available) {
        DisplayName.clear();
        ExecutableName.clear();
        Params.clear();
        PathLabel = WizardPath::NotDefined;
    }
    if (StartPage == WizardPage::DisplayName) {
        // The custom path from its own first page: nothing is left from an earlier run.
        DisplayName.clear();
        ExecutableName.clear();
        Params.clear();
        PathLabel = WizardPath::NotDefined;
    }
    ExampleShown = false;
}

// Open runs first so that the reset happens, and then the current definition's values overwrite
// the emptied fields.
void TAddProgrammerWizard::OpenForEdit() {
    Open(WizardPage::Executable);
    const TProgrammerObject& current = m_programmer.Current;
    DisplayName = current.DisplayName;
    ExecutableName = current.Filename;
    PathLabel = current.Path;
    Params = plat::trim(current.Params);
}

std::string TAddProgrammerWizard::Caption() const {
    return Editing ? "Editing " + m_programmer.Current.DisplayName : "Install New Programmer";
}

std::string TAddProgrammerWizard::PageTitle() const {
    // An out-of-range page gives an empty title instead of reading past kTitles.
    return Page >= 0 && Page < WizardPage::Count ? kTitles[Page] : "";
}

bool TAddProgrammerWizard::NextEnabled() const {
    if (Searching || IsLastPage())
        return false;
    switch (Page) {
    case WizardPage::Available:
        // Installing needs an entry to install.
        return !InstallFromCatalogue || selectedEntry() != nullptr;
    case WizardPage::DisplayName:
        return !blank(DisplayName);
    case WizardPage::Executable:
        return !blank(ExecutableName);
    default:
        return true;
    }
}

bool TAddProgrammerWizard::BackEnabled() const {
    // Back stops at the start page: an edit opened on page 4 can go back from 5 to 4, but never to
    // 3.
    return !Searching && Page != StartPage && Page > WizardPage::Available;
}

std::string TAddProgrammerWizard::CancelCaption() const {
    return IsLastPage() ? "Finished" : "Cancel";
}

void TAddProgrammerWizard::Back() {
    if (!BackEnabled())
        return;
    // From DisplayName, Back skips the MPLAB pages 1 and 2, which only the catalogue path visits.
    Page = Page == WizardPage::DisplayName ? WizardPage::Available : Page - 1;
}

TWizardStep TAddProgrammerWizard::Next() {
    TWizardStep step;
    if (!NextEnabled())
        return step;
    // Pages 0 to 2 behave specially only when installing from the catalogue. A custom entry on
    // page 0 falls through to the generic step and lands on DisplayName.
    const bool fromCatalogue = InstallFromCatalogue && Page <= WizardPage::Mode;
    if (fromCatalogue && Page == WizardPage::Available) {
        const TCatalogueEntry* entry = selectedEntry();
        ExecutableName = entry ? plat::trim(entry->Filename) : std::string();
        Params = entry ? plat::trim(entry->Params) : std::string();
        // Non-MPLAB entries install at once. An MPLAB entry with non-empty parameters lacking
        // "option-screen" (in any case) also installs at once; otherwise the options page is
        // shown.
        if (!IsMPLABFileName(ExecutableName))
            return InstallSelected();
        const std::string lower = plat::toLowerAscii(Params);
        if (lower.find("option-screen") == std::string::npos && !lower.empty())
            return InstallSelected();
        Page = WizardPage::Options;
        step.Result = TWizardStep::Moved;
        return step;
    }
    if (fromCatalogue && Page == WizardPage::Options) {
        // This replaces the catalogue parameters. For example, Maximize off and Start on give
        // "maximize=false, start=true".
        Params = std::string(MaximizeMPLAB ? "maximize=true" : "maximize=false") +
                 (StartMPLAB ? ", start=true" : ", start=false");
        if (ModeNames.empty())
            return InstallSelected();
        Page = WizardPage::Mode;
        step.Result = TWizardStep::Moved;
        return step;
    }
    if (fromCatalogue && Page == WizardPage::Mode) {
        // The mode falls back to 1 when ModeIndex is out of range. For example, "maximize=false,
        // start=true" with mode 2 becomes "maximize=false, start=true, mode=2".
        int mode = 1;
        if (ModeIndex >= 0 && size_t(ModeIndex) < m_catalogue.MPLABModes.size())
            mode = m_catalogue.MPLABModes[size_t(ModeIndex)].second;
        Params += (blank(Params) ? "mode=" : ", mode=") + std::to_string(mode);
        return InstallSelected();
    }
    // A name already in use keeps the wizard on this page (Result stays Stay) and only shows the
    // message.
    if (Page == WizardPage::DisplayName && m_programmer.Exists(DisplayName)) {
        step.Message = "Sorry, " + DisplayName +
                       " is already assigned, please try typing in another display name";
        return step;
    }
    if (Page == WizardPage::Executable && !IsPlainFileName(plat::trim(ExecutableName))) {
        // A folder cannot be part of the name: the program is always looked for by its name
        // in its folder.
        step.Message = "Type in the programmer's file name without its folder, for example "
                       "pk2cmd. The next page finds its folder.";
        return step;
    }
    Page = Page == WizardPage::Available ? WizardPage::DisplayName : Page + 1;
    step.Result = TWizardStep::Moved;
    return step;
}

// A duplicate display name sends the wizard back to page 0 with Stay. An empty executable also
// returns Stay with a message. Finished with NeedsPathSearch set leaves the folder search to
// InstallFromWizard.
TWizardStep TAddProgrammerWizard::InstallSelected() {
    TWizardStep step;
    const TCatalogueEntry* entry = selectedEntry();
    if (!entry) {
        // No catalogue, or nothing chosen in it: nothing to read.
        step.Result = TWizardStep::Finished;
        return step;
    }
    const std::string section = plat::trim(CatalogueNames[size_t(CatalogueIndex)]);
    DisplayName = plat::trim(entry->Display);
    if (m_programmer.Exists(DisplayName)) {
        step.Message =
            "Torvex IDE already has " + DisplayName + " installed,\nplease select another device.";
        Page = WizardPage::Available;
        return step;
    }
    HookFilename = plat::trim(entry->HookFilename);
    ExecutableName = plat::trim(entry->Filename);
    if (!ExecutableName.empty()) {
        NeedsPathSearch = true;
        step.Result = TWizardStep::Finished;
        return step;
    }
    step.Message =
        section + " does not have a valid executable name\nspecified in \"programmer.ini\".";
    return step;
}

bool TAddProgrammerWizard::FindInKnownFolder() {
    const std::string name = plat::trim(ExecutableName);
    // Succeeds only when KnownFolder is absolute and ProgramInFolder finds the name there. The
    // label then holds the folder without its trailing slash.
    if (!plat::isAbsolutePath(KnownFolder) || ProgramInFolder(KnownFolder, name).empty())
        return false;
    PathLabel = plat::excludeTrailingSlash(KnownFolder);
    return true;
}

void TAddProgrammerWizard::SearchStarted() {
    Searching = true;
}

void TAddProgrammerWizard::SearchProgress(const std::string& text) {
    PathLabel = text;
}

void TAddProgrammerWizard::SearchEnded(bool cancelled, bool found, const std::string& folder) {
    Searching = false;
    // Cancelled takes precedence over found, so a cancelled search never sets a folder.
    if (cancelled)
        PathLabel = WizardPath::Cancelled;
    else if (found)
        PathLabel = folder;
    else
        PathLabel = WizardPath::UnableToLocate(plat::trim(ExecutableName));
}

void TAddProgrammerWizard::FolderChosen(const std::string& folder) {
    if (!folder.empty())
        PathLabel = folder;
}

void InstallFromWizard(TProgrammer& programmer, TAddProgrammerWizard& wizard,
                       const TFolderSearchFn& folderSearch) {
    // Only InstallSelected sets this flag, so a custom entry keeps its page 5 label as is, even a
    // placeholder. FindProgramFolder is tried first, then the optional search callback; if both
    // fail, the label is "[not-defined]". Clearing the flag stops a repeated call from searching
    // again.
    if (wizard.NeedsPathSearch) {
        const std::string name = plat::trim(wizard.ExecutableName);
        std::optional<std::string> folder = FindProgramFolder(name, wizard.KnownFolder);
        if (!folder && folderSearch)
            folder = folderSearch("Searching for programmer, please wait...", name);
        wizard.PathLabel = folder ? *folder : std::string(WizardPath::NotDefined);
        wizard.NeedsPathSearch = false;
    }
    // The new definition is selected by the same display name it was added under.
    programmer.Add(wizard.DisplayName, wizard.PathLabel, wizard.HookFilename, wizard.Params,
                   plat::trim(wizard.ExecutableName));
    programmer.Select(wizard.DisplayName);
}

void ApplyEditFromWizard(TProgrammer& programmer, const TAddProgrammerWizard& wizard) {
    // The display name is left as it was; only the folder, the trimmed executable and the
    // parameters change.
    programmer.UpdateCurrent(wizard.PathLabel, plat::trim(wizard.ExecutableName), wizard.Params);
}
