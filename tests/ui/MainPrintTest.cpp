// The main window's print commands, exports and rich-text copy on a real window (offscreen):
// where the commands are, printing the active page into PDF files with and without the print
// dialog, the preview window of the active page, save as with the HTML and RTF filters, saves
// in the display spelling with "Commit formatting changes to source code", and copy and cut
// that put RTF beside the plain text.

#include "PrintTestSupport.h"
#include "QtTestSupport.h"
#include "TestSupport.h"
#include "language/cSymDatabase.h"
#include "options/cEditorOptions.h"
#include "platform/FileUtil.h"
#include "platform/Folders.h"
#include "platform/SettingsStore.h"
#include "ui/TorvexApplication.h"
#include "ui/UnitMain.h"
#include "ui/UnitPreview.h"
#include "ui/cActionNames.h"
#include "ui/cDialogs.h"
#include "ui/cPrintJob.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QPrinter>
#include <QTimer>
#include <QToolBar>
#include <Qsci/qsciscintilla.h>
#include <deque>
#include <gtest/gtest.h>

using namespace print_test;
using testing_support::qtApp;
using testing_support::TempDir;
using testing_support::waitFor;

namespace {

using Sci = QsciScintillaBase;

/// The save dialog answered from a list: a name (empty cancels) and the filter chosen.
class TestForm : public TMainForm {
public:
    using TMainForm::TMainForm;
    std::deque<std::pair<QString, int>> saveAnswers;
    QString ExecuteSaveDialog(const QString&, int& filterIndex) override {
        if (saveAnswers.empty())
            return {};
        const auto [name, filter] = saveAnswers.front();
        saveAnswers.pop_front();
        filterIndex = filter;
        return name;
    }
};

class MainPrint : public ::testing::Test {
protected:
    void SetUp() override {
        qtApp();
        // The shipped keyword database, so that keywords have their database spelling.
        plat::setAppFolderOverride(testing_support::binDir());
        env.SymbolDatabase.DatabaseFolder = testing_support::binDir();
        // The environment read the settings when the fixture was made: it starts again from none.
        plat::removeFile(TSettingsStore::CurrentUserFileName());
        env.Settings.Load();
        SetMessageDialogHandler([this](const QString& text, TMsgDlgType, unsigned) {
            messages << text;
            return answer;
        });
        m = std::make_unique<TestForm>(env);
        m->LoadFromRegistry();
        m->show();
        m->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m.get(), 30000));
        ASSERT_NE(m->ActivePage(), nullptr);
        e = m->Editor();
        e->setFocus();
        m->PrintJob().Printer().setOutputFormat(QPrinter::PdfFormat);
        m->PrintJob().FixedDateTime = "13/12/2025 10:15";
    }
    void TearDown() override {
        SetPdfFileHandler({});
        SetPrintDialogHandler({});
        SetPageSetupHandler({});
        SetMessageDialogHandler([](const QString&, TMsgDlgType, unsigned) { return int(mrNo); });
        m->close();
        m.reset();
        SetMessageDialogHandler({});
    }
    void setText(const std::string& text) {
        e->SendScintilla(Sci::SCI_SETTEXT, uintptr_t(0), text.c_str());
        QCoreApplication::processEvents();
    }
    /// The clipboard's formats and contents.
    std::string clip(const char* format) const {
        const QMimeData* d = QApplication::clipboard()->mimeData();
        return d && d->hasFormat(format) ? d->data(format).toStdString() : std::string("(none)");
    }

    TEnvironment env;
    std::unique_ptr<TestForm> m;
    QsciScintilla* e = nullptr;
    QStringList messages;
    int answer = mrOk; ///< how message boxes are answered
};

} // namespace

TEST_F(MainPrint, CommandsInTheFileMenuAndOnTheToolbar) {
    QStringList file;
    for (QAction* a : m->MenuFile()->actions())
        file << (a->isSeparator() ? "-" : a->text());
    const int exit = int(file.indexOf("E&xit"));
    ASSERT_GE(exit, 4);
    EXPECT_EQ(file.mid(exit - 4, 5),
              QStringList({"Print Set&up...", "Print Pre&view...", "&Print", "-", "E&xit"}));
    EXPECT_EQ(QKeySequence("Ctrl+P"), m->Action(ActionName::FilePrint)->shortcut());
    EXPECT_EQ(m->ToolbarStandard()->actions().last(), m->Action(ActionName::SpeedPrint));
    // With or without a printer: without one they print into PDF files.
    for (const char* name : {ActionName::SpeedPrintSetup, ActionName::FilePrintPreview,
                             ActionName::FilePrint, ActionName::SpeedPrint})
        EXPECT_TRUE(m->Action(name)->isEnabled()) << name;
}

