// The keyword hint on a real main window (offscreen): typing a keyword and a space shows its
// hint, strings, comments, unknown words and other cores show nothing, the hint's placing near
// the edges, what hides it, F1, and which links in a hint are opened.

#include "QtTestSupport.h"
#include "TestSupport.h"
#include "language/cSymDatabase.h"
#include "options/cEditorOptions.h"
#include "platform/FileUtil.h"
#include "platform/Folders.h"
#include "platform/SettingsStore.h"
#include "platform/TextUtil.h"
#include "shell/cHelp.h"
#include "ui/TorvexApplication.h"
#include "ui/UnitHelp.h"
#include "ui/UnitHint.h"
#include "ui/UnitMain.h"
#include "ui/cDialogs.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>
#include <Qsci/qsciscintilla.h>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

using testing_support::qtApp;
using testing_support::shot;
using testing_support::TempDir;
using testing_support::waitFor;

namespace {

using Sci = QsciScintillaBase;

/// Keywords with help pages, added to the window's database.
void addHelpKeywords(TSymDatabase& db) {
    ASSERT_TRUE(db.LoadText("DATABASE\r\n"
                            "KEY (\"HINTHELP\")\r\n"
                            "  HIGHLIGHTER = Keyword\r\n"
                            "  HINT = \"<b>HINTHELP</b> with a help page\"\r\n"
                            "  HELP = \"torvex.chm\" -> \"ide_TabGeneral.htm\"\r\n"
                            "ENDKEY\r\n"
                            "KEY (\"HINTONLY\")\r\n"
                            "  HIGHLIGHTER = Keyword\r\n"
                            "  HINT = \"<b>HINTONLY</b> without a help page\"\r\n"
                            "ENDKEY\r\n"
                            "KEY (\"HELPONLY\")\r\n"
                            "  HIGHLIGHTER = Keyword\r\n"
                            "  HELP = \"torvex.chm\" -> \"ide_TabHeader.htm\"\r\n"
                            "ENDKEY\r\n"
                            "END DATABASE\r\n",
                            false));
}

/// The desktop's "open" is a stand-in program first on PATH that notes what it was given.
class FakeDesktop {
public:
    FakeDesktop() {
        m_oldPath = qgetenv("PATH");
        const std::string script = m_dir.file("xdg-open");
        m_dir.write("xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" + log() + "\"\n");
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        qputenv("PATH", QByteArray::fromStdString(m_dir.path()) + ":" + m_oldPath);
    }
    ~FakeDesktop() { qputenv("PATH", m_oldPath); }
    std::string log() const { return m_dir.file("opened.txt"); }
    /// What was opened so far, one line each; waits for the first when asked.
    std::string opened(bool wait) const {
        // The fake creates the file before it writes the line: wait for the whole line.
        if (wait)
            waitFor(
                [this] {
                    const std::string s = testing_support::slurp(log());
                    return !s.empty() && s.back() == '\n';
                },
                20000);
        else
            QTest::qWait(300);
        return plat::fileExists(log()) ? testing_support::slurp(log()) : std::string();
    }

private:
    TempDir m_dir;
    QByteArray m_oldPath;
};

class KeywordHint : public ::testing::Test {
protected:
    void SetUp() override {
        qtApp();
        // The installed program's folder: its keyword database and its help pages.
        plat::setAppFolderOverride(testing_support::binDir());
        env.SymbolDatabase.DatabaseFolder = testing_support::binDir();
        // The environment read the settings when the fixture was made: it starts again from none.
        plat::removeFile(TSettingsStore::CurrentUserFileName());
        env.Settings.Load();
        SetMessageDialogHandler([](const QString& text, TMsgDlgType, unsigned) {
            ADD_FAILURE() << "unexpected message box: " << text.toStdString();
            return int(mrCancel);
        });
        m = std::make_unique<TMainForm>(env);
        m->LoadFromRegistry();
        m->resize(900, 650);
        m->show();
        m->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m.get()));
        ASSERT_NE(m->ActivePage(), nullptr);
        e = m->Editor();
        e->setFocus();
        hint = m->FormHint();
        ASSERT_NE(hint, nullptr);
        addHelpKeywords(env.SymbolDatabase);
    }
    void TearDown() override {
        m->EditorOptions().ShowParamHint = true;
        env.SymbolDatabase.SetCore(SymCore::Core14);
        SetMessageDialogHandler([](const QString&, TMsgDlgType, unsigned) { return int(mrNo); });
        m->close();
        m.reset();
        SetMessageDialogHandler({});
        plat::setAppFolderOverride("");
    }

    /// The text, with the caret at its end.
    void setText(const std::string& text) {
        e->SendScintilla(Sci::SCI_SETTEXT, uintptr_t(0), text.c_str());
        e->SendScintilla(Sci::SCI_DOCUMENTEND);
        QCoreApplication::processEvents();
    }
    void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(e, Qt::Key(key), mods);
        QCoreApplication::processEvents();
    }
    /// Types the text key by key (press and release, as the user does).
    void type(const QString& text) {
        QTest::keyClicks(e, text);
        QCoreApplication::processEvents();
    }
    static QString plainOf(const std::string& html) {
        QTextDocument d;
        d.setHtml(QString::fromStdString(html));
        return d.toPlainText();
    }

    TEnvironment env;
    std::unique_ptr<TMainForm> m;
    QsciScintilla* e = nullptr;
    TFormHint* hint = nullptr;
};

} // namespace

