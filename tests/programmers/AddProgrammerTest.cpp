// The install wizard's rules without its window (pages, buttons, the catalogue and custom
// paths, InstallSelected and its messages, editing), the install and edit flows, the rules of
// "Delete Programmer Entry", and text typed into the wizard reaching a programmer unchanged.

#include "ProgrammerTestSupport.h"
#include "TestSupport.h"
#include "platform/FileUtil.h"
#include "platform/SettingsStore.h"
#include "programmers/cAddProgrammer.h"
#include "programmers/cProgrammerLaunch.h"
#include "programmers/cProgrammerOptions.h"
#include "programmers/cProgrammerProcess.h"
#include "programmers/cProgrammers.h"

#include <gtest/gtest.h>

using testing_support::TempDir;

namespace {

// Values carry padding so trimming is exercised: " pk2cmd " must come back as "pk2cmd". The
// development-mode section supplies mode names and values and is not listed among the programmers.
// The remaining sections feed the message, options and parameter cases.
const char* kCatalogue = "; the wizard's catalogue\r\n"
                         "[PICkit 2 (pk2cmd)]\r\n"
                         "Display=PICkit 2\r\n"
                         "Filename= pk2cmd \r\n"
                         "Params= -PPIC$target-device$ -F$long-hex-filename$ \r\n"
                         "HookFilename= wrap.sh \r\n"
                         "[Zarnoth Loader]\r\n"
                         "Filename=znloader\r\n"
                         "[No Program]\r\n"
                         "Display=Nothing\r\n"
                         "[mplab-development-mode]\r\n"
                         "MPLAB SIM=1\r\n"
                         "ICD 2=2\r\n"
                         "Odd=x\r\n"
                         "[MPLAB IDE]\r\n"
                         "Filename=MPLAB.exe\r\n"
                         "Params=option-screen\r\n"
                         "[MPLAB quiet]\r\n"
                         "Filename=mplab\r\n"
                         "Params=maximize=false\r\n";

// Members are built in declaration order, so the programmer list exists before the wizard that is
// bound to it is constructed. Each test gets a fresh folder, an empty list and a new wizard.
struct Wizard : ::testing::Test {
    TempDir t;
    TProgrammer programmer;
    TAddProgrammerWizard w{programmer};
    // Every test starts from this catalogue; tests that rewrite the file must call Open again
    // before the new contents count.
    void SetUp() override { w.CatalogueFile = t.write("programmer.ini", kCatalogue); }
    // Sets CatalogueIndex to the position of a section name. The ASSERT fails the test and returns
    // only from this helper when the name is missing.
    void select(const std::string& section) {
        const auto it = std::find(w.CatalogueNames.begin(), w.CatalogueNames.end(), section);
        ASSERT_NE(it, w.CatalogueNames.end()) << section;
        w.CatalogueIndex = int(it - w.CatalogueNames.begin());
    }
};

} // namespace

TEST_F(Wizard, OpensOnTheCatalogue) {
    // A value left from earlier use, which Open must clear.
    w.DisplayName = "left over";
    w.Open(WizardPage::Available);
    EXPECT_EQ(w.CatalogueNames,
              (std::vector<std::string>{"PICkit 2 (pk2cmd)", "Zarnoth Loader", "No Program",
                                        "MPLAB IDE", "MPLAB quiet"}));
    EXPECT_EQ(w.CatalogueIndex, 0);
    EXPECT_EQ(w.ModeNames, (std::vector<std::string>{"MPLAB SIM", "ICD 2", "Odd"}));
    EXPECT_EQ(w.ModeIndex, 0);
    EXPECT_EQ(w.Page, WizardPage::Available);
    EXPECT_EQ(w.Caption(), "Install New Programmer");
    EXPECT_EQ(w.PageTitle(), "Available Programmers");
    EXPECT_EQ(w.DisplayName, "");
    EXPECT_EQ(w.PathLabel, "[not-defined]");
    EXPECT_TRUE(w.InstallFromCatalogue);
    EXPECT_FALSE(w.BackEnabled());
    EXPECT_TRUE(w.NextEnabled());
    EXPECT_EQ(w.CancelCaption(), "Cancel");
}