TEST_F(MainPrint, PrintTheActivePageWithAndWithoutTheDialog) {
    TempDir out("pdf");
    const std::string source = out.write("blink.bas", sampleProgram(150));
    m->OpenFile(QString::fromStdString(source));
    ASSERT_EQ(source, m->ActiveFileName().toStdString());

    int offered = 0;
    SetPrintDialogHandler([&](QPrinter& printer, int count) {
        offered = count;
        printer.setOutputFileName(QString::fromStdString(out.file("dialog.pdf")));
        return TPrintChoice{TPrintChoice::All, 0, 0};
    });
    QTest::keyClick(e, Qt::Key_P, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] { return plat::fileExists(out.file("dialog.pdf")); }, 60000));
    const auto pages = pdfPages(out.file("dialog.pdf"));
    ASSERT_GE(offered, 2);
    ASSERT_EQ(size_t(offered), pages.size());
    EXPECT_NE(std::string::npos, pages[0].find(source));
    EXPECT_NE(std::string::npos, pages[0].find("Page 1 of " + std::to_string(offered)));
    // The database spelling of the keywords.
    EXPECT_NE(std::string::npos, pages[0].find("PRINT AT 1, 1"));

    QString suggested;
    SetPdfFileHandler([&](const QString& s) {
        suggested = s;
        return QString::fromStdString(out.file("toolbar.pdf"));
    });
    m->Action(ActionName::SpeedPrint)->trigger();
    EXPECT_EQ(QString::fromStdString(out.file("blink.pdf")), suggested);
    EXPECT_EQ(size_t(offered), pdfPages(out.file("toolbar.pdf")).size());
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();

    bool setUp = false;
    SetPageSetupHandler([&](QPrinter&) { return setUp = true; });
    m->Action(ActionName::SpeedPrintSetup)->trigger();
    EXPECT_TRUE(setUp);
}

TEST_F(MainPrint, PreviewOfTheActivePage) {
    setText("print 1\r\n");
    bool checked = false;
    QTimer::singleShot(0, m.get(), [&] {
        TFormPreview& p = m->FormPreview();
        ASSERT_TRUE(waitFor([&] { return p.isVisible(); }, 30000));
        EXPECT_EQ(m->ActiveFileName(), p.PreviewTitle);
        EXPECT_EQ("Page 1 of 1", p.StatusText());
        EXPECT_TRUE(p.isModal());
        if (const char* dir = std::getenv("TORVEX_SHOT_DIR")) {
            p.resize(1000, 800);
            p.SetZoomIndex(0);
            p.grab().save(QString(dir) + "/main-preview.png");
        }
        checked = true;
        p.accept();
    });
    m->Action(ActionName::FilePrintPreview)->trigger();
    EXPECT_TRUE(checked);
}

TEST_F(MainPrint, CopyAndCutOfferPlainTextAndRtf) {
    setText("(* note\r\nprint x *) print x ' done\r\nhigh 1\r\n");
    // From "x *)" on the second line, inside the comment, to "hi" on the third.
    const long from = e->SendScintilla(Sci::SCI_POSITIONFROMLINE, 1L) + 6;
    const long to = e->SendScintilla(Sci::SCI_POSITIONFROMLINE, 2L) + 2;
    e->SendScintilla(Sci::SCI_SETSEL, from, to);
    QApplication::clipboard()->clear();
    QTest::keyClick(e, Qt::Key_C, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] { return clip("text/rtf") != "(none)"; }, 30000));
    // The plain text in the display spelling ("CommitFormat" is on by default), the editor's
    // text as typed.
    EXPECT_EQ("x *) PRINT x ' done\r\nHI", clip("text/plain"));
    EXPECT_EQ("print x *) print x ' done", e->text(1).trimmed().toStdString());
    const std::string rtf = clip("text/rtf");
    EXPECT_TRUE(rtf.starts_with("{\\rtf1")) << rtf;
    EXPECT_EQ(std::string::npos, rtf.find("\\info")); // no title
    EXPECT_NE(std::string::npos,
              rtf.find("\\fs" + std::to_string(2 * m->EditorOptions().FontSize)));
    // Comments in italic, keywords in bold, each in its attribute's colour.
    for (const char* piece : {"\\i x *)}", "\\b PRINT}", "\\i ' done}\\par", " HI}}"})
        EXPECT_NE(std::string::npos, rtf.find(piece)) << piece << " in " << rtf;
    EXPECT_EQ(rtf, clip("application/rtf"));

    // Without the commit format the plain text is the selection as typed.
    m->EditorOptions().CommitFormat = false;
    m->Action(ActionName::EditCopy)->trigger();
    EXPECT_EQ("x *) print x ' done\r\nhi", clip("text/plain"));

    // Cut: both forms, the text gone, and back with one undo.
    m->EditorOptions().CommitFormat = true;
    QApplication::clipboard()->clear();
    QTest::keyClick(e, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ("x *) PRINT x ' done\r\nHI", clip("text/plain"));
    EXPECT_NE("(none)", clip("text/rtf"));
    EXPECT_EQ("print gh 1", e->text(1).trimmed().toStdString());
    m->Action(ActionName::EditUndo)->trigger();
    EXPECT_EQ("print x *) print x ' done", e->text(1).trimmed().toStdString());
}

