#include "compiler/cCompileSession.h"

#include "compiler/cCompiler.h"
#include "compiler/cCompilerResults.h"
#include "platform/FileUtil.h"

#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

TCompileSession::TCompileSession(TCompiler& compiler, TCompilerResults& results, QObject* parent)
    : QObject(parent), m_compiler(compiler), m_results(results) {
    m_tickTimer = new QTimer(this);
    m_tickTimer->setInterval(kTickMs);
    connect(m_tickTimer, &QTimer::timeout, this, &TCompileSession::Tick);
    m_pollTimer = new QTimer(this);
    m_pollTimer->setInterval(TConsole::kStepMs);
    connect(m_pollTimer, &QTimer::timeout, this, [this] { onMaybeEnded(); });
}

TCompileSession::~TCompileSession() {
    stopWatching();
    TConsole& console = m_compiler.Console;
    if (m_running && console.Running()) {
        console.Cancel();
        // Whatever the idle handler reaches may be going away too.
        auto idle = std::move(console.OnIdle);
        console.OnIdle = nullptr;
        console.Wait();
        console.OnIdle = std::move(idle);
        // The cancel report keeps the results file honest; nobody is told any more.
        m_compiler.EndCompile();
    }
}

bool TCompileSession::Start(const TCompileRequest& request) {
    if (m_running)
        return false;
    m_running = true;
    m_request = request;
    m_request.SourceFile = plat::absolutePath(request.SourceFile);

    if (!BeforeCompile) {
        proceed(TCompileReply::Run);
        return true;
    }
    // The answer may come after the session has gone.
    QPointer<TCompileSession> self(this);
    BeforeCompile(m_request, [self](TCompileReply reply) {
        if (self && self->m_running)
            self->proceed(reply);
    });
    return true;
}

void TCompileSession::proceed(TCompileReply reply) {
    if (reply == TCompileReply::Skip) {
        QTimer::singleShot(0, this, [this] {
            const TCompileOutcome outcome = SkippedCompileOutcome(m_request);
            m_running = false;
            if (AfterCompile)
                AfterCompile(outcome);
            emit Finished(outcome);
        });
        return;
    }
    if (reply == TCompileReply::Fail) {
        QTimer::singleShot(0, this, [this] {
            m_results.Clear();
            m_results.AddError("The compilation was stopped before the compiler ran");
            finish(false);
        });
        return;
    }
    if (!m_compiler.BeginCompile(m_request.SourceFile)) {
        QTimer::singleShot(0, this, [this] { finish(m_compiler.EndCompile()); });
        return;
    }
    watchFrontEnd();
}

void TCompileSession::Cancel() {
    if (m_running)
        m_compiler.Console.Cancel();
}

void TCompileSession::watchFrontEnd() {
    TConsole& console = m_compiler.Console;
    if (console.OutputFd() >= 0) {
        m_outputNotifier = new QSocketNotifier(console.OutputFd(), QSocketNotifier::Read, this);
        connect(m_outputNotifier, &QSocketNotifier::activated, this, [this] { onOutput(); });
    }
    if (const int fd = console.ExitFd(); fd >= 0) {
        m_exitNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(m_exitNotifier, &QSocketNotifier::activated, this, [this] { onMaybeEnded(); });
    } else {
        m_pollTimer->start();
    }
    m_tickTimer->start();
}

void TCompileSession::onOutput() {
    if (!m_outputNotifier)
        return;
    // The pipe is closed when the output ends: the notifier must not watch it then.
    m_outputNotifier->setEnabled(false);
    if (m_compiler.Console.ReadOutput()) {
        m_outputNotifier->setEnabled(true);
    } else {
        m_outputNotifier->deleteLater();
        m_outputNotifier = nullptr;
    }
}

void TCompileSession::onMaybeEnded() {
    if (m_outputNotifier)
        m_outputNotifier->setEnabled(false); // Poll closes the pipe when the child has ended
    if (!m_compiler.Console.Poll()) {
        if (m_outputNotifier)
            m_outputNotifier->setEnabled(true);
        return;
    }
    stopWatching();
    finish(m_compiler.EndCompile());
}

void TCompileSession::stopWatching() {
    m_tickTimer->stop();
    m_pollTimer->stop();
    delete m_outputNotifier;
    m_outputNotifier = nullptr;
    delete m_exitNotifier;
    m_exitNotifier = nullptr;
}

void TCompileSession::shareFailureWithIncludes() {
    for (const std::string& include : m_request.IncludeFiles)
        if (plat::mayDeriveFilesBeside(include, m_request.SourceFile))
            for (const std::string& stale : DerivedFileVariants(include, ".tde"))
                plat::removeFile(stale);
    m_results.CopyToIncludes();
}

void TCompileSession::finish(bool succeeded) {
    if (!succeeded)
        shareFailureWithIncludes();
    const TCompileOutcome outcome = MakeCompileOutcome(m_request, m_results, succeeded);
    m_running = false;
    if (AfterCompile)
        AfterCompile(outcome);
    emit Finished(outcome);
}