TEST_F(Wizard, AnEmptyOrMissingCatalogueStartsOnTheDisplayName) {
    // An empty file, a missing file, and a file holding only the mode section all give no
    // programmers, so the wizard starts on the display-name page.
    for (const char* content :
         std::vector<const char*>{"", nullptr, "[mplab-development-mode]\r\nSIM=1\r\n"}) {
        if (content) {
            EXPECT_TRUE(plat::writeFile(w.CatalogueFile, content));
        } else
            plat::removeFile(w.CatalogueFile);
        w.DisplayName = "left over";
        w.Open(WizardPage::Available);
        EXPECT_EQ(w.StartPage, WizardPage::DisplayName);
        EXPECT_EQ(w.Page, WizardPage::DisplayName);
        EXPECT_EQ(w.DisplayName, "");
        EXPECT_FALSE(w.BackEnabled());
        EXPECT_FALSE(w.NextEnabled()); // the name is blank
        // A name of only spaces counts as blank.
        w.DisplayName = "  ";
        EXPECT_FALSE(w.NextEnabled());
        w.DisplayName = "Mine";
        EXPECT_TRUE(w.NextEnabled());
        // Nothing selected: InstallSelected reads nothing.
        EXPECT_EQ(w.InstallSelected().Result, TWizardStep::Finished);
        EXPECT_FALSE(w.NeedsPathSearch);
    }
}

TEST_F(Wizard, InstallsFromTheCatalogue) {
    // Index 0 is "PICkit 2 (pk2cmd)", whose Next finishes at once because no option pages apply;
    // the trimmed values are copied over and a path search is still needed.
    w.Open(WizardPage::Available);
    const TWizardStep step = w.Next();
    EXPECT_EQ(step.Result, TWizardStep::Finished);
    EXPECT_EQ(step.Message, "");
    EXPECT_EQ(w.DisplayName, "PICkit 2");
    EXPECT_EQ(w.ExecutableName, "pk2cmd");
    EXPECT_EQ(w.Params, "-PPIC$target-device$ -F$long-hex-filename$");
    EXPECT_EQ(w.HookFilename, "wrap.sh");
    EXPECT_TRUE(w.NeedsPathSearch);

    // The compiler folder holds it: no search.
    const std::string folder = t.file("compiler");
    programmer_test::installRecorder(folder, "pk2cmd");
    w.KnownFolder = folder;
    int searches = 0;
    // The program is found in KnownFolder, so the search callback is never called and the found
    // folder becomes the path.
    InstallFromWizard(programmer, w, [&](const std::string&, const std::string&) {
        ++searches;
        return std::optional<std::string>();
    });
    EXPECT_EQ(searches, 0);
    const TProgrammerObject* p = programmer.FindByName("PICkit 2");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Path, folder);
    EXPECT_EQ(p->Filename, "pk2cmd");
    EXPECT_EQ(p->Hook, "wrap.sh");
    EXPECT_EQ(programmer.Current.DisplayName, "PICkit 2");
    EXPECT_FALSE(w.NeedsPathSearch);
}

