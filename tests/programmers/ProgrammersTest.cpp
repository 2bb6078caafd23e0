// The programmer list: the default definition, selection, deletion and updates, and the list's
// settings with damaged and hostile content.

#include "TestSupport.h"
#include "platform/SettingsStore.h"
#include "programmers/cProgrammers.h"

#include <functional>
#include <gtest/gtest.h>

using testing_support::TempDir;

namespace {

const std::string kList = SettingsKey("AvailableProgrammer");
const std::string kCurrent = SettingsKey("CurrentProgrammer");

// Builds a definition with defaults for all but the name; its argument order (name, file, path,
// params, hook) differs from TProgrammer::Add, which the tests below call as name, path, hook,
// params, filename.
TProgrammerObject object(std::string name, std::string file = "prog", std::string path = "/p",
                         std::string params = "$hex-filename$", std::string hook = "") {
    TProgrammerObject o;
    o.DisplayName = std::move(name);
    o.Filename = std::move(file);
    o.Path = std::move(path);
    o.Params = std::move(params);
    o.Hook = std::move(hook);
    return o;
}

// Plants a stored definition under the subkey for its decimal index, bypassing SaveToRegistry, so
// tests can place entries at indexes the stored count does not cover.
void writeDefinition(TSettingsStore& s, int index, const TProgrammerObject& o) {
    const std::string sub = kList + "\\" + std::to_string(index);
    s.WriteString(sub, "DisplayName", o.DisplayName);
    s.WriteString(sub, "Filename", o.Filename);
    s.WriteString(sub, "Hook", o.Hook);
    s.WriteString(sub, "Path", o.Path);
    s.WriteString(sub, "Params", o.Params);
}

// Wraps GetNames, which fills an out-parameter, so the names compare directly against a vector
// literal.
std::vector<std::string> names(const TProgrammer& p) {
    std::vector<std::string> out;
    p.GetNames(out);
    return out;
}

// Each test gets a fresh TProgrammer and a store backed by a file in its own temporary folder;
// store is declared after t, so the folder exists before its file name is taken.
class ProgrammerList : public ::testing::Test {
protected:
    TProgrammer p;
    TempDir t;
    TSettingsStore store{t.file("settings.conf")};
};

} // namespace

// A newly built TProgrammer holds one definition, the bootloader, which is also current; with no
// hook and no redirect, loader commands are on.
TEST_F(ProgrammerList, StartsWithTheBootloaderSelected) {
    ASSERT_EQ(p.Items.size(), 1u);
    const TProgrammerObject expected =
        object("Zarnoth Loader", "znloader", "[not-defined]", "$long-hex-filename$ -iprogram");
    EXPECT_EQ(p.Items[0], expected);
    EXPECT_EQ(p.Current, expected);
    EXPECT_FALSE(p.HasHook());
    EXPECT_FALSE(p.PluginRedirect);
    EXPECT_TRUE(p.LoaderCommandsEnabled());
}

// Two names differing only in case can both be added; lookups ignore case and return the first in
// list order, so "pickit 2" finds the entry with path "/a".
TEST_F(ProgrammerList, SelectFindAndExistIgnoreCaseAndTakeTheFirstMatch) {
    p.Add("PICkit 2", "/a", "", "-x", "pk2cmd");
    p.Add("pickit 2", "/b", "", "-y", "other");
    EXPECT_TRUE(p.Exists("PICKIT 2"));
    EXPECT_EQ(p.FindByName("pickit 2")->Path, "/a");
    EXPECT_TRUE(p.Select("PiCkIt 2"));
    EXPECT_EQ(p.Current.Filename, "pk2cmd");
    // A copy, not a reference into the list.
    p.Items[1].Path = "/changed";
    EXPECT_EQ(p.Current.Path, "/a");
    // A failed Select returns false and keeps the earlier selection.
    EXPECT_FALSE(p.Select("nobody"));
    EXPECT_EQ(p.Current.DisplayName, "PICkit 2");
    EXPECT_EQ(names(p), (std::vector<std::string>{"Zarnoth Loader", "PICkit 2", "pickit 2"}));
}

