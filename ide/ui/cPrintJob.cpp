#include "ui/cPrintJob.h"

#include "export/SynExportTindral.h"
#include "language/SynHighlighterTORVEX.h"
#include "platform/FileUtil.h"
#include "ui/TorvexLexer.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QTemporaryFile>
#include <Qsci/qsciscintilla.h>

#include <algorithm>

namespace {

using SB = QsciScintillaBase;

int mmToPixels(double mm, int dpi) {
    return int(mm * dpi / 25.4 + 0.5);
}

QColor toQColor(TColorRef c) {
    return QColor(ColorRed(c), ColorGreen(c), ColorBlue(c));
}

/// Paints pages [from, to] of a laid-out text, each after formatPage has drawn its header and
/// footer and narrowed the area; the pages before from are only measured. False when the
/// printer refused a new page.
template <class FormatPage>
bool paintPages(QsciScintilla& layout, QPrinter& printer, QPainter& painter, const QRect& paper,
                int from, int to, FormatPage&& formatPage) {
    const long end = layout.SendScintilla(SB::SCI_GETLENGTH);
    long pos = 0;
    bool first = true;
    for (int page = 1; page <= to; ++page) {
        const bool render = page >= from;
        if (render && !first && !printer.newPage())
            return false;
        if (render)
            first = false;
        QRect area = paper;
        formatPage(painter, render, area, page);
        const long next =
            layout.SendScintilla(SB::SCI_FORMATRANGE, render ? 1UL : 0UL, &painter, area, pos, end);
        if (next <= pos || next >= end)
            break;
        pos = next;
    }
    return true;
}

} // namespace

/// The printer of a job: a QsciPrinter whose paper is the whole sheet, so that the job places
/// the margins, the header and the footer itself.
class TPrintJob::TJobPrinter : public QsciPrinter {
public:
    TJobPrinter() : QsciPrinter(QPrinter::HighResolution) {
        setFullPage(true);
        setWrapMode(QsciScintilla::WrapWord);
    }
};

TPrintJob::TPrintJob() : m_printer(std::make_unique<TJobPrinter>()) {
    m_printer->setCopyCount(Settings.Copies);
    MarginsToPrinter();
}

void TPrintJob::MarginsToPrinter() {
    // The paper stays the whole sheet: the margins only show and edit the settings.
    m_printer->setPageMargins(QMarginsF(Settings.MarginLeft, Settings.MarginTop,
                                        Settings.MarginRight, Settings.MarginBottom),
                              QPageLayout::Millimeter);
}

void TPrintJob::MarginsFromPrinter() {
    const QMarginsF m = m_printer->pageLayout().margins(QPageLayout::Millimeter);
    Settings.MarginLeft = m.left();
    Settings.MarginTop = m.top();
    Settings.MarginRight = m.right();
    Settings.MarginBottom = m.bottom();
}

TPrintJob::~TPrintJob() {
    if (m_layout)
        m_layout->setLexer(nullptr);
    delete m_lexer;
}

QPrinter& TPrintJob::Printer() {
    return *m_printer;
}

void TPrintJob::ensureLayout() {
    if (m_layout)
        return;
    // Never shown: it only holds, styles and lays out the text for the pages.
    m_layout = std::make_unique<QsciScintilla>();
    m_layout->setUtf8(true);
    for (int margin = 0; margin < 5; ++margin)
        m_layout->setMarginWidth(margin, 0);
}

void TPrintJob::SetDocument(const std::string& text, const TSynTorvex& highlighter,
                            const QFont& font) {
    ensureLayout();
    // The lexer paints with a highlighter of its own, so that the editor's scanner keeps its
    // place; it shares the database and copies the attributes.
    m_layout->setLexer(nullptr);
    delete m_lexer;
    m_lexer = nullptr;
    m_highlighter = std::make_unique<TSynTorvex>(&highlighter.Database());
    m_highlighter->AssignAttributes(highlighter);
    m_lexer = new TTorvexLexer(*m_highlighter);
    m_layout->setLexer(m_lexer);
    m_lexer->SetDefaultColors(Qt::black, Qt::white);
    m_font = font;
    m_lexer->SetBaseFont(font);
    // The pages show the text in its display spelling, declared names too, which the editor
    // itself can only show where they differ from the typed text in letter case alone.
    std::string shown = text;
    TSynExporterTindral(highlighter).ConvertLines(shown);
    m_layout->SendScintilla(SB::SCI_CLEARALL);
    // Appended with its length, so that a zero byte does not end the text.
    m_layout->SendScintilla(SB::SCI_APPENDTEXT, static_cast<unsigned long>(shown.size()),
                            shown.data());
    m_layout->SendScintilla(SB::SCI_COLOURISE, 0UL, -1L);
}

