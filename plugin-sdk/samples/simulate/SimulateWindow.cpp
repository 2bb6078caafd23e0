/*
 * Builds the simulation window and sends its button clicks to m_controller, whose started,
 * progressed, stopped, failed and busyChanged signals refresh the views. Each snapshot from
 * progress or a stop becomes the shared source of the timeline view and the LED panel. The
 * timeline pointer aliases into the snapshot, so the view keeps the whole snapshot alive. Times
 * chosen in µs, ms or s become instruction cycles at four oscillator periods per cycle.
 * StartSimulation must run first, since the action buttons stay disabled until the started signal
 * sets m_started.
 */
#include "SimulateWindow.h"

#include "TimelineView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace sim {

/// The port pins as LEDs: lit for a high level at the end of what was simulated; a pin the
/// simulation drives as an input has a blue ring.
class TLedPanel : public QWidget {
public:
    explicit TLedPanel(QWidget* parent) : QWidget(parent) {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    // The minimum height follows the port count, so the group box grows as ports appear.
    void SetState(std::shared_ptr<const TSimSnapshot> snap,
                  std::vector<std::pair<QString, int>> inputs) {
        m_snap = std::move(snap);
        m_inputs = std::move(inputs);
        setMinimumHeight(sizeHint().height());
        updateGeometry();
        update();
    }
    QSize sizeHint() const override {
        int rows = m_snap ? int(m_snap->Timeline.Ports().size()) : 1;
        // Eight LED columns after the label: 8 * 26 + 52 + 8 = 268 pixels wide; two ports give 2 *
        // 26 + 8 = 60 high, and no snapshot reserves one row.
        return {8 * kPitch + kLabel + 8, rows * kPitch + 8};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (!m_snap)
            return;
        const auto& t = m_snap->Timeline;
        QFont small = font();
        // Bit numbers use a font two points smaller, never below 6 points.
        small.setPointSizeF(std::max(6.0, small.pointSizeF() - 2));
        for (size_t i = 0; i < t.Ports().size(); ++i) {
            const auto& port = t.Ports()[i];
            int y = 4 + int(i) * kPitch;
            p.setFont(font());
            p.setPen(palette().color(QPalette::WindowText));
            QString name = QString::fromStdString(port.Name).toUpper();
            p.drawText(QRect(0, y, kLabel, kPitch), Qt::AlignVCenter, name);
            // Levels are taken at the snapshot's cycle, not at the timeline's end.
            uint8_t level = t.LevelAt(i, m_snap->Cycle);
            // Bit 7 is drawn leftmost: x = 52 + (7 - b) * 26, so bit 0 sits at x = 234.
            for (int b = 7; b >= 0; --b) {
                int x = kLabel + (7 - b) * kPitch;
                // The LED is kPitch - 12 = 14 pixels tall, leaving room below it for the bit
                // number.
                QRectF led(x + 4, y + 2, kPitch - 8, kPitch - 12);
                // Bits without a pin in the port's mask are drawn as a faint dot with no number.
                if (!((port.Mask >> b) & 1u)) {
                    p.setPen(Qt::NoPen);
                    p.setBrush(QColor(120, 120, 120, 40));
                    p.drawEllipse(led);
                    continue;
                }
                bool on = (level >> b) & 1u;
                p.setPen(QPen(QColor(60, 20, 20), 1));
                p.setBrush(on ? QColor(255, 40, 30) : QColor(90, 30, 30));
                p.drawEllipse(led);
                // m_inputs holds upper-case port names, from noteDriven, so they compare against
                // the upper-cased name drawn here.
                for (const auto& [in, bit] : m_inputs)
                    if (bit == b && in == name) {
                        p.setBrush(Qt::NoBrush);
                        p.setPen(QPen(QColor(40, 120, 255), 2));
                        p.drawEllipse(led.adjusted(-2, -2, 2, 2));
                    }
                p.setFont(small);
                p.setPen(palette().color(QPalette::WindowText));
                p.drawText(QRectF(x, y + kPitch - 11, kPitch, 10), Qt::AlignCenter,
                           QString::number(b));
            }
        }
    }

private:
    static constexpr int kPitch = 26;
    static constexpr int kLabel = 52;
    std::shared_ptr<const TSimSnapshot> m_snap;
    std::vector<std::pair<QString, int>> m_inputs;
};

TSimulateWindow::TSimulateWindow(QWidget* parent) : QWidget(parent) {
    setWindowTitle("Simulate");
    auto* layout = new QVBoxLayout(this);
    m_title = new QLabel("No program", this);
    m_title->setStyleSheet("font-weight: bold");
    layout->addWidget(m_title);
    m_note = new QLabel(this);
    m_note->setStyleSheet("background: #fff3c4; color: #5a4500; padding: 3px");
    m_note->setVisible(false);
    layout->addWidget(m_note);

    auto* controls = new QHBoxLayout();
    controls->addWidget(new QLabel("Run for", this));
    m_runValue = new QDoubleSpinBox(this);
    // The unit box's indexes 0, 1 and 2 (µs, ms, s) index the scale tables in RunCycles and the
    // pulse handler; the default run is 1 s.
    m_runValue->setRange(0.001, 1000000);
    m_runValue->setDecimals(3);
    m_runValue->setValue(1);
    controls->addWidget(m_runValue);
    m_runUnit = new QComboBox(this);
    m_runUnit->addItems({"µs", "ms", "s"});
    m_runUnit->setCurrentIndex(2);
    controls->addWidget(m_runUnit);
    m_run = new QPushButton("&Run", this);
    m_pause = new QPushButton("&Pause", this);
    controls->addWidget(m_run);
    controls->addWidget(m_pause);
    controls->addSpacing(16);
    m_step = new QPushButton("&Step", this);
    controls->addWidget(m_step);
    m_stepCycles = new QSpinBox(this);
    m_stepCycles->setRange(1, 100000000);
    m_stepCycles->setValue(1000);
    m_stepCycles->setSuffix(" cycles");
    controls->addWidget(m_stepCycles);
    controls->addSpacing(16);
    m_reset = new QPushButton("R&eset", this);
    controls->addWidget(m_reset);
    controls->addStretch();
    layout->addLayout(controls);

    auto* split = new QSplitter(Qt::Horizontal, this);
    auto* left = new QWidget(split);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    auto* ledBox = new QGroupBox("Pins", left);
    auto* ledLayout = new QVBoxLayout(ledBox);
    m_leds = new TLedPanel(ledBox);
    ledLayout->addWidget(m_leds);
    leftLayout->addWidget(ledBox);

    auto* inBox = new QGroupBox("Inputs", left);
    auto* inLayout = new QVBoxLayout(inBox);
    auto* pinRow = new QHBoxLayout();
    pinRow->addWidget(new QLabel("Pin", inBox));
    m_inputPin = new QComboBox(inBox);
    pinRow->addWidget(m_inputPin, 1);
    m_high = new QPushButton("&High", inBox);
    m_low = new QPushButton("&Low", inBox);
    pinRow->addWidget(m_high);
    pinRow->addWidget(m_low);
    inLayout->addLayout(pinRow);
    auto* pulseRow = new QHBoxLayout();
    m_pulse = new QPushButton("P&ulse", inBox);
    // The pulse defaults to 200 ms, since the unit box below starts at index 1.
    m_pulse->setToolTip("At the start of the next run the pin takes this level for this long, "
                        "then goes back");
    pulseRow->addWidget(m_pulse);
    m_pulseLevel = new QComboBox(inBox);
    m_pulseLevel->addItems({"low", "high"});
    pulseRow->addWidget(m_pulseLevel);
    pulseRow->addWidget(new QLabel("for", inBox));
    m_pulseLength = new QDoubleSpinBox(inBox);
    m_pulseLength->setRange(0.001, 1000000);
    m_pulseLength->setValue(200);
    pulseRow->addWidget(m_pulseLength);
    m_pulseUnit = new QComboBox(inBox);
    m_pulseUnit->addItems({"µs", "ms", "s"});
    m_pulseUnit->setCurrentIndex(1);
    pulseRow->addWidget(m_pulseUnit);
    inLayout->addLayout(pulseRow);
    leftLayout->addWidget(inBox);

    auto* varBox = new QGroupBox("Variables", left);
    auto* varLayout = new QVBoxLayout(varBox);
    // Name and address are filled by SetVariables; the value column shows a dash until onStopped
    // writes values.
    m_variables = new QTableWidget(0, 3, varBox);
    m_variables->setHorizontalHeaderLabels({"Name", "Address", "Value"});
    m_variables->verticalHeader()->hide();
    m_variables->horizontalHeader()->setStretchLastSection(true);
    m_variables->setEditTriggers(QAbstractItemView::NoEditTriggers);
    varLayout->addWidget(m_variables);
    leftLayout->addWidget(varBox, 1);

    auto* right = new QWidget(split);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    m_timeline = new TTimelineView(right);
    rightLayout->addWidget(m_timeline, 1);
    auto* below = new QHBoxLayout();
    m_cursor = new QLabel("Click the timeline to place the cursor.", right);
    m_cursor->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_cursor->setWordWrap(true);
    below->addWidget(m_cursor, 1);
    m_allPins = new QCheckBox("&All pins", right);
    below->addWidget(m_allPins);
    rightLayout->addLayout(below);
    split->addWidget(left);
    split->addWidget(right);
    split->setStretchFactor(1, 1);
    layout->addWidget(split, 1);

    auto* statusRow = new QHBoxLayout();
    m_status = new QLabel(this);
    m_status->setWordWrap(true);
    statusRow->addWidget(m_status, 1);
    m_progress = new QProgressBar(this);
    // The bar counts in thousandths of the requested run, as computed in onProgress.
    m_progress->setRange(0, 1000);
    m_progress->setMaximumWidth(220);
    statusRow->addWidget(m_progress);
    m_cancel = new QPushButton("&Cancel", this);
    statusRow->addWidget(m_cancel);
    layout->addLayout(statusRow);

    connect(m_run, &QPushButton::clicked, this, [this] { RunChosenTime(); });
    // Pause and Cancel both just cancel the controller; they differ only in the message shown.
    connect(m_pause, &QPushButton::clicked, this, [this] {
        m_controller.Cancel();
        ShowMessage("Pausing...", false);
    });
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        m_controller.Cancel();
        ShowMessage("Cancelling...", false);
    });
    // Step has no m_started or busy check of its own; it relies on updateButtons disabling the
    // button.
    connect(m_step, &QPushButton::clicked, this, [this] {
        ShowMessage("Stepping...", false);
        m_controller.Run(static_cast<uint64_t>(m_stepCycles->value()));
    });
    connect(m_reset, &QPushButton::clicked, this, [this] {
        ShowMessage("Starting again...", false);
        m_controller.Reset();
    });
    // Each pin item's data is "port.bit" in lower case, e.g. "porta.3", which splits into the
    // controller's port name and bit; any other shape is ignored.
    auto drive = [this](bool level) {
        auto parts = m_inputPin->currentData().toString().split('.');
        if (parts.size() != 2)
            return;
        m_controller.SetInput(parts[0], parts[1].toInt(), level);
        noteDriven(parts);
        ShowMessage(QString("%1 driven %2.").arg(m_inputPin->currentText(), level ? "high" : "low"),
                    false);
    };
    connect(m_high, &QPushButton::clicked, this, [drive] { drive(true); });
    connect(m_low, &QPushButton::clicked, this, [drive] { drive(false); });
    connect(m_pulse, &QPushButton::clicked, this, [this] {
        auto parts = m_inputPin->currentData().toString().split('.');
        if (parts.size() != 2)
            return;
        static const double kScale[] = {1e-6, 1e-3, 1};
        double seconds =
            m_pulseLength->value() * kScale[std::clamp(m_pulseUnit->currentIndex(), 0, 2)];
        bool level = m_pulseLevel->currentIndex() == 1;
        noteDriven(parts);
        // At least one cycle: 200 ms at 4 MHz gives 0.2 * 4e6 / 4 = 200,000 cycles, while 1 µs at
        // 1 MHz rounds 0.25 down to 0 and becomes 1.
        m_controller.Pulse(parts[0], parts[1].toInt(), level,
                           std::max<uint64_t>(1, cyclesFor(seconds)));
        ShowMessage(QString("%1 goes %2 for %3 at the start of the next run.")
                        .arg(m_inputPin->currentText(), level ? "high" : "low",
                             TTimelineView::TimeText(seconds)),
                    false);
    });
    connect(m_allPins, &QCheckBox::toggled, m_timeline, &TTimelineView::SetAllPins);
    connect(m_timeline, &TTimelineView::cursorMoved, m_cursor, &QLabel::setText);

    // m_started is what later lets updateButtons and RunChosenTime allow runs.
    connect(&m_controller, &TSimController::started, this,
            [this](const QString& processor, const QString& note) {
                m_started = true;
                m_note->setText(note);
                m_note->setVisible(!note.isEmpty());
                ShowMessage("gpsim simulates the " + processor + ". Choose a time and press Run.",
                            false);
            });
    connect(&m_controller, &TSimController::stopped, this, &TSimulateWindow::onStopped);
    connect(&m_controller, &TSimController::progressed, this, &TSimulateWindow::onProgress);
    // runEnded is emitted for a failure only if the controller is no longer busy.
    connect(&m_controller, &TSimController::failed, this, [this](const QString& message) {
        ShowMessage(message, true);
        if (!m_controller.Busy())
            emit runEnded();
    });
    connect(&m_controller, &TSimController::busyChanged, this, [this] { updateButtons(); });
    updateButtons();
    resize(1100, 720);
}

