#pragma once
// Scheduling of the background outline parse for the user-interface thread: at most one parse
// at a time, requests during a parse collapse into one follow-up parse of the current text, a
// finished parse that was overtaken is dropped, and closing waits for (and stops) a running
// parse. The owner supplies how to run a function on its own thread later.

#include "explorer/cCocoThread.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class TParseControl {
public:
    /// Runs a function on the owner's thread later (thread-safe).
    using TPost = std::function<void(std::function<void()>)>;

    explicit TParseControl(TPost post);
    /// Closes: a running parse is stopped and waited for.
    ~TParseControl();
    TParseControl(const TParseControl&) = delete;
    TParseControl& operator=(const TParseControl&) = delete;

    /// The request for the active document (its text and the other pages copied now), or
    /// nothing when there is no document.
    std::function<std::optional<TParseRequest>()> OnMakeRequest;
    /// Runs before a parse that was asked to clear the explorer first.
    std::function<void()> OnClear;
    /// A parse that was not overtaken has finished: the owner takes its model over.
    std::function<void(std::unique_ptr<TExplorer> model, const std::string& fileName)> OnResult;

    /// Asks for a parse of the active document: starts one, or, while one runs, makes it stop
    /// and be followed by one new parse when it ends.
    void RequestParse(bool clearFirst = false);
    bool Running() const { return m_thread != nullptr; }
    /// Stops and waits for a running parse; no parse starts afterwards.
    void Close();
    bool Closing() const { return m_closing; }
    /// True when a parse result was taken over since the last call.
    bool TakeParseCompleted();
    /// Parses started so far (tests count restarts with it).
    int ParsesStarted() const { return m_started; }

private:
    void StartParse();
    void ParseDone(TTindralThread* thread);

    TPost m_post;
    std::unique_ptr<TTindralThread> m_thread;
    bool m_clearFirst = false;
    bool m_closing = false;
    bool m_parseCompleted = false;
    int m_started = 0;
    /// Posted completions check it, so none runs after this object has gone.
    std::shared_ptr<TParseControl*> m_self;
};
