#include "QtTestSupport.h"

#include <QPainter>
#include <QPixmap>
#include <cstdlib>

namespace testing_support {

QApplication* qtApp() {
    static int argc = 1;
    static char name[] = "torvex-test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

bool waitFor(const std::function<bool()>& pred, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > timeoutMs)
            return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(5);
    }
    return true;
}

void shot(QWidget& w, const char* name, const std::function<bool(const QWidget*)>& over) {
    const char* dir = std::getenv("TORVEX_SHOT_DIR");
    if (!dir)
        return;
    QPixmap picture = w.grab();
    if (over) {
        QPainter p(&picture);
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top != &w && top->isVisible() && over(top))
                p.drawPixmap(w.mapFromGlobal(top->mapToGlobal(QPoint(0, 0))), top->grab());
    }
    picture.save(QString(dir) + "/" + name + ".png");
}

bool GrayOnly(const QIcon& icon) {
    const QImage img = icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (c.alpha() > 0 && (c.red() != c.green() || c.green() != c.blue()))
                return false;
        }
    return true;
}

} // namespace testing_support
