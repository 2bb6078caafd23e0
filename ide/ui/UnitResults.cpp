/*
 * Shows the outcome of a compilation in one of two stacked panels: a message list backed by
 * TResultsModel, or a usage summary with a title, version, HEX-file date and time, and two
 * animated memory bars. LoadResults reloads the shared TCompilerResults and calls RefreshList,
 * which resets the model's row count and refills the summary labels. ShowPanel picks the panel and
 * falls back to whichever one has content. Each showEvent restarts the bars from zero and the
 * timer steps them up to their targets. An event filter on the tree's viewport tracks the
 * underlined "hot" row and passes left clicks to OnItemClick.
 */
#include "ui/UnitResults.h"

#include "compiler/cCompilerResults.h"
#include "platform/FileUtil.h"
#include "platform/TextUtil.h"
#include "ui/cImages.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedLayout>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <cmath>

namespace {

QColor toQColor(const TItemColor& c) {
    return QColor(c.Red, c.Green, c.Blue);
}

// isValidUtf8 is checked first so that bytes which are not valid UTF-8 are kept one character per
// byte instead of being decoded as UTF-8.
QString fromBytes(const std::string& s) {
    // Results files are 8-bit text: UTF-8 when they are valid UTF-8, else Latin-1.
    return plat::isValidUtf8(s) ? QString::fromStdString(s)
                                : QString::fromLatin1(s.data(), qsizetype(s.size()));
}

// The bar widget is 3 pixels wider than the artwork it draws; the spare pixels show the panel
// colour from the widget's fill.
constexpr int kBarWidth = 107;
constexpr int kBarHeight = 14;
constexpr int kArtWidth = 104;
constexpr int kMargin = 8;

} // namespace

// ---------------------------------------------------------------------------------------------

/// The message list's model: one row per results item, read when a row is shown.
class TResultsModel : public QAbstractListModel {
public:
    // The three icons are indexed by TResultsItem::ImageIndex: 0 error, 1 warnings, 2 information.
    explicit TResultsModel(TCompilerResults& results, QObject* parent)
        : QAbstractListModel(parent), m_results(results) {
        m_images[0] = QIcon(StatusImage(TStatusImage::Error));
        m_images[1] = QIcon(StatusImage(TStatusImage::Warnings));
        m_images[2] = TorvexIcon("information");
    }
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : m_count;
    }
    // The row is also checked against the live Count(), because the results object can shrink
    // after m_count was fixed by reset().
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= m_results.Count())
            return {};
        const TResultsItem& item = m_results.Item(index.row());
        switch (role) {
        case Qt::DisplayRole:
            return fromBytes(item.Text());
        case Qt::ToolTipRole:
            return fromBytes(item.FileName);
        case Qt::DecorationRole:
            // Any ImageIndex outside 0..2 gives the row no icon, not a wrong one.
            return item.ImageIndex >= 0 && item.ImageIndex < 3 ? m_images[item.ImageIndex]
                                                               : QVariant();
        case Qt::FontRole:
            if (index.row() == m_hot) {
                QFont f;
                f.setUnderline(true);
                return f;
            }
            return {};
        case Qt::ForegroundRole:
            if (index.row() == m_hot) {
                const QColor base = QGuiApplication::palette().color(QPalette::Base);
                // On a dark Base colour (lightness below 128) the hot row uses the palette's link
                // colour; otherwise it uses a fixed dark blue.
                return base.lightness() < 128 ? QGuiApplication::palette().color(QPalette::Link)
                                              : QColor(0, 0, 0xC0);
            }
            return {};
        default:
            return {};
        }
    }
    /// The row count is fixed when the list is refreshed (the results object may be reloaded
    /// by others before the next refresh).
    void reset() {
        beginResetModel();
        m_count = m_results.Count();
        m_hot = -1;
        endResetModel();
    }
    // Only the rows whose look changes are repainted, and only when they lie inside the current
    // row count; -1 means no hot row.
    void setHot(int row) {
        if (row == m_hot)
            return;
        const int old = m_hot;
        m_hot = row;
        if (old >= 0 && old < m_count)
            emit dataChanged(index(old), index(old));
        if (row >= 0 && row < m_count)
            emit dataChanged(index(row), index(row));
    }
    int hot() const { return m_hot; }

private:
    TCompilerResults& m_results;
    // Zero until the first reset(); rowCount reports this value, not the results' own count.
    int m_count = 0;
    int m_hot = -1;
    QIcon m_images[3];
};

