#pragma once
// The environment's images, drawn in code so that the program needs no image files: toolbar
// and menu icons by name, the status images 0-6, and desaturated variants.

#include <QIcon>
#include <QPixmap>
#include <QString>

/// A toolbar/menu icon ("new", "open", "save", "cut", "copy", "paste", "undo", "redo", "print",
/// "compile", "compileprogram", "program", "read", "verify", "erase", "information", "find",
/// "replace", "indent", "outdent", "comment", "uncomment", "back", "forward", "close",
/// "dropdown", "readonly", "plugin", "page", "pageactive"), with 16 and 24 pixel sizes.
QIcon TorvexIcon(const QString& name, bool gray = false);
/// Status images: 0 ready, 1 busy, 2 warnings, 3 error, 4 duplicates, 5 caret, 6 update.
QPixmap StatusImage(int index, int size = 16);
/// The image desaturated (the "Gray Icons" look).
QPixmap Desaturate(const QPixmap& pm);
