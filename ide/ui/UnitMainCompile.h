#pragma once
// The main window's compile and program commands: their state while a compilation runs (the
// busy sign, the Cancel button, the blocked input, the requests that wait for its end) and the
// highlighted result line.

#include <QColor>
#include <QString>
#include <functional>
#include <vector>

class QObject;
class QToolButton;
class TCompileSession;
class TMainForm;

/// What the compile commands keep in the main window.
struct TMainCompileState {
    /// The window's compile session (a child of the window).
    TCompileSession* Session = nullptr;
    /// From the start of a compilation until its outcome has been shown.
    bool Compiling = false;
    /// What the command that started the compilation does with its result ("Compile and
    /// Program" programs after a success).
    std::function<void(bool result)> Then;
    /// Requests that must wait for the end of the compilation (a file handed over by a second
    /// start, a close request), in the order they came.
    std::vector<std::function<void()>> Deferred;
    /// The outcome is being shown: a page opened to show the first error takes the results
    /// already read instead of reading them again.
    bool RenderingOutcome = false;
    /// The compilation waits for the page's outline (the device the page declares) before
    /// the project file is written; a cancel meanwhile ends it without running the compiler.
    bool WaitingForOutline = false;
    /// Counts the compilations that waited: a wait ended by a cancel ignores its late end.
    unsigned OutlineWait = 0;
    /// The busy sign's current image (1 or 0) while the compiler runs.
    bool BlinkOn = true;
    QToolButton* CancelButton = nullptr;
    /// Eats the window's input while a compilation runs; Esc cancels it.
    QObject* InputBlocker = nullptr;
    /// The highlighted result line (1-based; 0 none) and its colours.
    int HighlightLine = 0;
    QColor HighlightBackground{0x80, 0x00, 0x00};
    QColor HighlightText{0xFF, 0xFF, 0xFF};
    /// The editor's top line when the highlight was set: moving the caret without scrolling
    /// clears the highlight.
    int HighlightTop = -1;
    /// Where the jump put the caret: the editor reports caret moves late (when it paints), and
    /// the report of the jump itself must not end the highlight.
    int HighlightCaretLine = -1;
    int HighlightCaretIndex = -1;
    /// Starts the programmer for a HEX file and a device (set by the programmer definitions).
    std::function<void(const QString& hexFile, const QString& device)> ProgrammerLauncher;
};

/// The status text when no programmer can be started yet.
inline constexpr const char* kNoProgrammerText = "Unable to program: no programmer has been set up";