TEST(HintLinks, OnlyWebAddressesAndHelpTopicsAreOpened) {
    using K = THintLink::Kind;
    struct Case {
        const char* link;
        K kind;
        const char* file;
        const char* topic;
    };
    const Case cases[] = {
        {"http://example.com/x", K::Web, "", ""},
        {"HTTPS://example.com", K::Web, "", ""},
        {"  https://example.com/a?b=c  ", K::Web, "", ""},
        {"mailto:someone@example.com", K::Web, "", ""},
        {"torvex.chm -> high.htm", K::HelpTopic, "torvex.chm", "high.htm"},
        {"  a.chm->b.htm->c  ", K::HelpTopic, "a.chm", "b.htm->c"},
        {"-> only.htm", K::HelpTopic, "", "only.htm"},
        {"a.chm -> ", K::Refused, "", ""},
        {"file:///etc/passwd", K::Refused, "", ""},
        {"../secret.htm", K::Refused, "", ""},
        {"help/index.htm", K::Refused, "", ""},
        {"/usr/bin/xterm", K::Refused, "", ""},
        {"xterm", K::Refused, "", ""},
        {"javascript:alert(1)", K::Refused, "", ""},
        {"http://", K::Refused, "", ""},
        {"http://a\nb", K::Refused, "", ""},
        {"ftp://example.com", K::Refused, "", ""},
        {"", K::Refused, "", ""},
    };
    for (const Case& c : cases) {
        const THintLink l = ClassifyHintLink(c.link);
        EXPECT_EQ(l.LinkKind, c.kind) << c.link;
        if (c.kind == K::HelpTopic) {
            EXPECT_EQ(l.File, c.file) << c.link;
            EXPECT_EQ(l.Topic, c.topic) << c.link;
        }
        if (c.kind == K::Web) {
            EXPECT_EQ(l.Target, plat::trim(c.link));
        }
    }
}

