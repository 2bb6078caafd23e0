/*
 * Draws a simulation's pin levels as a logic-analyser plot and turns mouse and wheel input into
 * zoom, scroll and cursor changes. TTimelineCanvas is a child widget that paints straight from the
 * view's private state (timeline, rows, start cycle, cycles per pixel, cursor) and calls back into
 * SetView or SetCursor on input. Every change of the visible span goes through SetView, which
 * clamps the zoom, ends auto-fit, syncs the scroll bar and repaints. ZoomToFit sets auto-fit again
 * afterwards, so a resize or a new timeline refits the whole run. updateRows decides which pins
 * get a row whenever the timeline or the all-pins choice changes.
 */
#include "TimelineView.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace sim {

namespace {
// Width of the pin-name column on the left; the plot starts to its right, so every x-to-cycle
// conversion subtracts it.
constexpr int kLabelWidth = 72;
constexpr int kScaleHeight = 22;
constexpr int kRowHeight = 22;
// Zoom limits applied in SetView: at 0.05 a single cycle spans 20 pixels, and at 1e9 one pixel
// covers a billion cycles.
constexpr double kMinCyclesPerPixel = 0.05;
constexpr double kMaxCyclesPerPixel = 1e9;
} // namespace

// Reads the view's private members through friendship; it holds no state of its own beyond the
// view pointer.
class TTimelineCanvas : public QWidget {
public:
    explicit TTimelineCanvas(TTimelineView* view) : QWidget(view), m_view(view) {
        setMinimumSize(300, kScaleHeight + 2 * kRowHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setObjectName("timelineCanvas");
    }
    // Kept at least 1 so the cycles-per-pixel divisions in ZoomToFit and the scroll code never
    // divide by zero on a tiny widget.
    int plotWidth() const { return std::max(1, width() - kLabelWidth); }
    QSize sizeHint() const override {
        // Height leaves room for at least two rows, so an empty timeline still gets a usable area.
        return {640,
                kScaleHeight + int(std::max<size_t>(m_view->m_rows.size(), 2)) * kRowHeight + 4};
    }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton || e->position().x() < kLabelWidth)
            return;
        // Example: with start 0 and 1000 cycles per pixel, a click at x = 172 gives (172 − 72) ×
        // 1000 = 100000 cycles.
        double c =
            double(m_view->m_start) + (e->position().x() - kLabelWidth) * m_view->m_cyclesPerPixel;
        m_view->SetCursor(static_cast<uint64_t>(std::max(0.0, c)));
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        // Dragging with the left button held moves the cursor continuously by reusing the press
        // handling.
        if (e->buttons() & Qt::LeftButton)
            mousePressEvent(e);
    }
    void resizeEvent(QResizeEvent*) override {
        // While auto-fit is on, a wider or narrower canvas refits the whole run, since the cycles
        // per pixel depend on the plot width.
        if (m_view->m_autoFit)
            m_view->ZoomToFit();
    }
    void wheelEvent(QWheelEvent* e) override {
        // One wheel notch is 120 units; smaller deltas, as from fine-grained touchpads, round to 0
        // and are ignored.
        int steps = e->angleDelta().y() / 120;
        if (steps == 0)
            return;
        if (e->modifiers() & Qt::ControlModifier) {
            // Zoom about the pointer, so the place looked at stays under it.
            double x = std::max(0.0, e->position().x() - kLabelWidth);
            double at = double(m_view->m_start) + x * m_view->m_cyclesPerPixel;
            // Each notch up multiplies cycles per pixel by 0.8, zooming in; notches down divide by
            // it.
            double cpp = m_view->m_cyclesPerPixel * std::pow(0.8, steps);
            // Example: pointer 100 pixels into the plot, start 0, 1000 cycles per pixel: at =
            // 100000; one notch gives 800, so the new start is 100000 − 80000 = 20000, and 20000 +
            // 100 × 800 is again 100000.
            m_view->SetView(static_cast<uint64_t>(std::max(0.0, at - x * cpp)), cpp);
        } else {
            // Each notch scrolls an eighth of the plot width; wheel up (positive steps) moves back
            // in time, and the start is clamped at cycle 0.
            double shift = -steps * plotWidth() * m_view->m_cyclesPerPixel / 8;
            double start = std::max(0.0, double(m_view->m_start) + shift);
            m_view->SetView(static_cast<uint64_t>(start), m_view->m_cyclesPerPixel);
        }
        e->accept();
    }

