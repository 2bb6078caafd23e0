// The register viewer on a real main window (offscreen): a register of a shipped device
// clicked in the code explorer shows its bits, the insert link puts the SYMBOL lines at the
// caret as one undo step without touching the clipboard, and a new device closes the viewer.

#include "QtTestSupport.h"
#include "TestSupport.h"
#include "explorer/cExplorer.h"
#include "explorer/cParseControl.h"
#include "language/cSymDatabase.h"
#include "platform/SettingsStore.h"
#include "shell/cFileItem.h"
#include "ui/TorvexApplication.h"
#include "ui/UnitExplorer.h"
#include "ui/UnitMain.h"
#include "ui/UnitSFR.h"
#include "ui/cDialogs.h"

#include <QClipboard>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <Qsci/qsciscintilla.h>
#include <cstdlib>
#include <gtest/gtest.h>

using testing_support::qtApp;
using testing_support::TempDir;
using testing_support::waitFor;

namespace {

struct MainWindow {
    bool app = (qtApp(), true);
    TempDir dir;
    TEnvironment env;
    std::unique_ptr<TMainForm> main;
    int taken = 0;

    MainWindow() {
        SetMessageDialogHandler([](const QString& text, TMsgDlgType, unsigned) {
            ADD_FAILURE() << "unexpected message box: " << text.toStdString();
            return int(mrCancel);
        });
        main = std::make_unique<TMainForm>(env);
        main->ExplorerLink()->OnParseTaken = [this] { ++taken; };
        main->ExplorerLink()->CompilerFolders = [] {
            return std::make_pair(testing_support::binDir(),
                                  testing_support::binDir() + "/Includes");
        };
        main->LoadFromRegistry();
        main->show();
    }
    ~MainWindow() {
        main->ExplorerLink()->Close();
        for (int i = main->PageCount() - 1; i >= 0; --i)
            main->PageAt(i)->Text().SetUnmodified();
        main->close();
        main.reset();
        SetMessageDialogHandler(nullptr);
    }
    QsciScintilla& editor() { return *main->Editor(); }
    TFormSFR& viewer() { return *main->FormSFR(); }
    /// The register of the shown outline's device, once a parse has listed it.
    const TExplorerItem* waitForRegister(const char* device, const char* name) {
        const TExplorerItem* found = nullptr;
        waitFor(
            [&] {
                const TExplorer* outline = main->ExplorerLink()->Form().Model();
                if (!outline)
                    return false;
                for (int d = 0; d < outline->Root().ChildCount(); ++d) {
                    const TExplorerItem* node = outline->Root().Child(d);
                    if (node->Name != device)
                        continue;
                    for (int i = 0; i < node->ChildCount(); ++i)
                        if (node->Child(i)->Name == name)
                            found = node->Child(i);
                }
                return found != nullptr;
            },
            20000);
        return found;
    }
    /// Clicks the viewer's link whose text is label, as a user would.
    void clickLink(const QString& label) {
        QTextBrowser* html = viewer().HTML();
        const QTextCursor at = html->document()->find(label);
        ASSERT_FALSE(at.isNull()) << label.toStdString();
        QTextCursor middle(html->document());
        middle.setPosition((at.selectionStart() + at.selectionEnd()) / 2);
        const QPoint p = html->cursorRect(middle).center();
        QTest::mouseClick(html->viewport(), Qt::LeftButton, {}, p);
    }
};

} // namespace

