/*
 * Prints a TPrintJob in three ways: all pages at once, through the print dialog, or via page
 * setup. It also provides the print preview window, which paints the job through
 * QPrintPreviewWidget. Each of the three dialogs can be replaced by a handler installed with the
 * Set...Handler functions. An empty handler means the Qt dialog is shown. When no printer is
 * installed the job's printer is switched to PDF output, with a file name derived from the
 * document's title. The preview window builds named QActions in addCommand, finds them by name
 * with Action, and keeps the page status and the Previous and Next buttons in step through
 * updateStatus.
 */
#include "ui/UnitPreview.h"

#include "shell/cHelp.h"
#include "ui/UnitAbout.h"
#include "ui/cDialogs.h"
#include "ui/cImages.h"
#include "ui/cPrintJob.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Function-local statics are created on first use and shared by every caller in the process; each
// Set...Handler call replaces the previous handler.
TPrintDialogHandler& printDialogHandler() {
    static TPrintDialogHandler h;
    return h;
}
TPdfFileHandler& pdfFileHandler() {
    static TPdfFileHandler h;
    return h;
}
TPageSetupHandler& pageSetupHandler() {
    static TPageSetupHandler h;
    return h;
}

// The wait cursor is restored when the scope ends, on every path out of it.
struct BusyCursor {
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

// The dialog offers pages 1 to pageCount, all pre-selected. Cancelling returns the choice as it
// was default-constructed.
TPrintChoice runPrintDialog(QPrinter& printer, int pageCount, QWidget* parent) {
    if (printDialogHandler())
        return printDialogHandler()(printer, pageCount);
    QPrintDialog dialog(&printer, parent);
    dialog.setMinMax(1, pageCount);
    dialog.setFromTo(1, pageCount);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    TPrintChoice choice;
    if (dialog.exec() != QDialog::Accepted)
        return choice;
    switch (dialog.printRange()) {
    case QAbstractPrintDialog::PageRange:
        choice.Range = TPrintChoice::PageRange;
        choice.From = dialog.fromPage();
        choice.To = dialog.toPage();
        break;
    case QAbstractPrintDialog::Selection:
        choice.Range = TPrintChoice::Selection;
        break;
    // All pages, the current page and any other range are treated as printing everything.
    default:
        choice.Range = TPrintChoice::All;
        break;
    }
    return choice;
}

/// The PDF file named after a document: beside it, or in the home folder for a page that was
/// never saved.
QString pdfNameFor(const QString& title) {
    // For example, "/home/u/src/blink.tvx" gives "/home/u/src/blink.pdf". A relative "Untitled"
    // gives "Untitled.pdf" in the home folder. completeBaseName drops only the last suffix, so
    // "a.b.tvx" becomes "a.b.pdf".
    const QFileInfo info(title);
    const QDir dir = info.isAbsolute() ? info.dir() : QDir::home();
    return dir.filePath(info.completeBaseName() + ".pdf");
}

QString askPdfFileName(const QString& suggested, QWidget* parent) {
    QString name = pdfFileHandler() ? pdfFileHandler()(suggested)
                                    : QFileDialog::getSaveFileName(parent, "Print to File",
                                                                   suggested, "PDF File (*.pdf)");
    // An empty name means the user cancelled. Otherwise ".pdf" is added only when there is no
    // suffix at all: "out" becomes "out.pdf", but "out.txt" stays as it is.
    if (!name.isEmpty() && QFileInfo(name).suffix().isEmpty())
        name += ".pdf";
    return name;
}

} // namespace

void SetPrintDialogHandler(TPrintDialogHandler handler) {
    printDialogHandler() = std::move(handler);
}
void SetPdfFileHandler(TPdfFileHandler handler) {
    pdfFileHandler() = std::move(handler);
}
void SetPageSetupHandler(TPageSetupHandler handler) {
    pageSetupHandler() = std::move(handler);
}

bool PrinterInstalled() {
    return !QPrinterInfo::availablePrinters().isEmpty();
}

bool PrintJobPages(TPrintJob& job, const QString& title, int from, int to, QWidget* parent) {
    QString err;
    bool ok;
    {
        // The document name is set only for this print. The busy cursor's scope ends before any
        // error dialog, so the message is not shown under a wait cursor.
        BusyCursor busy;
        job.Printer().setDocName(QFileInfo(title).fileName());
        ok = job.Print(from, to, &err);
        job.Printer().setDocName({});
    }
    if (!ok)
        ShowMessageDialog(err, TMsgDlgType::Error, mbOK);
    (void)parent;
    return ok;
}

