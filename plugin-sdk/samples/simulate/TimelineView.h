#pragma once
// The logic-analyser view of a simulation: one row per pin, simulated time across, a time
// scale on top, zoom (buttons, Ctrl+wheel), scroll (scroll bar, wheel) and a cursor (click)
// whose time and pin levels are reported for the window to show.

#include "SimTimeline.h"

#include <QWidget>

#include <memory>

class QScrollBar;

namespace sim {

class TTimelineCanvas;

class TTimelineView : public QWidget {
    Q_OBJECT
public:
    explicit TTimelineView(QWidget* parent = nullptr);

    /// Shows this timeline; the view keeps its zoom and follows the end while it was there.
    void SetTimeline(std::shared_ptr<const TSimTimeline> timeline);
    const TSimTimeline* Timeline() const { return m_timeline.get(); }

    /// The visible span, in cycles.
    uint64_t ViewStart() const { return m_start; }
    double CyclesPerPixel() const { return m_cyclesPerPixel; }
    void SetView(uint64_t start, double cyclesPerPixel);
    void ZoomIn();
    void ZoomOut();
    /// Shows the whole run, and keeps doing so as it grows.
    void ZoomToFit();

    /// The cursor, in cycles; none before the first click.
    void SetCursor(uint64_t cycle);
    std::optional<uint64_t> Cursor() const { return m_cursor; }
    /// "12.500 ms" and the like.
    static QString TimeText(double seconds);
    /// The cursor's time and the levels of the rows' pins there.
    QString CursorText() const;

    /// The rows: pins that changed or that the user drives, else every pin of the first port
    /// that has changes; all pins when set.
    void SetAllPins(bool all);
    struct TRow {
        size_t Port;
        int Bit;
        QString Name;
    };
    const std::vector<TRow>& Rows() const { return m_rows; }

signals:
    void cursorMoved(const QString& text);

private:
    friend class TTimelineCanvas;
    void updateRows();
    void updateScroll();
    uint64_t visibleCycles() const;

    std::shared_ptr<const TSimTimeline> m_timeline;
    TTimelineCanvas* m_canvas = nullptr;
    QScrollBar* m_scroll = nullptr;
    std::vector<TRow> m_rows;
    uint64_t m_start = 0;
    double m_cyclesPerPixel = 1000;
    std::optional<uint64_t> m_cursor;
    bool m_allPins = false;
    /// The whole run is shown, also as it grows, until the user zooms or scrolls.
    bool m_autoFit = true;
};

} // namespace sim
