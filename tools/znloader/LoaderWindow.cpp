#include "tools/znloader/LoaderWindow.h"

#include "platform/FileUtil.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace znloader {

namespace {

QString toQ(const std::string& s) {
    return QString::fromStdString(s);
}

QString headingOf(const Request& r) {
    QString op = toQ(std::string(OperationName(r.Op)));
    op[0] = op[0].toUpper();
    if (r.HexFile.empty())
        return op;
    return op + ": " + toQ(plat::extractFileName(r.HexFile));
}

} // namespace

TLoaderWindow::TLoaderWindow(TLoaderRun run, const Request& request, QWidget* parent)
    : QWidget(parent), m_run(std::move(run)) {
    setObjectName("LoaderWindow");
    setWindowTitle("Zarnoth Loader");
    auto* layout = new QVBoxLayout(this);

    m_heading = new QLabel(headingOf(request), this);
    m_heading->setObjectName("Heading");
    QFont bold = m_heading->font();
    bold.setBold(true);
    m_heading->setFont(bold);
    layout->addWidget(m_heading);
    if (!request.HexFile.empty()) {
        auto* path = new QLabel(toQ(request.HexFile), this);
        path->setObjectName("HexFile");
        path->setTextInteractionFlags(Qt::TextSelectableByMouse);
        path->setWordWrap(true);
        layout->addWidget(path);
    }

    m_progress = new QProgressBar(this);
    m_progress->setObjectName("Progress");
    m_progress->setRange(0, std::max<int>(1, int(m_run.Steps.size())));
    m_progress->setValue(0);
    layout->addWidget(m_progress);

    m_steps = new QListWidget(this);
    m_steps->setObjectName("Steps");
    m_steps->setWordWrap(true);
    m_steps->setMinimumHeight(90);
    layout->addWidget(m_steps, 1);

    m_result = new QLabel(this);
    m_result->setObjectName("Result");
    m_result->setWordWrap(true);
    m_result->setFont(bold);
    m_result->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_result);

    auto* buttons = new QHBoxLayout;
    m_closeWhenDone = new QCheckBox("Close this window after a success", this);
    m_closeWhenDone->setObjectName("CloseWhenDone");
    m_closeWhenDone->setChecked(!request.ShowWindow);
    m_close = new QPushButton("Close", this);
    m_close->setObjectName("Close");
    m_close->setDefault(true);
    buttons->addWidget(m_closeWhenDone, 1);
    buttons->addWidget(m_close);
    layout->addLayout(buttons);
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);

    m_stepTimer = new QTimer(this);
    m_stepTimer->setInterval(kStepMs);
    connect(m_stepTimer, &QTimer::timeout, this, [this] { showNextStep(); });
    m_closeTimer = new QTimer(this);
    m_closeTimer->setInterval(1000);
    connect(m_closeTimer, &QTimer::timeout, this, [this] { tickClose(); });
    // Unticked while it counts down: the window stays.
    connect(m_closeWhenDone, &QCheckBox::toggled, this, [this](bool on) {
        if (!on && m_closeTimer->isActive()) {
            m_closeTimer->stop();
            m_close->setText("Close");
        }
    });
    resize(460, 260);
}

void TLoaderWindow::Start() {
    m_result->setText("Working...");
    m_stepTimer->start();
}

void TLoaderWindow::showNextStep() {
    if (Finished()) {
        finish();
        return;
    }
    const TLoaderStep& step = m_run.Steps[size_t(m_shown++)];
    const QStyle::StandardPixmap icon =
        step.Kind == TStepKind::Error  ? QStyle::SP_MessageBoxCritical
        : step.Kind == TStepKind::Done ? QStyle::SP_DialogApplyButton
                                       : QStyle::SP_MessageBoxInformation;
    m_steps->addItem(new QListWidgetItem(style()->standardIcon(icon), toQ(step.Text)));
    m_progress->setValue(m_shown);
    if (Finished())
        finish();
}

void TLoaderWindow::finish() {
    m_stepTimer->stop();
    m_progress->setValue(m_progress->maximum());
    if (!m_run.Succeeded()) {
        m_result->setStyleSheet("color: #b00000;");
        m_result->setText("Failed: " + toQ(m_run.Steps.empty() ? std::string("unknown error")
                                                               : m_run.Steps.back().Text));
        return;
    }
    m_result->setStyleSheet("color: #006000;");
    m_result->setText("Done. No device is connected to this stand-in, so nothing was written.");
    if (m_closeWhenDone->isChecked()) {
        m_closeIn = kCloseAfterMs / 1000;
        m_close->setText(QString("Close (%1)").arg(m_closeIn));
        m_closeTimer->start();
    }
}

void TLoaderWindow::tickClose() {
    if (--m_closeIn > 0) {
        m_close->setText(QString("Close (%1)").arg(m_closeIn));
        return;
    }
    m_closeTimer->stop();
    close();
}

bool TLoaderWindow::ClosingByItself() const {
    return m_closeTimer->isActive();
}

QString TLoaderWindow::ResultText() const {
    return m_result->text();
}

QStringList TLoaderWindow::StepTexts() const {
    QStringList texts;
    for (int i = 0; i < m_steps->count(); ++i)
        texts << m_steps->item(i)->text();
    return texts;
}

void ShowLoaderWindow(const TLoaderRun& run, const Request& request) {
    static char arg0[] = "znloader";
    char* argv[] = {arg0, nullptr};
    int argc = 1;
    QApplication app(argc, argv);
    TLoaderWindow window(run, request);
    window.show();
    window.Start();
    app.exec();
}

} // namespace znloader