TEST_F(KeywordHint, TypingAKeywordAndASpaceShowsItsHintBelowTheWord) {
    setText("x = 1\r\n");
    type("high");
    EXPECT_FALSE(hint->isVisible());
    press(Qt::Key_Space);
    ASSERT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->Keyword, "high");
    const TSymDatabaseItem* item = env.SymbolDatabase.FindItem("high");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(hint->HTML()->toPlainText(), plainOf(item->Hint));
    EXPECT_TRUE(hint->HintHtml.endsWith("<br>end"));
    EXPECT_EQ(hint->LastLine, 1);
    // The editor keeps the keyboard; the hint is a frameless window over everything.
    EXPECT_EQ(QApplication::focusWidget(), e);
    EXPECT_TRUE(hint->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(hint->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(hint->testAttribute(Qt::WA_ShowWithoutActivating));
    // Below the keyword's line, starting at the keyword.
    const long start = e->SendScintilla(Sci::SCI_POSITIONFROMLINE, 1UL);
    const QPoint word = e->viewport()->mapToGlobal(
        QPoint(int(e->SendScintilla(Sci::SCI_POINTXFROMPOSITION, 0UL, start)),
               int(e->SendScintilla(Sci::SCI_POINTYFROMPOSITION, 0UL, start))));
    EXPECT_EQ(hint->pos().x(), word.x());
    EXPECT_GT(hint->pos().y(), word.y() + 16);
    // The text fits: the viewer is as wide as its laid-out text and shows no scroll bars.
    EXPECT_GT(hint->HTML()->width(), 40);
    EXPECT_LE(hint->HTML()->document()->size().height(), hint->HTML()->height() + 1);
    EXPECT_EQ(hint->width(), hint->HTML()->width() + 10);
    EXPECT_EQ(hint->height(), hint->HTML()->height() + 9);
    // A black frame around the pale yellow background.
    const QImage img = hint->grab().toImage();
    EXPECT_EQ(img.pixelColor(img.width() / 2, 0).lightness(), 0);
    EXPECT_EQ(img.pixelColor(3, img.height() - 3), QColor(255, 255, 240));
    shot(*hint, "keyword-hint");
}

TEST_F(KeywordHint, StringsCommentsAndWordsWithoutAHintShowNothing) {
    const char* cases[] = {
        "x = \"high",       // inside a string
        "' high",           // after a comment mark
        "x = 1 ' and high", // a comment after code
        "x = 1 ; high",     // the other comment mark
        "foo",              // no such keyword
        "helponly",         // a keyword without a hint text
        "",                 // no word at all
    };
    for (const char* text : cases) {
        setText(std::string("y = 2\r\n") + text);
        press(Qt::Key_Space);
        EXPECT_FALSE(hint->isVisible()) << text;
    }
    // A string that is closed again leaves the keyword after it as code.
    setText("x = \"a\" + high");
    press(Qt::Key_Space);
    EXPECT_TRUE(hint->isVisible());
}

TEST_F(KeywordHint, NothingIsShownWhenTheOptionIsOff) {
    m->EditorOptions().ShowParamHint = false;
    setText("");
    type("high ");
    EXPECT_FALSE(hint->isVisible());
}

TEST_F(KeywordHint, AKeywordOfAnotherCoreShowsNoHint) {
    ASSERT_TRUE(env.SymbolDatabase.FindItem("erase"));
    setText("");
    type("erase ");
    EXPECT_TRUE(hint->isVisible());
    press(Qt::Key_Escape);
    env.SymbolDatabase.SetCore(SymCore::Core12);
    setText("");
    type("erase ");
    EXPECT_FALSE(hint->isVisible());
    EXPECT_FALSE(hint->SetKeyword("erase"));
}

TEST_F(KeywordHint, EscapeCaretMovesScrollingAndResizingHideTheHint) {
    auto showIt = [this] {
        setText("");
        type("high ");
        ASSERT_TRUE(hint->isVisible());
    };
    showIt();
    press(Qt::Key_Escape);
    EXPECT_FALSE(hint->isVisible());
    showIt();
    press(Qt::Key_Left);
    EXPECT_FALSE(hint->isVisible());
    showIt();
    e->setCursorPosition(0, 0);
    QCoreApplication::processEvents();
    EXPECT_FALSE(hint->isVisible());

    std::string many;
    for (int i = 0; i < 200; ++i)
        many += "x = 1\r\n";
    setText(many);
    type("high ");
    ASSERT_TRUE(hint->isVisible());
    e->SendScintilla(Sci::SCI_LINESCROLL, 0UL, -20L);
    EXPECT_TRUE(waitFor([this] { return !hint->isVisible(); }, 20000));
    type("high ");
    ASSERT_TRUE(hint->isVisible());
    e->verticalScrollBar()->setValue(e->verticalScrollBar()->value() - 5);
    EXPECT_TRUE(waitFor([this] { return !hint->isVisible(); }, 20000));

    showIt();
    m->resize(m->width() + 20, m->height());
    QCoreApplication::processEvents();
    EXPECT_FALSE(hint->isVisible());
}

TEST_F(KeywordHint, PlacingKeepsTheHintInsideTheWindow) {
    ASSERT_TRUE(hint->SetKeyword("high"));
    const int w = hint->width();
    const int h = hint->height();
    hint->Bounds = QRect(100, 50, 800, 600);
    hint->TextHeight = 16;
    struct Case {
        int x, y;
        int wantX, wantY;
    };
    const Case cases[] = {
        {200, 200, 200, 204},                              // room on both sides
        {900 - w + 1, 200, 900 - w + 1 - w - 8, 204},      // right edge: to the left
        {900 - w, 200, 900 - w, 204},                      // just fits
        {200, 650 - h + 1, 200, 650 - h + 1 - h - 16 - 4}, // bottom: above the line
        {890, 640, 890 - w - 8, 640 - h - 20},             // the corner: both
    };
    int line = 1;
    for (const Case& c : cases) {
        hint->PlaceAt(line, c.x, c.y);
        EXPECT_EQ(hint->pos(), QPoint(c.wantX, c.wantY)) << c.x << "," << c.y;
        EXPECT_EQ(hint->LastPos, QPoint(c.wantX, c.wantY));
        EXPECT_EQ(hint->LastLine, line);
        ++line;
    }
}

TEST_F(KeywordHint, ShowAgainOnlyOnTheSameLineAtAValidPlace) {
    ASSERT_TRUE(hint->SetKeyword("high"));
    hint->Bounds = QRect(0, 0, 2000, 2000);
    hint->TextHeight = 16;
    EXPECT_FALSE(hint->ShowAgain(-1)); // never placed
    hint->PlaceAt(3, 100, 100);
    EXPECT_FALSE(hint->ShowAgain(4));
    EXPECT_FALSE(hint->isVisible());
    hint->move(500, 500);
    EXPECT_TRUE(hint->ShowAgain(3));
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->pos(), QPoint(100, 104));
    hint->HideHint();
    hint->PlaceAt(5, -40, 100);
    EXPECT_FALSE(hint->ShowAgain(5));
}

