// The print job printing into real PDF files, read back with the poppler tools: the header
// with the path, the footer with "Page n of m" and the date, the attribute colours, the
// display spelling, nothing outside the margins, page ranges, and failures with a reason.

#include "ExportTestSupport.h"
#include "PrintTestSupport.h"
#include "QtTestSupport.h"
#include "ui/cPrintJob.h"

#include <QFontDatabase>
#include <QPrinter>
#include <gtest/gtest.h>

using export_test::TExportFixture;
using namespace print_test;
using testing_support::qtApp;
using testing_support::TempDir;

namespace {

constexpr const char* kTitle = "/home/ann/projects/blink.bas";
constexpr const char* kDate = "13/12/2025 10:15";

struct TJobFixture : TQtApp, TExportFixture {
    TPrintJob job;
    TJobFixture(const std::string& text = sampleProgram()) {
        QFont font("Courier New", 10);
        font.setStyleHint(QFont::TypeWriter);
        font.setFixedPitch(true);
        job.SetDocument(text, hl, font);
        job.FixedDateTime = kDate;
        job.Printer().setOutputFormat(QPrinter::PdfFormat);
        job.Printer().setPageSize(QPageSize(QPageSize::A4));
        UpdateHeaderFooter(job.Header, job.Footer, true, kTitle);
    }
    std::string printTo(const std::string& pdf, int from = 0, int to = 0) {
        job.Printer().setOutputFileName(QString::fromStdString(pdf));
        QString err;
        EXPECT_TRUE(job.Print(from, to, &err)) << err.toStdString();
        return err.toStdString();
    }
};

} // namespace

TEST(PrintJob, PdfPagesCarryHeaderFooterColoursAndWholeLines) {
    TJobFixture f;
    const int pages = f.job.PageCount();
    ASSERT_GE(pages, 2);
    const std::string pdf = f.dir.file("blink.pdf");
    f.printTo(pdf);

    const std::vector<std::string> text = pdfPages(pdf);
    ASSERT_EQ(size_t(pages), text.size());
    for (int p = 1; p <= pages; ++p) {
        const std::string& t = text[size_t(p - 1)];
        EXPECT_NE(std::string::npos, t.find(kTitle)) << "page " << p;
        EXPECT_NE(std::string::npos,
                  t.find("Page " + std::to_string(p) + " of " + std::to_string(pages)))
            << "page " << p;
        EXPECT_NE(std::string::npos, t.find(kDate)) << "page " << p;
    }
    // Keywords in their database spelling; the line wider than the paper wraps, its end kept.
    EXPECT_NE(std::string::npos, text[0].find("Print At 1, 1"));
    EXPECT_NE(std::string::npos, text[0].find("TAILEND"));

    TempDir shots("pages");
    const int dpi = 100;
    const std::vector<QImage> images = pdfImages(pdf, shots.path(), dpi);
    ASSERT_EQ(size_t(pages), images.size());
    const QImage& page1 = images[0];
    // Comments navy, strings and registers green: the attribute colours are printed.
    EXPECT_GT(countTinted(page1, 2), 200);
    EXPECT_GT(countTinted(page1, 1), 200);
    // Nothing in the left or right margin (less the header's indent and a little slack), and
    // nothing above the header or below the footer.
    auto mm = [dpi](double v) { return int(v * dpi / 25.4); };
    for (const QImage& img : images) {
        EXPECT_EQ(0, inkIn(img, QRect(0, 0, mm(25) - 2, img.height())));
        EXPECT_EQ(0, inkIn(img, QRect(img.width() - mm(15) + 2, 0, mm(15), img.height())));
        EXPECT_EQ(0, inkIn(img, QRect(0, 0, img.width(), mm(15) - 2)));
        EXPECT_EQ(0, inkIn(img, QRect(0, img.height() - mm(15) + 2, img.width(), mm(15))));
    }
    if (const char* dir = std::getenv("TORVEX_SHOT_DIR"))
        for (size_t i = 0; i < images.size(); ++i)
            images[i].save(QString("%1/print-page%2.png").arg(dir).arg(i + 1));
}