private:
    TTimelineView* m_view;
};

// Paints in layers: background, time scale, the grey area past the simulated end, one waveform per
// row, then the cursor line on top.
void TTimelineCanvas::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(24, 26, 30));
    const TSimTimeline* t = m_view->m_timeline.get();
    p.setPen(QColor(200, 200, 200));
    if (!t || t->Ports().empty()) {
        p.drawText(rect(), Qt::AlignCenter, "No simulation yet");
        return;
    }
    const double cpp = m_view->m_cyclesPerPixel;
    const uint64_t start = m_view->m_start;
    const int w = plotWidth();
    auto xOf = [&](double cycle) { return kLabelWidth + (cycle - double(start)) / cpp; };
    // The last cycle that can fall in the plot; the extra 1 covers the rounding down of w × cpp.
    const uint64_t end = start + static_cast<uint64_t>(w * cpp) + 1;

    // Time scale: a tick at a round step that leaves about 90 pixels between labels.
    const double secPerCycle = t->CycleSeconds();
    // Example: 1000 cycles per pixel at 1 µs per cycle asks for 0.09 s; mag is 0.01, and 1, 2 and
    // 5 times it fall short, so the step becomes 10 × 0.01 = 0.1 s.
    double stepSec = 90 * cpp * secPerCycle;
    double mag = std::pow(10.0, std::floor(std::log10(stepSec)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * mag >= stepSec) {
            stepSec = m * mag;
            break;
        }
    QFont small = font();
    small.setPointSizeF(std::max(6.0, small.pointSizeF() - 1));
    p.setFont(small);
    // The first tick is the first whole multiple of the step at or after the view's start time.
    double firstTick = std::ceil(double(start) * secPerCycle / stepSec) * stepSec;
    for (double s = firstTick; s <= double(end) * secPerCycle; s += stepSec) {
        double x = xOf(s / secPerCycle);
        p.setPen(QColor(70, 74, 82));
        p.drawLine(QPointF(x, kScaleHeight - 4), QPointF(x, height()));
        p.setPen(QColor(190, 190, 190));
        p.drawText(QPointF(x + 3, kScaleHeight - 7), TTimelineView::TimeText(s));
    }

    // The simulated stretch ends at EndCycle: beyond it the levels are not known.
    double endX = xOf(double(t->EndCycle()));
    // Only drawn when the end falls left of the canvas edge; it starts no further left than the
    // label column.
    if (endX < width())
        p.fillRect(
            QRectF(std::max<double>(endX, kLabelWidth), kScaleHeight, width() - endX, height()),
            QColor(40, 40, 46));

    const auto& changes = t->Changes();
    int y = kScaleHeight;
    for (const auto& row : m_view->m_rows) {
        p.setPen(QColor(200, 200, 200));
        p.drawText(QRect(4, y, kLabelWidth - 8, kRowHeight), Qt::AlignVCenter | Qt::AlignLeft,
                   row.Name);
        const double hi = y + 4, lo = y + kRowHeight - 4;
        QPen wave(QColor(80, 220, 120));
        wave.setWidthF(1.5);
        p.setPen(wave);
        // Walk the changes in view; changes closer than a pixel are drawn as one busy column.
        auto it = std::upper_bound(
            changes.begin(), changes.end(), start,
            [](uint64_t c, const TSimTimeline::TChange& ch) { return c < ch.Cycle; });
        // The row starts at its level at the view's first cycle, and upper_bound begins the walk
        // at the first change strictly after that cycle.
        bool level = (t->LevelAt(row.Port, start) >> row.Bit) & 1u;
        double x = kLabelWidth;
        const double xEnd = std::min<double>(width(), std::max<double>(endX, kLabelWidth));
        for (; it != changes.end() && it->Cycle <= end; ++it) {
            bool now = (it->Levels[row.Port] >> row.Bit) & 1u;
            // A change record holds whole-port levels, so a record where this row's bit kept its
            // value draws nothing for this row.
            if (now == level)
                continue;
            // Changes past the simulated end are pinned to xEnd, so no waveform is drawn into the
            // unknown region.
            double cx = std::min(xOf(double(it->Cycle)), xEnd);
            p.drawLine(QPointF(x, level ? hi : lo), QPointF(cx, level ? hi : lo));
            p.drawLine(QPointF(cx, hi), QPointF(cx, lo));
            x = cx;
            level = now;
        }
        // Finishes the row with the last level out to the simulated end or the canvas edge,
        // whichever is nearer.
        if (x < xEnd)
            p.drawLine(QPointF(x, level ? hi : lo), QPointF(xEnd, level ? hi : lo));
        p.setPen(QColor(50, 54, 60));
        p.drawLine(0, y + kRowHeight - 1, width(), y + kRowHeight - 1);
        y += kRowHeight;
    }

    if (auto c = m_view->m_cursor) {
        double cx = xOf(double(*c));
        // The dashed line appears only when the cursor cycle lies inside the plot, not over the
        // labels or past the right edge.
        if (cx >= kLabelWidth && cx <= width()) {
            p.setPen(QPen(QColor(255, 200, 40), 1, Qt::DashLine));
            p.drawLine(QPointF(cx, 0), QPointF(cx, height()));
        }
    }
}