QFont TPrintJob::headerFooterFont() const {
    QFont f(QString::fromStdString(Settings.HFFontName), std::max(1, Settings.HFFontSize));
    f.setStyleHint(QFont::SansSerif);
    return f;
}

TPrintJob::TPageBoxes TPrintJob::PageBoxes(int page, const QPaintDevice& device,
                                           const QRect& paper) const {
    const int dpiX = device.logicalDpiX(), dpiY = device.logicalDpiY();
    double left = Settings.MarginLeft, right = Settings.MarginRight;
    if (Settings.MirrorMargins && page % 2 == 0)
        std::swap(left, right);
    const int l = paper.left() + mmToPixels(left, dpiX);
    const int r = paper.right() + 1 - mmToPixels(right, dpiX);
    const int indentL = mmToPixels(Settings.HFIndentLeft, dpiX);
    const int indentR = mmToPixels(Settings.HFIndentRight, dpiX);
    const int gap = mmToPixels(Settings.HFInternalMargin, dpiY);
    const int lineHeight = QFontMetrics(headerFooterFont(), &device).height();

    TPageBoxes b;
    const int headerTop = paper.top() + mmToPixels(Settings.MarginHeader, dpiY);
    b.Header = QRect(QPoint(l + indentL, headerTop),
                     QPoint(r - indentR - 1, headerTop + Header.LineCount() * lineHeight - 1));
    const int footerBottom = paper.bottom() + 1 - mmToPixels(Settings.MarginFooter, dpiY);
    b.Footer = QRect(QPoint(l + indentL, footerBottom - Footer.LineCount() * lineHeight),
                     QPoint(r - indentR - 1, footerBottom - 1));
    int top = paper.top() + mmToPixels(Settings.MarginTop, dpiY);
    if (!Header.Empty())
        top = std::max(top, b.Header.bottom() + 1 + gap);
    int bottom = paper.bottom() + 1 - mmToPixels(Settings.MarginBottom, dpiY);
    if (!Footer.Empty())
        bottom = std::min(bottom, b.Footer.top() - gap);
    // Paper too small for the margins still takes two lines of text a page, so that paging
    // always moves on.
    const int minSize = QFontMetrics(m_font, &device).height() * 2;
    if (bottom - top < minSize)
        bottom = top + minSize;
    b.Text = QRect(QPoint(l, top), QPoint(std::max(l + minSize, r) - 1, bottom - 1));
    return b;
}

void TPrintJob::paintHeaderFooter(QPainter& painter, const THeaderFooter& hf, const QRect& box,
                                  int page) {
    if (hf.Empty())
        return;
    const QFont font(headerFooterFont(), painter.device());
    const QFontMetrics fm(font, painter.device());
    painter.save();
    painter.setFont(font);
    painter.setPen(toQColor(Settings.HFColor));
    for (const THFItem& item : hf.Items()) {
        const QString text =
            QString::fromStdString(ExpandHFText(item, page, m_pageCount, m_dateTime.toStdString()));
        if (text.isEmpty())
            continue;
        const QRect line(box.left(), box.top() + (item.Line - 1) * fm.height(), box.width(),
                         fm.height());
        const Qt::Alignment align = item.Align == THFAlign::Center  ? Qt::AlignHCenter
                                    : item.Align == THFAlign::Right ? Qt::AlignRight
                                                                    : Qt::AlignLeft;
        // A long path loses its middle rather than running past the margin.
        painter.drawText(line, int(align | Qt::AlignVCenter | Qt::TextSingleLine),
                         fm.elidedText(text, Qt::ElideMiddle, box.width()));
    }
    painter.restore();
}

void TPrintJob::formatPage(QPainter& painter, bool drawing, QRect& area, int page) {
    const TPageBoxes b = PageBoxes(page, *painter.device(), area);
    if (drawing) {
        paintHeaderFooter(painter, Header, b.Header, page);
        paintHeaderFooter(painter, Footer, b.Footer, page);
    }
    area = b.Text;
}

void TPrintJob::prepareLayout() {
    ensureLayout();
    m_layout->setTabWidth(std::max(1, Settings.TabWidth));
    m_layout->SendScintilla(SB::SCI_SETPRINTMAGNIFICATION, long(m_printer->magnification()));
    m_layout->SendScintilla(SB::SCI_SETPRINTWRAPMODE, long(m_printer->wrapMode()));
    m_layout->SendScintilla(
        SB::SCI_SETPRINTCOLOURMODE,
        long(Settings.Colors ? SB::SC_PRINT_NORMAL : SB::SC_PRINT_BLACKONWHITE));
    m_dateTime = !FixedDateTime.isEmpty() ? FixedDateTime
                                          : QLocale::system().toString(QDateTime::currentDateTime(),
                                                                       QLocale::ShortFormat);
}