// Delete matches names ignoring case ("a" removes "A"); only removing the current definition moves
// the selection back to the bootloader, and an unknown name changes nothing.
TEST_F(ProgrammerList, DeletingTheCurrentDefinitionSelectsTheBootloader) {
    p.Add("A", "/a", "", "", "a");
    p.Add("B", "/b", "", "", "b");
    p.Select("B");
    p.Delete("a"); // not current
    EXPECT_EQ(p.Current.DisplayName, "B");
    p.Delete("b"); // current
    EXPECT_EQ(p.Current.DisplayName, "Zarnoth Loader");
    EXPECT_EQ(names(p), (std::vector<std::string>{"Zarnoth Loader"}));
    p.Delete("unknown");
    EXPECT_EQ(p.Items.size(), 1u);
}

TEST_F(ProgrammerList, UpdateCurrentKeepsTheHookAndSetPathFollowsTheName) {
    p.Add("Hooked", "/old", "hook.sh", "-a", "prog");
    p.Select("Hooked");
    // UpdateCurrent replaces path, filename and params in Current and in its list entry but keeps
    // the hook, here "hook.sh".
    p.UpdateCurrent("/new", "prog2", "-b");
    EXPECT_EQ(p.Current, object("Hooked", "prog2", "/new", "-b", "hook.sh"));
    EXPECT_EQ(*p.FindByName("Hooked"), p.Current);
    EXPECT_TRUE(p.HasHook());
    // SetPath writes the folder both to Current and to the list entry with the same name.
    p.SetPath("/newer");
    EXPECT_EQ(p.Current.Path, "/newer");
    EXPECT_EQ(p.FindByName("Hooked")->Path, "/newer");
    // A current programmer no longer in the list keeps its own folder change only.
    p.Items.pop_back();
    p.SetPath("/alone");
    EXPECT_EQ(p.Current.Path, "/alone");
    // A hook of only spaces and tabs counts as no hook.
    p.Current.Hook = " \t";
    EXPECT_FALSE(p.HasHook());
}

// Select finds the renamed entry ignoring case, but loader commands need the current name to equal
// the bootloader name exactly, so the lowercase entry turns them off.
TEST_F(ProgrammerList, LoaderCommandsNeedExactlyTheBootloaderAndNoRedirect) {
    EXPECT_TRUE(p.LoaderCommandsEnabled());
    p.PluginRedirect = true;
    EXPECT_FALSE(p.LoaderCommandsEnabled());
    p.PluginRedirect = false;
    p.Items[0].DisplayName = "zarnoth loader";
    p.Select("Zarnoth Loader");
    EXPECT_EQ(p.Current.DisplayName, "zarnoth loader");
    EXPECT_FALSE(p.LoaderCommandsEnabled());
}

// Params holding $...$ tokens and bracketed text must come back unchanged; a second store opened
// on the same file reads what Save wrote, so the file itself is checked, not just memory.
TEST_F(ProgrammerList, SettingsRoundTrip) {
    p.Add("PICkit 2", "/opt/pk2", "", "-PPIC$target-device$ -F$long-hex-filename$ [alt+p]",
          "pk2cmd");
    p.Add("Hooked", "/opt/h", "wrap.sh", "$hex-filename$", "prog");
    p.Select("pickit 2");
    p.PluginRedirect = true;
    p.PluginRedirectName = "My Plugin";
    p.SaveToRegistry(store);
    ASSERT_TRUE(store.Save());

    TSettingsStore again(store.FileName());
    TProgrammer q;
    q.LoadFromRegistry(again);
    EXPECT_EQ(q.Items, p.Items);
    EXPECT_EQ(q.Current, p.Current);
    EXPECT_TRUE(q.PluginRedirect);
    EXPECT_EQ(q.PluginRedirectName, "My Plugin");
}

