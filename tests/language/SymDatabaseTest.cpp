// The symbol database: start-up load with backups and restores, library databases, lookups,
// the current target and the settings.

#include "language/cSymDatabase.h"

#include "TestSupport.h"
#include "platform/FileUtil.h"
#include "platform/SettingsStore.h"

#include <gtest/gtest.h>

#include <string>

using testing_support::slurp;
using testing_support::TempDir;
using testing_support::testDataDir;

namespace {

// Tests the symbol database against a temporary application folder and a user database folder.
// Load reads the main database from the application folder and the user database from the user
// folder, and copies each good file to a ~znd backup. When a file is damaged, Load falls back to
// that file's backup. The tests also cover library databases read on top of the loaded tables,
// case-blind lookups filtered by the current core, per-document declared names, target-change
// handlers, and the settings round trip. Each test builds its own Folders, so tests share no
// state.
std::string fixture(const std::string& name) {
    return slurp(testDataDir() + "/language/" + name);
}

// An application folder and a user database folder, filled from the fixtures on request.
struct Folders {
    TempDir root{"symdb"};
    std::string app = root.file("app");
    // The user folder sits three levels below root and is not created here. The constructor test
    // shows that the database creates it, parents included.
    std::string user = root.file("user/TVX/Database");
    // Only the application folder is made up front. The write calls into user paths happen before
    // construction in several tests, so write must create missing parent folders itself.
    Folders() { plat::createDirs(app); }
    // The main database always lives at app/database.znd. A good Load copies it into the user
    // folder as database.~znd.
    void main(const std::string& fixtureName) {
        root.write("app/database.znd", fixture(fixtureName));
    }
    // Used both for user.znd and for the ~znd backups that a test plants before Load.
    void userFile(const std::string& name, const std::string& fixtureName) {
        root.write("user/TVX/Database/" + name, fixture(fixtureName));
    }
    bool has(const std::string& name) const { return plat::fileExists(user + "/" + name); }
};

} // namespace

// With no database files at all, construction alone creates the user folder and sets the built-in
// defaults, and the current target starts equal to the default device.
TEST(SymDatabase, ConstructorCreatesUserFolderAndCopiesDefaults) {
    Folders f;
    TSymDatabase db(f.app, f.user);
    EXPECT_TRUE(plat::dirExists(f.user));
    EXPECT_EQ(db.DefaultDevice, "16F84");
    EXPECT_EQ(db.Device, "16F84");
    EXPECT_EQ(db.Core, 1);
    EXPECT_EQ(db.Osc, 4);
    EXPECT_EQ(db.SymbolFormat, 1);
}

// A good load copies each source file byte for byte to its backup. The defaults then come from the
// main file, while Device keeps the value set at construction.
TEST(SymDatabase, GoodLoadMakesBackupsAndReadsDefaults) {
    Folders f;
    f.main("main-good.znd");
    f.userFile("user.znd", "user-good.znd");
    TSymDatabase db(f.app, f.user);
    db.Load();
    EXPECT_FALSE(db.DatabaseFailed);
    EXPECT_FALSE(db.UserFailed);
    EXPECT_EQ(db.LoadStatusText(), "");
    EXPECT_EQ(slurp(f.user + "/database.~znd"), fixture("main-good.znd"));
    EXPECT_EQ(slurp(f.user + "/user.~znd"), fixture("user-good.znd"));
    // No temporary database.~znd.new may remain once the backup is in place.
    EXPECT_FALSE(f.has("database.~znd.new"));

    EXPECT_EQ(db.DefaultDevice, "16F877A");
    EXPECT_EQ(db.DefaultOsc, 20);
    EXPECT_TRUE(db.Override);
    EXPECT_EQ(db.Device, "16F84"); // the current target was copied before any file was read

    // Lookups ignore case. Folder records the folder the entry was read from, with a trailing
    // slash.
    const TSymDatabaseItem* print = db.FindItem("PRINT");
    ASSERT_NE(print, nullptr);
    EXPECT_EQ(print->Kind, 3); // the main database's definition wins over the user's
    EXPECT_EQ(print->Hint, "Writes text.");
    EXPECT_EQ(print->HelpFile, "manual.htm");
    EXPECT_EQ(print->HelpTopic, "print");
    EXPECT_EQ(print->Folder, f.app + "/");
    EXPECT_EQ(db.GetKind("print_at"), 3);
    EXPECT_EQ(db.GetKind("mymacro"), 16);
    // An entry from the user database carries the application folder too, not the user folder.
    EXPECT_EQ(db.FindItem("MYMACRO")->Folder, f.app + "/");
    EXPECT_EQ(db.GetKind("movlw"), 13);
}

