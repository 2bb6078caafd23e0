#pragma once
// The progress window of tvplus: a status text above a bar gauge, shown while the driver runs.
// It only shows what the driver reports and forwards a cancel request; the run's results never
// depend on it.

#include "frontend/Global_functions.h"

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

class QLabel;
class QProgressBar;

namespace tvplus {

class TMainForm : public QWidget, public TProgressView {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);

    QLabel* InfoLabel() const { return m_infoLabel; }
    QProgressBar* Gauge() const { return m_gauge; }
    bool GaugeIsRed() const { return m_red; }

    /// Called by CancelClick; the driver's CancelClick.
    std::function<void()> OnCancel;
    /// While the run goes on, closing the window asks the merge to stop instead.
    void SetRunning(bool running) { m_running = running; }

    void SetCaption(const std::string& text) override;
    void SetInfo(const std::string& text) override;
    void SetGaugeMax(int maximum) override;
    void SetGaugePos(int position) override;
    void SetGaugeRed() override;
    void ProcessMessages() override;
    void RestoreWindow() override;

public slots:
    void CancelClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void SetFill(const char* colour);

    QLabel* m_infoLabel = nullptr;
    QProgressBar* m_gauge = nullptr;
    bool m_red = false;
    bool m_running = false;
};

/// Runs the driver inside the progress window and returns the exit status. Qt never sees the
/// arguments; when no platform is chosen, one without a screen is the last resort, so a display
/// that cannot be opened still lets the run finish.
int RunWithWindow(const std::vector<std::string>& args, const std::string& programFolder,
                  const std::string& currentFolder);

} // namespace tvplus
