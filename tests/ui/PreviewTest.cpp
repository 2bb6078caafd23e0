// The "Print Preview" window on a real job: page status and navigation with buttons and keys,
// the zoom list, the "Header and Footer" switch, printing from it into PDF files (all pages
// without a dialog, a range through the print dialog), Escape and the help key.

#include "ExportTestSupport.h"
#include "PrintTestSupport.h"
#include "QtTestSupport.h"
#include "platform/Folders.h"
#include "ui/UnitPreview.h"
#include "ui/cDialogs.h"
#include "ui/cPrintJob.h"

#include <QAction>
#include <QComboBox>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <filesystem>

using export_test::TExportFixture;
using namespace print_test;
using testing_support::qtApp;
using testing_support::TempDir;
using testing_support::waitFor;

namespace {

// Title given to every preview; the header's first item and the suggested PDF name both come from
// it.
constexpr const char* kTitle = "/home/ann/projects/blink.bas";

// Fixture with a print job going to A4 PDF output with a fixed date, and message boxes recorded in
// messages and answered OK, so no test needs a printer or a user.
class Preview : public ::testing::Test, public TQtApp {
protected:
    void SetUp() override {
        qtApp();
        job.Printer().setOutputFormat(QPrinter::PdfFormat);
        job.Printer().setPageSize(QPageSize(QPageSize::A4));
        job.FixedDateTime = "13/12/2025 10:15";
        SetMessageDialogHandler([this](const QString& text, TMsgDlgType, unsigned) {
            messages << text;
            return int(mrOk);
        });
    }
    // Empty handlers are set back after each test so that no lambda capturing this fixture or a
    // test's locals outlives them.
    void TearDown() override {
        SetMessageDialogHandler({});
        SetPdfFileHandler({});
        SetPrintDialogHandler({});
        SetPageSetupHandler({});
    }
    /// A shown preview of the text.
    std::unique_ptr<TFormPreview> open(const std::string& text) {
        job.SetDocument(text, fx.hl, QFont("Courier New", 10));
        auto form = std::make_unique<TFormPreview>(job);
        form->PreviewTitle = kTitle;
        form->show();
        form->activateWindow();
        // Keys reach the window's commands only while it is the active window.
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get(), 30000));
        return form;
    }
    void key(TFormPreview& form, int k) { QTest::keyClick(form.Preview(), Qt::Key(k)); }

    TExportFixture fx;
    TPrintJob job;
    QStringList messages;
};

} // namespace

TEST_F(Preview, OnePageDocument) {
    auto form = open("print 1\r\n");
    EXPECT_EQ(1, form->PageCount());
    EXPECT_EQ("Page 1 of 1", form->StatusText());
    EXPECT_FALSE(form->Action("PreviousPage")->isEnabled());
    EXPECT_FALSE(form->Action("NextPage")->isEnabled());
    EXPECT_TRUE(form->HeaderFooterOn());
    // Index 4 is "100 %" in the list below, matching the factor of 1.0 checked next.
    EXPECT_EQ(4, form->ZoomIndex());
    EXPECT_EQ(TFormPreview::ZoomItems(),
              QStringList({"Page Width", "25 %", "50 %", "75 %", "100 %", "150 %", "200 %"}));
    EXPECT_NEAR(1.0, form->ZoomFactor(), 0.01);
    EXPECT_TRUE(form->windowState() & Qt::WindowMaximized);
    // The header carries the document's path.
    ASSERT_FALSE(job.Header.Empty());
    EXPECT_EQ(kTitle, job.Header.Items()[0].Text);
}

TEST_F(Preview, NavigationWithButtonsAndKeys) {
    auto form = open(sampleProgram(200));
    const int pages = form->PageCount();
    ASSERT_GE(pages, 3);
    EXPECT_EQ("Page 1 of " + QString::number(pages), form->StatusText());

    form->Action("NextPage")->trigger();
    EXPECT_EQ(2, form->CurrentPage());
    EXPECT_TRUE(form->Action("PreviousPage")->isEnabled());
    EXPECT_EQ("Page 2 of " + QString::number(pages), form->StatusText());

    struct Step {
        int key;
        int page;
    };
    // End goes to the last page and PageDown there stays put; PageUp steps back one; Home goes to
    // page 1 and PageUp there stays put; so paging stops at both ends instead of wrapping.
    const std::vector<Step> steps = {
        {Qt::Key_End, pages}, {Qt::Key_PageDown, pages}, {Qt::Key_PageUp, pages - 1},
        {Qt::Key_Home, 1},    {Qt::Key_PageUp, 1},       {Qt::Key_PageDown, 2},
    };
    for (const Step& s : steps) {
        key(*form, s.key);
        EXPECT_EQ(s.page, form->CurrentPage()) << "key " << s.key;
        EXPECT_EQ("Page " + QString::number(s.page) + " of " + QString::number(pages),
                  form->StatusText());
    }
    key(*form, Qt::Key_End);
    EXPECT_FALSE(form->Action("NextPage")->isEnabled());
    EXPECT_TRUE(form->Action("PreviousPage")->isEnabled());
}

