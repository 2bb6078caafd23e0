#pragma once
// The editor control: QsciScintilla with the per-keystroke costs that grow with the caret's
// distance from the start of the text taken out, so a file of 100,000 lines types as fast at
// its end as at its start.
//
// Two things in the editor library count characters from the start of the text on every
// change: its accessibility support converts each insert, delete and caret move to a
// character offset, and it does so for every change notification it sees. The editor
// therefore (1) gives assistive technology a plain editable-text widget instead of the
// library's text interface, and (2) asks only for the notifications sent before a change,
// raising textChanged() itself once the change is done.

#include <Qsci/qsciscintilla.h>

class TEditor : public QsciScintilla {
    Q_OBJECT
public:
    explicit TEditor(QWidget* parent = nullptr);

private:
    void onModified(int position, int modificationType);
    bool m_changePending = false;
};
