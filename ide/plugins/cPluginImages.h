#pragma once
// The plug-ins' icon strips for menus and the plug-in toolbar: one slot per definition with
// ShowOnToolbar, the icon of a definition at its ImageIndex, 24 and 16 pixels high, each also
// at 60 % opacity. Qt's smooth scaling stands in for a windowed-sinc filter.

#include <QImage>
#include <QString>
#include <vector>

struct TPluginDefinition;

struct TPluginImageStrips {
    QImage Large;      ///< n x 24 by 24
    QImage LargeFaded; ///< the same at 60 % opacity
    QImage Small;      ///< n x 16 by 16
    QImage SmallFaded;
};

/// A plug-in icon (".ico": its first image; ".png"; ".svg" drawn at the size) as a 32-bit
/// image with alpha of size x size; a null image when the file cannot be read.
QImage LoadPluginIcon(const QString& file, int size);

/// Each pixel's alpha multiplied by percent / 100 and rounded; a percentage outside 0 ... 100
/// leaves the image unchanged.
QImage FadeImage(const QImage& image, int percent);

/// The four strips for the definitions in list order; slotCount is the number of definitions with
/// ShowOnToolbar. Every pixel without an icon stays fully transparent.
TPluginImageStrips BuildPluginStrips(const std::vector<const TPluginDefinition*>& definitions,
                                     int slotCount);