uint64_t TSimulateWindow::cyclesFor(double seconds) const {
    // Rounds seconds × Hz / 4: 1 s at 4 MHz is 1,000,000 cycles; with m_oscHz still 0 every time
    // gives 0.
    return static_cast<uint64_t>(std::llround(seconds * m_oscHz / 4.0));
}

uint64_t TSimulateWindow::RunCycles() const {
    static const double kScale[] = {1e-6, 1e-3, 1};
    // Never zero, so a run always advances; e.g. 1 ms at 20 MHz is 5,000 cycles.
    return std::max<uint64_t>(
        1, cyclesFor(m_runValue->value() * kScale[std::clamp(m_runUnit->currentIndex(), 0, 2)]));
}

void TSimulateWindow::SetRunTime(double value, int unitIndex) {
    // The unit is set before the value; the spin box clamps the value to 0.001–1,000,000.
    m_runUnit->setCurrentIndex(unitIndex);
    m_runValue->setValue(value);
}

void TSimulateWindow::RunChosenTime() {
    // Does nothing, with no message, before the start or while a run is in progress.
    if (!m_started || m_controller.Busy())
        return;
    ShowMessage("Running...", false);
    m_progress->setValue(0);
    m_controller.Run(RunCycles());
}

void TSimulateWindow::StartSimulation(const TSimOptions& options,
                                      std::vector<TVariable> variables) {
    // m_oscHz is set before starting, because cyclesFor and the progress text divide by it.
    m_oscHz = options.OscillatorHz;
    m_title->setText(QString("%1 — %2 at %3 MHz")
                         .arg(QFileInfo(QString::fromStdString(options.HexFile)).fileName(),
                              QString::fromStdString(options.Device),
                              QString::number(options.OscillatorHz / 1e6, 'g', 6)));
    // The table is filled from the copy kept in m_vars before the list is moved into the
    // controller; onStopped formats values by the same row index.
    SetVariables(variables);
    ShowMessage("Starting gpsim...", false);
    m_controller.Start(options, std::move(variables));
}