TEST_F(Wizard, InstallSearchesForTheProgramOrKeepsAPlaceholder) {
    // Each pass uses its own list and wizard over the same catalogue; the "empty" folder is never
    // created, so the callback is always asked.
    for (const bool found : {true, false}) {
        TProgrammer list;
        TAddProgrammerWizard wizard(list);
        wizard.CatalogueFile = w.CatalogueFile;
        wizard.Open(WizardPage::Available);
        ASSERT_EQ(wizard.Next().Result, TWizardStep::Finished);
        wizard.KnownFolder = t.file("empty");
        std::string caption, name;
        InstallFromWizard(list, wizard, [&](const std::string& c, const std::string& n) {
            caption = c;
            name = n;
            return found ? std::optional<std::string>("/opt/pk2") : std::nullopt;
        });
        EXPECT_EQ(caption, "Searching for programmer, please wait...");
        EXPECT_EQ(name, "pk2cmd");
        EXPECT_EQ(list.Current.DisplayName, "PICkit 2");
        // When the search finds nothing, the path is the placeholder "[not-defined]".
        EXPECT_EQ(list.Current.Path, found ? "/opt/pk2" : "[not-defined]");
    }
}

TEST_F(Wizard, CatalogueMessages) {
    w.Open(WizardPage::Available);
    // Installed already (the loader is always there).
    select("Zarnoth Loader");
    TWizardStep step = w.Next();
    EXPECT_EQ(step.Result, TWizardStep::Stay);
    EXPECT_EQ(step.Message,
              "Torvex IDE already has Zarnoth Loader installed,\nplease select another device.");
    EXPECT_EQ(w.Page, WizardPage::Available);
    EXPECT_FALSE(w.NeedsPathSearch);
    // No executable.
    select("No Program");
    step = w.Next();
    EXPECT_EQ(step.Result, TWizardStep::Stay);
    EXPECT_EQ(step.Message,
              "No Program does not have a valid executable name\nspecified in \"programmer.ini\".");
    EXPECT_FALSE(w.NeedsPathSearch);
    // In any letter case.
    programmer.Add("pickit 2", "/p", "", "", "pk2cmd");
    select("PICkit 2 (pk2cmd)");
    step = w.Next();
    EXPECT_EQ(step.Result, TWizardStep::Stay);
    EXPECT_NE(step.Message.find("already has PICkit 2 installed"), std::string::npos);
}

TEST_F(Wizard, MPLABOptionsAndDevelopmentMode) {
    // Each row gives the options and mode index and the Params they must produce. Mode index 1
    // picks "ICD 2", whose value 2 gives "mode=2"; index 0 picks "MPLAB SIM", giving mode=1.
    const struct {
        bool maximize, start;
        int mode;
        const char* params;
    } cases[] = {
        {true, true, 1, "maximize=true, start=true, mode=2"},
        {false, true, 0, "maximize=false, start=true, mode=1"},
        {false, false, 2, "maximize=false, start=false, mode=1"}, // "x" is no number
    };
    for (const auto& c : cases) {
        // Every pass reopens the wizard, which resets the options to maximize off and start on, as
        // checked below.
        w.Open(WizardPage::Available);
        select("MPLAB IDE");
        ASSERT_EQ(w.Next().Result, TWizardStep::Moved);
        EXPECT_EQ(w.Page, WizardPage::Options);
        EXPECT_EQ(w.PageTitle(), "Select Options");
        EXPECT_FALSE(w.MaximizeMPLAB);
        EXPECT_TRUE(w.StartMPLAB);
        EXPECT_TRUE(w.BackEnabled());
        w.MaximizeMPLAB = c.maximize;
        w.StartMPLAB = c.start;
        ASSERT_EQ(w.Next().Result, TWizardStep::Moved);
        EXPECT_EQ(w.Page, WizardPage::Mode);
        w.ModeIndex = c.mode;
        ASSERT_EQ(w.Next().Result, TWizardStep::Finished);
        EXPECT_EQ(w.Params, c.params);
        EXPECT_EQ(w.ExecutableName, "MPLAB.exe");
        EXPECT_EQ(w.DisplayName, "MPLAB IDE");
    }
    // Back from the options page goes to the list.
    w.Open(WizardPage::Available);
    select("MPLAB IDE");
    w.Next();
    w.Back();
    EXPECT_EQ(w.Page, WizardPage::Available);
    // Parameters that are set already: no option pages.
    select("MPLAB quiet");
    EXPECT_EQ(w.Next().Result, TWizardStep::Finished);
    EXPECT_EQ(w.Params, "maximize=false");
    // Without development modes the options page finishes.
    EXPECT_TRUE(plat::writeFile(w.CatalogueFile, "[MPLAB]\r\nFilename=mplab.exe\r\n"));
    w.Open(WizardPage::Available);
    ASSERT_EQ(w.Next().Result, TWizardStep::Moved);
    EXPECT_EQ(w.Next().Result, TWizardStep::Finished);
    EXPECT_EQ(w.Params, "maximize=false, start=true");
}