TEST_F(KeywordHint, F1OpensTheHelpTopicOfTheShownHint) {
    FakeDesktop desktop;
    setText("");
    type("hinthelp ");
    ASSERT_TRUE(hint->isVisible());
    press(Qt::Key_F1);
    EXPECT_TRUE(m->FormHelp()->isVisible());
    EXPECT_EQ(m->FormHelp()->CurrentTopic(), "ide_TabGeneral.htm");
    EXPECT_FALSE(hint->isVisible());
    EXPECT_EQ(desktop.opened(false), "");
}

TEST_F(KeywordHint, F1OnAShippedKeywordOpensItsReferencePage) {
    struct Case {
        const char* text;
        const char* page;
        const char* heading;
    };
    const Case cases[] = {
        {"pause ", "lang_delays.htm", "Delays"},
        {"delayms ", "lang_delays.htm", "Delays"},
        {"hserout ", "lang_serial_hard.htm", "The hardware USART"},
        {"movlw ", "lang_asm14.htm", "12-bit and 14-bit core instructions"},
    };
    for (const Case& c : cases) {
        setText("");
        type(c.text);
        ASSERT_TRUE(hint->isVisible()) << c.text;
        press(Qt::Key_F1);
        ASSERT_TRUE(m->FormHelp()->isVisible()) << c.text;
        EXPECT_EQ(m->FormHelp()->CurrentTopic(), c.page) << c.text;
        EXPECT_TRUE(m->FormHelp()->Browser()->toPlainText().startsWith(c.heading)) << c.text;
        // The hint fades out where windows can be translucent.
        EXPECT_TRUE(waitFor([&] { return !hint->isVisible(); }, 5000)) << c.text;
        shot(*m->FormHelp(), "help_f1");
        m->FormHelp()->hide();
    }
}

TEST_F(KeywordHint, F1WithoutAHintShowsItThenShowsItAgainOnTheSameLine) {
    setText("hintonly");
    press(Qt::Key_F1);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->Keyword, "hintonly");
    // "hintonly" has no help page: F1 again opens nothing; the hint stays.
    press(Qt::Key_F1);
    EXPECT_TRUE(hint->isVisible());
    press(Qt::Key_Escape);
    // On a word without a hint of its own, the line's last hint comes back.
    type(" + foo");
    ASSERT_FALSE(hint->isVisible());
    press(Qt::Key_F1);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->Keyword, "hintonly");
    EXPECT_TRUE(m->FormHelp()->isHidden());
}

TEST_F(KeywordHint, F1OnAWordWithoutHelpDoesNothing) {
    for (const char* text : {"foo", "x = 1 ", ""}) {
        setText(text);
        press(Qt::Key_F1);
        EXPECT_FALSE(hint->isVisible()) << text;
    }
    EXPECT_TRUE(m->FormHelp()->isHidden());
}

TEST_F(KeywordHint, F1OpensTheHelpOfTheWordAtTheCaretWhenHintsAreOff) {
    m->EditorOptions().ShowParamHint = false;
    setText("x = helponly");
    e->setCursorPosition(0, 6);
    press(Qt::Key_F1);
    EXPECT_TRUE(m->FormHelp()->isVisible());
    EXPECT_EQ(m->FormHelp()->CurrentTopic(), "ide_TabHeader.htm");
    EXPECT_FALSE(hint->isVisible());
}