bool PrintAllPages(TPrintJob& job, const QString& title, QWidget* parent) {
    QPrinter& printer = job.Printer();
    if (!PrinterInstalled())
        printer.setOutputFormat(QPrinter::PdfFormat);
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        // No dialog names the file: ask for it, starting from the document's name (the job
        // serves every page, so the last file printed may belong to another).
        QString suggested = printer.outputFileName();
        if (!title.isEmpty())
            suggested = pdfNameFor(title);
        const QString name = askPdfFileName(suggested, parent);
        if (name.isEmpty())
            return false;
        printer.setOutputFileName(name);
    }
    // A range of 0 to 0 is how the callers ask the job for every page.
    return PrintJobPages(job, title, 0, 0, parent);
}

bool PrintWithDialog(TPrintJob& job, const QString& title, QWidget* parent) {
    QPrinter& printer = job.Printer();
    if (!PrinterInstalled())
        printer.setOutputFormat(QPrinter::PdfFormat);
    // A file name is filled in only when none is set, so a name chosen earlier is kept.
    if (printer.outputFormat() == QPrinter::PdfFormat && printer.outputFileName().isEmpty() &&
        !title.isEmpty())
        printer.setOutputFileName(pdfNameFor(title));
    const int count = job.PageCount();
    const TPrintChoice choice = runPrintDialog(printer, count, parent);
    switch (choice.Range) {
    case TPrintChoice::All:
        return PrintJobPages(job, title, 0, 0, parent);
    case TPrintChoice::PageRange:
        // The range is bounded below by page 1 and To is never before From. From 0 and To 0 give 1
        // to 1; From 3 and To 2 give 3 to 3.
        return PrintJobPages(job, title, std::max(1, choice.From),
                             std::max(std::max(1, choice.From), choice.To), parent);
    default:
        return false;
    }
}

bool PrintSetup(TPrintJob& job, QWidget* parent) {
    QPrinter& printer = job.Printer();
    if (!PrinterInstalled())
        printer.setOutputFormat(QPrinter::PdfFormat);
    // The job's margins are pushed to the printer so the dialog opens with them, and they are read
    // back only if the dialog is accepted.
    job.MarginsToPrinter();
    bool accepted;
    if (pageSetupHandler()) {
        accepted = pageSetupHandler()(printer);
    } else {
        QPageSetupDialog dialog(&printer, parent);
        accepted = dialog.exec() == QDialog::Accepted;
    }
    if (accepted)
        job.MarginsFromPrinter();
    return accepted;
}

// ---------------------------------------------------------------------------------------------

const QStringList& TFormPreview::ZoomItems() {
    // Index 0 fits the page to the width. Every other item is parsed by applyZoom from the number
    // before its space.
    static const QStringList items = {"Page Width", "25 %",  "50 %", "75 %",
                                      "100 %",      "150 %", "200 %"};
    return items;
}

