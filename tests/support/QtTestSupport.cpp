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

} // namespace testing_support
