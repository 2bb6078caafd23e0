// What a compile leaves beside the files a program includes: results copies, stale results and
// page information go only beside BASIC sources in the program's own folder tree, never beside
// (or into) other files that an INCLUDE happens to name. A real main window (offscreen) and the
// bundled compiler.

#include "QtTestSupport.h"
#include "TestSupport.h"
#include "compiler/cCompiler.h"
#include "explorer/cExplorer.h"
#include "platform/FileUtil.h"
#include "platform/SettingsStore.h"
#include "shell/cFileItem.h"
#include "ui/TorvexApplication.h"
#include "ui/UnitExplorer.h"
#include "ui/UnitMain.h"

#include <QApplication>
#include <gtest/gtest.h>

using testing_support::slurp;
using testing_support::TempDir;
using testing_support::waitFor;

TEST(DerivedFiles, OnlyBesideTheProgramsOwnSources) {
    const std::string bin = testing_support::binDir();
    if (!plat::fileExists(plat::joinPath(bin, "tvplus")) ||
        !plat::fileExists(plat::joinPath(bin, "app")))
        GTEST_SKIP() << "the bundled compiler is not built";
    testing_support::qtApp();
    plat::removeFile(TSettingsStore::CurrentUserFileName());
    TempDir t;
    // Files of someone else's, outside the project, and a settings file inside it: each is
    // named by an INCLUDE, and each has an error at its line 1.
    const std::string keep = t.write("Elsewhere/keep.tde", "keep me\r\n");
    const std::string data = t.write("Elsewhere/data.zni", "[Mine]\r\nvalue=1\r\n");
    const std::string config = t.write("Work/config.ini", "[Port]\r\nspeed=9600\r\n");
    const std::string configResults = t.write("Work/config.TDE", "precious\r\n");
    // A BASIC include of the project itself, also with an error: it still gets its copy.
    const std::string lcd = t.write("Work/Inc/lcd.inc", "PRINT 1\r\n");
    const std::string source =
        t.write("Work/Prog.bas", "DEVICE 16F877A\r\nINCLUDE \"" + data + "\"\r\nINCLUDE \"" + keep +
                                     "\"\r\nINCLUDE \"config.ini\"\r\n"
                                     "INCLUDE \"inc/lcd.inc\"\r\nEND\r\n");
    {
        TEnvironment env;
        TMainForm main(env);
        main.resize(1000, 700);
        main.show();
        env.Compiler->SetCompilerPath(bin);
        main.OpenFile(QString::fromStdString(source));
        // The stale-results cleanup works from the outline's include list.
        ASSERT_TRUE(waitFor([&] {
            std::vector<std::string> includes;
            main.ExplorerLink()->ModelOf(*main.ActivePage()).IncludeFiles(source, includes);
            return includes.size() == 4;
        }));
        main.SpeedCompileClick();
        ASSERT_TRUE(waitFor([&] { return !main.Compiling(); }, 120000));
        EXPECT_EQ(main.StatusText(), "Compilation errors");
        // The first error is in data.zni, which AutoError opened as a page.
        EXPECT_EQ(main.ActiveFileName().toStdString(), data);
        main.close();
    }
    EXPECT_EQ(slurp(keep), "keep me\r\n");
    EXPECT_EQ(slurp(data), "[Mine]\r\nvalue=1\r\n");
    EXPECT_EQ(slurp(config), "[Port]\r\nspeed=9600\r\n");
    EXPECT_EQ(slurp(configResults), "precious\r\n");
    EXPECT_FALSE(plat::fileExists(t.file("Work/config.zni")));
    EXPECT_EQ(plat::listDir(t.file("Elsewhere")).size(), 2u);
    // The project's own BASIC include carries the results, as before.
    EXPECT_EQ(slurp(t.file("Work/Inc/lcd.tde")), slurp(t.file("Work/Prog.tde")));
}
