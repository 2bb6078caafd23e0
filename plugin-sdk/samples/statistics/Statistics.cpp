// The Statistics sample plug-in: shows the line, statement and label counts of the active
// document and inserts them as a comment at the caret. It is built on the plug-in SDK and
// watches the SDK connection's socket in its Qt event loop, so the environment's
// notifications (another page, new text, a compile) refresh the counts at once.
//
// Definition: Target "$PLUGIN/Statistics/tvx-statistics", Parameters "$PLUGIN", instance
// mode 1 (a second start re-activates the running window).

#include "SourceStats.h"

#include "torvex/PluginSDK.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

namespace {

class TStatisticsWindow : public QWidget {
public:
    explicit TStatisticsWindow(torvex::TPluginConnection& conn) : m_conn(conn) {
        setWindowTitle("Statistics");
        auto* layout = new QVBoxLayout(this);
        m_file = new QLabel(this);
        m_file->setStyleSheet("font-weight: bold");
        layout->addWidget(m_file);
        auto* form = new QFormLayout();
        for (QLabel** l : {&m_lines, &m_statements, &m_labels, &m_comments, &m_blank}) {
            *l = new QLabel(this);
            (*l)->setAlignment(Qt::AlignRight);
        }
        form->addRow("Lines:", m_lines);
        form->addRow("Statements:", m_statements);
        form->addRow("Labels:", m_labels);
        form->addRow("Comment lines:", m_comments);
        form->addRow("Blank lines:", m_blank);
        layout->addLayout(form);
        m_status = new QLabel(this);
        layout->addWidget(m_status);
        auto* buttons = new QDialogButtonBox(this);
        QPushButton* insert = buttons->addButton("&Insert Summary", QDialogButtonBox::ActionRole);
        QPushButton* refresh = buttons->addButton("&Refresh", QDialogButtonBox::ActionRole);
        buttons->addButton(QDialogButtonBox::Close);
        layout->addWidget(buttons);
        connect(insert, &QPushButton::clicked, this, [this] { insertSummary(); });
        connect(refresh, &QPushButton::clicked, this, [this] { refreshCounts(); });
        connect(buttons, &QDialogButtonBox::rejected, this, &QWidget::close);
        setMinimumWidth(300);
    }

    void refreshCounts() {
        auto path = m_conn.ActiveDocument();
        auto text = m_conn.ActiveText();
        if (!text.ok()) {
            m_status->setText(
                QString("Cannot read the document: %1").arg(torvex::ErrorText(text.error())));
            return;
        }
        m_name = QFileInfo(QString::fromStdString(path.value_or(std::string()))).fileName();
        m_stats = CountSource(text.value());
        m_file->setText(m_name.isEmpty() ? QString("(no document)") : m_name);
        m_lines->setNum(m_stats.Lines);
        m_statements->setNum(m_stats.Statements);
        m_labels->setNum(m_stats.Labels);
        m_comments->setNum(m_stats.CommentLines);
        m_blank->setNum(m_stats.BlankLines);
        m_status->setText("Up to date.");
    }

    void insertSummary() {
        refreshCounts();
        std::string line = "' Statistics of " + m_name.toStdString() + ": " +
                           std::to_string(m_stats.Lines) + " lines, " +
                           std::to_string(m_stats.Statements) + " statements, " +
                           std::to_string(m_stats.Labels) + " labels, " +
                           std::to_string(m_stats.CommentLines) + " comment lines\r\n";
        auto done = m_conn.InsertText(line);
        m_status->setText(done.ok()
                              ? QString("Summary inserted at the caret.")
                              : QString("Cannot insert: %1").arg(torvex::ErrorText(done.Error)));
    }

private:
    torvex::TPluginConnection& m_conn;
    TSourceStats m_stats;
    QString m_name;
    QLabel* m_file = nullptr;
    QLabel* m_lines = nullptr;
    QLabel* m_statements = nullptr;
    QLabel* m_labels = nullptr;
    QLabel* m_comments = nullptr;
    QLabel* m_blank = nullptr;
    QLabel* m_status = nullptr;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        QMessageBox::warning(nullptr, "Statistics",
                             "Start this plug-in from the Torvex IDE (it needs its startup file).");
        return 2;
    }
    auto opened = torvex::TPluginConnection::Open(argv[1]);
    if (!opened.ok()) {
        QMessageBox::warning(
            nullptr, "Statistics",
            QString("Cannot reach the IDE: %1").arg(torvex::ErrorText(opened.error())));
        return 1;
    }
    torvex::TPluginConnection& conn = *opened.value();

    TStatisticsWindow window(conn);
    // The environment's messages arrive on the connection's socket.
    QSocketNotifier notifier(conn.Fd(), QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, [&] { conn.ProcessMessages(); });
    conn.SetNotificationHandler([&](const torvex::TNotification& n) {
        using torvex::TNotifyCode;
        switch (n.Code) {
        case TNotifyCode::Reactivated:
            window.showNormal();
            window.raise();
            window.activateWindow();
            [[fallthrough]];
        case TNotifyCode::PageChanged:
        case TNotifyCode::TextReloaded:
        case TNotifyCode::CompileSucceeded:
            window.refreshCounts();
            break;
        default:
            break;
        }
    });
    // The environment asks its plug-ins to end when it closes or restarts them.
    // The environment asks its plug-ins to end when it closes or restarts them. The request may
    // arrive while a command waits for its answer, so the event loop is left from the loop
    // itself, not from inside that wait.
    conn.SetCloseHandler([&] {
        window.close();
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
    });
    (void)conn.RegisterWindow();

    window.refreshCounts();
    window.show();
    return app.exec();
}