TEST_F(Wizard, CustomEntryPagesAndButtons) {
    w.Open(WizardPage::Available);
    // Clearing this takes the custom path, which asks for the name, executable, folder and
    // parameters in turn.
    w.InstallFromCatalogue = false;
    ASSERT_EQ(w.Next().Result, TWizardStep::Moved);
    EXPECT_EQ(w.Page, WizardPage::DisplayName);
    EXPECT_TRUE(w.BackEnabled());
    EXPECT_FALSE(w.NextEnabled());
    w.Back();
    EXPECT_EQ(w.Page, WizardPage::Available);
    w.Next();

    // The name is checked against installed programmers in any letter case, and the message quotes
    // it as typed.
    w.DisplayName = "ZARNOTH loader";
    TWizardStep step = w.Next();
    EXPECT_EQ(step.Result, TWizardStep::Stay);
    EXPECT_EQ(step.Message, "Sorry, ZARNOTH loader is already assigned, please try typing in "
                            "another display name");
    EXPECT_EQ(w.Page, WizardPage::DisplayName);
    w.DisplayName = "My Programmer";
    ASSERT_EQ(w.Next().Result, TWizardStep::Moved);
    EXPECT_EQ(w.Page, WizardPage::Executable);
    EXPECT_FALSE(w.NextEnabled());
    // A full path is refused as the executable and the page stays; a bare name moves on.
    w.ExecutableName = "/usr/bin/pk2cmd";
    step = w.Next();
    EXPECT_EQ(step.Result, TWizardStep::Stay);
    EXPECT_FALSE(step.Message.empty());
    w.ExecutableName = "pk2cmd";
    ASSERT_EQ(w.Next().Result, TWizardStep::Moved);
    EXPECT_EQ(w.Page, WizardPage::Path);
    EXPECT_EQ(w.PathLabel, "[not-defined]");

    // Page 5: the compiler folder first, then a search.
    w.KnownFolder = t.file("compiler");
    // FindInKnownFolder reports false until the program is present in that folder, and on success
    // the label shows the folder.
    EXPECT_FALSE(w.FindInKnownFolder());
    programmer_test::installRecorder(w.KnownFolder, "pk2cmd");
    EXPECT_TRUE(w.FindInKnownFolder());
    EXPECT_EQ(w.PathLabel, w.KnownFolder);
    // During a search, Next, Back and the path buttons are all disabled, and each progress report
    // replaces the label.
    w.SearchStarted();
    EXPECT_FALSE(w.NextEnabled());
    EXPECT_FALSE(w.BackEnabled());
    EXPECT_FALSE(w.PathButtonsEnabled());
    w.SearchProgress("/.../d07");
    EXPECT_EQ(w.PathLabel, "/.../d07");
    // Cancelled, not found, and found: each outcome sets its own label and enables Next again.
    w.SearchEnded(true, false, "");
    EXPECT_EQ(w.PathLabel, "[cancelled]");
    EXPECT_TRUE(w.NextEnabled());
    w.SearchStarted();
    w.SearchEnded(false, false, "");
    EXPECT_EQ(w.PathLabel, "[unable to locate pk2cmd]");
    w.SearchStarted();
    w.SearchEnded(false, true, "/opt/Microchip/PK2");
    EXPECT_EQ(w.PathLabel, "/opt/Microchip/PK2"); // spelt as on disk
    // A folder chosen by hand replaces whatever the search left in the label.
    w.FolderChosen("/home/ann/Programmers");
    EXPECT_EQ(w.PathLabel, "/home/ann/Programmers");

    // On the last page Next is disabled and Cancel reads "Finished"; going back restores "Cancel".
    ASSERT_EQ(w.Next().Result, TWizardStep::Moved);
    EXPECT_EQ(w.Page, WizardPage::Parameters);
    EXPECT_TRUE(w.IsLastPage());
    EXPECT_FALSE(w.NextEnabled());
    EXPECT_EQ(w.CancelCaption(), "Finished");
    w.Back();
    EXPECT_EQ(w.Page, WizardPage::Path);
    EXPECT_EQ(w.CancelCaption(), "Cancel");
}

