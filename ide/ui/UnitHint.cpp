/*
 * Shows a small hint window for an editor keyword, built from the HTML text the symbol database
 * holds for it. SetKeyword must come first: it measures the text and sizes the window; PlaceAt
 * then keeps it inside Bounds and records the spot for ShowAgain, and ShowHint fades it in. The
 * fade is a timer calling tick, which steps Alpha and applies it to the hint and its drop-shadow
 * window; the move, resize, show and hide handlers keep the shadow under the hint with the same
 * rounded mask. Links clicked in the hint, and the keyword's help, go through ClassifyHintLink and
 * helpFileIn to a help topic or to the desktop's handler for web addresses.
 */
#include "ui/UnitHint.h"

#include "language/cSymDatabase.h"
#include "platform/FileUtil.h"
#include "platform/Folders.h"
#include "platform/Process.h"
#include "platform/TextUtil.h"
#include "shell/cHelp.h"

#include <QAbstractTextDocumentLayout>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace {

// The hint's fill, also used by the palette so the browser's transparent background shows the same
// colour.
const QColor kHintBackground(255, 255, 240);
constexpr int kCornerDiameter = 9;
// Alpha moves 50 per tick every 25 ms: 0, 50, 100, 150, 200, 250, 255 takes six ticks, about 150
// ms, and the fade-out takes as long.
constexpr int kFadeStep = 50;
constexpr int kFadeIntervalMs = 25;
/// The width the hint is laid out in before it is measured.
constexpr int kLayoutSize = 1024;

/// The viewer never reads anything from disk or the network: hint texts come from files that
/// others write, and an image reference in one must not make the editor open files.
class THintBrowser : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;
    // Every resource request returns an empty result, so images and style sheets named in a hint
    // show as missing.
    QVariant loadResource(int, const QUrl&) override { return {}; }
};

// Text that is not valid UTF-8 is read as Latin-1, one character per byte, so hints in older files
// still show.
QString fromDatabaseText(const std::string& s) {
    return plat::isValidUtf8(s) ? QString::fromStdString(s)
                                : QString::fromLatin1(s.data(), qsizetype(s.size()));
}

bool hasControlCharacters(std::string_view s) {
    // Bytes below 32 and 127 count; bytes from 128 up, as in UTF-8 text, do not.
    return std::any_of(s.begin(), s.end(), [](char c) { return uint8_t(c) < 32 || c == 127; });
}

bool isWebAddress(std::string_view s) {
    if (hasControlCharacters(s))
        return false;
    for (std::string_view scheme : {"http://", "https://"})
        if (plat::istartsWith(s, scheme) && s.size() > scheme.size())
            return true;
    // "mailto:" is 7 characters, so at least one must follow.
    return plat::istartsWith(s, "mailto:") && s.size() > 7;
}

// The help file a keyword or link names, on this help system: a compiled help file (".qch")
// that exists in the folder is shown in the help window; every other name (the environment's
// own help, under whatever name a database gives it) means the environment's help.
std::string helpFileIn(const std::string& folder, const std::string& file) {
    // Only the file name of the given name is used, so a database cannot point at a folder
    // elsewhere.
    const std::string name = plat::extractFileName(plat::trim(file));
    // Only a .qch name, in any letter case, is looked for in the folder.
    if (!folder.empty() && !name.empty() && plat::iequals(plat::extractFileExt(name), ".qch")) {
        const std::string path = plat::ResolvePathCase(plat::joinPath(folder, name));
        if (plat::fileExists(path))
            return path;
    }
    // An empty folder, an empty name, another extension or a file not found all give the
    // environment's help.
    return HelpFileName();
}

// The drop shadow's window: the hint's rounded shape in a dark grey, never taking the mouse or
// the focus.
class THintShadow : public QWidget {
public:
    // A tool-tip window that passes mouse input through and is shown without taking the
    // activation, so it never gets between the user and the editor.
    explicit THintShadow(QWidget* parent)
        : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                              Qt::WindowTransparentForInput) {
        setObjectName("FormHintShadow");
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    // The whole rectangle is filled; the rounded shape comes from the mask copied from the hint.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), kShadowColour);
    }

