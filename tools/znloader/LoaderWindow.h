#pragma once
// The bootloader stand-in's window on a desktop: the operation and the HEX file, the steps it
// went through with a progress bar, and the result (an error stays readable until closed). After
// a success it closes itself unless "-winshow" asked it to stay or the person unticks the box.

#include "tools/znloader/cLoaderRun.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTimer;

namespace znloader {

class TLoaderWindow : public QWidget {
public:
    /// Time between two steps appearing, and before the window closes after a success.
    static constexpr int kStepMs = 150;
    static constexpr int kCloseAfterMs = 4000;

    TLoaderWindow(TLoaderRun run, const Request& request, QWidget* parent = nullptr);

    /// Shows the steps one after another, then the result.
    void Start();
    bool Finished() const { return m_shown == int(m_run.Steps.size()); }
    /// The window will close by itself (after a success, with the box ticked).
    bool ClosingByItself() const;
    QString ResultText() const;
    QStringList StepTexts() const;
    QCheckBox* CloseWhenDone() const { return m_closeWhenDone; }

private:
    void showNextStep();
    void finish();
    void tickClose();

    TLoaderRun m_run;
    int m_shown = 0;
    int m_closeIn = 0;
    QLabel* m_heading = nullptr;
    QListWidget* m_steps = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_result = nullptr;
    QCheckBox* m_closeWhenDone = nullptr;
    QPushButton* m_close = nullptr;
    QTimer* m_stepTimer = nullptr;
    QTimer* m_closeTimer = nullptr;
};

/// Runs the window for a finished run until it is closed (the program's own event loop).
void ShowLoaderWindow(const TLoaderRun& run, const Request& request);

} // namespace znloader
