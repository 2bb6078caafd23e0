/*
 * Loads plug-in icons as square ARGB32 images, lays them side by side into strips at ImageIndex
 * times the size, and makes faded copies by scaling each pixel's alpha. BuildPluginStrips starts
 * from fully transparent strips and calls LoadPluginIcon once per strip size for each definition
 * it draws. FadeImage runs only on the finished strips, so a faded slot always matches its
 * full-opacity slot.
 */
#include "plugins/cPluginImages.h"

#include "plugins/cPlugin.h"

#include <QImageReader>
#include <QPainter>
#include <cmath>

QImage LoadPluginIcon(const QString& file, int size) {
    QImageReader reader(file);
    // An SVG gets its target size before reading, so it is drawn at that resolution instead of
    // being scaled up as a bitmap afterwards.
    if (file.endsWith(".svg", Qt::CaseInsensitive))
        reader.setScaledSize(QSize(size, size));
    QImage img = reader.read(); // the first image of an ".ico"
    if (img.isNull())
        return {};
    img = img.convertToFormat(QImage::Format_ARGB32);
    // The aspect ratio is not kept: a 32 by 16 PNG becomes a stretched 24 by 24 or 16 by 16
    // square.
    if (img.width() != size || img.height() != size)
        img = img.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return img;
}

QImage FadeImage(const QImage& image, int percent) {
    if (percent < 0 || percent > 100 || image.isNull())
        return image;
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb p = line[x];
            // Only alpha changes, rounded to nearest; at 60 % an alpha of 255 becomes 153 and 128
            // becomes 77 (76.8 rounded).
            const int a = static_cast<int>(std::lround(qAlpha(p) * percent / 100.0));
            line[x] = qRgba(qRed(p), qGreen(p), qBlue(p), a);
        }
    }
    return out;
}

TPluginImageStrips BuildPluginStrips(const std::vector<const TPluginDefinition*>& definitions,
                                     int slotCount) {
    TPluginImageStrips s;
    auto blank = [slotCount](int size) {
        // The width is slotCount slots of size pixels; a negative slotCount gives a strip of zero
        // width instead of a negative size.
        QImage img(std::max(slotCount, 0) * size, size, QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        return img;
    };
    s.Large = blank(24);
    s.Small = blank(16);
    for (const TPluginDefinition* d : definitions) {
        // A definition draws nothing when it is not on the toolbar, has no icon, or has an
        // ImageIndex outside 0 to slotCount - 1; its slot stays transparent.
        if (!d->ShowOnToolbar || d->ImageIndex < 0 || d->ImageIndex >= slotCount || !d->HasIcon)
            continue;
        for (auto [strip, size] : {std::pair{&s.Large, 24}, std::pair{&s.Small, 16}}) {
            QImage icon = LoadPluginIcon(QString::fromStdString(d->IconFile), size);
            // A file that fails to load at one size leaves the slot empty in that strip only; the
            // other strip still tries its own load.
            if (icon.isNull())
                continue;
            QPainter p(strip);
            // Source mode copies the icon's pixels, alpha included, over the slot instead of
            // blending; two definitions with the same ImageIndex leave the later one's pixels.
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(d->ImageIndex * size, 0, icon);
        }
    }
    s.LargeFaded = FadeImage(s.Large, 60);
    s.SmallFaded = FadeImage(s.Small, 60);
    return s;
}
