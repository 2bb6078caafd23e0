// The help window on the help collection the build makes: pages by topic name, contents,
// index, full-text search, back and forward, and which links it follows.

#include "QtTestSupport.h"
#include "TestSupport.h"
#include "platform/FileUtil.h"
#include "platform/Folders.h"
#include "ui/UnitHelp.h"

#include <QApplication>
#include <QDialog>
#include <QHelpContentWidget>
#include <QHelpEngine>
#include <QHelpIndexWidget>
#include <QHelpSearchEngine>
#include <QHelpSearchResultWidget>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <cstdlib>
#include <gtest/gtest.h>

using testing_support::qtApp;
using testing_support::shot;
using testing_support::TempDir;
using testing_support::waitFor;

namespace {

// Fixture that opens the help window on the help folder beside the test binaries, with its user
// help file in a temporary folder made anew for each test, so no test sees another's registration.
class HelpWindow : public ::testing::Test {
protected:
    void SetUp() override {
        qtApp();
        help = std::make_unique<TFormHelp>(testing_support::binDir() + "/help", user.file("Help"));
        ASSERT_TRUE(help->HelpAvailable());
        help->show();
    }
    // Returns the first line of the shown page as plain text; the topic cases compare it with each
    // page's heading.
    std::string heading() const {
        return help->Browser()->toPlainText().section('\n', 0, 0).toStdString();
    }

    TempDir user;
    std::unique_ptr<TFormHelp> help;
};

} // namespace