// Builds a toolbar of three buttons over the canvas, which takes the spare height, with the scroll
// bar below.
TTimelineView::TTimelineView(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* tools = new QHBoxLayout();
    auto button = [&](const QString& text, const QString& tip, auto slot) {
        auto* b = new QToolButton(this);
        b->setText(text);
        b->setToolTip(tip);
        connect(b, &QToolButton::clicked, this, slot);
        tools->addWidget(b);
        return b;
    };
    button("Zoom &In", "Show a shorter stretch of time", [this] { ZoomIn(); });
    button("Zoom &Out", "Show a longer stretch of time", [this] { ZoomOut(); });
    button("&Fit", "Show the whole simulation", [this] { ZoomToFit(); });
    tools->addStretch();
    layout->addLayout(tools);
    m_canvas = new TTimelineCanvas(this);
    layout->addWidget(m_canvas, 1);
    m_scroll = new QScrollBar(Qt::Horizontal, this);
    layout->addWidget(m_scroll);
    connect(m_scroll, &QScrollBar::valueChanged, this, [this](int v) {
        // The bar counts in steps of a tenth of a view, so any length of run fits an int.
        m_start = static_cast<uint64_t>(std::max(0.0, v * visibleCycles() / 10.0));
        m_autoFit = false;
        m_canvas->update();
    });
}

uint64_t TTimelineView::visibleCycles() const {
    return static_cast<uint64_t>(std::max(1.0, m_canvas->plotWidth() * m_cyclesPerPixel));
}

void TTimelineView::SetTimeline(std::shared_ptr<const TSimTimeline> timeline) {
    // Decided before the swap, from the old timeline: the view follows when its right edge had
    // reached the old end. Example: end 10000, 5000 visible, start 5000 follows, and a new end of
    // 12000 moves the start to 7000.
    bool followEnd = m_timeline && m_start + visibleCycles() >= m_timeline->EndCycle();
    m_timeline = std::move(timeline);
    updateRows();
    if (m_autoFit && m_timeline) {
        ZoomToFit();
    } else if (followEnd && m_timeline && m_timeline->EndCycle() > visibleCycles()) {
        m_start = m_timeline->EndCycle() - visibleCycles();
    }
    updateScroll();
    m_canvas->updateGeometry();
    m_canvas->update();
}

void TTimelineView::SetView(uint64_t start, double cyclesPerPixel) {
    // Any explicit view, from buttons, wheel or code, switches auto-fit off; ZoomToFit turns it
    // back on after calling this.
    m_cyclesPerPixel = std::clamp(cyclesPerPixel, kMinCyclesPerPixel, kMaxCyclesPerPixel);
    m_start = start;
    m_autoFit = false;
    updateScroll();
    m_canvas->update();
}

void TTimelineView::ZoomIn() {
    // Zooms about the middle of the view: the middle cycle stays centred while the cycles per
    // pixel halve, or double in ZoomOut.
    uint64_t mid = m_start + visibleCycles() / 2;
    double cpp = m_cyclesPerPixel / 2;
    double half = m_canvas->plotWidth() * cpp / 2;
    SetView(static_cast<uint64_t>(std::max(0.0, double(mid) - half)), cpp);
}

void TTimelineView::ZoomOut() {
    uint64_t mid = m_start + visibleCycles() / 2;
    double cpp = m_cyclesPerPixel * 2;
    double half = m_canvas->plotWidth() * cpp / 2;
    SetView(static_cast<uint64_t>(std::max(0.0, double(mid) - half)), cpp);
}