/// A memory bar: the artwork filled up to the shown percentage.
class TResultsBar : public QWidget {
public:
    explicit TResultsBar(QWidget* parent) : QWidget(parent) {
        setFixedSize(kBarWidth, kBarHeight);
        // paintEvent fills the whole rectangle, so Qt need not erase the background first.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    void setShown(double percent) {
        m_shown = percent;
        repaint();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The parent's Base colour is used because the summary panel sets its Window colour to
        // Base; the bar's uncovered part then merges into the panel.
        const QColor panel = parentWidget()->palette().color(QPalette::Base);
        p.fillRect(rect(), panel);
        p.drawImage(0, 0, PaintResultsBar(m_shown, panel));
    }

private:
    double m_shown = 0;
};

/// The version label: underlined while the mouse is over it, and a link to the version dialog.
class TVersionLabel : public QLabel {
public:
    std::function<void()> onClick;
    explicit TVersionLabel(QWidget* parent) : QLabel(parent) {
        setCursor(Qt::PointingHandCursor);
        setTextFormat(Qt::PlainText);
    }
    // adjustSize is called only when the underline actually changes, so the label is resized to
    // its new font.
    void setUnderline(bool on) {
        QFont f = font();
        if (f.underline() != on) {
            f.setUnderline(on);
            setFont(f);
            adjustSize();
        }
    }

protected:
    void enterEvent(QEnterEvent* e) override {
        setUnderline(true);
        QLabel::enterEvent(e);
    }
    void leaveEvent(QEvent* e) override {
        setUnderline(false);
        QLabel::leaveEvent(e);
    }
    void mousePressEvent(QMouseEvent* e) override {
        QLabel::mousePressEvent(e);
        if (e->button() != Qt::LeftButton)
            return;
        // The underline is dropped before the callback runs.
        setUnderline(false);
        if (onClick)
            onClick();
    }
};

// ---------------------------------------------------------------------------------------------

QPixmap ResultsBarArtwork() {
    // The artwork is drawn once, on the first call, and kept for the life of the program; the
    // rectangle starts at half a pixel so the 1-pixel pen falls on whole pixels.
    static const QPixmap art = [] {
        QPixmap pm(kArtWidth, kBarHeight);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient fill(0, 0, 0, kBarHeight);
        fill.setColorAt(0.0, QColor(0xB8, 0xF0, 0xA8));
        fill.setColorAt(0.45, QColor(0x3C, 0xB8, 0x2C));
        fill.setColorAt(1.0, QColor(0x1E, 0x7A, 0x18));
        p.setPen(QPen(QColor(0x2A, 0x5A, 0x22), 1));
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(0.5, 0.5, kArtWidth - 1, kBarHeight - 1), 3, 3);
        return pm;
    }();
    return art;
}

// Draws the full artwork, then paints the part beyond the percentage in the panel colour. Example:
// 25 gives left 27 and right 102, so columns 27..101 of rows 2..11 are covered, and pixels (26,2)
// and (26,11) are cleared to round the end. 100 gives left 102, which is not below right, so the
// bar stays full.
QImage PaintResultsBar(double percent, const QColor& panelColour) {
    const QPixmap art = ResultsBarArtwork();
    QImage img(art.size(), QImage::Format_ARGB32);
    img.fill(panelColour);
    QPainter p(&img);
    p.drawPixmap(0, 0, art);
    // One pixel per percent from the left margin of 2; the rest of the bar is covered.
    const double clamped = std::isfinite(percent) ? std::clamp(percent, -1000.0, 1000.0) : 0.0;
    const int left = static_cast<int>(std::lround(clamped)) + 2;
    const int right = img.width() - 2;
    if (left < right)
        p.fillRect(QRect(QPoint(std::max(left, 0), 2), QPoint(right - 1, 11)), panelColour);
    p.end();
    // The left > 2 test leaves a bar at 0 % without the rounding pixels at column 1.
    if (left - 1 > 1 && left < right) {
        // Round the end of the filled part.
        img.setPixelColor(left - 1, 2, panelColour);
        img.setPixelColor(left - 1, 11, panelColour);
    }
    const int w = img.width() - 1, h = img.height() - 1;
    // The four corner pixels take the panel colour so that the artwork's rounded corners do not
    // show stray pixels.
    for (QPoint c : {QPoint(0, 0), QPoint(w, 0), QPoint(0, h), QPoint(w, h)})
        img.setPixelColor(c, panelColour);
    return img;
}

// ---------------------------------------------------------------------------------------------