void TSimulateWindow::SetVariables(std::vector<TVariable> variables) {
    m_vars = std::move(variables);
    m_variables->setRowCount(int(m_vars.size()));
    for (int i = 0; i < int(m_vars.size()); ++i) {
        const auto& v = m_vars[size_t(i)];
        // Bit variables get ".bit", two-byte ones " (word)"; addresses show as at least two
        // lower-case hex digits, e.g. 12 as "0x0c".
        QString kind = v.Bit >= 0 ? QString(".%1").arg(v.Bit) : v.Size == 2 ? " (word)" : QString();
        m_variables->setItem(i, 0, new QTableWidgetItem(QString::fromStdString(v.Name)));
        m_variables->setItem(
            i, 1, new QTableWidgetItem(QString("0x%1").arg(v.Address, 2, 16, QChar('0')) + kind));
        m_variables->setItem(i, 2, new QTableWidgetItem("—"));
    }
}

void TSimulateWindow::ShowMessage(const QString& text, bool error) {
    m_status->setText(text);
    // Clearing the style sheet for plain messages is how onStopped tells that the last message was
    // not an error.
    m_status->setStyleSheet(error ? "color: #b00000; font-weight: bold" : "");
}

// The frequency comes from the snapshot's own timeline, then the snapshot is shown as a finished,
// not paused, stop.
void TSimulateWindow::ShowSnapshot(std::shared_ptr<const TSimSnapshot> snapshot) {
    m_oscHz = snapshot->Timeline.OscillatorHz();
    onStopped(std::move(snapshot), false);
}

