#pragma once
// Window messages between the processes of one user.
//
// A window that receives messages owns an endpoint: a listening AF_UNIX socket in the private
// runtime folder named "w<handle>-<pid>.sock", where the handle is a positive 32-bit number
// unique among live endpoints. A registered message name maps to the same number in
// 0xC000..0xFFFF for every process of the user. Post delivers a frame and returns at once;
// Send waits for the receiver's result with a time limit and, while it waits, handles the
// messages that arrive for this process's own endpoints. Connections from another user are
// refused. The frame layout is documented in docs/message-layer.md.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace plat {

using WindowHandle = uint32_t;

/// The registered message that asks a window to close as if its user had closed it.
inline constexpr const char* kCloseRequestMessageName = "TVX_WM_CLOSE";

/// Same name, same number, in every process of the user (names compare case-insensitively).
/// 0 when the registry cannot be used.
uint32_t RegisterWindowMessage(std::string_view name);

/// The answer to a send, given after its handler has returned (the sender keeps waiting, within
/// its own time limit). Dropping it without an answer leaves the sender without one.
class DeferredReply {
public:
    explicit DeferredReply(int fd) : m_fd(fd) {}
    ~DeferredReply();
    DeferredReply(const DeferredReply&) = delete;
    DeferredReply& operator=(const DeferredReply&) = delete;
    /// Sends the result; later calls do nothing.
    void reply(int64_t result);

private:
    int m_fd = -1;
};

struct Message {
    uint32_t msg = 0;
    int64_t wParam = 0;
    int64_t lParam = 0;
    std::string payload; ///< optional bytes carried with the message
    pid_t senderPid = 0;
    bool isSend = false; ///< the sender waits for the handler's result

    /// For a send: takes the answer over, so the handler's return value is not sent and the
    /// answer is given later through the returned object. nullptr for a post, or when taken.
    std::shared_ptr<DeferredReply> defer() const;

    int connection = -1; ///< the sender's connection while the handler runs (internal)
    mutable bool deferred = false;
};

class MessageEndpoint {
public:
    using Handler = std::function<int64_t(const Message&)>;
    explicit MessageEndpoint(Handler handler);
    ~MessageEndpoint();
    MessageEndpoint(const MessageEndpoint&) = delete;
    MessageEndpoint& operator=(const MessageEndpoint&) = delete;

    /// Connections read at once; a new one beyond this drops the oldest idle one.
    static constexpr size_t MaxConnections = 64;
    /// How long a peer has, from the moment its connection is taken, to deliver its frame.
    static constexpr int FrameTimeLimitMs = 500;

    bool isValid() const { return m_listenFd >= 0; }
    WindowHandle handle() const { return m_handle; }
    /// One descriptor for an event-loop notifier: readable whenever a peer connects, a
    /// connection has bytes, or a connection's time runs out. processPending then does the
    /// work without waiting.
    int fd() const { return m_pollFd; }
    /// Takes new connections, reads what has arrived on each (every connection keeps its own
    /// buffer), handles the frames that are complete and drops connections whose time is up.
    /// Never waits for a peer, so silent peers cannot hold up the caller's thread.
    void processPending();
    void setHandler(Handler h) { m_handler = std::move(h); }
    /// The time a peer has for its frame, for connections taken from now on (tests that must
    /// not depend on the machine's speed give more).
    void setFrameTimeLimit(int ms) { m_frameTimeLimitMs = ms; }
    /// Connections taken and not yet complete (for tests).
    size_t openConnections() const { return m_connections.size(); }

private:
    struct Connection {
        int fd = -1;
        int64_t deadlineNs = 0; ///< CLOCK_MONOTONIC
        pid_t peerPid = 0;
        std::string bytes; ///< what has arrived so far
    };
    void acceptWaiting(int64_t nowNs);
    /// Reads what the connection has; handles its frame when it is complete.
    void readConnection(uint64_t id);
    void dropConnection(uint64_t id);
    void dispatch(Connection c);
    void armTimer();

    Handler m_handler;
    WindowHandle m_handle = 0;
    int m_listenFd = -1;
    int m_pollFd = -1;  ///< epoll set: the listening socket, the timer, every connection
    int m_timerFd = -1; ///< fires at the earliest deadline
    std::string m_path;
    int m_frameTimeLimitMs = FrameTimeLimitMs;
    uint64_t m_nextId = 2; ///< 0 and 1 are the listening socket and the timer
    std::map<uint64_t, Connection> m_connections; ///< oldest first
};

/// Delivers the message and returns at once; false when the window does not exist.
bool PostMessage(WindowHandle target, uint32_t msg, int64_t wParam, int64_t lParam,
                 std::string_view payload = {});
/// Delivers the message and waits at most timeoutMs for the result; nullopt when the window
/// does not exist or does not answer in time.
std::optional<int64_t> SendMessage(WindowHandle target, uint32_t msg, int64_t wParam,
                                   int64_t lParam, int timeoutMs, std::string_view payload = {});

/// A send whose answer is collected later, so that the sender's event loop keeps running while
/// the receiver works on the message.
class PendingSend {
public:
    explicit PendingSend(int fd) : m_fd(fd) {}
    ~PendingSend();
    PendingSend(const PendingSend&) = delete;
    PendingSend& operator=(const PendingSend&) = delete;
    /// Becomes readable (or hung up) when the answer is there.
    int fd() const { return m_fd; }
    /// Reads the answer once fd() is readable; nullopt when the receiver went away without one.
    /// The connection is closed afterwards.
    std::optional<int64_t> takeResult();

private:
    int m_fd = -1;
};

/// Delivers the message as a send and returns without waiting; nullptr when the window does
/// not exist.
std::unique_ptr<PendingSend> BeginSendMessage(WindowHandle target, uint32_t msg, int64_t wParam,
                                              int64_t lParam, std::string_view payload = {});

bool IsWindow(WindowHandle w);
/// Owner process of a live window; 0 when there is none.
pid_t WindowProcess(WindowHandle w);
/// The live windows of a process (the endpoints it owns).
std::vector<WindowHandle> WindowsOfProcess(pid_t pid);
/// Every live window of the user, with its owner.
std::vector<std::pair<WindowHandle, pid_t>> AllWindows();
/// Posts to every window of a process; returns how many received it.
int PostToProcessWindows(pid_t pid, uint32_t msg, int64_t wParam, int64_t lParam,
                         std::string_view payload = {});
/// Posts to every window of the user except those of the given process.
int PostToAllWindows(pid_t exceptPid, uint32_t msg, int64_t wParam, int64_t lParam,
                     std::string_view payload = {});

/// For programs without an event loop: waits up to timeoutMs for messages to this process's
/// endpoints and handles them. Returns true when at least one was handled.
bool PumpMessages(int timeoutMs);

} // namespace plat