TFormResults::TFormResults(TCompilerResults& results, QWidget* parent)
    : QWidget(parent), m_results(results) {
    setObjectName("FormResults");
    setWindowTitle("Results");
    auto* stack = new QStackedLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    // Index 0 of the stack is the message panel and index 1 the summary; only one is visible at a
    // time.
    stack->setStackingMode(QStackedLayout::StackOne);

    // The message list.
    m_panelFail = new QWidget(this);
    m_panelFail->setObjectName("PanelFail");
    auto* fl = new QVBoxLayout(m_panelFail);
    fl->setContentsMargins(0, 0, 0, 0);
    m_tree = new QTreeView(m_panelFail);
    m_tree->setObjectName("TreeView");
    m_model = new TResultsModel(m_results, this);
    m_tree->setModel(m_model);
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(false);
    m_tree->setSelectionMode(QAbstractItemView::NoSelection);
    m_tree->setFocusPolicy(Qt::NoFocus);
    m_tree->setUniformRowHeights(true);
    m_tree->setMouseTracking(true);
    m_tree->setFrameShape(QFrame::NoFrame);
    m_tree->setIconSize(QSize(16, 16));
    // The filter goes on the viewport, not the tree, because mouse events in the rows are
    // delivered to the viewport.
    m_tree->viewport()->installEventFilter(this);
    fl->addWidget(m_tree);

    // The usage summary.
    m_panelSuccess = new QWidget(this);
    m_panelSuccess->setObjectName("PanelSuccess");
    m_panelSuccess->setAutoFillBackground(true);
    QPalette pal = m_panelSuccess->palette();
    // Window is set to Base so the summary panel matches the list's background, and so the bars,
    // which fill with their parent's Base colour, blend in.
    pal.setColor(QPalette::Window, pal.color(QPalette::Base));
    m_panelSuccess->setPalette(pal);
    // The resize events caught here keep the date and time labels right-aligned.
    m_panelSuccess->installEventFilter(this);
    auto label = [this](const QString& name, const QString& text) {
        auto* l = new QLabel(text, m_panelSuccess);
        l->setObjectName(name);
        l->setTextFormat(Qt::PlainText);
        return l;
    };
    m_labelTitle = label("LabelTitle", "Compilation Success");
    QFont bold = m_labelTitle->font();
    bold.setBold(true);
    m_labelTitle->setFont(bold);
    m_labelVersion = new TVersionLabel(m_panelSuccess);
    m_labelVersion->setObjectName("LabelVersion");
    m_labelVersion->setText("Version");
    m_labelVersion->onClick = [this] {
        if (OnVersionClick)
            OnVersionClick();
    };
    m_labelDate = label("LabelDate", "HexFileDate");
    m_labelTime = label("LabelTime", "HexFileTime");
    m_barCode = new TResultsBar(m_panelSuccess);
    m_barCode->setObjectName("BarCode");
    m_barData = new TResultsBar(m_panelSuccess);
    m_barData->setObjectName("BarData");
    m_labelCode = label("LabelCode", QString());
    m_labelData = label("LabelData", QString());
    // Positions are fixed; the value and percentage labels sit 8 pixels to the right of the bars.
    m_labelTitle->move(kMargin, 6);
    m_labelVersion->move(kMargin, 26);
    m_barCode->move(kMargin, 56);
    m_barData->move(kMargin, 78);
    m_labelCode->move(kMargin + kBarWidth + 8, 55);
    m_labelData->move(kMargin + kBarWidth + 8, 77);

    stack->addWidget(m_panelFail);
    stack->addWidget(m_panelSuccess);
    resize(580, 144);

    m_timer = new QTimer(this);
    m_timer->setInterval(kTimerInterval);
    connect(m_timer, &QTimer::timeout, this, [this] { onTimer(); });

    // With neither usage nor messages, ShowPanel leaves the stack on its first page and m_face
    // unchanged, and only refreshes the list.
    ShowPanel(TResultsFace::Summary);
}

TFormResults::~TFormResults() = default;

void TFormResults::LoadResults(const std::string& sourceFile) {
    m_results.Load(sourceFile);
    RefreshList();
}

void TFormResults::RefreshList() {
    m_model->reset();
    ShowUsage();
}

bool TFormResults::HasUsage() const {
    return m_results.HasUsage();
}
bool TFormResults::HasMessages() const {
    return m_results.HasErrors || m_results.HasWarnings;
}

