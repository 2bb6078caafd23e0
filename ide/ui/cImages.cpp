/*
 * Draws the environment's icons and status images in code with QPainter, on a grid of 16 units
 * scaled to the requested size. TorvexIcon paints a named icon at 16, 24 and 32 pixels for device
 * pixel ratios 1 and 2, desaturates it if gray is asked for, and caches the QIcon by name, gray
 * flag and palette darkness. The palette-dependent colours come from a TInk chosen by
 * IconsForDarkPalette; the other colours are fixed constants. StatusImage draws status and panel
 * images again on every call, at the screen's ratio. CompletionImage draws a lettered badge for a
 * completion kind.
 */
#include "ui/cImages.h"

#include "options/cColorScheme.h"

#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <algorithm>
#include <functional>
#include <iterator>

namespace {

// Fixed colours, the same on every palette; only the two TInk sets switch with a dark palette.
const QColor kNavy(0x1F, 0x3A, 0x7A);
const QColor kGreen(0x2E, 0x8B, 0x3E);
const QColor kRed(0xC0, 0x30, 0x30);
const QColor kAmber(0xE0, 0xA0, 0x20);
const QColor kPaper(0xFA, 0xFA, 0xF5);
const QColor kInk(0x40, 0x40, 0x40);

/// The colours of an icon that depend on the palette: its lines and outlines, and the blue of
/// lone arrows and text lines. On a dark palette the light palette's would vanish into the
/// window.
struct TInk {
    QColor Line;
    QColor Blue;
};
const TInk kInkForLight{kInk, kNavy};
const TInk kInkForDark{QColor(0xD0, 0xD0, 0xD0), QColor(0x7A, 0xA8, 0xE8)};

// The sheet's top-right corner is cut at 30% of its width: R(3, 1, 10, 14) at 16 pixels gives a
// 3-pixel fold. The 1-wide pen is not multiplied by the unit, so the outline stays one pixel at
// every icon size.
void page(QPainter& p, QRectF r, const QColor& fill = kPaper, const QColor& ink = kInk) {
    QPainterPath path;
    const qreal fold = r.width() * 0.3;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setPen(QPen(ink, 1));
    p.setBrush(fill);
    p.drawPath(path);
}

// l runs from the tip back toward the tail. Turning copies of it by 35 degrees either way gives
// the two barbs, each 2.2 line widths long: a 2u arrow at 16 pixels has 4.4-pixel barbs.
void arrow(QPainter& p, QPointF from, QPointF to, const QColor& c, qreal w) {
    p.setPen(QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(from, to);
    QLineF l(to, from);
    QLineF a = l;
    a.setLength(w * 2.2);
    a.setAngle(l.angle() + 35);
    QLineF b = l;
    b.setLength(w * 2.2);
    b.setAngle(l.angle() - 35);
    p.drawLine(a);
    p.drawLine(b);
}

// Lines are spaced evenly with y = top + (i + 1) * height / (n + 1). Every odd line is 30%
// shorter. For n = 3 on a rect 10 high starting at 1, the lines fall at 3.5, 6 and 8.5.
void textLines(QPainter& p, QRectF r, int n, const QColor& blue) {
    p.setPen(QPen(blue, 1));
    for (int i = 0; i < n; ++i) {
        qreal y = r.top() + (i + 1) * r.height() / (n + 1);
        p.drawLine(QPointF(r.left(), y), QPointF(r.right() - (i % 2) * r.width() * 0.3, y));
    }
}

// u is one grid unit, s / 16. At 24 pixels u is 1.5, so R(3, 1, 10, 14) becomes (4.5, 1.5, 15,
// 21). A name not matched below paints nothing, which leaves a transparent pixmap.
void paintIcon(QPainter& p, const QString& name, qreal s, const TInk& ink) {
    p.setRenderHint(QPainter::Antialiasing);
    const qreal u = s / 16.0;
    auto R = [u](qreal x, qreal y, qreal w, qreal h) { return QRectF(x * u, y * u, w * u, h * u); };
    auto P = [u](qreal x, qreal y) { return QPointF(x * u, y * u); };
    // "pageactive" differs from "page" only in its pale yellow fill. "new" adds an amber plus over
    // the sheet's lower right.
    if (name == "new" || name == "page" || name == "pageactive") {
        page(p, R(3, 1, 10, 14), name == "pageactive" ? QColor(0xFF, 0xF4, 0xC0) : kPaper,
             ink.Line);
        if (name == "new") {
            p.setPen(QPen(kAmber, 2 * u));
            p.drawLine(P(11, 10), P(15, 10));
            p.drawLine(P(13, 8), P(13, 12));
        }
    } else if (name == "open") {
        p.setPen(QPen(ink.Line, 1));
        p.setBrush(QColor(0xE8, 0xC0, 0x60));
        p.drawRect(R(1, 4, 13, 10));
        p.setBrush(QColor(0xF5, 0xD8, 0x80));
        QPolygonF front{P(3, 7), P(15, 7), P(13, 14), P(1, 14)};
        p.drawPolygon(front);
    } else if (name == "save") {
        p.setPen(QPen(ink.Line, 1));
        p.setBrush(kNavy);
        p.drawRoundedRect(R(1.5, 1.5, 13, 13), u, u);
        p.setBrush(kPaper);
        p.drawRect(R(4, 2, 8, 5));
        p.setBrush(QColor(0xB0, 0xB0, 0xB0));
        p.drawRect(R(4, 10, 8, 4.5));
    } else if (name == "cut") {
        p.setPen(QPen(ink.Line, 1.5 * u));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(R(2, 10, 4, 4));
        p.drawEllipse(R(10, 10, 4, 4));
        p.drawLine(P(5, 10), P(11, 2));
        p.drawLine(P(11, 10), P(5, 2));
    } else if (name == "copy") {
        page(p, R(1, 1, 9, 11), kPaper, ink.Line);
        page(p, R(6, 4, 9, 11), kPaper, ink.Line);
    } else if (name == "paste") {
        p.setPen(QPen(ink.Line, 1));
        p.setBrush(QColor(0xC0, 0x90, 0x50));
        p.drawRoundedRect(R(2, 2, 10, 13), u, u);
        page(p, R(7, 6, 8, 9), kPaper, ink.Line);
    } else if (name == "undo" || name == "back") {
        arrow(p, P(14, 8), P(2, 8), name == "undo" ? ink.Blue : kGreen, 2 * u);
    } else if (name == "redo" || name == "forward") {
        arrow(p, P(2, 8), P(14, 8), name == "redo" ? ink.Blue : kGreen, 2 * u);
    } else if (name == "print") {
        p.setPen(QPen(ink.Line, 1));
        p.setBrush(kPaper);
        p.drawRect(R(4, 1, 8, 6));
        p.setBrush(QColor(0x90, 0x90, 0x90));
        p.drawRoundedRect(R(1, 6, 14, 6), u, u);
        p.setBrush(kPaper);
        p.drawRect(R(4, 10, 8, 5));
    } else if (name == "compile" || name == "compileprogram" || name == "program") {
        // A chip with pins; compile adds a gear-like arrow, program a lightning stroke.
        p.setPen(QPen(ink.Line, 1));
        p.setBrush(QColor(0x30, 0x30, 0x30));
        p.drawRect(R(4, 3, 8, 10));
        p.setPen(QPen(QColor(0xA0, 0xA0, 0xA0), 1.2 * u));
        for (int i = 0; i < 4; ++i) {
            p.drawLine(P(2, 4.5 + i * 2.3), P(4, 4.5 + i * 2.3));
            p.drawLine(P(12, 4.5 + i * 2.3), P(14, 4.5 + i * 2.3));
        }
        // "compile" gets only the play triangle and "program" only the bolt. "compileprogram" gets
        // both, with the bolt painted over the triangle.
        if (name != "program") {
            p.setPen(Qt::NoPen);
            p.setBrush(kGreen);
            QPolygonF play{P(6, 5), P(11, 8), P(6, 11)};
            p.drawPolygon(play);
        }
        if (name != "compile") {
            p.setPen(Qt::NoPen);
            p.setBrush(kAmber);
            QPolygonF bolt{P(10, 0), P(6, 8), P(9, 8), P(7, 16), P(13, 6), P(10, 6), P(12, 0)};
            p.drawPolygon(bolt);
        }
    } else if (name == "read" || name == "verify" || name == "erase" || name == "information") {
        p.setPen(QPen(ink.Line, 1));
        p.setBrush(QColor(0x30, 0x30, 0x30));
        p.drawRect(R(1, 5, 7, 9));
        // "information" is the only name that reaches the last branch, so it takes amber.
        QColor c = name == "read"     ? ink.Blue
                   : name == "verify" ? kGreen
                   : name == "erase"  ? kRed
                                      : kAmber;
        // This pen serves the verify, erase and information strokes. The read arrow sets a pen of
        // its own.
        p.setPen(QPen(c, 2 * u, Qt::SolidLine, Qt::RoundCap));
        if (name == "read") {
            arrow(p, P(8, 9), P(15, 9), c, 1.6 * u);
        } else if (name == "verify") {
            p.drawLine(P(9, 9), P(11, 12));
            p.drawLine(P(11, 12), P(15, 4));
        } else if (name == "erase") {
            p.drawLine(P(10, 5), P(15, 11));
            p.drawLine(P(15, 5), P(10, 11));
        } else {
            p.setBrush(c);
            p.drawEllipse(R(10, 2, 5, 5));
            p.drawLine(P(12.5, 9), P(12.5, 14));
        }
    } else if (name == "find" || name == "replace") {
        // The text lines are drawn first so that the lens paints over them.
        if (name == "replace")
            textLines(p, R(1, 1, 9, 10), 3, ink.Blue);
        p.setPen(QPen(ink.Line, 1.5 * u));
        p.setBrush(QColor(0xC8, 0xE0, 0xF8));
        p.drawEllipse(R(5, 3, 7, 7));
        p.setPen(QPen(ink.Line, 2.5 * u, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(P(11, 9), P(15, 14));
    } else if (name == "indent" || name == "outdent") {
        textLines(p, R(6, 1, 9, 14), 4, ink.Blue);
        bool in = name == "indent";
        // indent draws the arrow from x 1 to x 5, pointing right toward the lines; outdent draws
        // it the other way.
        arrow(p, P(in ? 1 : 5, 8), P(in ? 5 : 1, 8), kGreen, 1.5 * u);
    } else if (name == "comment" || name == "uncomment") {
        textLines(p, R(5, 1, 10, 14), 4, ink.Blue);
        p.setPen(QPen(name == "comment" ? kGreen : kRed, 2 * u, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(P(2, 3), P(3, 6));
        if (name == "uncomment") {
            p.drawLine(P(1, 10), P(4, 14));
            p.drawLine(P(4, 10), P(1, 14));
        }
    } else if (name == "close") {
        p.setPen(QPen(ink.Line, 1.6 * u, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(P(4, 4), P(12, 12));
        p.drawLine(P(12, 4), P(4, 12));
    } else if (name == "dropdown") {
        p.setPen(Qt::NoPen);
        p.setBrush(ink.Line);
        QPolygonF tri{P(4, 6), P(12, 6), P(8, 11)};
        p.drawPolygon(tri);
    } else if (name == "readonly") {
        p.setPen(QPen(ink.Line, 1.2 * u));
        p.setBrush(Qt::NoBrush);
        // Arc angles are in sixteenths of a degree, so 0 to 180 * 16 is the upper half of the
        // ellipse: the lock's shackle.
        p.drawArc(R(5, 1, 6, 8), 0, 180 * 16);
        p.drawLine(P(5, 5), P(5, 7));
        p.drawLine(P(11, 5), P(11, 7));
        p.setBrush(kAmber);
        p.drawRect(R(3, 7, 10, 8));
    } else if (name == "plugin") {
        p.setPen(QPen(ink.Line, 1));
        p.setBrush(QColor(0x70, 0x90, 0xC0));
        p.drawRoundedRect(R(2, 5, 12, 9), u, u);
        p.setBrush(ink.Line);
        p.drawRect(R(5, 1, 2, 4));
        p.drawRect(R(9, 1, 2, 4));
    }
}

// index is the numeric value of a TStatusImage or TPanelImage. Values 0 to 4 are the first panel's
// images, and 5 and 6 match TPanelImage's Caret and Update. Any other value draws nothing. Apart
// from the caret, these images use fixed colours whatever the palette.
void paintStatus(QPainter& p, int index, qreal s) {
    p.setRenderHint(QPainter::Antialiasing);
    const qreal u = s / 16.0;
    auto R = [u](qreal x, qreal y, qreal w, qreal h) { return QRectF(x * u, y * u, w * u, h * u); };
    auto P = [u](qreal x, qreal y) { return QPointF(x * u, y * u); };
    switch (index) {
    case 0: // ready: a green tick in a circle
        p.setPen(Qt::NoPen);
        p.setBrush(kGreen);
        p.drawEllipse(R(1, 1, 14, 14));
        p.setPen(QPen(Qt::white, 2 * u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF{P(4.5, 8), P(7, 10.5), P(11.5, 5.5)});
        break;
    case 1: // busy: an hourglass
        p.setPen(QPen(kInk, 1));
        p.setBrush(kAmber);
        p.drawPolygon(QPolygonF{P(3, 1), P(13, 1), P(8, 8), P(13, 15), P(3, 15), P(8, 8)});
        break;
    case 2: // warnings: a yellow triangle
        p.setPen(QPen(kInk, 1));
        p.setBrush(kAmber);
        p.drawPolygon(QPolygonF{P(8, 1), P(15, 14.5), P(1, 14.5)});
        p.setPen(QPen(kInk, 1.8 * u, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(P(8, 5.5), P(8, 10));
        p.drawPoint(P(8, 12.5));
        break;
    case 3: // error: a red circle with a cross
        p.setPen(Qt::NoPen);
        p.setBrush(kRed);
        p.drawEllipse(R(1, 1, 14, 14));
        p.setPen(QPen(Qt::white, 2 * u, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(P(5, 5), P(11, 11));
        p.drawLine(P(11, 5), P(5, 11));
        break;
    case 4: // duplicates: two overlapping pages
        page(p, R(1, 1, 9, 11), QColor(0xFF, 0xE0, 0xE0));
        page(p, R(6, 4, 9, 11), QColor(0xFF, 0xE0, 0xE0));
        break;
    case 5: // caret, on the status bar's window colour
        // The palette is read at drawing time. Status images are never cached, so each call
        // follows the palette as it is now.
        p.setPen(QPen((IconsForDarkPalette() ? kInkForDark : kInkForLight).Blue, 1.6 * u));
        p.drawLine(P(8, 2), P(8, 14));
        p.drawLine(P(5, 2), P(11, 2));
        p.drawLine(P(5, 14), P(11, 14));
        break;
    case 6: // update: a globe
        p.setPen(QPen(kNavy, 1.2 * u));
        p.setBrush(QColor(0xC8, 0xE0, 0xF8));
        p.drawEllipse(R(1, 1, 14, 14));
        p.drawEllipse(R(5, 1, 6, 14));
        p.drawLine(P(1, 8), P(15, 8));
        break;
    default:
        break;
    }
}

/// size is in device-independent pixels; the pixmap holds dpr times as many.
QPixmap render(qreal size, const std::function<void(QPainter&)>& fn, qreal dpr = 1) {
    // Rounded to the nearest device pixel: size 16 at ratio 1.5 gives 24 pixels, and 24 at 1.25
    // gives 30.
    QPixmap pm{int(size * dpr + 0.5), int(size * dpr + 0.5)};
    // With the ratio set, the painter works in device-independent pixels, so the paint functions
    // never see dpr.
    pm.setDevicePixelRatio(dpr);
    // Cleared first so that whatever the icon does not paint stays see-through.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    fn(p);
    return pm;
}

} // namespace

// Each pixel takes its qGray value, weighted 11:16:5 over 32, in all three channels, and alpha is
// kept. The red C0,30,30 becomes (192·11 + 48·16 + 48·5) / 32 = 97. Converting to ARGB32 first
// lets each scan line be read as an array of QRgb.
QPixmap Desaturate(const QPixmap& pm) {
    QImage img = pm.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            int g = qGray(line[x]);
            line[x] = qRgba(g, g, g, qAlpha(line[x]));
        }
    }
    return QPixmap::fromImage(img);
}

// Decided from the Window colour of the application's current palette.
bool IconsForDarkPalette() {
    const QColor w = QGuiApplication::palette().color(QPalette::Window);
    return IsDarkColor(uint8_t(w.red()), uint8_t(w.green()), uint8_t(w.blue()));
}

QIcon TorvexIcon(const QString& name, bool gray) {
    // The cache lives for the whole program and is never emptied. The key holds the palette
    // darkness, so after a palette change new icons are drawn instead of stale ones being
    // returned. The gray "save" icon on a dark palette has the key "save#g#d".
    static QHash<QString, QIcon> cache;
    const bool dark = IconsForDarkPalette();
    const QString key = name + (gray ? "#g" : "") + (dark ? "#d" : "");
    auto it = cache.find(key);
    if (it != cache.end())
        return *it;
    QIcon icon;
    // Drawn for screens of one and two device pixels per pixel, so nothing is scaled up.
    for (qreal dpr : {1.0, 2.0})
        for (int size : {16, 24, 32}) {
            // Three sizes at two ratios make six pixmaps per icon. QIcon picks among them by
            // requested size and screen ratio.
            QPixmap pm = render(
                size,
                [&](QPainter& p) { paintIcon(p, name, size, dark ? kInkForDark : kInkForLight); },
                dpr);
            // Gray is applied after drawing, so the ink and fixed colours all turn gray alike.
            icon.addPixmap(gray ? Desaturate(pm) : pm);
        }
    cache.insert(key, icon);
    return icon;
}

namespace {

/// Status images are shown as pixmaps: drawn for the screen's device pixels.
qreal screenRatio() {
    // Before an application object exists, the ratio is 1. A ratio below 1 is raised to 1.
    return qApp ? std::max<qreal>(1.0, qApp->devicePixelRatio()) : 1.0;
}

} // namespace

// Drawn again on each call with no cache, at the size given in device-independent pixels.
QPixmap StatusImage(TStatusImage image, int size) {
    return render(
        size, [&](QPainter& p) { paintStatus(p, int(image), size); }, screenRatio());
}

// Shares paintStatus with the overload above. TPanelImage's values 5 and 6 pick the caret and
// globe cases.
QPixmap StatusImage(TPanelImage image, int size) {
    return render(
        size, [&](QPainter& p) { paintStatus(p, int(image), size); }, screenRatio());
}

// Unlike render, the pixmap has no device pixel ratio: it is exactly px device pixels square.
QPixmap CompletionImage(TCompletionKind kind, int px) {
    // Letter badges in the explorer's colours for declared names; keywords in slate.
    struct Badge {
        QColor fill;
        const char* letter;
    };
    static const Badge kBadges[] = {
        {QColor(0x4A, 0x55, 0x68), "K"}, // keyword
        {QColor(0x80, 0x20, 0x20), "#"}, // preprocessor
        {QColor(0x1F, 0x3A, 0x7A), "A"}, // assembler keyword
        {QColor(0x7B, 0x4F, 0xB0), "D"}, // declare keyword
        {QColor(0x2F, 0x6D, 0xC0), "R"}, // register
        {QColor(0x1C, 0x9A, 0x9A), "B"}, // bit name
        {QColor(0x7B, 0x4F, 0xB0), "D"}, // declare
        {QColor(0x2E, 0x8B, 0x3E), "C"}, // constant
        {QColor(0x2F, 0x6D, 0xC0), "V"}, // variable
        {QColor(0x1C, 0x9A, 0x9A), "A"}, // alias
        {QColor(0xE0, 0x84, 0x1C), "L"}, // label
        {QColor(0x9A, 0x65, 0x2E), "T"}, // data label
        {QColor(0xC0, 0x30, 0x30), "M"}, // macro
    };
    // The table is indexed by the kind's numeric value, so its order must follow TCompletionKind.
    // A value past the end takes the last badge, the macro one.
    const Badge& b = kBadges[std::min<size_t>(size_t(kind), std::size(kBadges) - 1)];
    QPixmap pm(px, px);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Scaling the painter turns the 16-unit grid into px pixels, pen widths and font included. At
    // px = 20 the scale is 1.25.
    p.scale(px / 16.0, px / 16.0);
    // The outline is the fill darkened by the factor 140, which divides its value by 1.4.
    p.setPen(QPen(b.fill.darker(140), 1));
    p.setBrush(b.fill);
    p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 3, 3);
    QFont f;
    // Eleven of the 16 grid units, so the letter scales with px along with the badge.
    f.setPixelSize(11);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    // Centred on the whole 16-unit square rather than the inset badge; both share the same centre.
    p.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, QString::fromLatin1(b.letter));
    return pm;
}
