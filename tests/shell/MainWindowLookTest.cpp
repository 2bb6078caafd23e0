// The main window's menus and look on a real window (offscreen): the hidden View and Help
// items, the web pages the Help menu opens (through a stand-in for the desktop's opener), the
// dock's gradient, the title bars and the splitters' shadow lines, and the program panel's
// caption beside the read-only sign.

#include "QtTestSupport.h"
#include "TestSupport.h"
#include "platform/FileUtil.h"
#include "platform/SettingsStore.h"
#include "shell/cFileItem.h"
#include "ui/TorvexApplication.h"
#include "ui/UnitExplorer.h"
#include "ui/UnitMain.h"
#include "ui/cActionNames.h"
#include "ui/cDialogs.h"
#include "ui/cDockLook.h"

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QSplitter>
#include <QTabBar>
#include <QTest>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>

using testing_support::qtApp;
using testing_support::shot;
using testing_support::TempDir;
using testing_support::waitFor;

namespace {

/// The captions of a menu's items as a person sees them: hidden items in brackets, separators
/// as "-".
QStringList captions(QMenu* menu) {
    QStringList out;
    for (QAction* a : menu->actions()) {
        QString c = a->isSeparator() ? QString("-") : a->text();
        out << (a->isVisible() ? c : "[" + c + "]");
    }
    return out;
}

/// A stand-in for the desktop's opener on PATH: it writes what it was asked to open.
struct OpenerStandIn {
    TempDir dir;
    std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    OpenerStandIn() {
        const std::string script = dir.write("xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" +
                                                             dir.file("opened") + "\"\n");
        ::chmod(script.c_str(), 0755);
        setenv("PATH", (dir.path() + ":" + oldPath).c_str(), 1);
    }
    ~OpenerStandIn() { setenv("PATH", oldPath.c_str(), 1); }
    std::string opened() const { return testing_support::slurp(dir.file("opened")); }
};

class MainWindowLook : public ::testing::Test {
protected:
    void SetUp() override {
        qtApp();
        // The environment read the settings when the fixture was made: it starts again from none.
        plat::removeFile(TSettingsStore::CurrentUserFileName());
        env.Settings.Load();
        SetMessageDialogHandler([this](const QString& text, TMsgDlgType, unsigned) {
            messages << text;
            return int(mrOk);
        });
        m = std::make_unique<TMainForm>(env);
        m->LoadFromRegistry();
        m->showNormal();
        m->resize(1000, 700);
        m->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m.get()));
    }
    void TearDown() override {
        m->ExplorerLink()->Close();
        m->close();
        m.reset();
        SetMessageDialogHandler({});
    }

    TEnvironment env;
    std::unique_ptr<TMainForm> m;
    QStringList messages;
};

} // namespace

TEST_F(MainWindowLook, ViewAndHelpMenusHoldTheirHiddenItems) {
    emit m->MenuHelp()->aboutToShow();
    EXPECT_EQ(captions(m->MenuHelp()),
              (QStringList{"&Help Topics...", "Documents", "Online &Forum...", "[&Users Site...]",
                           "-", "&About..."}));
    QAction* updates = m->Action(ActionName::ViewOnlineUpdates);
    ASSERT_NE(updates, nullptr);
    EXPECT_TRUE(m->MenuView()->actions().contains(updates));
    EXPECT_EQ(updates->text(), "Online &Updates...");
    EXPECT_FALSE(updates->isVisible());
    // Should anything run it, it says why nothing more happens.
    updates->trigger();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("Online updates are not available"));
}

TEST_F(MainWindowLook, HelpMenuWebPagesOpenWithTheDesktopsOpener) {
    OpenerStandIn opener;
    m->Action(ActionName::HelpOnlineForum)->trigger();
    m->Action(ActionName::HelpUsersSite)->trigger();
    ASSERT_TRUE(waitFor(
        [&] {
            return opener.opened().size() > 0 &&
                   opener.opened().find('\n') != opener.opened().rfind('\n');
        },
        20000));
    const std::string opened = opener.opened();
    // Both are web addresses, each handed over as one argument.
    EXPECT_NE(opened.find("https://forum."), std::string::npos) << opened;
    EXPECT_NE(opened.find("https://www."), std::string::npos) << opened;
    EXPECT_NE(opened.find("/users\n"), std::string::npos) << opened;
}

