#include "explorer/cParseControl.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

/// Hands the pages the allocator holds free back to the system. A parse leaves the free room of
/// its temporaries in the parse thread's heap, and the outline it replaced is gone now; without
/// this, that room stays resident for as long as the program runs.
void returnFreePages() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace

TParseControl::TParseControl(TPost post)
    : m_post(std::move(post)), m_self(std::make_shared<TParseControl*>(this)) {}

TParseControl::~TParseControl() {
    Close();
    *m_self = nullptr;
}

void TParseControl::RequestParse(bool clearFirst) {
    if (m_closing)
        return;
    if (clearFirst)
        m_clearFirst = true;
    if (m_thread)
        m_thread->RequestRestart();
    else
        StartParse();
}

void TParseControl::StartParse() {
    if (m_closing || m_thread)
        return;
    if (m_clearFirst && OnClear)
        OnClear();
    std::optional<TParseRequest> request = OnMakeRequest ? OnMakeRequest() : std::nullopt;
    if (!request)
        return;
    m_thread = std::make_unique<TTindralThread>(std::move(*request));
    ++m_started;
    TTindralThread* raw = m_thread.get();
    std::weak_ptr<TParseControl*> self = m_self;
    TPost post = m_post;
    // Runs on the parse thread: only hands the completion over to the owner's thread.
    m_thread->Start([post, self, raw] {
        post([self, raw] {
            if (auto alive = self.lock(); alive && *alive)
                (*alive)->ParseDone(raw);
        });
    });
}

void TParseControl::ParseDone(TTindralThread* thread) {
    if (!m_thread || m_thread.get() != thread)
        return; // a parse that was closed down already
    std::unique_ptr<TTindralThread> done = std::move(m_thread);
    done->Wait();
    if (done->RestartRequested()) {
        done.reset();
        if (!m_closing)
            StartParse();
    } else if (std::unique_ptr<TExplorer> model = done->TakeModel()) {
        const std::string fileName = done->FileName();
        done.reset();
        if (OnResult)
            OnResult(std::move(model), fileName);
        m_parseCompleted = true;
        returnFreePages();
    }
    m_clearFirst = false;
}

void TParseControl::Close() {
    m_closing = true;
    if (m_thread) {
        m_thread->Stop();
        m_thread->Wait();
        m_thread.reset();
    }
}

bool TParseControl::TakeParseCompleted() {
    bool completed = m_parseCompleted;
    m_parseCompleted = false;
    return completed;
}