TFormPreview::TFormPreview(TPrintJob& job, QWidget* parent) : QDialog(parent), m_job(job) {
    setObjectName("FormPreview");
    setWindowTitle("Print Preview");
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* menuBar = new QMenuBar(this);
    layout->setMenuBar(menuBar);
    QMenu* file = menuBar->addMenu("&File");
    QMenu* help = menuBar->addMenu("&Help");

    addCommand("FilePrint", "&Print...", "print", QKeySequence(Qt::CTRL | Qt::Key_P));
    addCommand("SpeedPrint", "Print", "print");
    addCommand("PrintSetup", "Print Set&up...");
    addCommand("Close", "&Close");
    addCommand("ClosePreview", "Close Preview", "close");
    addCommand("PreviousPage", "Previous Page", "back", QKeySequence(Qt::Key_PageUp));
    addCommand("NextPage", "Next Page", "forward", QKeySequence(Qt::Key_PageDown));
    addCommand("FirstPage", "First Page", {}, QKeySequence(Qt::Key_Home));
    addCommand("LastPage", "Last Page", {}, QKeySequence(Qt::Key_End));
    addCommand("HeaderFooter", "Header and Footer");
    addCommand("HelpTopics", "Help Topics...", {}, QKeySequence(Qt::Key_F1));
    addCommand("About", "&About");
    Action("HeaderFooter")->setCheckable(true);
    Action("HeaderFooter")->setChecked(true);

    file->addAction(Action("FilePrint"));
    file->addAction(Action("PrintSetup"));
    file->addSeparator();
    file->addAction(Action("Close"));
    help->addAction(Action("HelpTopics"));
    help->addAction(Action("About"));

    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName("PreviewToolbar");
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_toolbar->addAction(Action("SpeedPrint"));
    m_toolbar->addAction(Action("PrintSetup"));
    m_toolbar->addSeparator();
    m_toolbar->addAction(Action("PreviousPage"));
    m_toolbar->addAction(Action("NextPage"));
    m_toolbar->addSeparator();
    m_zoom = new QComboBox(m_toolbar);
    m_zoom->setObjectName("Zoom");
    m_zoom->addItems(ZoomItems());
    // Index 4 is "100 %".
    m_zoom->setCurrentIndex(4);
    // Click focus keeps Tab from landing on the combo.
    m_zoom->setFocusPolicy(Qt::ClickFocus);
    m_toolbar->addWidget(m_zoom);
    m_toolbar->addAction(Action("HeaderFooter"));
    m_toolbar->addSeparator();
    m_toolbar->addAction(Action("ClosePreview"));
    layout->addWidget(m_toolbar);

    m_preview = new QPrintPreviewWidget(&m_job.Printer(), this);
    m_preview->setObjectName("Preview");
    m_preview->setViewMode(QPrintPreviewWidget::SinglePageView);
    layout->addWidget(m_preview, 1);

    auto* statusBar = new QStatusBar(this);
    statusBar->setSizeGripEnabled(false);
    m_status = new QLabel(statusBar);
    m_status->setObjectName("Status");
    statusBar->addWidget(m_status, 1);
    layout->addWidget(statusBar);

    // Each repaint draws the job onto the preview's own printer and then emits PreviewPainted.
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* printer) {
        m_job.PaintPreview(printer);
        emit PreviewPainted();
    });
    connect(m_preview, &QPrintPreviewWidget::previewChanged, this, &TFormPreview::updateStatus);
    connect(m_zoom, &QComboBox::activated, this, [this] { applyZoom(); });
    connect(Action("FilePrint"), &QAction::triggered, this, &TFormPreview::FilePrintClick);
    connect(Action("SpeedPrint"), &QAction::triggered, this, &TFormPreview::SpeedPrintClick);
    connect(Action("PrintSetup"), &QAction::triggered, this, &TFormPreview::PrintSetupClick);
    connect(Action("Close"), &QAction::triggered, this, &QDialog::accept);
    connect(Action("ClosePreview"), &QAction::triggered, this, &QDialog::accept);
    connect(Action("PreviousPage"), &QAction::triggered, this, &TFormPreview::PreviousPageClick);
    connect(Action("NextPage"), &QAction::triggered, this, &TFormPreview::NextPageClick);
    // The guard skips the jump and its status refresh when already on that page.
    connect(Action("FirstPage"), &QAction::triggered, this, [this] {
        if (CurrentPage() != 1)
            GoToPage(1);
    });
    connect(Action("LastPage"), &QAction::triggered, this, [this] {
        if (CurrentPage() != PageCount())
            GoToPage(PageCount());
    });
    connect(Action("HeaderFooter"), &QAction::triggered, this, [this] { UpdateHeaderFooter(); });
    connect(Action("HelpTopics"), &QAction::triggered, this, &TFormPreview::HelpClick);
    connect(Action("About"), &QAction::triggered, this, [this] {
        if (ShowAbout) {
            ShowAbout();
        } else {
            TFormAbout about(this);
            about.exec();
        }
    });
    setWindowState(windowState() | Qt::WindowMaximized);
    updateStatus();
}

TFormPreview::~TFormPreview() = default;

QAction* TFormPreview::addCommand(const QString& name, const QString& text, const QString& icon,
                                  const QKeySequence& key) {
    auto* a = new QAction(text, this);
    a->setObjectName(name);
    if (!icon.isEmpty())
        a->setIcon(TorvexIcon(icon));
    if (!key.isEmpty()) {
        a->setShortcut(key);
        // Window shortcut context makes the keys work anywhere in this window.
        a->setShortcutContext(Qt::WindowShortcut);
    }
    // In the window's own list too, so that the keys of commands outside menus work.
    addAction(a);
    m_actions << a;
    return a;
}

