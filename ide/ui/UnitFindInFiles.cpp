/*
 * Builds the Find in Files panel and drives one TFindInFilesJob at a time. StartSearch stops any
 * running job, reads the controls into a TFindRequest, checks the options and the folder, and lets
 * PrepareRequest add the main window's part. It then starts a new job whose FileMatched, Progress
 * and Finished signals feed the results tree, the progress bar and the status label. Each file
 * with matches becomes a bold top-level row with one child per match, and item data roles carry
 * file, line, column and length, so activate can emit MatchActivated without looking anything up.
 * Find and Stop swap their enabled state between StartSearch and finished.
 */
#include "ui/UnitFindInFiles.h"

#include "ui/cDialogs.h"
#include "ui/cImages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The roles start above Qt::UserRole so they never clash with Qt's own roles; a file row stores
// RoleLine 0, which is how activate tells it from a match row.
enum Role { RoleFile = Qt::UserRole + 1, RoleLine, RoleColumn, RoleLength };

} // namespace

TFormFindInFiles::TFormFindInFiles(QWidget* parent) : QWidget(parent) {
    setObjectName("FormFindInFiles");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    outer->setSpacing(4);

    auto* row = new QHBoxLayout;
    m_text = new QLineEdit(this);
    m_text->setObjectName("FindText");
    m_text->setPlaceholderText("Text to find");
    m_text->setClearButtonEnabled(true);
    m_scope = new QComboBox(this);
    m_scope->setObjectName("FindScope");
    // Each entry carries its TFindScope value as item data, which scopeChanged and StartSearch
    // cast back, so the entries' order does not matter to them.
    m_scope->addItem("Active page", int(TFindScope::ActiveDocument));
    m_scope->addItem("Open pages", int(TFindScope::OpenDocuments));
    m_scope->addItem("Folder and includes", int(TFindScope::Folder));
    m_folder = new QLineEdit(this);
    m_folder->setObjectName("FindFolder");
    m_folder->setPlaceholderText("Folder");
    m_browse = new QToolButton(this);
    m_browse->setObjectName("FindBrowse");
    m_browse->setText("...");
    m_browse->setToolTip("Choose the folder");
    m_find = new QPushButton("Find", this);
    m_find->setObjectName("FindStart");
    m_find->setDefault(true);
    m_stop = new QPushButton("Stop", this);
    m_stop->setObjectName("FindStop");
    m_stop->setEnabled(false);
    auto* close = new QToolButton(this);
    close->setObjectName("FindClose");
    close->setIcon(TorvexIcon("close"));
    close->setToolTip("Close");
    close->setAutoRaise(true);
    row->addWidget(m_text, 3);
    row->addWidget(m_scope);
    row->addWidget(m_folder, 2);
    row->addWidget(m_browse);
    row->addWidget(m_find);
    row->addWidget(m_stop);
    row->addWidget(close);
    outer->addLayout(row);

    auto* options = new QHBoxLayout;
    m_regex = new QCheckBox("Regular expression", this);
    m_regex->setObjectName("FindRegex");
    m_wholeWord = new QCheckBox("Whole word", this);
    m_wholeWord->setObjectName("FindWholeWord");
    m_matchCase = new QCheckBox("Match case", this);
    m_matchCase->setObjectName("FindMatchCase");
    m_progress = new QProgressBar(this);
    m_progress->setObjectName("FindProgress");
    m_progress->setMaximumWidth(200);
    m_progress->setTextVisible(false);
    m_progress->hide();
    m_status = new QLabel(this);
    m_status->setObjectName("FindStatus");
    options->addWidget(m_regex);
    options->addWidget(m_wholeWord);
    options->addWidget(m_matchCase);
    options->addStretch(1);
    options->addWidget(m_status);
    options->addWidget(m_progress);
    outer->addLayout(options);

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName("FindResults");
    m_tree->setColumnCount(1);
    m_tree->setHeaderHidden(true);
    m_tree->setUniformRowHeights(true);
    m_tree->setRootIsDecorated(true);
    outer->addWidget(m_tree, 1);

    // The result of StartSearch is dropped because a refused search already shows its reason in
    // the status label.
    connect(m_text, &QLineEdit::returnPressed, this, [this] { (void)StartSearch(); });
    connect(m_find, &QPushButton::clicked, this, [this] { (void)StartSearch(); });
    connect(m_stop, &QPushButton::clicked, this, [this] { StopSearch(); });
    connect(close, &QToolButton::clicked, this, [this] { emit CloseRequested(); });
    connect(m_browse, &QToolButton::clicked, this, [this] { chooseFolder(); });
    connect(m_scope, &QComboBox::currentIndexChanged, this, [this] { scopeChanged(); });
    // Activation (Enter or double click) and a single click both go to activate, which ignores
    // file rows.
    connect(m_tree, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* item) { activate(item); });
    connect(m_tree, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { activate(item); });
    // Run once here so the folder field and browse button start out matching the first scope,
    // "Active page", which leaves them disabled.
    scopeChanged();
}

TFormFindInFiles::~TFormFindInFiles() = default;

// An empty text keeps the previous search text, but it is still selected and focused so typing
// replaces it.
void TFormFindInFiles::SetSearchText(const QString& text) {
    if (!text.isEmpty())
        m_text->setText(text);
    m_text->selectAll();
    m_text->setFocus();
}

void TFormFindInFiles::SetFolder(const QString& folder) {
    m_folder->setText(folder);
}

QString TFormFindInFiles::Folder() const {
    return m_folder->text();
}

QString TFormFindInFiles::StatusText() const {
    return m_status->text();
}

bool TFormFindInFiles::Searching() const {
    // m_job is kept after a search ends, so Running is what tells a finished job from a live one.
    return m_job && m_job->Running();
}

