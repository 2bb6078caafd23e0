#pragma once
// The environment's images, drawn in code so that the program needs no image files: toolbar
// and menu icons by name, the status images, and desaturated variants.

#include "compiler/cCompileOutcome.h"
#include "explorer/cCompletion.h"

#include <QIcon>
#include <QPixmap>
#include <QString>

/// A toolbar/menu icon ("new", "open", "save", "cut", "copy", "paste", "undo", "redo", "print",
/// "compile", "compileprogram", "program", "read", "verify", "erase", "information", "find",
/// "replace", "indent", "outdent", "comment", "uncomment", "back", "forward", "close",
/// "dropdown", "readonly", "plugin", "page", "pageactive"), with 16 and 24 pixel sizes. Lines
/// and outlines are dark, or light while the application's palette is dark (then an icon made
/// before a palette change is out of date: the main window sets its icons again).
QIcon TorvexIcon(const QString& name, bool gray = false);
/// True when the icons are drawn for a dark palette: the application's window colour is dark.
bool IconsForDarkPalette();
/// The images of the status bar's other panels (after those of the first panel).
enum class TPanelImage : uint8_t { Caret = 5, Update = 6 };
/// The image of the status bar's first panel (the results window's faces use them too). The
/// caret is drawn for the application's palette as it is now, like the icons.
QPixmap StatusImage(TStatusImage image, int size = 16);
QPixmap StatusImage(TPanelImage image, int size = 16);
/// The icon of a completion entry's kind, px pixels square.
QPixmap CompletionImage(TCompletionKind kind, int px);
/// The image desaturated (the "Gray Icons" look).
QPixmap Desaturate(const QPixmap& pm);