// Five old definitions sit under indexes 0 to 4; saving the one-item list must set Count to 1 and
// remove subkeys 1 to 4.
TEST_F(ProgrammerList, SavingRemovesTheOldDefinitions) {
    store.WriteInteger(kList, "Count", 5);
    for (int i = 0; i < 5; ++i)
        writeDefinition(store, i, object("Old " + std::to_string(i)));
    p.SaveToRegistry(store);
    EXPECT_EQ(store.ReadInteger(kList, "Count"), 1);
    EXPECT_TRUE(store.KeyExists(kList + "\\0"));
    for (int i = 1; i < 5; ++i)
        EXPECT_FALSE(store.KeyExists(kList + "\\" + std::to_string(i))) << i;
    EXPECT_EQ(store.ReadString(kList + "\\0", "DisplayName"), "Zarnoth Loader");
}

// An empty store leaves the built-in list and selection as they were.
TEST_F(ProgrammerList, NoSettingsKeepTheDefault) {
    p.LoadFromRegistry(store);
    EXPECT_EQ(names(p), (std::vector<std::string>{"Zarnoth Loader"}));
    EXPECT_EQ(p.Current.DisplayName, "Zarnoth Loader");
}

TEST_F(ProgrammerList, AnEmptyListStillHoldsTheBootloader) {
    // A stored count of zero still yields the bootloader, so the list is never left empty.
    store.WriteInteger(kList, "Count", 0);
    p.LoadFromRegistry(store);
    EXPECT_EQ(names(p), (std::vector<std::string>{"Zarnoth Loader"}));
    EXPECT_EQ(p.Current.DisplayName, "Zarnoth Loader");
}

TEST_F(ProgrammerList, AnUnreadableCountKeepsTheDefaultAndLoadsNothing) {
    // A Count stored as a string is unreadable, and definition 0 is then ignored rather than found
    // by scanning subkeys.
    store.WriteString(kList, "Count", "two");
    writeDefinition(store, 0, object("Other"));
    p.LoadFromRegistry(store);
    EXPECT_EQ(names(p), (std::vector<std::string>{"Zarnoth Loader"}));
}

// A loaded list lacking the bootloader gets it put ahead of the stored order, and the stored
// current name "B" is still selected.
TEST_F(ProgrammerList, AListWithoutTheBootloaderGetsItFirst) {
    store.WriteInteger(kList, "Count", 2);
    writeDefinition(store, 0, object("A"));
    writeDefinition(store, 1, object("B"));
    store.WriteString(kCurrent, "DisplayName", "B");
    p.LoadFromRegistry(store);
    EXPECT_EQ(names(p), (std::vector<std::string>{"Zarnoth Loader", "A", "B"}));
    EXPECT_EQ(p.Current.DisplayName, "B");
    // The bootloader keeps its stored folder when the list has it.
    store.WriteInteger(kList, "Count", 1);
    // The stored entry matches the bootloader ignoring case, so no second copy is inserted and its
    // folder "/opt/zn" is kept.
    writeDefinition(store, 0, object("ZARNOTH LOADER", "znloader", "/opt/zn"));
    TProgrammer q;
    q.LoadFromRegistry(store);
    ASSERT_EQ(q.Items.size(), 1u);
    EXPECT_EQ(q.Items[0].Path, "/opt/zn");
}

// With Count 6, index 1 is dropped because its Path holds an integer and index 3 because it is
// absent; index 2 loads with only a name and empty other fields. Subkeys "04" and "x" are not
// indexes the list writes and 6 is past the count, so none of them load.
TEST_F(ProgrammerList, DamagedDefinitionsAreSkippedAndMissingValuesReadEmpty) {
    store.WriteInteger(kList, "Count", 6);
    writeDefinition(store, 0, object("Good"));
    writeDefinition(store, 1, object("Wrong type"));
    store.WriteInteger(kList + "\\1", "Path", 7);
    store.WriteString(kList + "\\2", "DisplayName", "Sparse"); // nothing else
    // 3 is missing; "04" and "x" are not names the list writes; 5 is fine.
    writeDefinition(store, 5, object("Last"));
    store.WriteString(kList + "\\04", "DisplayName", "Padded");
    store.WriteString(kList + "\\x", "DisplayName", "Letter");
    writeDefinition(store, 6, object("Beyond the count"));
    p.LoadFromRegistry(store);
    EXPECT_EQ(names(p), (std::vector<std::string>{"Zarnoth Loader", "Good", "Sparse", "Last"}));
    EXPECT_EQ(*p.FindByName("Sparse"), object("Sparse", "", "", "", ""));
}

