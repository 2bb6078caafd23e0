// The plug-in toolbar's model over real definition files: loading the stored layout, the
// default layout, following the ShowOnToolbar flags (written back into the files), the
// dialog's rules, and a definition file that cannot be written.

#include "plugins/cPluginToolbar.h"

#include "PluginTestSupport.h"

#include "platform/Folders.h"
#include "platform/SettingsStore.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

using namespace plugin_test;
using testing_support::TempDir;

/// Makes writes of more than `limit` bytes fail, also for root, while alive.
struct FileSizeLimit {
    rlimit old{};
    explicit FileSizeLimit(rlim_t limit) {
        signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit r = old;
        r.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &r);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old); }
};

/// Writes a definition (with a small icon beside it unless told otherwise).
std::string install(const std::string& rel, const std::string& caption, bool onToolbar,
                    bool icon = true, const std::string& subMenu = {}) {
    TPluginDefinition d;
    d.Caption = caption;
    d.SubMenu = subMenu;
    d.ShowOnToolbar = onToolbar;
    d.Target = "/bin/true";
    const std::string path = writeDefinition(rel, d);
    if (icon) {
        EXPECT_TRUE(
            plat::writeFile(plat::changeFileExt(path, ".svg"),
                            "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'/>"));
    }
    return path;
}

bool flagOnDisk(const std::string& path) {
    TPluginDefinition d;
    EXPECT_EQ(TZnpRead::Ok, ParseZnp(testing_support::slurp(path), d)) << path;
    return d.ShowOnToolbar;
}

/// The entries as one line: captions, "|" for a separator.
std::string layout(const TPluginToolbar& tb) {
    std::string out;
    for (const auto& e : tb.Entries()) {
        if (!out.empty())
            out += " ";
        out += e.EntryKind == TPluginSpeed::Separator ? "|" : e.EntryCaption;
    }
    return out;
}

class PluginToolbar : public ::testing::Test {
protected:
    void SetUp() override { plat::removeTree(GetUserPluginFolder()); }
    void TearDown() override { plat::removeTree(GetUserPluginFolder()); }

    /// A store with the given numbered values under the toolbar's key.
    TSettingsStore storeWith(const std::vector<std::string>& values, int count = -1) {
        TSettingsStore store(m_dir.file("settings.conf"));
        store.LoadFromBytes("");
        store.WriteInteger(PluginToolbarKey(), "SpeedCount",
                           count < 0 ? int(values.size()) : count);
        for (size_t i = 0; i < values.size(); ++i)
            store.WriteString(PluginToolbarKey(), std::to_string(i + 1), values[i]);
        return store;
    }

    TempDir m_dir;
};

TEST_F(PluginToolbar, LoadingTheStoredLayout) {
    const std::string ascii = install("ASCIITable/ASCIITable.znp", "ASCII Table", false);
    const std::string hex = install("HEXView/HEXView.znp", "HEX View", true);
    const std::string calc = install("Calculator/Calculator.znp", "Calculator", false);
    const std::string mine = install("Mine/mine.znp", "Mine", true);
    const std::string off = install("Off/off.znp", "Off", false);
    TManagerHost host;
    ASSERT_EQ(5, host.Mgr->Count());
    const std::string gone = GetUserPluginFolder() + "/Gone/gone.znp";

    struct Case {
        const char* name;
        std::vector<std::string> values;
        const char* layout;
    };
    const Case cases[] = {
        {"entries in their order; a definition without the flag is skipped; flagged ones "
         "missing from the list are appended",
         {mine, "SEP", off, "VOID"},
         "Mine | HEX View"},
        {"a path named in another letter case still belongs to its definition",
         {plat::toUpperAscii(hex)},
         "HEX View Mine"},
        {"every named path missing gives the default layout",
         {gone, "SEP", gone + "2"},
         "ASCII Table | HEX View | | Calculator Mine"},
        {"no path named at all and only separators: an empty toolbar, then the flagged ones",
         {"SEP", "VOID", "SEP"},
         "HEX View Mine"},
    };
    for (const auto& c : cases) {
        // The default layout sets flags on disk: start each case from the files' first state.
        for (const auto& [path, flag] :
             std::vector<std::pair<std::string, bool>>{{ascii, false}, {calc, false}}) {
            TPlugin& def = *host.Mgr->FindByCaption(path == ascii ? "ASCII Table" : "Calculator");
            def.ShowOnToolbar = flag;
            ASSERT_TRUE(def.WriteToFile(path));
        }
        TPluginToolbar tb(*host.Mgr);
        tb.LoadFromRegistry(storeWith(c.values));
        EXPECT_EQ(c.layout, layout(tb)) << c.name;
    }
    // A missing key, and a list shorter than its count, give the default layout.
    {
        TPluginToolbar tb(*host.Mgr);
        TSettingsStore empty(m_dir.file("none.conf"));
        tb.LoadFromRegistry(empty);
        EXPECT_EQ("ASCII Table | HEX View | | Calculator Mine", layout(tb));
        TPluginToolbar shortList(*host.Mgr);
        shortList.LoadFromRegistry(storeWith({mine}, 3));
        EXPECT_EQ(layout(tb), layout(shortList));
    }
    // The default layout set the flags of its definitions in their files.
    EXPECT_TRUE(flagOnDisk(ascii));
    EXPECT_TRUE(flagOnDisk(calc));
}