void TSimulateWindow::fillInputPins() {
    // The pin list is built once, from the first snapshot that has ports, and kept afterwards.
    if (!m_last || m_inputPin->count() > 0)
        return;
    for (const auto& port : m_last->Timeline.Ports())
        for (int b = 0; b < 8; ++b)
            if ((port.Mask >> b) & 1u) {
                QString name = QString::fromStdString(port.Name);
                // Shown as "PORTA.3" and carrying "porta.3" as data, only for bits set in the
                // port's mask.
                m_inputPin->addItem(name.toUpper() + "." + QString::number(b),
                                    name + "." + QString::number(b));
            }
}

void TSimulateWindow::onProgress(quint64 done, quint64 total,
                                 std::shared_ptr<const TSimSnapshot> snap) {
    // Thousandths done: 250 of 1000 cycles gives 250; a zero total shows 0.
    m_progress->setValue(total ? int(done * 1000 / total) : 0);
    ShowMessage("Running: " + TTimelineView::TimeText(double(done) * 4.0 / m_oscHz) + " of " +
                    TTimelineView::TimeText(double(total) * 4.0 / m_oscHz) + " simulated",
                false);
    m_last = snap;
    // The aliasing constructor shares ownership of the snapshot while pointing at its Timeline
    // member.
    m_timeline->SetTimeline(std::shared_ptr<const TSimTimeline>(snap, &snap->Timeline));
    m_leds->SetState(snap, m_driven);
}