TEST_F(MainPrint, SaveAsExportsHtmlAndRtfAndThePageKeepsItsName) {
    TempDir out("export");
    const std::string source = out.write("blink.bas", "' <b>note</b> & more\r\nprint 1\r\n");
    m->OpenFile(QString::fromStdString(source));
    setText("' <b>note</b> & more\r\nprint 1\r\nhigh 2\r\n");
    ASSERT_TRUE(m->ActivePage()->Modified());

    // Filter 7, HTML: the chosen name's extension becomes ".htm".
    m->saveAnswers.push_back({QString::fromStdString(out.file("web.html")), 7});
    m->FileSaveAsClick();
    const std::string html = testing_support::slurp(out.file("web.htm"));
    EXPECT_NE(std::string::npos, html.find("<title>web.htm</title>"));
    EXPECT_NE(std::string::npos, html.find("&#39; &lt;b&gt;note&lt;/b&gt; &amp; more"));
    EXPECT_NE(std::string::npos, html.find(">PRINT</span>"));
    EXPECT_EQ(source, m->ActiveFileName().toStdString());
    EXPECT_TRUE(m->ActivePage()->Modified());

    // Filter 8, RTF in 8 points.
    m->saveAnswers.push_back({QString::fromStdString(out.file("doc")), 8});
    m->FileSaveAsClick();
    const std::string rtf = testing_support::slurp(out.file("doc.rtf"));
    EXPECT_TRUE(rtf.starts_with("{\\rtf1")) << rtf;
    EXPECT_NE(std::string::npos, rtf.find("\\fs16"));
    EXPECT_EQ(source, m->ActiveFileName().toStdString());
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();

    // A different file of the export's name is asked about; No leaves it alone.
    const std::string existing = out.write("other.htm", "keep me");
    answer = mrNo;
    m->saveAnswers.push_back({QString::fromStdString(out.file("other.txt")), 7});
    m->FileSaveAsClick();
    ASSERT_EQ(1, messages.size());
    EXPECT_TRUE(messages[0].contains("already exists")) << messages[0].toStdString();
    EXPECT_EQ("keep me", testing_support::slurp(existing));
    answer = mrYes;
    m->saveAnswers.push_back({QString::fromStdString(out.file("other.txt")), 7});
    m->FileSaveAsClick();
    EXPECT_NE(std::string::npos, testing_support::slurp(existing).find("<!DOCTYPE html>"));

    // An export never replaces a page's own file, and a failure says why.
    messages.clear();
    answer = mrOk;
    const std::string page = out.write("shown.rtf", "a page");
    m->OpenFile(QString::fromStdString(page));
    m->saveAnswers.push_back({QString::fromStdString(page), 8});
    m->FileSaveAsClick();
    ASSERT_EQ(1, messages.size());
    EXPECT_TRUE(messages[0].contains("open as a page")) << messages[0].toStdString();
    EXPECT_EQ("a page", testing_support::slurp(page));
    messages.clear();
    ASSERT_TRUE(plat::createDir(out.file("folder.htm")));
    m->saveAnswers.push_back({QString::fromStdString(out.file("folder.htm")), 7});
    answer = mrYes;
    m->FileSaveAsClick();
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.last().startsWith("Unable to export")) << messages.last().toStdString();
}

TEST_F(MainPrint, SavesWriteTheDisplaySpellingWithTheCommitFormat) {
    TempDir out("commit");
    const std::string a = out.write("a.bas", "dim Speed as byte\r\nprint speed\r\n");
    const std::string b = out.write("b.bas", "print speed\r\n");
    m->OpenFile(QString::fromStdString(a));
    // Page a declares Speed; its declared names come with the background parse.
    ASSERT_TRUE(waitFor([&] { return m->ActivePage()->Symbols.Find("speed") != nullptr; }, 60000));
    setText("dim Speed as byte\r\nprint speed\r\nhigh 1\r\n");
    m->FileSaveClick();
    EXPECT_EQ("DIM Speed AS BYTE\r\nPRINT Speed\r\nHIGH 1\r\n", testing_support::slurp(a));
    // The editor keeps the text as typed.
    EXPECT_EQ("print speed", e->text(1).trimmed().toStdString());
    EXPECT_FALSE(m->ActivePage()->Modified());

    // Another page, saved while a is shown, keeps its own names: b declares none.
    m->OpenFile(QString::fromStdString(b));
    setText("print speed\r\nlow 2\r\n");
    m->OpenFile(QString::fromStdString(a));
    m->FileSaveAllClick();
    EXPECT_EQ("PRINT speed\r\nLOW 2\r\n", testing_support::slurp(b));

    // Without the commit format a save writes the text as typed.
    m->EditorOptions().CommitFormat = false;
    setText("print speed\r\n");
    m->FileSaveClick();
    EXPECT_EQ("print speed\r\n", testing_support::slurp(a));
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
}