void TFormFindInFiles::scopeChanged() {
    const bool folder = TFindScope(m_scope->currentData().toInt()) == TFindScope::Folder;
    m_folder->setEnabled(folder);
    m_browse->setEnabled(folder);
}

void TFormFindInFiles::chooseFolder() {
    TFolderDlg dlg;
    dlg.Caption = "Find in Files";
    dlg.Status = "Please select the folder to search:";
    dlg.Selection = m_folder->text();
    // When Execute gives no value, the folder field is left as it was.
    if (auto chosen = dlg.Execute(this))
        m_folder->setText(*chosen);
}

bool TFormFindInFiles::StartSearch() {
    // Any running job is asked to cancel before m_job is replaced further down.
    StopSearch();
    TFindRequest request;
    request.Options.Text = m_text->text().toStdString();
    request.Options.Regex = m_regex->isChecked();
    request.Options.WholeWord = m_wholeWord->isChecked();
    request.Options.MatchCase = m_matchCase->isChecked();
    request.Scope = TFindScope(m_scope->currentData().toInt());
    // cleanPath drops redundant separators and "." or ".." segments, e.g. "src//lib/../inc"
    // becomes "src/inc".
    request.Folder = QDir::cleanPath(m_folder->text()).toStdString();
    std::string error;
    // Both checks come before anything on screen changes, so a refused request leaves the previous
    // results in the tree.
    if (!CheckFindOptions(request.Options, error)) {
        m_status->setText(QString::fromStdString(error));
        return false;
    }
    // Only the Folder scope needs the folder to exist; the other scopes ignore its text.
    if (request.Scope == TFindScope::Folder && !QDir(m_folder->text()).exists()) {
        m_status->setText("The folder does not exist");
        return false;
    }
    if (PrepareRequest)
        PrepareRequest(request);

    m_tree->clear();
    m_matches = 0;
    m_status->setText("Searching...");
    // A 0..0 range shows a busy indicator until the first Progress signal brings a real total.
    m_progress->setRange(0, 0);
    m_progress->show();
    m_find->setEnabled(false);
    m_stop->setEnabled(true);
    // The job's signals are connected before Start, so each signal it emits after starting reaches
    // the panel.
    m_job = std::make_unique<TFindInFilesJob>(std::move(request));
    connect(m_job.get(), &TFindInFilesJob::FileMatched, this,
            [this](const TFindFileResult& r) { fileMatched(r); });
    connect(m_job.get(), &TFindInFilesJob::Progress, this,
            [this](int done, int total) { progress(done, total); });
    connect(m_job.get(), &TFindInFilesJob::Finished, this,
            [this](const TFindSummary& s) { finished(s); });
    m_job->Start();
    return true;
}

void TFormFindInFiles::StopSearch() {
    if (m_job && m_job->Running())
        m_job->Cancel();
}

void TFormFindInFiles::progress(int done, int total) {
    // The maximum is at least 1: with total 0 the range would be 0..0 again and fall back to the
    // busy indicator.
    m_progress->setRange(0, std::max(total, 1));
    m_progress->setValue(done);
}

// A file with three matches gets a top row such as "src\main.c (3)" (native separators) and
// children such as "42: x = 1;" with the line text trimmed; the status shows running totals until
// finished replaces them.
void TFormFindInFiles::fileMatched(const TFindFileResult& result) {
    const QString file = QString::fromStdString(result.FileName);
    auto* top = new QTreeWidgetItem(m_tree);
    top->setText(
        0,
        QStringLiteral("%1 (%2)").arg(QDir::toNativeSeparators(file)).arg(result.Matches.size()));
    top->setIcon(0, TorvexIcon("page"));
    top->setData(0, RoleFile, file);
    top->setData(0, RoleLine, 0);
    QFont bold = top->font(0);
    bold.setBold(true);
    top->setFont(0, bold);
    for (const TFindMatch& m : result.Matches) {
        auto* child = new QTreeWidgetItem(top);
        child->setText(0, QStringLiteral("%1: %2").arg(m.Line).arg(
                              QString::fromStdString(m.LineText).trimmed()));
        child->setData(0, RoleFile, file);
        child->setData(0, RoleLine, m.Line);
        child->setData(0, RoleColumn, m.Column);
        child->setData(0, RoleLength, m.Length);
    }
    top->setExpanded(true);
    // m_matches is reset by StartSearch, so it counts only the current search.
    m_matches += int(result.Matches.size());
    m_status->setText(QStringLiteral("%1 matches in %2 files...")
                          .arg(m_matches)
                          .arg(m_tree->topLevelItemCount()));
}

void TFormFindInFiles::finished(const TFindSummary& s) {
    m_progress->hide();
    m_find->setEnabled(true);
    m_stop->setEnabled(false);
    // The final text comes from the job's summary, not the running count, e.g. "12 matches in 3 of
    // 40 files (stopped)"; a cancelled search never gets the limit note even if the limit was also
    // reached.
    QString text = QStringLiteral("%1 matches in %2 of %3 files")
                       .arg(s.Matches)
                       .arg(s.FilesMatched)
                       .arg(s.FilesSearched);
    if (s.Cancelled)
        text += " (stopped)";
    else if (s.LimitReached)
        text += " (only the first shown)";
    m_status->setText(text);
    emit SearchFinished();
}

void TFormFindInFiles::activate(QTreeWidgetItem* item) {
    if (!item)
        return;
    const int line = item->data(0, RoleLine).toInt();
    if (line <= 0)
        return; // a file's row only groups its matches
    // Column and length are passed on exactly as the job reported them.
    emit MatchActivated(item->data(0, RoleFile).toString(), line, item->data(0, RoleColumn).toInt(),
                        item->data(0, RoleLength).toInt());
}
