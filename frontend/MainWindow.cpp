#include "frontend/MainWindow.h"

#include "frontend/Main.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <iostream>

namespace tvplus {

TMainForm::TMainForm(QWidget* parent) : QWidget(parent) {
    // A tool window has no task-bar button; the title bar carries no buttons.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle("Torvex Compiler");

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    m_infoLabel = new QLabel("Loading File", this);
    m_infoLabel->setObjectName("InfoLabel");
    m_infoLabel->setAlignment(Qt::AlignCenter);
    QFont bold = m_infoLabel->font();
    bold.setBold(true);
    m_infoLabel->setFont(bold);
    layout->addWidget(m_infoLabel);

    m_gauge = new QProgressBar(this);
    m_gauge->setObjectName("Gauge");
    m_gauge->setOrientation(Qt::Horizontal);
    m_gauge->setTextVisible(false);
    m_gauge->setRange(0, 1);
    m_gauge->setValue(0);
    SetFill("lime");
    layout->addWidget(m_gauge);

    setFixedSize(320, 80);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TMainForm::SetFill(const char* colour) {
    m_gauge->setStyleSheet(QString("QProgressBar { border: 1px solid gray; background: white; }"
                                   "QProgressBar::chunk { background-color: %1; }")
                               .arg(colour));
}

void TMainForm::SetCaption(const std::string& text) {
    setWindowTitle(QString::fromLocal8Bit(text.data(), qsizetype(text.size())));
}

void TMainForm::SetInfo(const std::string& text) {
    m_infoLabel->setText(QString::fromLocal8Bit(text.data(), qsizetype(text.size())));
}

void TMainForm::SetGaugeMax(int maximum) {
    // A range of 0..0 would turn the bar into a busy indicator.
    m_gauge->setRange(0, maximum > 0 ? maximum : 1);
}

void TMainForm::SetGaugePos(int position) {
    m_gauge->setValue(qBound(m_gauge->minimum(), position, m_gauge->maximum()));
}

void TMainForm::SetGaugeRed() {
    m_gauge->setRange(0, 1);
    m_gauge->setValue(1);
    SetFill("red");
    m_red = true;
}

void TMainForm::ProcessMessages() {
    QCoreApplication::processEvents();
}

void TMainForm::RestoreWindow() {
    showNormal();
    raise();
}

void TMainForm::CancelClick() {
    if (OnCancel)
        OnCancel();
}

void TMainForm::closeEvent(QCloseEvent* event) {
    if (m_running) {
        CancelClick();
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void TMainForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        CancelClick();
        return;
    }
    QWidget::keyPressEvent(event);
}

int RunWithWindow(const std::vector<std::string>& args, const std::string& programFolder,
                  const std::string& currentFolder) {
    // Whatever platform is asked for (or the usual ones), with the offscreen platform last: a
    // display that cannot be opened must not end the program before it has written its
    // results. Landing there unasked, the run goes on without a window.
    static char arg0[] = "tvplus";
    static char platformOption[] = "-platform";
    const QByteArray asked = qgetenv("QT_QPA_PLATFORM");
    QByteArray platforms = asked.isEmpty() ? (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
                                                  ? QByteArray("xcb;wayland")
                                                  : QByteArray("wayland;xcb"))
                                           : asked;
    const bool offscreenAsked = platforms.trimmed() == "offscreen";
    platforms += ";offscreen";
    char* argv[4] = {arg0, platformOption, platforms.data(), nullptr};
    int argc = 3;
    QApplication app(argc, argv);
    if (QGuiApplication::platformName() == "offscreen" && !offscreenAsked) {
        TConsoleView view(std::cerr);
        view.SetInfo("no display could be opened; running without a window");
        TFrontEnd frontEnd(view, std::cout);
        frontEnd.ReadSettings(args, programFolder, currentFolder);
        return frontEnd.Run();
    }
    QCoreApplication::setApplicationName("Launch");
    TMainForm form;
    QCoreApplication::setApplicationName("Scanning");

    TFrontEnd frontEnd(form, std::cout);
    form.OnCancel = [&frontEnd] { frontEnd.CancelClick(); };
    frontEnd.ReadSettings(args, programFolder, currentFolder);

    int status = 1;
    form.SetRunning(true);
    form.show();
    // The run starts once the window is up and ends the program when it is done.
    QTimer::singleShot(0, &form, [&] {
        status = frontEnd.Run();
        form.SetRunning(false);
        QCoreApplication::quit();
    });
    app.exec();
    return status;
}

} // namespace tvplus