TEST(PrintJob, PageRangeAndHeaderFooterOff) {
    TJobFixture f;
    const int pages = f.job.PageCount();
    ASSERT_GE(pages, 3);
    const std::string range = f.dir.file("range.pdf");
    f.printTo(range, 2, 3);
    std::vector<std::string> text = pdfPages(range);
    ASSERT_EQ(2u, text.size());
    EXPECT_NE(std::string::npos, text[0].find("Page 2 of " + std::to_string(pages)));
    EXPECT_NE(std::string::npos, text[1].find("Page 3 of " + std::to_string(pages)));

    UpdateHeaderFooter(f.job.Header, f.job.Footer, false, kTitle);
    const std::string plain = f.dir.file("plain.pdf");
    f.printTo(plain);
    text = pdfPages(plain);
    ASSERT_FALSE(text.empty());
    for (const std::string& t : text) {
        EXPECT_EQ(std::string::npos, t.find("Page "));
        EXPECT_EQ(std::string::npos, t.find(kTitle));
    }
}

TEST(PrintJob, DisplaySpellingAndAnEmptyDocument) {
    {
        // Keywords in upper case, declared names as declared (more than the editor can show).
        TJobFixture f("print portb myvar\r\n");
        f.db.SymbolFormat = 3;
        f.job.SetDocument("print portb myvar\r\n", f.hl, QFont("Courier New", 10));
        const std::string pdf = f.dir.file("upper.pdf");
        f.printTo(pdf);
        const auto text = pdfPages(pdf);
        ASSERT_EQ(1u, text.size());
        EXPECT_NE(std::string::npos, text[0].find("PRINT PORTB MyVar"));
    }
    {
        TJobFixture f("");
        EXPECT_EQ(1, f.job.PageCount());
        const std::string pdf = f.dir.file("empty.pdf");
        f.printTo(pdf);
        const auto text = pdfPages(pdf);
        ASSERT_EQ(1u, text.size());
        EXPECT_NE(std::string::npos, text[0].find("Page 1 of 1"));
    }
}

TEST(PrintJob, FailuresSayWhyAndLeaveNoFile) {
    TJobFixture f;
    QString err;
    f.job.Printer().setOutputFileName(QString::fromStdString(f.dir.file("missing/out.pdf")));
    EXPECT_FALSE(f.job.Print(0, 0, &err));
    EXPECT_TRUE(err.contains("folder does not exist")) << err.toStdString();
    EXPECT_FALSE(plat::pathExists(f.dir.file("missing")));

    f.job.Printer().setOutputFileName({});
    err.clear();
    EXPECT_FALSE(f.job.Print(0, 0, &err));
    EXPECT_FALSE(err.isEmpty());

    // An existing file is replaced whole.
    const std::string pdf = f.dir.file("again.pdf");
    ASSERT_TRUE(plat::writeFile(pdf, "old"));
    f.printTo(pdf);
    EXPECT_TRUE(testing_support::slurp(pdf).starts_with("%PDF"));
}

TEST(PrintJob, PageSetUpEditsTheMargins) {
    TJobFixture f;
    QPrinter& printer = f.job.Printer();
    // The settings' margins show in the printer's page layout ...
    const QMarginsF shown = printer.pageLayout().margins(QPageLayout::Millimeter);
    EXPECT_NEAR(25, shown.left(), 0.01);
    EXPECT_NEAR(15, shown.right(), 0.01);
    // ... and what the set-up dialog leaves there comes back, moving the text.
    printer.setPageMargins(QMarginsF(10, 12, 14, 16), QPageLayout::Millimeter);
    f.job.MarginsFromPrinter();
    EXPECT_NEAR(10, f.job.Settings.MarginLeft, 0.01);
    EXPECT_NEAR(12, f.job.Settings.MarginTop, 0.01);
    EXPECT_NEAR(14, f.job.Settings.MarginRight, 0.01);
    EXPECT_NEAR(16, f.job.Settings.MarginBottom, 0.01);
    const QRect paper(0, 0, printer.width(), printer.height());
    const auto boxes = f.job.PageBoxes(1, printer, paper);
    EXPECT_NEAR(10.0, boxes.Text.left() * 25.4 / printer.logicalDpiX(), 0.1);
    EXPECT_NEAR(14.0, (paper.width() - boxes.Text.right() - 1) * 25.4 / printer.logicalDpiX(), 0.1);
}

TEST(PrintJob, TinyPaperStillEnds) {
    TJobFixture f(sampleProgram(10));
    f.job.Printer().setPageSize(QPageSize(QSizeF(60, 50), QPageSize::Millimeter));
    const int pages = f.job.PageCount();
    EXPECT_GT(pages, 1);
    const std::string pdf = f.dir.file("tiny.pdf");
    f.printTo(pdf);
    EXPECT_EQ(size_t(pages), pdfPages(pdf).size());
}