private:
    static inline const QColor kShadowColour{96, 96, 96};
};

// How dark the shadow is at full strength, where windows can be translucent.
constexpr double kShadowStrength = 0.35;

} // namespace

THintLink ClassifyHintLink(std::string_view link) {
    THintLink r;
    const std::string_view text = plat::trimView(link);
    // "file -> topic" is split at the first arrow: " lang.qch -> lang_if.htm " gives File
    // "lang.qch" and Topic "lang_if.htm".
    const size_t arrow = text.find("->");
    if (arrow != std::string_view::npos) {
        r.File = plat::trim(text.substr(0, arrow));
        r.Topic = plat::trim(text.substr(arrow + 2));
        // An empty topic, or one with control characters, is not marked as a help topic, and the
        // text is then not tried as a web address.
        if (!r.Topic.empty() && !hasControlCharacters(r.Topic))
            r.LinkKind = THintLink::Kind::HelpTopic;
        return r;
    }
    // Target is filled only for web addresses.
    if (isWebAddress(text)) {
        r.LinkKind = THintLink::Kind::Web;
        r.Target = std::string(text);
    }
    return r;
}

TFormHint::TFormHint(TSymDatabase& db, QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_db(db) {
    setObjectName("FormHint");
    // It must never take the focus from the editor the user is typing in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    // Arial at 8 points where installed, else the application's font family at that size.
    QFont f(QFontDatabase::families().contains("Arial") ? QString("Arial")
                                                        : QGuiApplication::font().family());
    f.setPointSize(8);
    setFont(f);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kHintBackground);
    pal.setColor(QPalette::Base, kHintBackground);
    pal.setColor(QPalette::WindowText, Qt::black);
    pal.setColor(QPalette::Text, Qt::black);
    pal.setColor(QPalette::Link, Qt::black);
    setPalette(pal);

    // The browser shows the hint's HTML with links clickable by mouse but nothing else; scroll
    // bars are off because the window is sized to the text.
    m_html = new THintBrowser(this);
    m_html->setObjectName("HTML");
    m_html->setFont(f);
    m_html->setPalette(pal);
    m_html->setFrameShape(QFrame::NoFrame);
    m_html->setFocusPolicy(Qt::NoFocus);
    m_html->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_html->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_html->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    m_html->setOpenLinks(false);
    m_html->setOpenExternalLinks(false);
    m_html->document()->setDocumentMargin(0);
    m_html->document()->setDefaultFont(f);
    m_html->document()->setDefaultStyleSheet("a { color: black; }");
    // The browser's own background is transparent so the rounded border painted by the hint stays
    // visible round it.
    m_html->viewport()->setAutoFillBackground(false);
    m_html->setStyleSheet("QTextBrowser { background: transparent; }");
    // A clicked link is handled by OpenLink instead of being followed by the browser.
    connect(m_html, &QTextBrowser::anchorClicked, this,
            [this](const QUrl& url) { OpenLink(url.toString()); });

    m_shadow = new THintShadow(this);

    m_timer = new QTimer(this);
    m_timer->setInterval(kFadeIntervalMs);
    connect(m_timer, &QTimer::timeout, this, [this] { tick(); });
}

TFormHint::~TFormHint() = default;

// Only the xcb and wayland platforms fade; everywhere else the hint appears and disappears at
// once.
bool TFormHint::TranslucencyAvailable() {
    const QString platform = QGuiApplication::platformName();
    return platform == "xcb" || platform == "wayland";
}