// This is a linear search by object name, returning nullptr for an unknown name. Callers such as
// HeaderFooterOn dereference the result directly, so they may only pass names added in the
// constructor.
QAction* TFormPreview::Action(const QString& name) const {
    for (QAction* a : m_actions)
        if (a->objectName() == name)
            return a;
    return nullptr;
}

bool TFormPreview::HeaderFooterOn() const {
    return Action("HeaderFooter")->isChecked();
}

void TFormPreview::SetHeaderFooterOn(bool on) {
    Action("HeaderFooter")->setChecked(on);
    UpdateHeaderFooter();
}

// The leading :: reaches the free function hidden by this member's name. The preview is repainted
// only while the window is visible; showEvent calls this again when it opens.
void TFormPreview::UpdateHeaderFooter() {
    ::UpdateHeaderFooter(m_job.Header, m_job.Footer, HeaderFooterOn(), PreviewTitle.toStdString());
    if (isVisible())
        m_preview->updatePreview();
    updateStatus();
}

int TFormPreview::CurrentPage() const {
    // An empty preview still reports page 1, so the status reads "Page 1 of 1".
    return std::max(1, m_preview->currentPage());
}

int TFormPreview::PageCount() const {
    return std::max(1, m_preview->pageCount());
}

void TFormPreview::GoToPage(int page) {
    // An out-of-range page is clamped: asking for page 9 of 5 shows page 5, and 0 shows page 1.
    m_preview->setCurrentPage(std::clamp(page, 1, PageCount()));
    updateStatus();
}

void TFormPreview::PreviousPageClick() {
    if (CurrentPage() > 1)
        GoToPage(CurrentPage() - 1);
}

void TFormPreview::NextPageClick() {
    if (CurrentPage() < PageCount())
        GoToPage(CurrentPage() + 1);
}

QString TFormPreview::StatusText() const {
    return m_status->text();
}

void TFormPreview::updateStatus() {
    const int page = CurrentPage(), count = PageCount();
    m_status->setText("Page " + QString::number(page) + " of " + QString::number(count));
    Action("PreviousPage")->setEnabled(page > 1);
    Action("NextPage")->setEnabled(page < count);
}

int TFormPreview::ZoomIndex() const {
    return m_zoom->currentIndex();
}

void TFormPreview::SetZoomIndex(int index) {
    // The index is clamped to the seven items before it is applied.
    m_zoom->setCurrentIndex(std::clamp(index, 0, int(ZoomItems().size()) - 1));
    applyZoom();
}

double TFormPreview::ZoomFactor() const {
    return m_preview->zoomFactor();
}

void TFormPreview::applyZoom() {
    const int index = m_zoom->currentIndex();
    // Index 0, or -1 when nothing is selected, fits to the width. Otherwise "150 %" gives "150",
    // so the zoom factor is 1.5.
    if (index <= 0) {
        m_preview->fitToWidth();
    } else {
        m_preview->setZoomMode(QPrintPreviewWidget::CustomZoom);
        m_preview->setZoomFactor(ZoomItems()[index].section(' ', 0, 0).toInt() / 100.0);
    }
    m_preview->setFocus();
    updateStatus();
}

void TFormPreview::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // The header and footer are set first so the preview is painted with them; then the zoom is
    // applied and page 1 is shown.
    UpdateHeaderFooter();
    applyZoom();
    GoToPage(1);
}

void TFormPreview::FilePrintClick() {
    // The header and footer are refreshed first so the printed copy matches the current title and
    // toggle. The print result is not used here.
    UpdateHeaderFooter();
    PrintWithDialog(m_job, PreviewTitle, this);
}

void TFormPreview::SpeedPrintClick() {
    UpdateHeaderFooter();
    PrintAllPages(m_job, PreviewTitle, this);
}

void TFormPreview::PrintSetupClick() {
    if (!PrintSetup(m_job, this))
        return;
    // Accepted page setup can change the margins and page size, so the header, footer and zoom are
    // applied again.
    UpdateHeaderFooter();
    applyZoom();
}

void TFormPreview::HelpClick() {
    ShowHelpTopic(HelpFileName(), "WindowContext", "ide_PrintPreview.htm");
}