// Each pin is stored once, with an upper-case port name, and never removed, so a driven pin keeps
// its ring.
void TSimulateWindow::noteDriven(const QStringList& pin) {
    std::pair<QString, int> p{pin[0].toUpper(), pin[1].toInt()};
    if (std::find(m_driven.begin(), m_driven.end(), p) == m_driven.end())
        m_driven.push_back(p);
}

void TSimulateWindow::onStopped(std::shared_ptr<const TSimSnapshot> snap, bool cancelled) {
    m_last = snap;
    fillInputPins();
    m_timeline->SetTimeline(std::shared_ptr<const TSimTimeline>(snap, &snap->Timeline));
    m_leds->SetState(snap, m_driven);
    // Rows are limited to whichever is shorter, the table or the snapshot's value list.
    for (int i = 0; i < m_variables->rowCount() && size_t(i) < snap->Values.size(); ++i) {
        const auto& v = snap->Values[size_t(i)];
        // An unread value shows "?", a bit its plain number, anything else decimal with hex, e.g.
        // 26 as "26 (0x1a)".
        QString text = !v ? QString("?")
                       : m_vars[size_t(i)].Bit >= 0
                           ? QString::number(*v)
                           : QString("%1 (0x%2)").arg(*v).arg(*v, 2, 16, QChar('0'));
        if (auto* item = m_variables->item(i, 2))
            item->setText(text);
    }
    const double seconds = double(snap->Cycle) * snap->Timeline.CycleSeconds();
    // An error message stays on screen unless it ends with "...".
    if (m_status->styleSheet().isEmpty() || m_status->text().endsWith("..."))
        ShowMessage(QString("%1 at %2 (cycle %3).")
                        .arg(cancelled ? "Paused" : "Stopped", TTimelineView::TimeText(seconds))
                        .arg(snap->Cycle),
                    false);
    // A paused run keeps its partial progress; a finished one fills the bar.
    m_progress->setValue(cancelled ? m_progress->value() : 1000);
    updateButtons();
    emit runEnded();
}

void TSimulateWindow::updateButtons() {
    bool busy = m_controller.Busy();
    // Run, Step, Reset and the three input buttons work only when started and idle; Pause and
    // Cancel only while a run is busy.
    for (QWidget* w : {static_cast<QWidget*>(m_run), static_cast<QWidget*>(m_step),
                       static_cast<QWidget*>(m_reset), static_cast<QWidget*>(m_high),
                       static_cast<QWidget*>(m_low), static_cast<QWidget*>(m_pulse)})
        w->setEnabled(m_started && !busy);
    m_pause->setEnabled(busy && m_started);
    m_cancel->setEnabled(busy && m_started);
}

} // namespace sim