// An existing backup with other content is overwritten entirely by the good main file.
TEST(SymDatabase, BackupIsReplacedWhole) {
    Folders f;
    f.main("main-good.znd");
    f.root.write("user/TVX/Database/database.~znd", "an older backup");
    TSymDatabase db(f.app, f.user);
    db.Load();
    EXPECT_EQ(slurp(f.user + "/database.~znd"), fixture("main-good.znd"));
    EXPECT_FALSE(f.has("database.~znd.new"));
}

// When the main file fails and a backup exists, the table is refilled from the backup and the user
// database is skipped. Both flags and the status text report the recovery.
TEST(SymDatabase, DamagedMainIsRestoredFromBackup) {
    Folders f;
    f.main("main-damaged.znd");
    f.userFile("database.~znd", "main-good.znd");
    f.userFile("user.znd", "user-good.znd");
    TSymDatabase db(f.app, f.user);
    db.Load();
    EXPECT_TRUE(db.DatabaseFailed);
    EXPECT_TRUE(db.DatabaseRecovered);
    EXPECT_EQ(db.LoadStatusText(), " Database load error - recovered from backup");
    EXPECT_EQ(db.FindSymbol("Damaged"), nullptr); // the damaged file's entries are gone
    EXPECT_EQ(db.GetKind("device"), 21);
    EXPECT_EQ(db.FindSymbol("MyMacro"), nullptr); // no user database on a restored main one
    // The damaged file never replaces the good backup.
    EXPECT_EQ(slurp(f.user + "/database.~znd"), fixture("main-good.znd"));
}

// Without a backup the partial load stands. The error is kept in LastErrors and the status text
// names the critical case.
TEST(SymDatabase, DamagedMainWithoutBackupIsCritical) {
    Folders f;
    f.main("main-damaged.znd");
    TSymDatabase db(f.app, f.user);
    db.Load();
    EXPECT_TRUE(db.DatabaseFailed);
    EXPECT_FALSE(db.DatabaseRecovered);
    EXPECT_EQ(db.LoadStatusText(), " Critical database load error - unable to recover");
    // Entries read before the error stay; entries after it were never read.
    EXPECT_NE(db.FindSymbol("Damaged"), nullptr);
    EXPECT_EQ(db.FindSymbol("NeverRead"), nullptr);
    EXPECT_EQ(db.DefaultCore, 1); // the invalid core still sets core 14
    EXPECT_FALSE(db.LastErrors().empty());
}

// A missing main file counts as a failure. It is recovered only if a backup from an earlier run is
// in the user folder.
TEST(SymDatabase, MissingMainUsesBackupOrLeavesTableEmpty) {
    {
        Folders f;
        TSymDatabase db(f.app, f.user);
        db.Load();
        EXPECT_TRUE(db.DatabaseFailed);
        EXPECT_FALSE(db.DatabaseRecovered);
        EXPECT_EQ(db.FindSymbol("print"), nullptr);
        EXPECT_EQ(db.LoadStatusText(), " Critical database load error - unable to recover");
    }
    {
        Folders f;
        f.userFile("database.~znd", "main-good.znd");
        TSymDatabase db(f.app, f.user);
        db.Load();
        EXPECT_TRUE(db.DatabaseRecovered);
        EXPECT_EQ(db.GetKind("print"), 3);
    }
}

// The user database is optional. Its absence sets no flag and adds nothing, and its stale backup
// is left unread and unchanged.
TEST(SymDatabase, MissingUserDatabaseIsNotAnError) {
    Folders f;
    f.main("main-good.znd");
    f.userFile("user.~znd", "user-good.znd"); // a stale backup is not read either
    TSymDatabase db(f.app, f.user);
    db.Load();
    EXPECT_FALSE(db.UserFailed);
    EXPECT_EQ(db.LoadStatusText(), "");
    EXPECT_EQ(db.FindSymbol("MyMacro"), nullptr);
    EXPECT_EQ(slurp(f.user + "/user.~znd"), fixture("user-good.znd"));
}

// A damaged user file is replaced by its backup without losing the main database's keywords.
// Entries the damaged file had already added, such as Partial, are gone afterwards.
TEST(SymDatabase, DamagedUserIsRestoredAndMainKeywordsSurvive) {
    Folders f;
    f.main("main-good.znd");
    f.userFile("user.znd", "user-damaged.znd");
    f.userFile("user.~znd", "user-good.znd");
    TSymDatabase db(f.app, f.user);
    db.Load();
    EXPECT_FALSE(db.DatabaseFailed);
    EXPECT_TRUE(db.UserFailed);
    EXPECT_TRUE(db.UserRecovered);
    EXPECT_EQ(db.LoadStatusText(), " User database load error - recovered from backup");
    EXPECT_EQ(db.GetKind("print"), 3);
    EXPECT_EQ(db.GetKind("movlw"), 13);
    EXPECT_EQ(db.GetKind("MyMacro"), 16);
    EXPECT_EQ(db.FindSymbol("Partial"), nullptr);
    // The damaged user file does not replace its backup.
    EXPECT_EQ(slurp(f.user + "/user.~znd"), fixture("user-good.znd"));
}