TEST_F(PluginToolbar, ToolbarOfSeparatorsOnlyIsEmptiedAndSavingWritesTheList) {
    const std::string a = install("A/a.znp", "A", true);
    TManagerHost host;
    TPluginToolbar tb(*host.Mgr);
    tb.LoadFromRegistry(storeWith({"SEP", "SEP"}));
    EXPECT_EQ("A", layout(tb)); // the separators went, the flagged definition came

    tb.AddSeparator();
    TSettingsStore store = storeWith({"SEP", "SEP", "SEP", "SEP", "SEP"});
    tb.SaveToRegistry(store);
    EXPECT_EQ(2, store.ReadInteger(PluginToolbarKey(), "SpeedCount").value_or(-1));
    EXPECT_EQ(a, store.ReadString(PluginToolbarKey(), "1").value_or(""));
    EXPECT_EQ("SEP", store.ReadString(PluginToolbarKey(), "2").value_or(""));
    EXPECT_FALSE(store.ValueExists(PluginToolbarKey(), "3")); // the old longer list is gone

    // An entry whose file has gone is saved as "VOID".
    plat::removeFile(a);
    tb.SaveToRegistry(store);
    EXPECT_EQ("VOID", store.ReadString(PluginToolbarKey(), "1").value_or(""));
}

TEST_F(PluginToolbar, AddRemoveMoveAndResetWriteTheFlags) {
    const std::string ascii = install("ASCIITable/ASCIITable.znp", "ASCII Table", false);
    const std::string a = install("A/a.znp", "A", false);
    const std::string b = install("B/b.znp", "B", true);
    TManagerHost host;
    TPluginToolbar tb(*host.Mgr);
    tb.Synchronise();
    EXPECT_EQ("B", layout(tb));

    TPlugin& defA = *host.Mgr->FindByCaption("A");
    ASSERT_TRUE(tb.AddPlugin(defA));
    EXPECT_TRUE(defA.ShowOnToolbar);
    EXPECT_TRUE(flagOnDisk(a));
    tb.AddSeparator();
    EXPECT_EQ("B A |", layout(tb));
    EXPECT_EQ(2, tb.PluginCount());

    // Moving: the first of three becomes the second; the ends refuse.
    EXPECT_TRUE(tb.SwapWithNext(0));
    EXPECT_EQ("A B |", layout(tb));
    EXPECT_FALSE(tb.SwapWithNext(2));
    EXPECT_FALSE(tb.SwapWithPrevious(0));
    EXPECT_TRUE(tb.SwapWithPrevious(2));
    EXPECT_EQ("A | B", layout(tb));

    // Removing a plug-in clears its flag on disk; a separator just goes.
    ASSERT_TRUE(tb.RemoveEntry(2));
    EXPECT_FALSE(flagOnDisk(b));
    ASSERT_TRUE(tb.RemoveEntry(1));
    EXPECT_EQ("A", layout(tb));
    EXPECT_FALSE(tb.RemoveEntry(5));

    // Reset clears every flag and builds the default layout.
    ASSERT_TRUE(tb.ResetToDefault());
    EXPECT_EQ("ASCII Table | | |", layout(tb)); // the missing items leave their separators
    EXPECT_FALSE(flagOnDisk(a));
    EXPECT_TRUE(flagOnDisk(ascii));

    // A definition added by hand with the flag but no icon still gets an entry (image -1).
    install("NoIcon/noicon.znp", "No Icon", true, false);
    host.Mgr->Reload();
    tb.Synchronise();
    EXPECT_EQ("ASCII Table | | | No Icon", layout(tb));
    EXPECT_EQ(-1, tb.Entry(4)->EntryImage);
    EXPECT_EQ(nullptr, tb.Entry(5));
    // Synchronising drops entries whose definition is gone.
    plat::removeFile(ascii);
    host.Mgr->Reload();
    tb.Synchronise();
    EXPECT_EQ("| | | No Icon", layout(tb));
}