TEST_F(HelpWindow, ShowsPagesByTopicNameInAnyLetterCase) {
    struct Case {
        const char* topic;
        bool found;
        const char* page;
        const char* heading;
    };
    // The second case shows that a name matches in any letter case while CurrentTopic reports the
    // page's own spelling. An empty topic shows index.htm and counts as found; an unknown one
    // returns false yet still leaves index.htm shown, so the page and heading checks hold for it
    // too.
    const Case cases[] = {
        {"lang_if.htm", true, "lang_if.htm", "IF ... THEN ... ELSE ... ENDIF"},
        {"IDE_PrintPreview.HTM", true, "ide_PrintPreview.htm", "Print Preview"},
        {"ide_OptionsCompileAndProgram.htm", true, "ide_OptionsCompileAndProgram.htm",
         "Compile and program options"},
        {"", true, "index.htm", "Torvex IDE Help"},
        {"no_such_page.htm", false, "index.htm", "Torvex IDE Help"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(help->ShowTopic(c.topic), c.found) << c.topic;
        EXPECT_EQ(help->CurrentTopic(), c.page) << c.topic;
        EXPECT_EQ(heading(), c.heading) << c.topic;
    }
}

TEST_F(HelpWindow, TheContentsListTheTopicsAndFollowThePageShown) {
    QHelpContentWidget* contents = help->Engine()->contentWidget();
    auto* model = help->Engine()->contentModel();
    // The contents model is built in the background; up to 30 seconds are allowed for it to finish
    // with rows.
    ASSERT_TRUE(
        waitFor([&] { return !model->isCreatingContents() && model->rowCount() > 0; }, 30000));
    help->ShowTopic("lang_delays.htm");
    const QModelIndex current = contents->currentIndex();
    ASSERT_TRUE(current.isValid());
    EXPECT_EQ(current.data().toString(), "Delays");
    EXPECT_EQ(current.parent().data().toString(), "Program flow");
    // A click in the contents shows its page.
    const QModelIndex reference = current.parent().parent();
    EXPECT_EQ(reference.data().toString(), "Language reference");
    // Emitting linkActivated with the entry's url is what activating that entry does, so the
    // window's own handler loads lang_index.htm.
    emit contents->linkActivated(model->contentItemAt(reference)->url());
    EXPECT_EQ(help->CurrentTopic(), "lang_index.htm");
    shot(*help, "help_contents");
}

TEST_F(HelpWindow, BackAndForwardWalkThePagesShown) {
    help->ShowTopic("lang_if.htm");
    help->ShowTopic("lang_for.htm");
    help->ShowTopic("ide_TabGeneral.htm");
    help->Browser()->backward();
    EXPECT_EQ(help->CurrentTopic(), "lang_for.htm");
    help->Browser()->backward();
    EXPECT_EQ(help->CurrentTopic(), "lang_if.htm");
    help->Browser()->forward();
    EXPECT_EQ(help->CurrentTopic(), "lang_for.htm");
    // A link inside a page is followed within the help and can be gone back from.
    emit help->Browser()->anchorClicked(QUrl("lang_while.htm"));
    EXPECT_EQ(help->CurrentTopic(), "lang_while.htm");
    // Backward from the followed link returns to lang_for.htm, the page that was current when the
    // link was clicked.
    help->Browser()->backward();
    EXPECT_EQ(help->CurrentTopic(), "lang_for.htm");
}

TEST_F(HelpWindow, OnlyHelpPagesAndWebAddressesAreFollowed) {
    const struct {
        const char* link;
        THelpLinkKind kind;
    } cases[] = {
        {"lang_if.htm", THelpLinkKind::Page},
        {"lang_if.htm#then", THelpLinkKind::Page},
        {"qthelp://uk.halvern.torvexide/doc/index.htm", THelpLinkKind::Page},
        {"qthelp://org.other/doc/index.htm", THelpLinkKind::Refused},
        {"https://example.com/", THelpLinkKind::Web},
        {"mailto:someone@example.com", THelpLinkKind::Web},
        {"file:///etc/passwd", THelpLinkKind::Refused},
        {"/etc/passwd", THelpLinkKind::Refused},
        {"javascript:alert(1)", THelpLinkKind::Refused},
        {"ftp://example.com/x", THelpLinkKind::Refused},
    };
    // Each link is classified on its own first: a relative page, with or without a fragment, or a
    // qthelp link in this collection's namespace is a page; https and mailto are web; a file link,
    // an absolute path, javascript, ftp and another namespace's qthelp link are refused.
    for (const auto& c : cases)
        EXPECT_EQ(ClassifyHelpLink(QUrl(c.link)), c.kind) << c.link;
    help->ShowTopic("lang_if.htm");
    emit help->Browser()->anchorClicked(QUrl("file:///etc/passwd"));
    EXPECT_EQ(help->CurrentTopic(), "lang_if.htm");
}

TEST_F(HelpWindow, TheIndexFindsAKeywordsPage) {
    help->Tabs()->setCurrentIndex(1);
    QHelpIndexWidget* index = help->Engine()->indexWidget();
    ASSERT_TRUE(waitFor(
        [&] {
            return !help->Engine()->indexModel()->isCreatingIndex() &&
                   help->Engine()->indexModel()->rowCount() > 0;
        },
        30000));
    // Typing into the filter narrows the model so its first row starts with the keyword; Return
    // then opens that keyword's page.
    QTest::keyClicks(help->IndexFilter(), "HSEROUT");
    ASSERT_GT(index->model()->rowCount(), 0);
    EXPECT_TRUE(index->model()->index(0, 0).data().toString().startsWith("HSEROUT"));
    QTest::keyClick(help->IndexFilter(), Qt::Key_Return);
    EXPECT_EQ(help->CurrentTopic(), "lang_serial_hard.htm");
    shot(*help, "help_index");
}

TEST_F(HelpWindow, FullTextSearchFindsPagesByTheirWords) {
    QHelpSearchEngine* search = help->Engine()->searchEngine();
    // The index of a fresh collection is built on a worker thread first.
    QSignalSpy indexed(search, &QHelpSearchEngine::indexingFinished);
    ASSERT_TRUE(indexed.count() > 0 || indexed.wait(60000));
    // The spy exists before Search is called, so a search that finishes quickly is still caught by
    // wait.
    QSignalSpy finished(search, &QHelpSearchEngine::searchingFinished);

    help->Search("watchdog");
    ASSERT_TRUE(finished.wait(30000));
    const QList<QHelpSearchResult> results = search->searchResults(0, search->searchResultCount());
    ASSERT_FALSE(results.isEmpty());
    // lang_sleep.htm only has to be among all the results, read from 0 to searchResultCount, not
    // the first one.
    bool sleepPage = false;
    for (const QHelpSearchResult& r : results)
        sleepPage = sleepPage || r.url().fileName() == "lang_sleep.htm";
    EXPECT_TRUE(sleepPage);
    // Emitting requestShowLink is what picking a result does; the window then shows the first
    // result's page.
    emit search->resultWidget()->requestShowLink(results.first().url());
    EXPECT_EQ(help->CurrentTopic(), results.first().url().fileName());
    shot(*help, "help_search");
}

TEST(HelpWindowFiles, HelpOpenedFromAModalDialogBelongsToItWhileItRuns) {
    qtApp();
    TempDir user;
    QWidget main;
    main.show();
    auto* help = new TFormHelp(testing_support::binDir() + "/help", user.file("Help"), &main);
    QDialog dialog(&main);
    dialog.setModal(true);
    dialog.show(); // what exec() shows, without a nested event loop
    ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
    // Opened from the dialog (F1), the window is the dialog's, so the dialog does not block it.
    EXPECT_TRUE(help->OpenTopic("ide_TabGeneral.htm"));
    // OpenTopic moves the window under the active modal dialog while keeping it a separate,
    // visible top-level window.
    EXPECT_EQ(help->parentWidget(), &dialog);
    EXPECT_TRUE(help->isVisible());
    EXPECT_TRUE(help->isWindow());
    // When the dialog closes, the window goes back to its owner and stays open.
    dialog.hide();
    EXPECT_EQ(help->parentWidget(), &main);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->CurrentTopic(), "ide_TabGeneral.htm");
}

TEST(HelpWindowFiles, ASecondStartFindsTheHelpItRegisteredBefore) {
    qtApp();
    TempDir user;
    const std::string help = testing_support::binDir() + "/help";
    // Two windows in turn share one user help file: the second still finds the documentation, and
    // the registered count staying at 1 shows it is not added twice.
    for (int start = 0; start < 2; ++start) {
        TFormHelp window(help, user.file("Help"));
        ASSERT_TRUE(window.HelpAvailable()) << start;
        EXPECT_TRUE(window.ShowTopic("lang_for.htm")) << start;
        EXPECT_EQ(window.Engine()->registeredDocumentations().size(), 1) << start;
    }
}

TEST(HelpWindowFiles, AMissingHelpFileIsSaidInTheWindow) {
    qtApp();
    TempDir t;
    // Built on a help path that does not exist: HelpAvailable is false, topics are refused and the
    // browser shows a message in place of a page.
    TFormHelp help(t.file("nothing"), t.file("user"));
    EXPECT_FALSE(help.HelpAvailable());
    EXPECT_FALSE(help.ShowTopic("lang_if.htm"));
    EXPECT_TRUE(help.Browser()->toPlainText().contains("could not be opened"));
}