void TFormResults::ShowPanel(TResultsFace face) {
    using enum TResultsFace;
    // A requested face with no content is swapped for the other one; the checks below then keep
    // the current face when neither has content.
    if (face == Messages && !HasMessages())
        face = Summary;
    else if (face == Summary && !HasUsage())
        face = Messages;
    auto* stack = static_cast<QStackedLayout*>(layout());
    if (face == Summary && HasUsage()) {
        m_face = Summary;
        stack->setCurrentWidget(m_panelSuccess);
    } else if (face == Messages && HasMessages()) {
        m_face = Messages;
        stack->setCurrentWidget(m_panelFail);
    }
    // The list and summary are refreshed on every call, even when the face does not change.
    RefreshList();
}

bool TFormResults::CanToggle() const {
    // From the message list, toggling needs usage data; from the summary it needs messages.
    return m_face == TResultsFace::Messages ? HasUsage() : HasMessages();
}

void TFormResults::Toggle() {
    if (!CanToggle())
        return;
    ShowPanel(m_face == TResultsFace::Messages ? TResultsFace::Summary : TResultsFace::Messages);
    if (OnToggle)
        OnToggle();
}

// Sets the bars straight to their full targets; the grow-from-zero animation starts only in
// showEvent.
void TFormResults::ShowUsage() {
    if (!HasUsage())
        return;
    QString title = "Compilation Success for Target Device " + fromBytes(m_results.Device);
    if (m_results.Frequency > 0)
        title += " (" + QString::number(m_results.Frequency) + " MHz)";
    m_labelTitle->setText(title);
    m_labelTitle->adjustSize();
    // SetVersion is called again so the version, date and time labels reflect the newly loaded
    // results.
    SetVersion(m_versionText);
    // A Core value below 15 counts program memory in words; 15 and above count it in bytes.
    const QString unit = m_results.Core < 15 ? "words" : "bytes";
    // Example: 512 used of 2048 gives 25.00 %. A zero size gives a non-finite value, which
    // PaintResultsBar draws as empty.
    m_codePercent = 100.0 / m_results.ProgramSize * m_results.ProgramUsed;
    m_dataPercent = 100.0 / m_results.RamSize * m_results.VariablesUsed;
    m_labelCode->setText(QString("%1 program %2 used from a possible %3 (%4%)")
                             .arg(m_results.ProgramUsed)
                             .arg(unit)
                             .arg(m_results.ProgramSize)
                             .arg(QString::number(m_codePercent, 'f', 2)));
    m_labelData->setText(QString("%1 variable bytes used from a possible %2 (%3%)")
                             .arg(m_results.VariablesUsed)
                             .arg(m_results.RamSize)
                             .arg(QString::number(m_dataPercent, 'f', 2)));
    m_labelCode->adjustSize();
    m_labelData->adjustSize();
    // The step per tick is chosen so that each bar reaches its target in about kAnimationMs.
    // Example: if kAnimationMs were 20 times kTimerInterval, a 25 % bar would step by 1.25.
    const double ticks = double(kAnimationMs) / kTimerInterval;
    m_codeStep = m_codePercent / ticks;
    m_dataStep = m_dataPercent / ticks;
    m_codeShown = m_codePercent;
    m_dataShown = m_dataPercent;
    m_barCode->setShown(m_codeShown);
    m_barData->setShown(m_dataShown);
}

void TFormResults::SetVersion(const QString& text) {
    m_versionText = text;
    m_labelVersion->setText("No version information (click to enable)");
    // The default prompt stays unless there is usage data and the text is not blank.
    if (HasUsage() && !text.trimmed().isEmpty())
        m_labelVersion->setText("version " + text);
    m_labelVersion->adjustSize();
    // The HEX file's time belongs to the summary whether or not the file has a version.
    if (HasUsage() && m_results.HexDate != 0) {
        // Dividing by 1,000,000 to get milliseconds means HexDate is taken as nanoseconds since
        // the epoch; 0 means no date, and the labels are cleared.
        QDateTime t = QDateTime::fromMSecsSinceEpoch(m_results.HexDate / 1000000);
        QLocale loc;
        m_labelDate->setText(loc.toString(t.date(), QLocale::LongFormat));
        m_labelTime->setText(loc.toString(t.time(), QLocale::LongFormat));
    } else {
        m_labelDate->clear();
        m_labelTime->clear();
    }
    placeDateLabels();
}

// Both labels are right-aligned kMargin pixels from the panel's right edge, so they must be sized
// before they are moved.
void TFormResults::placeDateLabels() {
    for (QLabel* l : {m_labelDate, m_labelTime})
        l->adjustSize();
    const int w = m_panelSuccess->width();
    m_labelDate->move(w - kMargin - m_labelDate->width(), 6);
    m_labelTime->move(w - kMargin - m_labelTime->width(), 26);
}