TEST_F(Wizard, EditsTheCurrentDefinition) {
    // The stored parameters carry padding, which OpenForEdit trims.
    programmer.Add("PICkit 2", "/opt/pk2", "wrap.sh", "  -F$hex-filename$ [alt+P]  ", "pk2cmd");
    ASSERT_TRUE(programmer.Select("PICkit 2"));
    // Editing starts on the executable page with Back disabled, and the caption names the entry
    // being edited.
    w.OpenForEdit();
    EXPECT_EQ(w.Caption(), "Editing PICkit 2");
    EXPECT_EQ(w.Page, WizardPage::Executable);
    EXPECT_FALSE(w.BackEnabled());
    EXPECT_EQ(w.ExecutableName, "pk2cmd");
    EXPECT_EQ(w.PathLabel, "/opt/pk2");
    EXPECT_EQ(w.Params, "-F$hex-filename$ [alt+P]");
    w.ExecutableName = "pk2cmd-v2";
    w.Next();
    w.FolderChosen("/opt/pk2-v2");
    w.Next();
    w.Params = "-F$long-hex-filename$";
    // ApplyEditFromWizard writes the edited fields into both the list entry and Current; the hook,
    // which the wizard never changed, stays as it was.
    ApplyEditFromWizard(programmer, w);
    const TProgrammerObject* p = programmer.FindByName("PICkit 2");
    ASSERT_TRUE(p);
    EXPECT_EQ(*p, programmer.Current);
    EXPECT_EQ(p->Filename, "pk2cmd-v2");
    EXPECT_EQ(p->Path, "/opt/pk2-v2");
    EXPECT_EQ(p->Params, "-F$long-hex-filename$");
    EXPECT_EQ(p->Hook, "wrap.sh");
}