TEST_F(PluginToolbar, AFileThatCannotBeWrittenIsReportedAndTheModelFollowsTheDisk) {
    const std::string a = install("A/a.znp", "A", false);
    const std::string b = install("B/b.znp", "B", true);
    const std::string c = install("C/c.znp", "C", true);
    TManagerHost host;
    TPluginToolbar tb(*host.Mgr);
    tb.Synchronise();
    ASSERT_EQ("B C", layout(tb));
    TPlugin& defA = *host.Mgr->FindByCaption("A");
    std::string err;
    {
        FileSizeLimit limit(1);
        EXPECT_FALSE(tb.AddPlugin(defA, &err));
        EXPECT_NE(std::string::npos, err.find(a)) << err;
        EXPECT_FALSE(defA.ShowOnToolbar);
        EXPECT_FALSE(tb.RemoveEntry(0, &err));
        EXPECT_TRUE(host.Mgr->FindByCaption("B")->ShowOnToolbar);
        EXPECT_FALSE(tb.ResetToDefault(&err));
    }
    EXPECT_EQ("B C", layout(tb));
    EXPECT_FALSE(flagOnDisk(a));
    EXPECT_TRUE(flagOnDisk(b));
    EXPECT_TRUE(flagOnDisk(c));

    // A reset that fails half way: the definitions written so far lose their entries.
    {
        // B is written (its flag cleared), then C cannot be: a folder stands where its
        // temporary file would go.
        plat::removeTree(plat::extractFileDir(c));
        plat::createDirs(c); // the definition's path is now a folder: it cannot be written
        EXPECT_FALSE(tb.ResetToDefault(&err));
        EXPECT_FALSE(flagOnDisk(b));
        EXPECT_EQ("C", layout(tb));
        EXPECT_TRUE(host.Mgr->FindByCaption("C")->ShowOnToolbar);
    }
}

TEST_F(PluginToolbar, TheDialogsListsAndButtons) {
    install("A/a.znp", "A", false);
    install("B/b.znp", "B", true);
    install("C/c.znp", "C", false, false);                        // no icon
    install("U/u.znp", "Remove All", false, true, " UnInstall "); // an uninstaller
    install("D/d.znp", "D", false);
    TManagerHost host;
    TPluginToolbar tb(*host.Mgr);
    tb.Synchronise();
    tb.AddSeparator();

    std::vector<std::string> available;
    for (const auto& row : AvailableToolbarRows(*host.Mgr, tb))
        available.push_back(row.Caption + (row.Separator ? "(sep)" : ""));
    EXPECT_EQ((std::vector<std::string>{"--- Separator ---(sep)", "A", "D"}), available);
    EXPECT_EQ((std::vector<std::string>{"B", "--- Separator ---"}), CurrentToolbarRows(tb));

    struct Clamp {
        int requested, count, row;
    };
    for (const auto& c : {Clamp{-3, 4, 0}, Clamp{2, 4, 2}, Clamp{9, 4, 3}, Clamp{0, 0, -1}})
        EXPECT_EQ(c.row, ClampToolbarRow(c.requested, c.count)) << c.requested << "/" << c.count;

    struct Buttons {
        int available, current, count;
        bool add, remove, up, down;
    };
    const Buttons cases[] = {
        {-1, -1, 0, false, false, false, false},
        {0, -1, 3, true, false, false, false},
        {-1, 0, 3, false, true, false, true}, // the first row can only move down
        {1, 1, 3, true, true, true, true},
        {-1, 2, 3, false, true, true, false},  // the last row can only move up
        {-1, 0, 1, false, true, false, false}, // a single row cannot move
    };
    for (const auto& c : cases) {
        const auto b = ToolbarDialogButtonStates(c.available, c.current, c.count);
        EXPECT_EQ(c.add, b.Add);
        EXPECT_EQ(c.remove, b.Remove);
        EXPECT_EQ(c.up, b.MoveUp) << c.current << "/" << c.count;
        EXPECT_EQ(c.down, b.MoveDown) << c.current << "/" << c.count;
    }
}

TEST(PluginToolbarCaption, ButtonCaptionsFromTheHint) {
    struct Case {
        const char* hint;
        const char* caption;
    };
    const Case cases[] = {
        {"ASCII Table", "ASCII Table"},
        {"  ascii table and more ", "ASCII Table"},
        {"IDE Assembler View", "Assembler"},
        {"IDE Serial Communicator v2", "Serial Com"},
        {"Labcenter Electronics Proteus VSM", "ISIS"},
        {"  Statistics  ", "Statistics"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.caption, PluginButtonCaption(c.hint)) << c.hint;
}

} // namespace