TEST_F(KeywordHint, ALibraryKeywordOpensTheTopicOfTheHelpFileBesideItsDatabase) {
    // The library's database names its own compiled help file, in its own folder.
    TempDir lib;
    ASSERT_TRUE(plat::copyFile(LIBRARY_HELP, lib.file("Library.qch"), true));
    lib.write("library.znd", "DATABASE\r\n"
                             "KEY (\"LIBWORD\")\r\n"
                             "  HIGHLIGHTER = Keyword\r\n"
                             "  HINT = \"<b>LIBWORD</b> of a library\"\r\n"
                             "  HELP = \"Library.qch\" -> \"LibWord.htm\"\r\n"
                             "ENDKEY\r\n"
                             "KEY (\"LIBOTHER\")\r\n"
                             "  HIGHLIGHTER = Keyword\r\n"
                             "  HELP = \"missing.qch\" -> \"ide_TabHeader.htm\"\r\n"
                             "ENDKEY\r\n"
                             "END DATABASE\r\n");
    ASSERT_TRUE(env.SymbolDatabase.LoadLibraryDatabase(lib.path(), "library.znd"));
    EXPECT_TRUE(hint->OpenHelpOf("libword"));
    ASSERT_TRUE(m->FormHelp()->isVisible());
    // While the search index of a new help is built, the library's file is added after it.
    EXPECT_TRUE(waitFor([&] { return m->FormHelp()->CurrentTopic() == "libword.htm"; }, 60000));
    EXPECT_TRUE(m->FormHelp()->Browser()->toPlainText().contains("A word of the library"));
    // A help file that is not there: the topic of the environment's own help.
    EXPECT_TRUE(hint->OpenHelpOf("libother"));
    EXPECT_EQ(m->FormHelp()->CurrentTopic(), "ide_TabHeader.htm");
}

TEST_F(KeywordHint, LinksInTheHintOpenWebAddressesAndHelpTopicsOnly) {
    FakeDesktop desktop;
    ASSERT_TRUE(hint->SetKeyword("high"));
    EXPECT_FALSE(hint->OpenLink("file:///etc/passwd"));
    EXPECT_FALSE(hint->OpenLink("../../etc/passwd"));
    EXPECT_FALSE(hint->OpenLink("/usr/bin/xterm"));
    EXPECT_EQ(desktop.opened(false), "");
    EXPECT_TRUE(m->FormHelp()->isHidden());

    hint->Bounds = QRect(0, 0, 2000, 2000);
    hint->PlaceAt(1, 100, 100);
    hint->ShowHint();
    // A click on a link closes the hint.
    emit hint->HTML()->anchorClicked(QUrl("https://example.com/page"));
    EXPECT_EQ(desktop.opened(true), "https://example.com/page\n");
    EXPECT_FALSE(hint->isVisible());
    // A topic never leaves the help, whatever folder it names.
    EXPECT_TRUE(hint->OpenLink("torvex.chm -> ../../ide_TabHeader.htm"));
    EXPECT_TRUE(m->FormHelp()->isVisible());
    EXPECT_EQ(m->FormHelp()->CurrentTopic(), "ide_TabHeader.htm");
    EXPECT_EQ(desktop.opened(false), "https://example.com/page\n");
}

TEST_F(KeywordHint, TheShadowFollowsTheHint) {
    ASSERT_TRUE(hint->SetKeyword("high"));
    hint->Bounds = QRect(0, 0, 2000, 2000);
    hint->PlaceAt(1, 300, 200);
    hint->ShowHint();
    QWidget* shadow = hint->Shadow();
    ASSERT_TRUE(shadow->isVisible());
    const QPoint offset(TFormHint::kShadowOffset, TFormHint::kShadowOffset);
    EXPECT_EQ(shadow->geometry(), QRect(hint->pos() + offset, hint->size()));
    EXPECT_EQ(shadow->mask(), hint->mask());
    hint->PlaceAt(2, 500, 260);
    EXPECT_EQ(shadow->pos(), hint->pos() + offset);
    ASSERT_TRUE(hint->SetKeyword("hserout"));
    EXPECT_EQ(shadow->size(), hint->size());
    hint->HideHint();
    waitFor([&] { return !hint->isVisible(); }, 5000);
    EXPECT_FALSE(shadow->isVisible());
}