QString TFormResults::UsageSummary() const {
    return QString::fromStdString(m_results.UsageSummary());
}

int TFormResults::RowCount() const {
    // Reports the count fixed at the last refresh, which can differ from the results' current
    // Count().
    return m_model->rowCount();
}

TResultsRow TFormResults::Row(int index) const {
    // Out-of-range indexes, checked against the live results, give a default-constructed row
    // instead of failing.
    if (index < 0 || index >= m_results.Count())
        return TResultsRow{};
    return RowOf(m_results.Item(index));
}

TResultsRow TFormResults::RowOf(const TResultsItem& item) {
    TResultsRow row;
    row.Text = fromBytes(item.Text());
    row.FileName = fromBytes(item.FileName);
    row.Line = item.Line;
    row.ImageIndex = item.ImageIndex;
    row.Kind = item.Kind;
    row.LineColor = toQColor(item.LineColor);
    row.LineTextColor = toQColor(item.LineTextColor);
    return row;
}

std::optional<TResultsRow> TFormResults::FirstError() const {
    // Returns the first error in list order; warnings and other kinds are skipped.
    for (int i = 0; i < m_results.Count(); ++i)
        if (m_results.Item(i).Kind == ResultsKind::Error)
            return Row(i);
    return std::nullopt;
}

QString TFormResults::TitleText() const {
    return m_labelTitle->text();
}
QString TFormResults::VersionLabelText() const {
    return m_labelVersion->text();
}
QString TFormResults::DateText() const {
    return m_labelDate->text();
}
QString TFormResults::TimeText() const {
    return m_labelTime->text();
}
QString TFormResults::CodeText() const {
    return m_labelCode->text();
}
QString TFormResults::DataText() const {
    return m_labelData->text();
}
bool TFormResults::Animating() const {
    return m_timer->isActive();
}
QWidget* TFormResults::BarCode() const {
    return m_barCode;
}
QWidget* TFormResults::BarData() const {
    return m_barData;
}
int TFormResults::HotRow() const {
    return m_model->hot();
}

void TFormResults::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Each time the window appears the bars grow from nothing.
    m_codeShown = 0;
    m_dataShown = 0;
    m_barCode->setShown(0);
    m_barData->setShown(0);
    // The timer's first tick advances the bars one step above zero.
    m_timer->start();
}

void TFormResults::onTimer() {
    // min stops each bar exactly at its target instead of going past it.
    m_codeShown = std::min(m_codeShown + m_codeStep, m_codePercent);
    m_dataShown = std::min(m_dataShown + m_dataStep, m_dataPercent);
    // A target below zero is reached at once (steps would move away from it).
    if (m_codeStep <= 0)
        m_codeShown = m_codePercent;
    if (m_dataStep <= 0)
        m_dataShown = m_dataPercent;
    m_barCode->setShown(m_codeShown);
    m_barData->setShown(m_dataShown);
    // The timer stops only when both bars have reached their targets.
    if (m_codeShown >= m_codePercent && m_dataShown >= m_dataPercent)
        m_timer->stop();
}

void TFormResults::setHotRow(int row) {
    m_model->setHot(row);
    // The hand cursor is shown only while a row is hot, matching the underlined link look.
    m_tree->viewport()->setCursor(row >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

bool TFormResults::eventFilter(QObject* watched, QEvent* e) {
    if (watched == m_panelSuccess && e->type() == QEvent::Resize) {
        placeDateLabels();
    } else if (watched == m_tree->viewport()) {
        if (e->type() == QEvent::MouseMove) {
            auto* me = static_cast<QMouseEvent*>(e);
            QModelIndex idx = m_tree->indexAt(me->position().toPoint());
            // Only rows that can be followed to a line look like links.
            int row =
                idx.isValid() && idx.row() < m_results.Count() && m_results.Item(idx.row()).Line > 0
                    ? idx.row()
                    : -1;
            setHotRow(row);
        } else if (e->type() == QEvent::Leave) {
            setHotRow(-1);
        } else if (e->type() == QEvent::MouseButtonPress) {
            auto* me = static_cast<QMouseEvent*>(e);
            QModelIndex idx = m_tree->indexAt(me->position().toPoint());
            // A left click is passed on for any valid row, whether or not it is hot, with the row
            // rebuilt from the live results.
            if (me->button() == Qt::LeftButton && idx.isValid() && OnItemClick)
                OnItemClick(Row(idx.row()));
        }
    }
    // The event is never consumed here, so the tree and panel still handle it normally.
    return QWidget::eventFilter(watched, e);
}