TEST_F(Preview, ZoomAndHeaderFooterSwitch) {
    auto form = open(sampleProgram(60));
    // Index 6 is "200 %", a factor of 2.0; index 0, "Page Width", puts the widget in fit-to-width
    // mode instead of a fixed factor.
    form->SetZoomIndex(6);
    EXPECT_NEAR(2.0, form->ZoomFactor(), 0.01);
    form->SetZoomIndex(0);
    EXPECT_EQ(QPrintPreviewWidget::FitToWidth, form->Preview()->zoomMode());
    EXPECT_TRUE(form->Preview()->hasFocus() || !form->isActiveWindow());

    // The spy is set up before the switch so the repaint it causes is counted.
    QSignalSpy painted(form.get(), &TFormPreview::PreviewPainted);
    // Switching off empties both header and footer on the job itself; switching back on gives the
    // footer its two lines again.
    form->Action("HeaderFooter")->trigger();
    EXPECT_FALSE(form->HeaderFooterOn());
    EXPECT_TRUE(job.Header.Empty());
    EXPECT_TRUE(job.Footer.Empty());
    // Recomputed at once.
    EXPECT_GE(painted.count(), 1);
    form->Action("HeaderFooter")->trigger();
    EXPECT_EQ(2, job.Footer.LineCount());
    EXPECT_GE(painted.count(), 2);

    // Only when TORVEX_SHOT_DIR is set is a picture of the page-width view saved there.
    if (const char* dir = std::getenv("TORVEX_SHOT_DIR")) {
        form->resize(1000, 800);
        form->SetZoomIndex(0);
        form->grab().save(QString(dir) + "/preview.png");
    }
}

TEST_F(Preview, PrintWithoutDialogIntoAPdfFile) {
    auto form = open(sampleProgram(120));
    const int pages = form->PageCount();
    TempDir out("pdf");
    QString suggested;
    const std::string pdf = out.file("printed.pdf");
    // The handler records the suggested name and returns the chosen file; the check below shows
    // the suggestion is the title with .pdf in place of .bas.
    SetPdfFileHandler([&](const QString& s) {
        suggested = s;
        return QString::fromStdString(pdf);
    });
    form->Action("SpeedPrint")->trigger();
    EXPECT_EQ("/home/ann/projects/blink.pdf", suggested);
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
    // pdfPages gives one text per PDF page, so all pages are printed and page 1 carries the title.
    const auto text = pdfPages(pdf);
    ASSERT_EQ(size_t(pages), text.size());
    EXPECT_NE(std::string::npos, text[0].find(kTitle));

    // Cancelling the file name prints nothing.
    plat::removeFile(pdf);
    SetPdfFileHandler([](const QString&) { return QString(); });
    form->Action("SpeedPrint")->trigger();
    EXPECT_FALSE(plat::fileExists(pdf));

    // A file that cannot be written is reported with the reason.
    SetPdfFileHandler(
        [&](const QString&) { return QString::fromStdString(out.file("no/such/folder/x.pdf")); });
    // The folder does not exist, so the write fails and exactly one message reports it.
    form->Action("SpeedPrint")->trigger();
    ASSERT_EQ(1, messages.size());
    EXPECT_TRUE(messages[0].contains("folder does not exist"));
}

TEST_F(Preview, PrintDialogOffersEveryPageAndPrintsTheRange) {
    auto form = open(sampleProgram(200));
    const int pages = form->PageCount();
    TempDir out("pdf");
    const std::string pdf = out.file("range.pdf");
    int offered = 0;
    // The handler learns how many pages are offered, sends the output to pdf and chooses page 2
    // only.
    SetPrintDialogHandler([&](QPrinter& printer, int count) {
        offered = count;
        printer.setOutputFileName(QString::fromStdString(pdf));
        return TPrintChoice{TPrintChoice::PageRange, 2, 2};
    });
    form->Action("FilePrint")->trigger();
    EXPECT_EQ(pages, offered);
    auto text = pdfPages(pdf);
    ASSERT_EQ(1u, text.size());
    // The one printed page still reads Page 2 of the full count, so the range keeps the document's
    // numbering.
    EXPECT_NE(std::string::npos, text[0].find("Page 2 of " + std::to_string(pages)));

    // A selection prints nothing; cancelling neither.
    plat::removeFile(pdf);
    // Each handler captures range by reference; it is called within trigger, while range still
    // holds the current choice.
    for (auto range : {TPrintChoice::Selection, TPrintChoice::Cancel}) {
        SetPrintDialogHandler([&](QPrinter& printer, int) {
            printer.setOutputFileName(QString::fromStdString(pdf));
            return TPrintChoice{range, 0, 0};
        });
        form->Action("FilePrint")->trigger();
        EXPECT_FALSE(plat::fileExists(pdf));
    }
}

TEST_F(Preview, EscapeClosesAndF1OpensTheTopic) {
    TempDir desk("desk");
    const std::string log = desk.file("opened.txt");
    // A script named xdg-open, put first on PATH, appends its first argument to the log, so the
    // test can see which address the help key passed to it.
    desk.write("xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" + log + "\"\n");
    // owner_all gives the owner execute permission, which the script needs in order to run.
    std::filesystem::permissions(desk.file("xdg-open"), std::filesystem::perms::owner_all);
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QByteArray::fromStdString(desk.path()) + ":" + oldPath);
    // The application folder is pointed at the test binaries, which hold the help folder the topic
    // path is formed from.
    plat::setAppFolderOverride(testing_support::binDir());

    auto form = open("print 1\r\n");
    QTest::keyClick(form.get(), Qt::Key_F1);
    // The stand-in creates its log before it writes the line: wait for the whole line.
    EXPECT_TRUE(waitFor([&] { return testing_support::slurp(log).find('\n') != std::string::npos; },
                        30000));
    EXPECT_NE(std::string::npos, testing_support::slurp(log).find("/help/ide_PrintPreview.htm"));
    qputenv("PATH", oldPath);

    QTest::keyClick(form.get(), Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
}
