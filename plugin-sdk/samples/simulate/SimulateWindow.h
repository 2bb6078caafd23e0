#pragma once
// The Simulate plug-in's window: run for a chosen time, pause, step, reset; the port pins as
// LEDs and as a timeline; the program's variables; input pins to drive or pulse; progress and
// cancel. It only shows and forwards: the simulation is TSimController's.

#include "SimController.h"

#include <QWidget>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QCheckBox;

namespace sim {

class TTimelineView;
class TLedPanel;

class TSimulateWindow : public QWidget {
    Q_OBJECT
public:
    explicit TSimulateWindow(QWidget* parent = nullptr);

    /// Shows what is simulated (file, device, oscillator) and starts the controller.
    void StartSimulation(const TSimOptions& options, std::vector<TVariable> variables);
    /// Shows a message in the window's status line (an error stays until the next action).
    void ShowMessage(const QString& text, bool error);
    /// Shows a snapshot without a simulator (a recorded run, in tests and demonstrations).
    void ShowSnapshot(std::shared_ptr<const TSimSnapshot> snapshot);
    void SetVariables(std::vector<TVariable> variables);

    TTimelineView* Timeline() const { return m_timeline; }
    TSimController& Controller() { return m_controller; }
    /// The simulated time asked for by the run controls, in cycles at the oscillator.
    uint64_t RunCycles() const;
    void SetRunTime(double value, int unitIndex); ///< unit 0 µs, 1 ms, 2 s
    /// Runs for the chosen time (what the "Run" button does).
    void RunChosenTime();

signals:
    /// The run asked for has ended (also when cancelled or failed).
    void runEnded();

private:
    void onStopped(std::shared_ptr<const TSimSnapshot> snap, bool cancelled);
    void onProgress(quint64 done, quint64 total, std::shared_ptr<const TSimSnapshot> snap);
    void updateButtons();
    void fillInputPins();
    uint64_t cyclesFor(double seconds) const;
    QString pinText() const;

    TSimController m_controller;
    double m_oscHz = 4e6;
    std::shared_ptr<const TSimSnapshot> m_last;
    QLabel* m_title = nullptr;
    QLabel* m_note = nullptr;
    QDoubleSpinBox* m_runValue = nullptr;
    QComboBox* m_runUnit = nullptr;
    QPushButton* m_run = nullptr;
    QPushButton* m_pause = nullptr;
    QSpinBox* m_stepCycles = nullptr;
    QPushButton* m_step = nullptr;
    QPushButton* m_reset = nullptr;
    TLedPanel* m_leds = nullptr;
    TTimelineView* m_timeline = nullptr;
    QCheckBox* m_allPins = nullptr;
    QLabel* m_cursor = nullptr;
    QTableWidget* m_variables = nullptr;
    QComboBox* m_inputPin = nullptr;
    QPushButton* m_high = nullptr;
    QPushButton* m_low = nullptr;
    QComboBox* m_pulseLevel = nullptr;
    QDoubleSpinBox* m_pulseLength = nullptr;
    QComboBox* m_pulseUnit = nullptr;
    QPushButton* m_pulse = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_cancel = nullptr;
    QLabel* m_status = nullptr;
    bool m_started = false;
    std::vector<TVariable> m_vars;
    std::vector<std::pair<QString, int>> m_driven; ///< input pins: "PORTA", 4
    void noteDriven(const QStringList& pin);
};

} // namespace sim
