#pragma once
// The look of the main window's dock and panels: the dock behind the menu bar and toolbars and
// the panels' title bars carry a horizontal gradient from a light tint of the button face to
// the button face across the window's left half, and the title bars and splitters end in a
// shadow line. Under a desktop theme's style the theme draws the dock and the title bars. The
// colours come from the palette at each paint, so a dark palette gives a dark dock at once.

#include <QColor>
#include <QSplitter>

class QPainter;
class QPalette;
class QStyle;
class QToolBar;
class QWidget;

/// True when the window draws its own dock look: the style is one of Qt's own (Fusion,
/// Windows), which bring no desktop theme; false under a desktop theme's style.
bool DockLookPainted(const QStyle& style);

/// The gradient's start: the button face's hue and saturation with the lightness 0.9; on a
/// dark palette (button text lighter than the face) the face's lightness raised a sixth of the
/// way towards the button text's, so light text keeps its contrast across the dock.
QColor DockLightColor(const QPalette& palette);
/// The dock's colour at x of a window windowWidth wide: the gradient across the left half,
/// the button face from the middle on.
QColor DockColorAt(const QPalette& palette, int x, int windowWidth);

/// Fills the dock area (window coordinates) of a window windowWidth wide.
void PaintDock(QPainter& p, const QRect& area, const QPalette& palette, int windowWidth);
/// A panel's title bar: the button face with, in the own look, the gradient from the dock's
/// colour at the title's left edge; in the theme's look its toolbar background. A shadow line
/// ends it at the bottom.
void PaintTitleBar(QPainter& p, QWidget& title);

/// The toolbar shows the dock through it (its own background is not drawn; its handle is).
void ShowDockThroughToolbar(QToolBar& toolbar);

/// A splitter whose handle ends in the shadow line: along the right edge of a handle between
/// panels side by side, along the bottom edge of one between panels above each other.
class TDockSplitter : public QSplitter {
public:
    using QSplitter::QSplitter;

protected:
    QSplitterHandle* createHandle() override;
};
