#pragma once
// The "Print Preview" window: the pages of a print job with a zoom list, page navigation, the
// "Header and Footer" switch and the print commands; and the print commands shared with the
// main window (the print dialog, printing every page, the printer set-up). Without a printer
// every print goes into a PDF file.

#include <QDialog>
#include <QString>
#include <functional>

class QAction;
class QComboBox;
class QLabel;
class QPrinter;
class QPrintPreviewWidget;
class QToolBar;
class TPrintJob;

/// What the print dialog was left with.
struct TPrintChoice {
    enum TRange { Cancel, All, PageRange, Selection };
    TRange Range = Cancel;
    int From = 0, To = 0; ///< the page range, 1-based
};

/// Answers the print dialog (tests): the printer to set up and the page count offered.
using TPrintDialogHandler = std::function<TPrintChoice(QPrinter& printer, int pageCount)>;
void SetPrintDialogHandler(TPrintDialogHandler handler);
/// Answers the question for a PDF file name (tests); an empty name cancels.
using TPdfFileHandler = std::function<QString(const QString& suggested)>;
void SetPdfFileHandler(TPdfFileHandler handler);
/// Answers the printer set-up dialog (tests); false cancels.
using TPageSetupHandler = std::function<bool(QPrinter& printer)>;
void SetPageSetupHandler(TPageSetupHandler handler);

/// True when the system has a printer; without one, printing writes PDF files.
bool PrinterInstalled();

/// Prints pages of the job with the document title set to the file name of title. A failure
/// is shown with its reason; false when nothing was printed.
bool PrintJobPages(TPrintJob& job, const QString& title, int from, int to, QWidget* parent);
/// "Print" without a dialog: every page, on the printer or, without one, into a PDF file the
/// user names.
bool PrintAllPages(TPrintJob& job, const QString& title, QWidget* parent);
/// "&Print": the print dialog offers pages 1 to the page count; all pages or the range chosen
/// are printed. False when cancelled or failed.
bool PrintWithDialog(TPrintJob& job, const QString& title, QWidget* parent);
/// "Print Set&up": the printer set-up dialog on the job's printer; false when cancelled.
bool PrintSetup(TPrintJob& job, QWidget* parent);

class TFormPreview : public QDialog {
    Q_OBJECT
public:
    /// The zoom list, in order; "100 %" at first.
    static const QStringList& ZoomItems();

    /// Shows the job's pages (the job is not owned and must outlive the window).
    explicit TFormPreview(TPrintJob& job, QWidget* parent = nullptr);
    ~TFormPreview() override;

    /// The path of the document being printed (the header's first line).
    QString PreviewTitle;

    /// Fills the header and footer (when "Header and Footer" is on) and recomputes the pages.
    void UpdateHeaderFooter();
    bool HeaderFooterOn() const;
    void SetHeaderFooterOn(bool on);

    int CurrentPage() const;
    int PageCount() const;
    void GoToPage(int page);
    void PreviousPageClick();
    void NextPageClick();
    /// "Page n of m".
    QString StatusText() const;

    int ZoomIndex() const;
    void SetZoomIndex(int index);
    /// The preview's zoom factor (1 at "100 %").
    double ZoomFactor() const;

    /// The File menu's "&Print..." (the print dialog), the toolbar's "Print" (every page, no
    /// dialog) and "Print Set&up".
    void FilePrintClick();
    void SpeedPrintClick();
    void PrintSetupClick();
    /// F1 and "Help Topics...".
    void HelpClick();
    /// "&About"; the main window hands in its own About box.
    std::function<void()> ShowAbout;

    QPrintPreviewWidget* Preview() const { return m_preview; }
    QAction* Action(const QString& name) const;

signals:
    /// The pages were painted anew (tests wait for it).
    void PreviewPainted();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void applyZoom();
    void updateStatus();
    QAction* addCommand(const QString& name, const QString& text, const QString& icon = {},
                        const QKeySequence& key = {});

    TPrintJob& m_job;
    QPrintPreviewWidget* m_preview = nullptr;
    QToolBar* m_toolbar = nullptr;
    QComboBox* m_zoom = nullptr;
    QLabel* m_status = nullptr;
    QList<QAction*> m_actions;
};