TEST(RegisterViewer, ClickingARegisterShowsItsBitsAndTheInsertLinkWritesSymbols) {
    MainWindow w;
    const std::string file =
        w.dir.write("prog.bas", "DEVICE 16F877A\r\n\r\nMain:\r\n    \r\nGOTO Main\r\n");
    w.main->OpenFile(QString::fromStdString(file));
    const TExplorerItem* status = w.waitForRegister("16F877A", "STATUS");
    ASSERT_NE(status, nullptr);
    EXPECT_FALSE(w.viewer().isVisible());

    w.editor().setCursorPosition(3, 4); // line 4, after the indent
    w.main->ExplorerLink()->Form().ClickItem(status);
    ASSERT_TRUE(waitFor([&] { return w.viewer().isVisible(); }));
    EXPECT_EQ(w.viewer().windowTitle(), "Zarnoth SFR View");
    // The editor keeps the focus (when the platform gives focus at all).
    EXPECT_FALSE(w.viewer().isActiveWindow());

    const QString shown = w.viewer().HTML()->document()->toPlainText();
    EXPECT_TRUE(shown.contains("Information for STATUS (16F877A)"));
    for (const char* bit : {"IRP", "RP1", "RP0", "NOT_TO", "NOT_PD", "Z", "DC", "C"})
        EXPECT_TRUE(shown.contains(bit)) << bit;
    for (const char* number : {"7", "6", "5", "4", "3", "2", "1", "0"})
        EXPECT_TRUE(shown.contains(number));
    EXPECT_TRUE(shown.contains("The bitnames RP0, RP1 and IRP are protected by the compiler."));
    // Every bit has a column of its own, and the window is as wide as the table.
    EXPECT_GE(w.viewer().width(), w.viewer().Page().TableWidth() + 40);

    // A bit name's link shows its hint (the description's text).
    w.clickLink("NOT_PD");
    EXPECT_TRUE(w.viewer().ShownHint().startsWith("POWER-DOWN FLAG"))
        << w.viewer().ShownHint().toStdString();

    QGuiApplication::clipboard()->setText("the user's clipboard");
    const QString before = w.editor().text();
    w.clickLink("Generate and insert code at the current cursor position");
    const std::vector<std::string> expected = {
        "SYMBOL C = STATUS.0      ' CARRY OUT OF BIT 7 AFTER AN ADDITION; AFTER A SUBTRACTION 1 "
        "MEANS NO BORROW",
        "    SYMBOL DC = STATUS.1     ' DIGIT CARRY: CARRY OUT OF BIT 3 (NIBBLE CARRY), USED FOR "
        "BCD ARITHMETIC",
        "    SYMBOL Z = STATUS.2      ' SET WHEN THE RESULT OF AN ARITHMETIC OR LOGIC OPERATION "
        "IS ZERO",
        "    SYMBOL NOT_PD = STATUS.3 ' POWER-DOWN FLAG: CLEARED BY SLEEP, SET BY POWER-UP OR "
        "CLRWDT",
        "    SYMBOL NOT_TO = STATUS.4 ' TIME-OUT FLAG: CLEARED WHEN THE WATCHDOG TIMER TIMES OUT"};
    EXPECT_EQ(w.viewer().CodeLines, expected);
    std::string lines = "    " + expected[0];
    for (size_t i = 1; i < expected.size(); ++i)
        lines += "\r\n" + expected[i];
    EXPECT_EQ(w.editor().text().toStdString(),
              "DEVICE 16F877A\r\n\r\nMain:\r\n" + lines + "\r\nGOTO Main\r\n");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "the user's clipboard");
    // The caret ends after the inserted text, as after a paste, and one undo takes it away.
    int line = -1, index = -1;
    w.editor().getCursorPosition(&line, &index);
    EXPECT_EQ(line, 7);
    w.editor().undo();
    EXPECT_EQ(w.editor().text(), before);

    // The parse after the insertion lists the new symbols.
    w.editor().redo();
    EXPECT_TRUE(waitFor(
        [&] {
            const TExplorer* outline = w.main->ExplorerLink()->Form().Model();
            if (!outline)
                return false;
            for (int i = 0; i < outline->Root().ChildCount(); ++i)
                for (int j = 0; j < outline->Root().Child(i)->ChildCount(); ++j)
                    if (outline->Root().Child(i)->Child(j)->Name == "NOT_TO")
                        return true;
            return false;
        },
        20000));

    w.clickLink("Don't generate any code, just exit");
    EXPECT_TRUE(waitFor([&] { return !w.viewer().isVisible(); }));

    // Other registers of the same device, each with its own bit names.
    const struct {
        const char* name;
        const char* bit;
    } others[] = {{"INTCON", "GIE"}, {"OPTION_REG", "NOT_RBPU"}, {"T1CON", "TMR1ON"}};
    for (const auto& o : others) {
        const TExplorerItem* reg = w.waitForRegister("16F877A", o.name);
        ASSERT_NE(reg, nullptr) << o.name;
        w.main->ExplorerLink()->Form().ClickItem(reg);
        ASSERT_TRUE(waitFor([&] { return w.viewer().isVisible(); })) << o.name;
        const QString page = w.viewer().HTML()->document()->toPlainText();
        EXPECT_TRUE(page.contains(QString("Information for %1 (16F877A)").arg(o.name))) << o.name;
        EXPECT_TRUE(page.contains(o.bit)) << o.name;
        if (const char* dir = std::getenv("TORVEX_SHOT_DIR"))
            w.viewer().grab().save(QString(dir) + "/sfr_" + o.name + ".png");
    }
}

TEST(RegisterViewer, ARegisterWithoutInformationAndADeviceChange) {
    MainWindow w;
    const std::string file = w.dir.write("dev.bas", "DEVICE 16F877A\r\n");
    w.main->OpenFile(QString::fromStdString(file));
    const TExplorerItem* reg = w.waitForRegister("16F877A", "INTCON");
    ASSERT_NE(reg, nullptr);
    w.main->ExplorerLink()->Form().ClickItem(reg);
    ASSERT_TRUE(waitFor([&] { return w.viewer().isVisible(); }));
    EXPECT_TRUE(w.viewer().HTML()->document()->toPlainText().contains("INTCON (16F877A)"));

    // Another register replaces the page; a register the description says nothing about shows
    // the no-information page.
    TExplorerSFR empty;
    empty.Name = "SSPBUF";
    w.main->ShowRegister(empty);
    const QString shown = w.viewer().HTML()->document()->toPlainText();
    EXPECT_TRUE(shown.contains("No Information Available"));
    EXPECT_TRUE(shown.contains("Return to the IDE"));
    EXPECT_FALSE(shown.contains("INTCON"));

    // The program moves to another device: the parse closes the viewer.
    int deviceChanges = 0;
    QObject::connect(w.main.get(), &TMainForm::DeviceChanged, [&] { ++deviceChanges; });
    w.editor().setText("DEVICE 16F84A\r\n");
    ASSERT_NE(w.waitForRegister("16F84A", "STATUS"), nullptr);
    EXPECT_TRUE(waitFor([&] { return !w.viewer().isVisible(); }));
    EXPECT_EQ(deviceChanges, 1);
}