int TPrintJob::countPages(QPainter& painter, const QRect& paper) {
    const long end = m_layout->SendScintilla(SB::SCI_GETLENGTH);
    long pos = 0;
    int pages = 0;
    do {
        ++pages;
        QRect area = paper;
        formatPage(painter, false, area, pages);
        const long next =
            m_layout->SendScintilla(SB::SCI_FORMATRANGE, 0UL, &painter, area, pos, end);
        if (next <= pos)
            break;
        pos = next;
    } while (pos < end);
    return pages;
}

int TPrintJob::PageCount() {
    prepareLayout();
    // Measured on an image with the printer's resolution: the same fonts, and no print job.
    QImage measure(1, 1, QImage::Format_RGB32);
    const int dpm = int(m_printer->resolution() / 0.0254 + 0.5);
    measure.setDotsPerMeterX(dpm);
    measure.setDotsPerMeterY(dpm);
    QPainter painter(&measure);
    m_pageCount = countPages(painter, QRect(0, 0, m_printer->width(), m_printer->height()));
    return m_pageCount;
}

void TPrintJob::PaintPreview(QPrinter* printer) {
    if (!printer)
        return;
    prepareLayout();
    QPainter painter(printer);
    const QRect paper(0, 0, printer->width(), printer->height());
    m_pageCount = countPages(painter, paper);
    (void)paintPages(*m_layout, *printer, painter, paper, 1, m_pageCount,
                     [this](QPainter& p, bool d, QRect& a, int n) { formatPage(p, d, a, n); });
}

bool TPrintJob::Print(int fromPage, int toPage, QString* err) {
    auto fail = [err](const QString& why) {
        if (err)
            *err = why;
        return false;
    };
    prepareLayout();
    QPrinter& printer = *m_printer;
    const bool toFile = printer.outputFormat() == QPrinter::PdfFormat;
    const QString target = printer.outputFileName();
    std::unique_ptr<QTemporaryFile> temp;
    if (toFile) {
        if (target.isEmpty())
            return fail("No file name was given for the PDF file.");
        if (!QFileInfo(target).absoluteDir().exists())
            return fail("Could not print to " + target + ": the folder does not exist.");
        // Printed into a scratch file first and then written over the target the way saves
        // are, so that a failed print never leaves half a file under the chosen name.
        temp = std::make_unique<QTemporaryFile>(QDir::temp().filePath("torvex-print-XXXXXX.pdf"));
        if (!temp->open())
            return fail("Could not print to " + target + ": " + temp->errorString());
        temp->close();
        printer.setOutputFileName(temp->fileName());
    }

    QPainter painter;
    const bool started = painter.begin(&printer);
    if (toFile)
        printer.setOutputFileName(target);
    if (!started)
        return fail(toFile ? "Could not print to " + target + "."
                           : "The printer " + printer.printerName() + " could not be started.");
    const QRect paper(0, 0, printer.width(), printer.height());
    m_pageCount = countPages(painter, paper);
    const int from = fromPage <= 0 ? 1 : std::min(fromPage, m_pageCount);
    const int to = toPage <= 0 ? m_pageCount : std::clamp(toPage, from, m_pageCount);
    const int copies = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
    bool ok = true;
    for (int copy = 0; copy < copies && ok; ++copy) {
        if (copy > 0)
            ok = printer.newPage();
        ok = ok &&
             paintPages(*m_layout, printer, painter, paper, from, to,
                        [this](QPainter& p, bool d, QRect& a, int n) { formatPage(p, d, a, n); });
    }
    ok = painter.end() && ok;
    if (!ok || printer.printerState() == QPrinter::Error ||
        printer.printerState() == QPrinter::Aborted)
        return fail(toFile ? "Could not print to " + target + "."
                           : "Printing on " + printer.printerName() + " failed.");
    if (toFile) {
        const auto bytes = plat::readFile(temp->fileName().toStdString());
        if (!bytes || bytes->empty())
            return fail("Could not print to " + target + ": nothing was written.");
        std::string why;
        if (!plat::writeFileAtomic(target.toStdString(), *bytes, &why))
            return fail("Could not print to " + target + ": " + QString::fromStdString(why));
    }
    return true;
}