void TTimelineView::ZoomToFit() {
    // Without a timeline a span of 1000 cycles is fitted; a run that ended at cycle 0 is treated
    // as 1 cycle long.
    uint64_t end = m_timeline ? std::max<uint64_t>(m_timeline->EndCycle(), 1) : 1000;
    SetView(0, double(end) / m_canvas->plotWidth());
    // Set after SetView, which has just cleared it.
    m_autoFit = true;
}

void TTimelineView::SetCursor(uint64_t cycle) {
    m_cursor = cycle;
    m_canvas->update();
    // Listeners get the ready-made text, so they need not know the timeline's cycle time.
    emit cursorMoved(CursorText());
}

// Picks the unit by magnitude: 0.0125 gives "12.5 ms", 2.5e-5 gives "25 µs" and 3 gives "3 s"; 'g'
// formatting drops trailing zeros.
QString TTimelineView::TimeText(double seconds) {
    double a = std::fabs(seconds);
    if (a == 0)
        return "0";
    if (a < 1e-3)
        return QString::number(seconds * 1e6, 'g', 6) + " µs";
    if (a < 1)
        return QString::number(seconds * 1e3, 'g', 6) + " ms";
    return QString::number(seconds, 'g', 7) + " s";
}

QString TTimelineView::CursorText() const {
    if (!m_cursor || !m_timeline)
        return {};
    // Example: cursor at cycle 50000 with 1 µs cycles reads "Cursor 50 ms (cycle 50000): PORTB.0=1
    // …", one name=level pair per row.
    QString text = "Cursor " + TimeText(double(*m_cursor) * m_timeline->CycleSeconds()) +
                   " (cycle " + QString::number(*m_cursor) + "):";
    for (const auto& row : m_rows)
        text +=
            " " + row.Name + "=" + (m_timeline->PinAt(row.Port, row.Bit, *m_cursor) ? "1" : "0");
    return text;
}

void TTimelineView::SetAllPins(bool all) {
    m_allPins = all;
    updateRows();
    m_canvas->updateGeometry();
    m_canvas->update();
}

// Rebuilt from scratch whenever the timeline or the all-pins choice changes; row names are the
// upper-cased port name, a dot and the bit number.
void TTimelineView::updateRows() {
    m_rows.clear();
    if (!m_timeline)
        return;
    const auto& ports = m_timeline->Ports();
    auto label = [&](size_t port, int bit) {
        QString name = QString::fromStdString(ports[port].Name).toUpper();
        return name + "." + QString::number(bit);
    };
    // Ors every change record's levels per port: a bit is set if the pin was high in at least one
    // recorded change.
    std::vector<uint8_t> changed(ports.size(), 0);
    for (const auto& ch : m_timeline->Changes())
        for (size_t i = 0; i < ports.size(); ++i)
            changed[i] |= ch.Levels[i];
    for (size_t i = 0; i < ports.size(); ++i)
        for (int b = 0; b < 8; ++b)
            if (((ports[i].Mask >> b) & 1u) && (m_allPins || ((changed[i] >> b) & 1u)))
                m_rows.push_back({i, b, label(i, b)});
    // When no pin qualifies, the rows fall back to all masked pins of one port, so the plot is
    // never empty while a timeline exists.
    if (m_rows.empty()) {
        size_t first = ports.size() > 1 ? 1 : 0; // PORTB where there is one, else the only port
        for (int b = 0; b < 8; ++b)
            if ((ports[first].Mask >> b) & 1u)
                m_rows.push_back({first, b, label(first, b)});
    }
}

void TTimelineView::updateScroll() {
    const double visible = double(visibleCycles());
    const double total = m_timeline ? double(m_timeline->EndCycle()) : 0;
    // The bar counts tenths of a view. Example: 100000 cycles in all with 20000 visible gives
    // (80000 / 20000) × 10 = 40; the cap of 2e9 keeps it within an int.
    int max =
        static_cast<int>(std::min(2e9, std::max(0.0, std::ceil((total - visible) / visible * 10))));
    // Keeps the range and value updates from firing valueChanged, which would end auto-fit and
    // overwrite the start with the bar's rounded value.
    QSignalBlocker block(m_scroll);
    m_scroll->setRange(0, std::max(0, max));
    m_scroll->setPageStep(10);
    m_scroll->setValue(static_cast<int>(std::min(2e9, double(m_start) / visible * 10)));
}

} // namespace sim