// Returns false, keeping the previous keyword and size, when the database has no item or only a
// blank hint.
bool TFormHint::SetKeyword(const QString& keyword) {
    const TSymDatabaseItem* item = m_db.FindItem(keyword.toStdString());
    if (!item || plat::trimView(item->Hint).empty())
        return false;
    Keyword = keyword;
    const QString hint = fromDatabaseText(item->Hint);
    HintHtml = hint + "<br>end";

    // Lay the text out wide, then take its extent: the top of the trailing "end" line is
    // where the hint's own text stops.
    m_html->resize(kLayoutSize, kLayoutSize);
    // The browser and the layout width are both set to 1024 so that lines only break where the
    // hint's HTML breaks them.
    QTextDocument* doc = m_html->document();
    doc->setHtml(HintHtml);
    doc->setTextWidth(kLayoutSize);
    QAbstractTextDocumentLayout* layout = doc->documentLayout();
    qreal maxX = 0;
    qreal endY = 0;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        const QRectF blockRect = layout->blockBoundingRect(b);
        const QTextLayout* tl = b.layout();
        for (int i = 0; tl && i < tl->lineCount(); ++i) {
            const QTextLine line = tl->lineAt(i);
            // maxX is the furthest any line reaches right; endY ends as the top of the last line,
            // the trailing "end".
            maxX = std::max(maxX, blockRect.left() + line.x() + line.naturalTextWidth());
            endY = blockRect.top() + line.y();
        }
    }
    // The measuring text is gone again; the viewer shows the hint itself.
    doc->setHtml(hint);
    // The text sits 8 pixels from the left and 4 from the top, with 14 more pixels on the right.
    const int left = 8;
    const int top = 4;
    // For maxX 100.2 and endY 30 the rectangle runs from (8, 4) to (123, 34), 116 by 31 pixels, as
    // QRect counts both corner points.
    const QRect text(QPoint(left, top),
                     QPoint(int(std::ceil(maxX)) + left + 14, top + int(std::ceil(endY))));
    m_html->setGeometry(text);
    doc->setTextWidth(text.width());
    // The window adds 10 pixels of width and 9 of height around that rectangle, 126 by 40 in the
    // example.
    resize(text.width() + 10, text.height() + 9);
    return true;
}

// Puts the hint at the given point, moved so it fits inside Bounds, and remembers the point and
// the editor line.
void TFormHint::PlaceAt(int line, int x, int y) {
    // With Bounds 0 to 800 wide, a 200-pixel hint at x 700 would end at 900, so it moves to 700 -
    // 208 = 492, left of the point.
    if (x + width() > Bounds.x() + Bounds.width())
        x -= width() + 8;
    // When it would run past the bottom it goes above the line: with TextHeight 16, height 40 and
    // y 590 beyond a bottom of 600, y becomes 590 - 40 - 16 - 4 = 530.
    if (y + height() > Bounds.y() + Bounds.height())
        y -= height() + TextHeight + TextHeight / 4;
    else
        y += TextHeight / 4;
    move(x, y);
    // The mask is set after the move so the shadow takes the same shape.
    applyRegion();
    LastPos = QPoint(x, y);
    LastLine = line;
}

void TFormHint::ShowHint() {
    Alpha = 0;
    FadingIn = true;
    // The window is made fully transparent before it is shown so it does not flash at full
    // strength before the first tick.
    if (TranslucencyAvailable()) {
        applyAlpha();
        show();
        m_timer->start();
    } else {
        // Without translucency any running fade is stopped and the hint is shown at full strength.
        m_timer->stop();
        Alpha = 255;
        show();
    }
    raise();
}

bool TFormHint::ShowAgain(int line) {
    // Only a hint for the same line, placed before at a point with positive coordinates, is shown
    // again.
    if (line != LastLine || LastPos.x() <= 0 || LastPos.y() <= 0)
        return false;
    move(LastPos);
    applyRegion();
    ShowHint();
    return true;
}

bool TFormHint::OpenHelp() {
    return OpenHelpOf(Keyword);
}