// Without a user backup the partial user entries remain. Because the damaged file is never copied,
// no user.~znd appears.
TEST(SymDatabase, DamagedUserWithoutBackupIsCritical) {
    Folders f;
    f.main("main-good.znd");
    f.userFile("user.znd", "user-damaged.znd");
    TSymDatabase db(f.app, f.user);
    db.Load();
    EXPECT_TRUE(db.UserFailed);
    EXPECT_FALSE(db.UserRecovered);
    EXPECT_EQ(db.LoadStatusText(), " Critical user database load error - unable to recover");
    EXPECT_EQ(db.GetKind("print"), 3);
    EXPECT_NE(db.FindSymbol("Partial"), nullptr);
    EXPECT_FALSE(f.has("user.~znd"));
}

// A library file is read on top of the loaded tables. Its DATABASE header leaves every default
// alone, its new keywords record the library folder, and a name already defined (Print) keeps its
// kind. A missing file and a syntax error both return false, but keywords read before the error
// stay.
TEST(SymDatabase, LibraryDatabaseAddsOnlyKeywords) {
    Folders f;
    f.main("main-good.znd");
    TSymDatabase db(f.app, f.user);
    db.Load();
    f.root.write("lib/MyLib.znd", "DATABASE DEVICE = \"18F452\" CORE = DC16 OSC = 40\r\n"
                                  "KEY (\"LibCall\", \"Print\") HIGHLIGHTER = KeywordUser "
                                  "HELP = \"lib.pdf\" ENDKEY END DATABASE\r\n");
    // Library names are matched regardless of case, as everywhere else.
    EXPECT_TRUE(db.LoadLibraryDatabase(f.root.file("lib") + "/", "mylib.znd"));
    EXPECT_EQ(db.DefaultDevice, "16F877A");
    EXPECT_EQ(db.DefaultCore, 1);
    EXPECT_EQ(db.DefaultOsc, 20);
    const TSymDatabaseItem* lib = db.FindItem("libcall");
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(lib->Folder, f.root.file("lib") + "/");
    EXPECT_EQ(db.GetKind("print"), 3);
    EXPECT_FALSE(db.LoadLibraryDatabase(f.root.file("lib"), "absent.znd"));
    f.root.write("lib/bad.znd", "DATABASE KEY (\"Early\") HINT=\"x\" ENDKEY KEY ( END DATABASE");
    EXPECT_FALSE(db.LoadLibraryDatabase(f.root.file("lib"), "bad.znd"));
    EXPECT_NE(db.FindSymbol("Early"), nullptr);
}

// LoadText fills the tables from a string without touching files. A keyword limited to DC16 is
// invisible to FindItem. GetKind reports the keyword's own kind only with Core set to 2; with
// cores 0 and 1 it gives the same result as an unknown word.
TEST(SymDatabase, LookupsRespectCoreAndDocumentSymbols) {
    Folders f;
    TSymDatabase db(f.app, f.user);
    ASSERT_TRUE(
        db.LoadText("DATABASE KEY (\"Print\") HIGHLIGHTER = Keyword ENDKEY\r\n"
                    "KEY (\"Tblrd\") HIGHLIGHTER = KeywordAsm DEVICECORE = [DC16] ENDKEY\r\n"
                    "END DATABASE"));
    EXPECT_EQ(db.GetKind("TBLRD"), 12);
    EXPECT_EQ(db.FindItem("tblrd"), nullptr);
    db.Core = 2;
    EXPECT_EQ(db.GetKind("TBLRD"), 13);
    db.Core = 0;
    EXPECT_EQ(db.GetKind("tblrd"), 12);
    db.Core = 1;

    // Document symbols: only without a document table nothing happens.
    db.AddDocumentSymbol("MyVar", 2);
    EXPECT_EQ(db.GetKind("myvar"), 12);
    // Once a table is attached, a later declaration of the same name in any case is ignored, and a
    // name that is a keyword keeps the keyword's kind.
    TDeclaredNames doc;
    db.DocumentSymbols = &doc;
    db.AddDocumentSymbol("MyVar", 2);
    db.AddDocumentSymbol("MYVAR", 19); // first declaration wins
    db.AddDocumentSymbol("print", 19); // cannot repaint a keyword
    EXPECT_EQ(db.GetKind("MYVAR"), 2);
    EXPECT_EQ(db.GetKind("PRINT"), 3);
    // Both spelling lookups return the stored spelling, or the input unchanged when nothing
    // matches.
    EXPECT_EQ(db.DeclaredSpelling("myvar"), "MyVar");
    EXPECT_EQ(db.DeclaredSpelling("other"), "other");
    EXPECT_EQ(db.KeywordSpelling("PRINT"), "Print");
    EXPECT_EQ(db.KeywordSpelling("nothing"), "nothing");
    // A keyword of another core does not fall through to a document name.
    db.AddDocumentSymbol("tblrd", 2);
    EXPECT_EQ(db.GetKind("tblrd"), 12);
    // Clearing empties the attached table, and clearing with no table attached must do nothing.
    db.ClearDocumentSymbols();
    EXPECT_EQ(db.GetKind("myvar"), 12);
    db.DocumentSymbols = nullptr;
    db.ClearDocumentSymbols();

    // AddKeyword ignores a name already present in any case, so the first kind and spelling stay.
    db.AddKeyword("16F877", 17);
    db.AddKeyword("16f877", 3); // already there
    EXPECT_EQ(db.GetKind("16F877"), 17);
    EXPECT_EQ(db.FindSymbol("16f877")->Name, "16F877");
}