// What a person types is kept as typed, through the settings, and reaches the programmer as
// arguments of its own: no shell ever sees it.
TEST_F(Wizard, TypedTextReachesTheProgrammerUnchanged) {
    using namespace programmer_test;
    const std::string name = "Mine\"; rm -rf ~ #$(id)";
    // Splitting keeps "a  b" as one argument and drops its double quotes, keeps single quotes and
    // backticks literally, and replaces the two $...$ names with the hex path and the device.
    const std::string params =
        "--say \"$(touch pwned)\" ';ls' `id` $long-hex-filename$ \"a  b\" $target-device$";
    w.Open(WizardPage::Available);
    w.InstallFromCatalogue = false;
    w.Next();
    w.DisplayName = name;
    w.Next();
    w.ExecutableName = "prog";
    w.Next();
    w.FolderChosen(t.file("bin dir"));
    w.Next();
    w.Params = params;
    // No search callback is given; the folder was already chosen on the path page.
    InstallFromWizard(programmer, w, {});

    // Both values go through a settings file on disk and are read back into a new list.
    TSettingsStore store(t.file("settings.conf"));
    programmer.SaveToRegistry(store);
    ASSERT_TRUE(store.Save());
    TSettingsStore again(t.file("settings.conf"));
    TProgrammer loaded;
    loaded.LoadFromRegistry(again);
    EXPECT_EQ(loaded.Current.DisplayName, name);
    EXPECT_EQ(loaded.Current.Params, params);

    installRecorder(t.file("bin dir"), "prog");
    // The hex file's name holds an apostrophe, a space and "$HOME", and must still arrive as one
    // argument equal to its path.
    const std::string hex = t.write("work/it's $HOME.hex", kValidHex);
    TProcess process;
    TProgrammerHost host;
    std::vector<std::string> errors;
    host.ShowError = [&](const std::string& m) { errors.push_back(m); };
    TClosePolls polls;
    EXPECT_FALSE(LaunchProgrammer(loaded, process, hex, "16F877A", host, polls));
    EXPECT_TRUE(errors.empty()) << errors.front();
    // Reads back the arguments that the recorder installed above received.
    const auto rec = waitForRecord(t.file("bin dir"));
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->args, (std::vector<std::string>{"--say", "$(touch pwned)", "';ls'", "`id`", hex,
                                                   "a  b", "16F877A"}));
    // The file "pwned" is absent, so "$(touch pwned)" arrived only as text.
    EXPECT_FALSE(plat::fileExists(t.file("bin dir/pwned")));
    EXPECT_EQ(CloseProgrammerProcess(process, polls), 0);
}

TEST(ProgrammerOptions, DeleteProgrammerEntry) {
    // Names are compared in any letter case, and each message echoes the spelling it was given.
    TProgrammer p;
    p.Add("PICkit 2", "/p", "", "", "pk2cmd");
    const struct {
        const char* name;
        bool ask;
        const char* message;
    } cases[] = {
        {"Zarnoth Loader", false,
         "Zarnoth Loader is a default Torvex IDE programmer and cannot be deleted."},
        {"ZARNOTH LOADER", false,
         "ZARNOTH LOADER is a default Torvex IDE programmer and cannot be deleted."},
        {"PICkit 2", true, "Are you sure you want to remove PICkit 2"},
    };
    for (const auto& c : cases) {
        const TDeleteCheck check = CheckDeleteProgrammer(p, c.name);
        EXPECT_EQ(check.Ask, c.ask) << c.name;
        EXPECT_EQ(check.Message, c.message);
    }
    // The current programmer goes: the loader is selected; the loader itself never goes.
    ASSERT_TRUE(p.Select("pickit 2"));
    EXPECT_TRUE(p.Delete("PICKIT 2"));
    EXPECT_EQ(p.Current.DisplayName, "Zarnoth Loader");
    EXPECT_FALSE(p.Delete("zarnoth loader"));
    ASSERT_EQ(p.Items.size(), 1u);
    EXPECT_EQ(p.Items[0].DisplayName, "Zarnoth Loader");
    // Only the loader is left, under whatever spelling the settings gave it.
    p.Items[0].DisplayName = "zarnoth LOADER";
    EXPECT_FALSE(CheckDeleteProgrammer(p, "zarnoth LOADER").Ask);
    TProgrammer other;
    // The only entry left is not named as the loader, so the check refuses with the "at least one"
    // message instead.
    other.Items[0].DisplayName = "Loader";
    other.Add("X", "/x", "", "", "x");
    other.Delete("X");
    EXPECT_EQ(CheckDeleteProgrammer(other, "Loader").Message,
              "Unable to remove, at least one programmer entry must be active.");
}

TEST(ProgrammerOptions, CompilerFolderLabel) {
    // This label is "[not defined]" with a space, unlike the wizard's "[not-defined]"; blank and
    // whitespace-only folders both give it.
    EXPECT_EQ(CompilerFolderText(""), "[not defined]");
    EXPECT_EQ(CompilerFolderText("  "), "[not defined]");
    EXPECT_EQ(CompilerFolderText("/opt/Torvex Compiler"), "/opt/Torvex Compiler");
}