// Uses the item's HelpFile and HelpTopic; an item without a help file opens nothing.
bool TFormHint::OpenHelpOf(const QString& keyword) {
    const TSymDatabaseItem* item = m_db.FindItem(keyword.toStdString());
    if (!item || plat::trimView(item->HelpFile).empty())
        return false;
    // The topic of the help file beside the database that named it (Folder + HelpFile).
    if (!plat::trimView(item->HelpTopic).empty())
        return ShowHelpTopic(helpFileIn(item->Folder, item->HelpFile), "WindowContext",
                             plat::trim(item->HelpTopic));
    const std::string file = plat::trim(item->HelpFile);
    // Without a topic, HelpFile is either a web address or a topic of the environment's help.
    if (isWebAddress(file))
        return plat::openWithSystem(file);
    return ShowHelpTopic(HelpFileName(), "WindowContext", file);
}

void TFormHint::HideHint() {
    if (!isVisible())
        return;
    // With translucency the hint fades out and tick hides it when Alpha reaches 0.
    if (TranslucencyAvailable()) {
        FadingIn = false;
        m_timer->start();
    } else {
        m_timer->stop();
        Alpha = 0;
        FadingIn = false;
        hide();
    }
}

// Whatever the link, and whether it opened or not, the hint is hidden afterwards.
bool TFormHint::OpenLink(const QString& link) {
    const THintLink l = ClassifyHintLink(link.toStdString());
    bool opened = false;
    switch (l.LinkKind) {
    case THintLink::Kind::HelpTopic:
        // Help links in hint text are looked for in the program's folder, not in a database's
        // folder.
        opened = ShowHelpTopic(helpFileIn(GetAppFolder(), l.File), "WindowContext", l.Topic);
        break;
    case THintLink::Kind::Web:
        opened = plat::openWithSystem(l.Target);
        break;
    case THintLink::Kind::Refused:
        break;
    }
    HideHint();
    return opened;
}

void TFormHint::tick() {
    if (FadingIn) {
        // The timer stops at full strength; from 250 the step is capped at 255.
        Alpha = std::min(255, Alpha + kFadeStep);
        if (Alpha >= 255)
            m_timer->stop();
    } else {
        // From 5 the step stops at 0, and the window and its shadow are hidden.
        Alpha = std::max(0, Alpha - kFadeStep);
        if (Alpha <= 0) {
            m_timer->stop();
            hide();
        }
    }
    applyAlpha();
}

void TFormHint::applyAlpha() {
    setWindowOpacity(Alpha / 255.0);
    // The shadow follows the fade at 0.35 of the hint's opacity: Alpha 255 gives 0.35, Alpha 128
    // about 0.18.
    m_shadow->setWindowOpacity(kShadowStrength * Alpha / 255.0);
}

// The shadow is the hint's size and shape, shifted by kShadowOffset right and down.
void TFormHint::followWithShadow() {
    m_shadow->setGeometry(
        QRect(geometry().topLeft() + QPoint(kShadowOffset, kShadowOffset), size()));
    m_shadow->setMask(mask());
}

void TFormHint::moveEvent(QMoveEvent* e) {
    QWidget::moveEvent(e);
    followWithShadow();
}

void TFormHint::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    followWithShadow();
}

// The shadow is shown with the hint, then the hint is raised above it.
void TFormHint::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    followWithShadow();
    m_shadow->show();
    raise();
}

void TFormHint::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    m_shadow->hide();
}

// The corners are rounded with a radius of 4.5 pixels; the mask is a polygon made from that path.
void TFormHint::applyRegion() {
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, width(), height()), kCornerDiameter / 2.0,
                        kCornerDiameter / 2.0);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
    // A new mask causes no move or resize event, so the shadow is updated here.
    followWithShadow();
}

// Paints the background, then a 1-pixel black rounded border; the half-pixel inset puts the line
// on whole pixels with antialiasing on.
void TFormHint::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), kHintBackground);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(0.5, 0.5, width() - 1, height() - 1), kCornerDiameter / 2.0,
                      kCornerDiameter / 2.0);
}