TEST_F(MainWindowLook, DockTitleBarsAndSplittersArePaintedInTheirOwnLook) {
    if (!DockLookPainted(*m->style()))
        GTEST_SKIP() << "a desktop theme draws the dock";
    m->ShowExplorerPanel();
    QCoreApplication::processEvents();
    const QImage img = m->grab().toImage();
    const QPalette& pal = m->palette();
    const QColor face = pal.color(QPalette::Button);
    const QColor light = DockLightColor(pal);
    ASSERT_NE(face, light);
    auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 &&
               std::abs(a.blue() - b.blue()) <= 3;
    };

    // The dock's last row, below the toolbars: the gradient on the left, the face on the right.
    const int dockBottom = m->centralWidget()->geometry().top() - 1;
    EXPECT_TRUE(near(img.pixelColor(1, dockBottom), light)) << "left of the dock";
    EXPECT_TRUE(near(img.pixelColor(img.width() - 30, dockBottom), face)) << "right of the dock";

    // The title bars continue the dock's colour at their left edge; each ends in a shadow line.
    for (const char* name : {"PanelDockExplorer", "PanelDockProgram"}) {
        SCOPED_TRACE(name);
        auto* panel = m->findChild<QWidget*>(name);
        ASSERT_NE(panel, nullptr);
        const QPoint at = panel->mapTo(m.get(), QPoint(0, 0));
        EXPECT_TRUE(
            near(img.pixelColor(at.x() + 1, at.y() + 2), DockColorAt(pal, at.x() + 1, m->width())));
        EXPECT_EQ(img.pixelColor(at.x() + 1, at.y() + 24).rgb(), pal.color(QPalette::Dark).rgb());
    }

    // The splitters: a shadow line along the right edge of the one between the explorer and
    // the editor, along the bottom edge of the one above the results.
    auto* central = m->findChild<QSplitter*>("CentralSplitter");
    ASSERT_NE(central, nullptr);
    auto* beside = qobject_cast<QSplitter*>(central->widget(0));
    ASSERT_NE(beside, nullptr);
    const QImage left = beside->handle(1)->grab().toImage();
    EXPECT_EQ(left.pixelColor(left.width() - 1, left.height() / 2).rgb(),
              pal.color(QPalette::Dark).rgb());
    EXPECT_NE(left.pixelColor(0, left.height() / 2).rgb(), pal.color(QPalette::Dark).rgb());
    const QImage bottom = central->handle(1)->grab().toImage();
    EXPECT_EQ(bottom.pixelColor(bottom.width() / 2, bottom.height() - 1).rgb(),
              pal.color(QPalette::Dark).rgb());
    shot(*m, "dock-look");
}

TEST_F(MainWindowLook, ProgramCaptionStartsBesideTheReadOnlySign) {
    for (bool readOnly : {false, true, false}) {
        m->SetProgramTitle("Prog", readOnly);
        QCoreApplication::processEvents();
        QLabel* caption = nullptr;
        for (QLabel* l : m->findChild<QWidget*>("PanelDockProgram")->findChildren<QLabel*>())
            if (l->text() == "Prog")
                caption = l;
        ASSERT_NE(caption, nullptr);
        caption->parentWidget()->layout()->activate();
        EXPECT_EQ(caption->x(), readOnly ? 22 : 8) << "read-only " << readOnly;
    }
}

TEST_F(MainWindowLook, GrayIconsReachTheTitleBarsAndThePageTabs) {
    const auto gray = testing_support::GrayOnly;
    // The read-only sign of the program panel's title.
    QLabel* sign = nullptr;
    for (QLabel* l : m->findChild<QWidget*>("PanelDockProgram")->findChildren<QLabel*>())
        if (l->toolTip() == "Read Only")
            sign = l;
    ASSERT_NE(sign, nullptr);
    auto signIcon = [&] { return QIcon(sign->pixmap()); };
    ASSERT_GT(m->PageTabs()->count(), 0);
    ASSERT_FALSE(gray(signIcon()));
    ASSERT_FALSE(gray(m->PageTabs()->tabIcon(0)));
    ASSERT_FALSE(gray(m->Action(ActionName::FileNew)->icon()));
    m->Action(ActionName::PopToolGrayIcons)->trigger();
    EXPECT_TRUE(gray(signIcon()));
    EXPECT_TRUE(gray(m->PageTabs()->tabIcon(0)));
    EXPECT_TRUE(gray(m->Action(ActionName::FileNew)->icon()));
    m->Action(ActionName::PopToolGrayIcons)->trigger();
    EXPECT_FALSE(gray(signIcon()));
    EXPECT_FALSE(gray(m->PageTabs()->tabIcon(0)));
}
