#pragma once
// The one modal message routine of the environment, and the folder chooser.

#include <QString>
#include <functional>
#include <optional>

class QWidget;

enum class TMsgDlgType { Warning = 0, Error = 1, Information = 2, Confirmation = 3, Custom = 4 };

/// Button set flags.
enum TMsgDlgBtn : unsigned {
    mbYes = 1u << 0,
    mbNo = 1u << 1,
    mbOK = 1u << 2,
    mbCancel = 1u << 3,
    mbAbort = 1u << 4,
    mbRetry = 1u << 5,
    mbIgnore = 1u << 6,
    mbAll = 1u << 7,
    mbNoToAll = 1u << 8,
    mbYesToAll = 1u << 9,
    mbHelp = 1u << 10,
};

/// Dialog results; 0 when no box could be shown.
enum TModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
};

/// Shows a modal box titled by kind ("Warning", "Error", "Information", "Confirmation", and
/// "Information" for Custom) with the text and the buttons OK, Yes, No, Cancel (Close) and
/// Retry out of the set. Returns the button chosen; closing the box counts as Cancel.
int ShowMessageDialog(const QString& text, TMsgDlgType kind, unsigned buttons, int helpContext = 0);

/// Answers message boxes without showing them (tests, and programs without a display). The
/// handler gets the text, kind and buttons and returns the result. An empty handler restores
/// the real boxes.
using TMessageDialogHandler = std::function<int(const QString&, TMsgDlgType, unsigned)>;
void SetMessageDialogHandler(TMessageDialogHandler handler);

/// The title of a box of that kind.
QString MessageDialogTitle(TMsgDlgType kind);

/// The folder chooser: caption, status text, initial folder. Returns the folder chosen, or
/// nothing when cancelled.
class TFolderDlg {
public:
    QString Caption;
    QString Status;
    QString Selection;
    bool OkEnabled = true;
    std::optional<QString> Execute(QWidget* parent);
};