// SetDevice and SetCore call their handler only when the value really changes. Device names are
// compared without case. A null handler is skipped, but the new value is still stored.
TEST(SymDatabase, TargetChangesCallHandlers) {
    Folders f;
    TSymDatabase db(f.app, f.user);
    int devices = 0, cores = 0;
    db.OnDeviceChange = [&](TSymDatabase& d) {
        ++devices;
        EXPECT_EQ(&d, &db);
    };
    db.OnCoreChange = [&](TSymDatabase&) { ++cores; };
    db.SetDevice("16f84"); // same name in another case
    EXPECT_EQ(devices, 0);
    db.SetDevice("16F877A");
    EXPECT_EQ(devices, 1);
    EXPECT_EQ(db.Device, "16F877A");
    db.SetCore(1);
    EXPECT_EQ(cores, 0);
    db.SetCore(2);
    EXPECT_EQ(cores, 1);
    db.OnDeviceChange = nullptr;
    db.SetDevice("12F675"); // an empty slot is skipped
    EXPECT_EQ(db.Device, "12F675");
}

// LoadSettings leaves the values untouched when the key is absent. An out-of-range format falls
// back to the database default without disturbing the other two settings. Any value of the wrong
// type resets all three. Each step reads through a store opened on the same file.
TEST(SymDatabase, Settings) {
    Folders f;
    const std::string key = SettingsKey("SymDatabase");
    TempDir settings;
    TSettingsStore store(settings.file("TorvexIDE.conf"));
    {
        TSymDatabase db(f.app, f.user);
        db.SymbolFormat = 3;
        db.LoadSettings(store); // no key: nothing changes
        EXPECT_EQ(db.SymbolFormat, 3);
        db.SymbolAutoChange = false;
        db.SymbolAutoHighlightMacro = false;
        db.SymbolFormat = 0;
        db.SaveSettings(store);
        EXPECT_EQ(store.ReadInteger(key, "SymbolFormat"), 1);
        EXPECT_EQ(store.ReadBool(key, "SymbolAutoChange"), false);
    }
    TSettingsStore s(store.FileName()); // read back from the file
    {
        TSymDatabase db(f.app, f.user);
        db.LoadSettings(s);
        EXPECT_EQ(db.SymbolFormat, 0);
        EXPECT_FALSE(db.SymbolAutoChange);
        EXPECT_FALSE(db.SymbolAutoHighlightMacro);
    }
    s.WriteInteger(key, "SymbolFormat", 9); // out of range: database default
    {
        TSymDatabase db(f.app, f.user);
        db.LoadSettings(s);
        EXPECT_EQ(db.SymbolFormat, 1);
        EXPECT_FALSE(db.SymbolAutoChange);
    }
    s.WriteString(key, "SymbolAutoHighlightMacro", "yes"); // wrong type: all three reset
    {
        TSymDatabase db(f.app, f.user);
        db.SymbolFormat = 3;
        db.LoadSettings(s);
        EXPECT_EQ(db.SymbolFormat, 1);
        EXPECT_TRUE(db.SymbolAutoChange);
        EXPECT_TRUE(db.SymbolAutoHighlightMacro);
    }
}
