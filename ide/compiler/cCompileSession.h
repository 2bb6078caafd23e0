#pragma once
// A compile session: one compilation of one source file whose front end the event loop
// watches (its output pipe and its end, as the message endpoints are watched), so the caller
// never waits. It ticks while the front end runs, can be cancelled at any time, and ends in one
// outcome, delivered once. The window, and later plug-in commands, start compilations here.
//
// Only QtCore is used, for the notifiers and timers of the event loop.

#include "compiler/cCompileOutcome.h"

#include <QObject>
#include <functional>

class QSocketNotifier;
class QTimer;
class TCompiler;
class TCompilerResults;

class TCompileSession : public QObject {
    Q_OBJECT
public:
    /// How often Tick comes while the front end runs.
    static constexpr int kTickMs = 500;

    /// compiler and results are the environment's (not owned); a session fills results.
    TCompileSession(TCompiler& compiler, TCompilerResults& results, QObject* parent = nullptr);
    /// A compilation still running is stopped (with every program it started).
    ~TCompileSession() override;

    /// Starts a compilation and returns at once; false, and nothing else, while one runs.
    /// Otherwise Finished comes exactly once, always from the event loop (never inside Start),
    /// also when the compilation ends at once: the before-compile hook refused it, an old
    /// result could not be removed, or the front end could not be started.
    [[nodiscard]] bool Start(const TCompileRequest& request);
    /// Stops the front end and everything it started; the outcome then says cancelled. Does
    /// nothing while no front end runs.
    void Cancel();
    /// From Start until Finished has been delivered.
    bool Running() const { return m_running; }

    // ---- hooks for the plug-in notifications (empty: skipped) ----
    /// Asked in Start before the compiler runs; its answer can skip the compilation or make
    /// it fail without running the compiler. It answers through answer, at once or later from
    /// the event loop (the plug-ins are asked with a time limit); the session is Running
    /// meanwhile.
    std::function<void(const TCompileRequest&, std::function<void(TCompileReply)> answer)>
        BeforeCompile;
    /// Told the outcome just before Finished.
    std::function<void(const TCompileOutcome&)> AfterCompile;

signals:
    /// Every kTickMs while the front end runs (the busy sign blinks on it).
    void Tick();
    /// The one outcome of the compilation begun by Start; the results object holds its
    /// results.
    void Finished(const TCompileOutcome& outcome);

private:
    /// Goes on with the compilation as the before-compile hook answered.
    void proceed(TCompileReply reply);
    void watchFrontEnd();
    void onOutput();
    void onMaybeEnded();
    void stopWatching();
    /// Ends the session: the outcome from the results, the hook, the signal.
    void finish(bool succeeded);
    /// After a failure: results left beside the include files by earlier compilations go, then
    /// each other file named in the messages carries these results.
    void shareFailureWithIncludes();

    TCompiler& m_compiler;
    TCompilerResults& m_results;
    TCompileRequest m_request;
    bool m_running = false;
    QSocketNotifier* m_outputNotifier = nullptr;
    QSocketNotifier* m_exitNotifier = nullptr;
    /// Asks for the end every 100 ms where the system gives no exit descriptor.
    QTimer* m_pollTimer = nullptr;
    QTimer* m_tickTimer = nullptr;
};
