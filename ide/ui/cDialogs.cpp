#include "ui/cDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace {
TMessageDialogHandler g_handler;
}

void SetMessageDialogHandler(TMessageDialogHandler handler) { g_handler = std::move(handler); }

QString MessageDialogTitle(TMsgDlgType kind) {
    switch (kind) {
    case TMsgDlgType::Warning: return QStringLiteral("Warning");
    case TMsgDlgType::Error: return QStringLiteral("Error");
    case TMsgDlgType::Confirmation: return QStringLiteral("Confirmation");
    case TMsgDlgType::Information:
    case TMsgDlgType::Custom: break;
    }
    return QStringLiteral("Information");
}

int ShowMessageDialog(const QString& text, TMsgDlgType kind, unsigned buttons, int /*helpContext*/) {
    if (g_handler)
        return g_handler(text, kind, buttons);
    if (!qApp)
        return mrNone;
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(MessageDialogTitle(kind));
    box.setText(text);
    switch (kind) {
    case TMsgDlgType::Warning: box.setIcon(QMessageBox::Warning); break;
    case TMsgDlgType::Error: box.setIcon(QMessageBox::Critical); break;
    case TMsgDlgType::Information: box.setIcon(QMessageBox::Information); break;
    case TMsgDlgType::Confirmation: box.setIcon(QMessageBox::Question); break;
    case TMsgDlgType::Custom: box.setIcon(QMessageBox::NoIcon); break;
    }
    // Only these buttons are offered; the others of the set have no place in this box.
    QMessageBox::StandardButtons std;
    if (buttons & mbOK)
        std |= QMessageBox::Ok;
    if (buttons & mbYes)
        std |= QMessageBox::Yes;
    if (buttons & mbNo)
        std |= QMessageBox::No;
    if (buttons & mbCancel)
        std |= QMessageBox::Cancel;
    if (buttons & mbRetry)
        std |= QMessageBox::Retry;
    if (std == QMessageBox::NoButton)
        std = QMessageBox::Ok;
    box.setStandardButtons(std);
    if (buttons & mbCancel)
        box.setEscapeButton(QMessageBox::Cancel);
    int r = box.exec();
    switch (r) {
    case QMessageBox::Ok: return mrOk;
    case QMessageBox::Yes: return mrYes;
    case QMessageBox::No: return mrNo;
    case QMessageBox::Retry: return mrRetry;
    case QMessageBox::Cancel:
    default: return mrCancel;
    }
}

std::optional<QString> TFolderDlg::Execute(QWidget* parent) {
    QFileDialog dlg(parent, Caption, Selection);
    dlg.setFileMode(QFileDialog::Directory);
    dlg.setOption(QFileDialog::ShowDirsOnly, true);
    if (!Status.isEmpty())
        dlg.setLabelText(QFileDialog::LookIn, Status);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return std::nullopt;
    return dlg.selectedFiles().first();
}