TEST_F(ProgrammerList, AHugeCountLoadsOnlyWhatIsThere) {
    // Count is the largest int but only subkey 0 exists; saving afterwards writes the real count,
    // 2 (bootloader plus "Only").
    store.WriteInteger(kList, "Count", 2147483647);
    writeDefinition(store, 0, object("Only"));
    // A loop up to Count would not end within the test's time limit.
    p.LoadFromRegistry(store);
    p.SaveToRegistry(store);
    EXPECT_EQ(names(p), (std::vector<std::string>{"Zarnoth Loader", "Only"}));
    EXPECT_EQ(store.ReadInteger(kList, "Count"), 2);
}

TEST_F(ProgrammerList, TheCurrentProgrammerSequenceStopsAtTheFirstFailure) {
    // Each case writes some current-programmer values over a shared list holding the bootloader
    // and "A", then gives the expected selection and redirect fields.
    struct Case {
        const char* what;
        std::function<void(TSettingsStore&)> write;
        std::string current;
        bool redirect;
        std::string redirectName;
    };
    // The values are read as name, redirect flag, redirect name; the last case shows that a
    // missing DisplayName keeps the bootloader without ending the sequence, and an absent
    // PluginRedirectName reads as empty.
    const std::vector<Case> cases = {
        {"all three",
         [](TSettingsStore& s) {
             // "a" selects "A" ignoring case.
             s.WriteString(kCurrent, "DisplayName", "a");
             s.WriteBool(kCurrent, "PluginRedirect", true);
             s.WriteString(kCurrent, "PluginRedirectName", "Plug");
         },
         "A", true, "Plug"},
        {"unknown name keeps the default",
         [](TSettingsStore& s) {
             // An unknown name keeps the bootloader but reading goes on, so the stored false is
             // applied and the missing redirect name reads empty.
             s.WriteString(kCurrent, "DisplayName", "nobody");
             s.WriteBool(kCurrent, "PluginRedirect", false);
         },
         "Zarnoth Loader", false, ""},
        {"name of another type stops at once",
         [](TSettingsStore& s) {
             // A DisplayName stored as an integer ends the sequence: neither redirect value is
             // read, so true and "old" remain although false is stored.
             s.WriteInteger(kCurrent, "DisplayName", 3);
             s.WriteBool(kCurrent, "PluginRedirect", false);
         },
         "Zarnoth Loader", true, "old"},
        {"missing redirect stops before the name",
         [](TSettingsStore& s) {
             // With PluginRedirect absent, the name is still applied but the stored redirect name
             // is never read.
             s.WriteString(kCurrent, "DisplayName", "A");
             s.WriteString(kCurrent, "PluginRedirectName", "Plug");
         },
         "A", true, "old"},
        {"missing redirect name reads empty",
         [](TSettingsStore& s) { s.WriteBool(kCurrent, "PluginRedirect", false); },
         "Zarnoth Loader", false, ""},
    };
    for (const auto& c : cases) {
        // Each case uses its own folder and file, so values from one case cannot reach the next.
        TempDir dir;
        TSettingsStore s(dir.file("s.conf"));
        s.WriteInteger(kList, "Count", 2);
        writeDefinition(s, 0, object("Zarnoth Loader", "znloader", "[not-defined]"));
        writeDefinition(s, 1, object("A"));
        c.write(s);
        TProgrammer q;
        // Non-default starting values show which fields the load overwrote; "old" surviving means
        // PluginRedirectName was not read.
        q.PluginRedirect = true;
        q.PluginRedirectName = "old";
        q.LoadFromRegistry(s);
        EXPECT_EQ(q.Current.DisplayName, c.current) << c.what;
        EXPECT_EQ(q.PluginRedirect, c.redirect) << c.what;
        EXPECT_EQ(q.PluginRedirectName, c.redirectName) << c.what;
    }
}
