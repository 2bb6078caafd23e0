/*
 * Modal dialog that runs a TSearchRunner to find a folder holding one of a set of names and
 * reports the folder found. Run stores the caption, file name and names, then calls exec.
 * showEvent starts the runner each time the window shows, and its Progress text goes straight to
 * the progress label. A finish that was not cancelled stores Found and FoundFolder and accepts.
 * done stops the runner and clears the caption and names however the window closes.
 * RunFolderSearch wraps all this and returns the folder, or nothing when the search fails or is
 * cancelled.
 */
#include "ui/UnitFolderSearch.h"

#include "ui/cSearchRunner.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {
constexpr const char* kDefaultCaption = "Searching for folder, please wait...";
}

TFormFolderSearch::TFormFolderSearch(QWidget* parent) : QDialog(parent) {
    setObjectName("FormFolderSearch");
    setWindowTitle("Folder Search");
    setModal(true);
    m_caption = new QLabel(this);
    m_caption->setObjectName("LabelCaption");
    QFont bold = m_caption->font();
    bold.setBold(true);
    m_caption->setFont(bold);
    m_progress = new QLabel(this);
    m_progress->setObjectName("LabelProgress");
    // A long folder name must not stretch the window: the label is cut at its width.
    m_progress->setMinimumWidth(360);
    m_progress->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_progress->setTextFormat(Qt::PlainText);
    m_caption->setTextFormat(Qt::PlainText);
    m_cancel = new QPushButton("Cancel", this);
    m_cancel->setObjectName("ButtonCancel");
    connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_caption);
    layout->addWidget(m_progress);
    layout->addLayout(buttons);
    // The width is fixed at 420 and the height is taken from the layout's hint once all widgets
    // have been added.
    setFixedSize(420, sizeHint().height());

    m_runner = new TSearchRunner(this);
    connect(m_runner, &TSearchRunner::Progress, m_progress, &QLabel::setText);
    connect(m_runner, &TSearchRunner::Finished, this, &TFormFolderSearch::searchFinished);
}

TFormFolderSearch::~TFormFolderSearch() {
    // Stops the runner, which is a child of this window, before the window goes away.
    m_runner->Stop();
}

void TFormFolderSearch::SetPlaces(std::optional<TSearchPlaces> places) {
    m_runner->Places = std::move(places);
}

bool TFormFolderSearch::Searching() const {
    return m_runner->Running();
}

bool TFormFolderSearch::Run(const QString& caption, const QString& fileName,
                            const QStringList& names) {
    Caption = caption;
    FileName = fileName;
    Names = names;
    Found = false;
    FoundFolder.clear();
    exec();
    return Found;
}

void TFormFolderSearch::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // An empty caption is replaced by the default text each time the window shows.
    if (Caption.isEmpty())
        Caption = kDefaultCaption;
    m_caption->setText(Caption);
    m_progress->clear();
    // Only the horizontal position is centred on the parent's screen, and y is kept; e.g. a screen
    // at x 0 that is 1920 wide puts the 420-wide window at x 750.
    if (QScreen* screen =
            parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen())
        move(screen->geometry().x() + (screen->geometry().width() - width()) / 2, y());
    Found = false;
    FoundFolder.clear();
    std::vector<std::string> names;
    // Without a names list, the single FileName is what gets searched for.
    if (Names.isEmpty()) {
        names.push_back(FileName.toStdString());
    } else {
        for (const QString& n : Names)
            names.push_back(n.toStdString());
    }
    m_runner->Stop(); // a window shown again starts afresh
    m_runner->Start(names);
}

void TFormFolderSearch::searchFinished(bool cancelled, bool found, const QString& folder) {
    // A cancelled finish records nothing and leaves the window as it is; Found stays false, as
    // showEvent set it.
    if (cancelled)
        return;
    Found = found;
    FoundFolder = folder;
    accept();
}

void TFormFolderSearch::done(int result) {
    // However the window closes, the search stops with it.
    m_runner->Stop();
    Caption.clear();
    Names.clear();
    QDialog::done(result);
}

std::optional<std::string> RunFolderSearch(QWidget* parent, const std::string& caption,
                                           const std::vector<std::string>& names,
                                           const std::optional<TSearchPlaces>& places) {
    TFormFolderSearch window(parent);
    window.SetPlaces(places);
    QStringList list;
    for (const auto& n : names)
        list << QString::fromStdString(n);
    // The names list is used, so no file name is passed; false from Run, whether cancelled or not
    // found, becomes nullopt.
    if (!window.Run(QString::fromStdString(caption), QString(), list))
        return std::nullopt;
    return window.FoundFolder.toStdString();
}
