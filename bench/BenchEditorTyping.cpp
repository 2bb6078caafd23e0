// A keystroke near the start and near the end of a 100,000-line program, in our editor and,
// beside it in the same run, in the plain editor control.

#include "ui/cEditor.h"

#include "BenchQtApp.h"

#include <QApplication>
#include <QKeyEvent>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

QString bigProgram() {
    QString text;
    text.reserve(100000 * 36);
    for (int i = 0; i < 100000; ++i)
        text += QStringLiteral("    PORTB.0 = %1 ' line of the program\r\n").arg(i);
    return text;
}

template <class Editor> void typeAt(benchmark::State& state) {
    benchApp();
    static const QString text = bigProgram();
    auto ed = std::make_unique<Editor>();
    ed->setUtf8(true);
    ed->setText(text);
    ed->resize(800, 600);
    ed->show();
    QApplication::processEvents();
    ed->setCursorPosition(static_cast<int>(state.range(0)), 4);
    QApplication::processEvents();
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
        QApplication::sendEvent(ed->viewport(), &press);
        QApplication::processEvents();
    }
}

void BM_TypeTorvexEditor(benchmark::State& s) { typeAt<TEditor>(s); }
void BM_TypePlainEditor(benchmark::State& s) { typeAt<QsciScintilla>(s); }

} // namespace

BENCHMARK(BM_TypeTorvexEditor)->Arg(10)->Arg(99990)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypePlainEditor)->Arg(10)->Arg(99990)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
