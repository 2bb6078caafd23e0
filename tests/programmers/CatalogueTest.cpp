// The programmer catalogue: its rules, and the catalogue shipped beside the programs, whose
// every entry must install and expand to arguments that keep a HEX file whole.

#include "TestSupport.h"
#include "platform/FileUtil.h"
#include "programmers/cProgrammerCatalogue.h"
#include "programmers/cProgrammers.h"

#include <gtest/gtest.h>

// Six sections give four entries: "[ MPLAB-Development-Mode ]" fills MPLABModes instead of
// Entries, and "[first]" repeats "[First]" under the case-insensitive match that Find also uses,
// so the earlier entry wins and Filename stays "first" rather than "shadowed".
TEST(ProgrammerCatalogue, ReadsEntriesAndModes) {
    TProgrammerCatalogue c;
    c.LoadFromBytes("; comment\r\n"
                    "[First]\r\nFilename=first\r\nParams=-a $hex-filename$\r\nHookFilename=h.sh\r\n"
                    "[No File]\r\nDisplay=Shown Name\r\n"
                    "[ MPLAB-Development-Mode ]\r\nICD=2\r\nBroken=x\r\nHex=$10\r\nEmpty=\r\n"
                    "[MPLAB]\r\nFilename=MPLAB.exe\r\nParams=option-screen\r\n"
                    "[MPLAB set]\r\nFilename=mplab.exe\r\nParams=maximize=true\r\n"
                    "[first]\r\nFilename=shadowed\r\n");
    ASSERT_EQ(c.Entries.size(), 4u);
    const TCatalogueEntry* first = c.Find("FIRST");
    ASSERT_TRUE(first);
    // With no Display key, the shown name falls back to the section name as written.
    EXPECT_EQ(first->Display, "First");
    EXPECT_EQ(first->Filename, "first");
    EXPECT_EQ(first->Params, "-a $hex-filename$");
    EXPECT_EQ(first->HookFilename, "h.sh");
    EXPECT_TRUE(first->CanInstall());
    const TCatalogueEntry* noFile = c.Find("No File");
    ASSERT_TRUE(noFile);
    EXPECT_EQ(noFile->Display, "Shown Name");
    // Unlike "First", this entry has no Filename, and it is the one that cannot be installed.
    EXPECT_FALSE(noFile->CanInstall());
    // Only the "MPLAB" entry, whose Params is "option-screen", asks for the MPLAB options; "MPLAB
    // set" carries real parameters and does not.
    EXPECT_TRUE(c.Find("MPLAB")->AsksMPLABOptions());
    EXPECT_FALSE(c.Find("MPLAB set")->AsksMPLABOptions());
    EXPECT_FALSE(first->AsksMPLABOptions());
    // Mode values keep file order: "2" reads as 2, "$10" as hexadecimal 16, and an unreadable "x"
    // or an empty value both read as 1.
    EXPECT_EQ(c.MPLABModes, (std::vector<std::pair<std::string, int>>{
                                {"ICD", 2}, {"Broken", 1}, {"Hex", 16}, {"Empty", 1}}));
    EXPECT_EQ(c.Find("nothing"), nullptr);
}

TEST(ProgrammerCatalogue, AMissingOrDamagedFileReadsAsWhatCanBeUnderstood) {
    TProgrammerCatalogue c;
    EXPECT_FALSE(c.LoadFromFile("/nonexistent/programmer.ini"));
    EXPECT_TRUE(c.Entries.empty());
    // The bytes hold an unclosed header, an embedded NUL, a key with no name and an empty header;
    // "sizeof damaged - 1" keeps the NUL inside the string and drops only the terminator, and two
    // entries are still read out of it.
    static const char damaged[] = "[Half\r\nFilename=x\0y\r\n=\r\n[]\r\n";
    c.LoadFromBytes(std::string(damaged, sizeof damaged - 1));
    EXPECT_EQ(c.Entries.size(), 2u);
}

TEST(ProgrammerCatalogue, TheShippedCatalogueInstallsAndExpands) {
    const std::string file = testing_support::binDir() + "/programmer.ini";
    ASSERT_TRUE(plat::fileExists(file));
    TProgrammerCatalogue c;
    ASSERT_TRUE(c.LoadFromFile(file));
    ASSERT_GE(c.Entries.size(), 6u);
    // The shipped file carries no MPLAB mode section.
    EXPECT_TRUE(c.MPLABModes.empty());

    // The bootloader entry installs exactly the default definition.
    const TCatalogueEntry* loader = c.Find(DefaultProgrammerName);
    ASSERT_TRUE(loader);
    TProgrammer p;
    EXPECT_EQ(loader->Display, p.Current.DisplayName);
    EXPECT_EQ(loader->Filename, p.Current.Filename);
    EXPECT_EQ(loader->Params, p.Current.Params);

    // Spaces, a semicolon and "$(x)" in the HEX path show up as extra arguments if the path gets
    // split, or as stray '$' signs if a name is mistaken for a macro.
    const std::string hex = "/home/a user/My Projects/blink; $(x).hex";
    for (const auto& e : c.Entries) {
        EXPECT_TRUE(e.CanInstall()) << e.Section;
        EXPECT_EQ(e.Filename.find('/'), std::string::npos) << e.Section;
        // No shipped entry may reuse a name the programmer list already holds, apart from the
        // default, which is expected to be there.
        EXPECT_FALSE(p.Exists(e.Display) && e.Display != DefaultProgrammerName) << e.Section;
        // The folder is a fixed placeholder because only the expansion is checked; no program is
        // ever started.
        p.Add(e.Display, "/opt/x", e.HookFilename, e.Params, e.Filename);
        ASSERT_TRUE(p.Select(e.Display)) << e.Section;
        p.HexFile = hex;
        p.TargetDevice = "16F877A";
        const TCommandLine line = p.BuildCommandLine();
        ASSERT_TRUE(line.ok()) << e.Section << ": " << line.Error;
        bool holdsHex = false;
        // The argument is taken by value so the erase below leaves line.Arguments untouched.
        for (std::string a : line.Arguments) {
            const size_t at = a.find(hex);
            holdsHex = holdsHex || at != std::string::npos;
            // Cutting the HEX path out first keeps the '$' of "$(x)" in the file name from
            // counting as a leftover macro.
            if (at != std::string::npos)
                a.erase(at, hex.size());
            EXPECT_EQ(a.find('$'), std::string::npos) << e.Section << ": " << a; // no macro left
        }
        EXPECT_TRUE(holdsHex) << e.Section;
    }
}
