#pragma once
// The print job: lays a document (its text, painted by a highlighter, in a font) out on pages
// with the print settings, the header and the footer, and paints the pages on a printer, into
// a PDF file or into the print preview. It needs no main window: the window hands it the
// editor's text, highlighter and font before each use.

#include "export/cPrintSettings.h"

#include <Qsci/qsciprinter.h>

#include <QFont>
#include <QString>
#include <memory>
#include <string>

class QPainter;
class QsciScintilla;
class TSynTorvex;
class TTorvexLexer;

class TPrintJob {
public:
    TPrintJob();
    ~TPrintJob();
    TPrintJob(const TPrintJob&) = delete;
    TPrintJob& operator=(const TPrintJob&) = delete;

    TPrintSettings Settings;
    THeaderFooter Header;
    THeaderFooter Footer;

    /// Takes the document: its text (UTF-8, as the editor holds it), a highlighter whose
    /// attributes and database paint it, and the font of the text.
    void SetDocument(const std::string& text, const TSynTorvex& highlighter, const QFont& font);
    /// The printer the pages are laid out for and printed on: paper, orientation, the chosen
    /// printer or PDF file. The print and page set-up dialogs work on it.
    QPrinter& Printer();

    /// The number of pages the document takes with the printer's paper (at least 1).
    int PageCount();

    /// The printer's page margins become the print settings' margins (before the page set-up
    /// dialog shows them), and back (after the user changed them there).
    void MarginsToPrinter();
    void MarginsFromPrinter();

    /// Prints pages from ... to (1-based; 0 and 0 for all) on the printer, each with its
    /// header and footer. A PDF file is written through a temporary file and a rename. False
    /// with the reason when nothing or not everything could be printed.
    [[nodiscard]] bool Print(int fromPage, int toPage, QString* err = nullptr);
    /// Paints every page on a printer the print preview hands over (its own paint device).
    void PaintPreview(QPrinter* printer);

    /// The fixed date and time a job prints in the footer (tests); empty: the time of each
    /// print.
    QString FixedDateTime;

    /// The text area and the header and footer boxes of a page, in the device's pixels.
    struct TPageBoxes {
        QRect Text, Header, Footer;
    };
    TPageBoxes PageBoxes(int page, const QPaintDevice& device, const QRect& paper) const;

private:
    class TJobPrinter;
    friend class TJobPrinter;
    /// Paints (or, when not drawing, only sizes) the header and footer of a page and narrows
    /// area to the text area.
    void formatPage(QPainter& painter, bool drawing, QRect& area, int page);
    /// Pages the document takes on the painter's device.
    int countPages(QPainter& painter, const QRect& paper);
    void ensureLayout();
    void prepareLayout();
    QFont headerFooterFont() const;
    void paintHeaderFooter(QPainter& painter, const THeaderFooter& hf, const QRect& box, int page);

    std::unique_ptr<TJobPrinter> m_printer;
    std::unique_ptr<TSynTorvex> m_highlighter;
    std::unique_ptr<QsciScintilla> m_layout;
    TTorvexLexer* m_lexer = nullptr;
    QFont m_font;
    int m_pageCount = 1;
    QString m_dateTime;
};
