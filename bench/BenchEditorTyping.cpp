// A keystroke near the start and near the end of a 100,000-line program, in our editor and,
// beside it in the same run, in the plain editor control; and at the last line of a
// 1,000,000-line program in our editor coloured by the BASIC lexer.

#include "language/SynHighlighterTORVEX.h"
#include "language/cSymDatabase.h"
#include "ui/TorvexLexer.h"
#include "ui/cEditor.h"

#include "BenchQtApp.h"

#include <QApplication>
#include <QKeyEvent>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

std::string bigProgram(int lines) {
    std::string text;
    text.reserve(size_t(lines) * 40);
    for (int i = 0; i < lines; ++i)
        text += "    PORTB.0 = " + std::to_string(i) + " ' line of the program\r\n";
    return text;
}

/// range(0): lines of the program; range(1): the line typed at (from 0).
template <class Editor> void typeAt(benchmark::State& state, bool coloured) {
    benchApp();
    const std::string text = bigProgram(int(state.range(0)));
    TSymDatabase db{"", ""};
    TSynTorvex highlighter{&db};
    auto ed = std::make_unique<Editor>();
    ed->setUtf8(true);
    if (coloured) {
        auto* lexer = new TTorvexLexer(highlighter, ed.get());
        ed->setLexer(lexer);
        lexer->ApplyAttributes();
    }
    ed->SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, text.size(), text.c_str());
    ed->resize(800, 600);
    ed->show();
    QApplication::processEvents();
    ed->setCursorPosition(static_cast<int>(state.range(1)), 4);
    QApplication::processEvents();
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
        QApplication::sendEvent(ed->viewport(), &press);
        QApplication::processEvents();
    }
}

void BM_TypeTorvexEditor(benchmark::State& s) {
    typeAt<TEditor>(s, false);
}
void BM_TypePlainEditor(benchmark::State& s) {
    typeAt<QsciScintilla>(s, false);
}
void BM_TypeColouredTorvexEditor(benchmark::State& s) {
    typeAt<TEditor>(s, true);
}

} // namespace

BENCHMARK(BM_TypeTorvexEditor)
    ->Args({100000, 10})
    ->Args({100000, 99990})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypePlainEditor)
    ->Args({100000, 10})
    ->Args({100000, 99990})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypeColouredTorvexEditor)
    ->Args({1000000, 10})
    ->Args({1000000, 999999})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
