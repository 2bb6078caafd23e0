#include "ui/cDockLook.h"

#include <QEvent>
#include <QLinearGradient>
#include <QMainWindow>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionToolBar>
#include <QToolBar>
#include <algorithm>

namespace {

QColor face(const QPalette& palette) {
    return palette.color(QPalette::Button);
}

/// A dark desktop's palette: the button text is lighter than the button face.
bool darkFace(const QPalette& palette) {
    return palette.color(QPalette::ButtonText).lightnessF() > face(palette).lightnessF();
}

QColor shadow(const QPalette& palette) {
    return palette.color(QPalette::Dark);
}

/// Paints a toolbar's handle only: the dock behind it shows through.
class TToolbarPainter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        auto* tb = qobject_cast<QToolBar*>(watched);
        if (!tb || e->type() != QEvent::Paint || !DockLookPainted(*tb->style()) ||
            !qobject_cast<QMainWindow*>(tb->parentWidget()))
            return false;
        QPainter p(tb);
        QStyleOptionToolBar opt;
        opt.initFrom(tb);
        opt.toolBarArea = Qt::TopToolBarArea;
        opt.state |= QStyle::State_Horizontal;
        opt.features = tb->isMovable() ? QStyleOptionToolBar::Movable : QStyleOptionToolBar::None;
        opt.rect = tb->style()->subElementRect(QStyle::SE_ToolBarHandle, &opt, tb);
        if (tb->isMovable() && opt.rect.isValid())
            tb->style()->drawPrimitive(QStyle::PE_IndicatorToolBarHandle, &opt, &p, tb);
        return true;
    }
};

class TDockSplitterHandle : public QSplitterHandle {
public:
    using QSplitterHandle::QSplitterHandle;

protected:
    void paintEvent(QPaintEvent* e) override {
        QSplitterHandle::paintEvent(e);
        QPainter p(this);
        p.setPen(shadow(palette()));
        if (orientation() == Qt::Horizontal)
            p.drawLine(width() - 1, 0, width() - 1, height() - 1);
        else
            p.drawLine(0, height() - 1, width() - 1, height() - 1);
    }
};

} // namespace

bool DockLookPainted(const QStyle& style) {
    const QString name = style.name().toLower();
    return name == "fusion" || name == "windows";
}

QColor DockLightColor(const QPalette& palette) {
    const QColor f = face(palette);
    if (!darkFace(palette))
        return QColor::fromHslF(f.hslHueF(), f.hslSaturationF(), 0.9);
    // A fixed light start would put the palette's light text on a light ground: on a dark
    // face the gradient rises only a sixth of the way towards the text's lightness.
    const float text = palette.color(QPalette::ButtonText).lightnessF();
    const float lightness = f.lightnessF() + (text - f.lightnessF()) / 6;
    return QColor::fromHslF(f.hslHueF(), f.hslSaturationF(), lightness);
}

QColor DockColorAt(const QPalette& palette, int x, int windowWidth) {
    const QColor f = face(palette);
    const int half = windowWidth / 2;
    if (half <= 0 || x >= half)
        return f;
    const QColor l = DockLightColor(palette);
    const double t = x <= 0 ? 0.0 : double(x) / half;
    auto mix = [t](float a, float b) { return a + (b - a) * t; };
    return QColor::fromRgbF(mix(l.redF(), f.redF()), mix(l.greenF(), f.greenF()),
                            mix(l.blueF(), f.blueF()));
}

void PaintDock(QPainter& p, const QRect& area, const QPalette& palette, int windowWidth) {
    p.fillRect(area, face(palette));
    const int half = windowWidth / 2;
    if (half <= 0)
        return;
    QLinearGradient g(0, 0, half, 0);
    g.setColorAt(0, DockLightColor(palette));
    g.setColorAt(1, face(palette));
    p.fillRect(QRect(area.left(), area.top(), std::min(half, area.right() + 1) - area.left(),
                     area.height()),
               g);
}

void PaintTitleBar(QPainter& p, QWidget& title) {
    const QPalette& pal = title.palette();
    const QRect r = title.rect();
    if (DockLookPainted(*title.style())) {
        p.fillRect(r, face(pal));
        // The gradient starts with the dock's colour above the title's left edge and reaches
        // the button face halfway across the title.
        QWidget* window = title.window();
        const int x = title.mapTo(window, QPoint(0, 0)).x();
        QLinearGradient g(0, 0, r.width() / 2.0, 0);
        g.setColorAt(0, DockColorAt(pal, x, window->width()));
        g.setColorAt(1, face(pal));
        p.fillRect(QRect(0, 0, r.width() / 2, r.height()), g);
    } else {
        QStyleOptionToolBar opt;
        opt.initFrom(&title);
        opt.toolBarArea = Qt::TopToolBarArea;
        opt.state |= QStyle::State_Horizontal;
        p.fillRect(r, pal.window());
        title.style()->drawControl(QStyle::CE_ToolBar, &opt, &p, &title);
    }
    p.setPen(shadow(pal));
    p.drawLine(0, r.height() - 1, r.width(), r.height() - 1);
}

void ShowDockThroughToolbar(QToolBar& toolbar) {
    toolbar.installEventFilter(new TToolbarPainter(&toolbar));
}

QSplitterHandle* TDockSplitter::createHandle() {
    return new TDockSplitterHandle(orientation(), this);
}
