/*
 * Carries window-style messages between processes over Unix stream sockets whose files in the
 * runtime folder are named after a window handle and its owner's pid. A sender finds the file by
 * handle, connects, and writes one frame: a 32-byte header, then the payload. A send then waits on
 * the same connection for a 16-byte reply, while a post just closes it. Each MessageEndpoint
 * listens on its own file and is driven by processPending from the caller's loop, which accepts,
 * reads frames without blocking, and uses a timer to drop connections past their deadline.
 * Endpoints of this process sit in a mutex-guarded list, so SendMessage and PumpMessages can serve
 * them while waiting.
 */
#include "platform/MessageLayer.h"

#include "platform/FileUtil.h"
#include "platform/Folders.h"
#include "platform/NamedLock.h"
#include "platform/TextUtil.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <random>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <sys/un.h>
#include <unistd.h>

namespace plat {

namespace {

// The frame header is little-endian, with magic at 0, version at 4, kind at 6, message at 8,
// payload length at 12, wParam at 16 and lParam at 24. A reply carries magic at 0 and the result
// at 8, with bytes 4 to 7 zero.
constexpr uint32_t kFrameMagic = 0x4D585654; // "TVXM" little-endian
constexpr uint32_t kReplyMagic = 0x52585654; // "TVXR"
constexpr uint16_t kFrameVersion = 1;
constexpr uint16_t kKindPost = 1;
constexpr uint16_t kKindSend = 2;
constexpr size_t kHeaderSize = 32;
constexpr size_t kReplySize = 16;
constexpr uint32_t kMaxPayload = 1u << 20;
constexpr int kReadTimeoutMs = 500;
// These are the epoll tags of the listening socket and the timer; connection ids taken from
// m_nextId must differ from both.
constexpr uint64_t kListenId = 0;
constexpr uint64_t kTimerId = 1;
constexpr size_t kEventsPerRound = 64;

// Holds the bound endpoints of this process. SendMessage and PumpMessages read it, and each access
// holds the mutex.
std::mutex g_endpointsMutex;
std::vector<MessageEndpoint*> g_endpoints;

void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}
void put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void put64(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; ++i)
        p[i] = uint8_t(v >> (8 * i));
}
uint32_t get32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t get16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}
uint64_t get64(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

using Clock = std::chrono::steady_clock;

int64_t monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Clamped at zero so a passed deadline makes poll return at once instead of waiting forever on a
// negative value.
int remainingMs(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

/// Reads exactly n bytes, waiting at most until the deadline.
bool readExact(int fd, uint8_t* buf, size_t n, Clock::time_point deadline) {
    // A timeout, error or peer close before n bytes returns false; bytes already read stay in buf
    // but are not reported.
    size_t got = 0;
    while (got < n) {
        pollfd p{fd, POLLIN, 0};
        int r = poll(&p, 1, remainingMs(deadline));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        ssize_t k = recv(fd, buf + got, n - got, 0);
        if (k < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (k <= 0)
            return false;
        got += static_cast<size_t>(k);
    }
    return true;
}

bool writeExact(int fd, const uint8_t* buf, size_t n) {
    size_t sent = 0;
    while (sent < n) {
        // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE failure instead of SIGPIPE.
        ssize_t k = send(fd, buf + sent, n - sent, MSG_NOSIGNAL);
        if (k < 0 && errno == EINTR)
            continue;
        if (k < 0 && errno == EAGAIN) {
            pollfd p{fd, POLLOUT, 0};
            // On a full buffer, waits up to kReadTimeoutMs for room; no room in that time fails
            // the whole write.
            if (poll(&p, 1, kReadTimeoutMs) <= 0)
                return false;
            continue;
        }
        if (k <= 0)
            return false;
        sent += static_cast<size_t>(k);
    }
    return true;
}

// For example, in "w12-345.sock" the dash at index 3 gives the handle from "12" and the pid from
// the three characters "345" before ".sock". Handles must be 1 to 0x7FFFFFFF and pids positive.
bool parseEndpointName(std::string_view name, WindowHandle& h, pid_t& pid) {
    // "w<handle>-<pid>.sock"
    if (name.size() < 8 || name[0] != 'w' || name.substr(name.size() - 5) != ".sock")
        return false;
    auto dash = name.find('-');
    if (dash == std::string_view::npos)
        return false;
    auto hv = parseInteger(name.substr(1, dash - 1));
    auto pv = parseInteger(name.substr(dash + 1, name.size() - 5 - dash - 1));
    if (!hv || !pv || *hv <= 0 || *hv > 0x7FFFFFFF || *pv <= 0)
        return false;
    h = static_cast<WindowHandle>(*hv);
    pid = static_cast<pid_t>(*pv);
    return true;
}

bool processAlive(pid_t pid) {
    // EPERM means the process exists but belongs to another user, so it still counts as alive.
    return kill(pid, 0) == 0 || errno == EPERM;
}

struct EndpointFile {
    WindowHandle handle;
    pid_t pid;
    std::string path;
};

// Lists the socket files of live processes, deleting on the way any whose pid no longer exists;
// names that do not parse are ignored.
std::vector<EndpointFile> listEndpoints() {
    std::vector<EndpointFile> out;
    std::string dir = runtimeFolder();
    if (dir.empty())
        return out;
    for (const auto& e : listDir(dir)) {
        WindowHandle h;
        pid_t pid;
        if (!parseEndpointName(e.name, h, pid))
            continue;
        std::string path = dir + "/" + e.name;
        if (!processAlive(pid)) {
            unlink(path.c_str()); // left behind by a process that died
            continue;
        }
        out.push_back({h, pid, path});
    }
    return out;
}

std::optional<EndpointFile> findEndpoint(WindowHandle target) {
    // Handle 0 never names a window, since handles are drawn starting at 1.
    if (target == 0)
        return std::nullopt;
    for (auto& e : listEndpoints())
        if (e.handle == target)
            return e;
    return std::nullopt;
}

/// Connects to a window's endpoint; -1 when it is gone (a dead socket file is removed).
int connectTo(const EndpointFile& ep) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // sun_path must hold the path and its terminating NUL, so a path of that length or more cannot
    // be used.
    if (ep.path.size() >= sizeof addr.sun_path) {
        close(fd);
        return -1;
    }
    std::memcpy(addr.sun_path, ep.path.c_str(), ep.path.size() + 1);
    int r;
    do {
        r = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
        // A refused or missing file means no one listens on it any more, so it is removed; other
        // errors leave it.
        if (errno == ECONNREFUSED || errno == ENOENT)
            unlink(ep.path.c_str());
        close(fd);
        return -1;
    }
    return fd;
}

std::vector<uint8_t> makeFrame(uint16_t kind, uint32_t msg, int64_t w, int64_t l,
                               std::string_view payload) {
    std::vector<uint8_t> f(kHeaderSize + payload.size());
    put32(&f[0], kFrameMagic);
    put16(&f[4], kFrameVersion);
    put16(&f[6], kind);
    put32(&f[8], msg);
    put32(&f[12], static_cast<uint32_t>(payload.size()));
    put64(&f[16], static_cast<uint64_t>(w));
    put64(&f[24], static_cast<uint64_t>(l));
    if (!payload.empty())
        std::memcpy(&f[kHeaderSize], payload.data(), payload.size());
    return f;
}

// Returns the connected socket with the whole frame written, for the caller to close or read a
// reply from. It returns -1 when the payload exceeds 1 MiB, the window is unknown, or connecting
// or writing fails.
int deliver(WindowHandle target, uint16_t kind, uint32_t msg, int64_t w, int64_t l,
            std::string_view payload) {
    if (payload.size() > kMaxPayload)
        return -1;
    auto ep = findEndpoint(target);
    if (!ep)
        return -1;
    int fd = connectTo(*ep);
    if (fd < 0)
        return -1;
    auto frame = makeFrame(kind, msg, w, l, payload);
    if (!writeExact(fd, frame.data(), frame.size())) {
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

// Maps a name to an id shared by all processes through a registry file with one name per line. The
// id is 0xC000 plus the line index, so the third name gets 0xC002, and names match
// case-insensitively. 0 means failure: an empty name, no folder, the lock not taken within 5 s,
// 0x4000 names already stored, or a failed append.
uint32_t RegisterWindowMessage(std::string_view name) {
    if (name.empty())
        return 0;
    std::string dir = runtimeFolder();
    if (dir.empty())
        return 0;
    NamedLock lock("messages.registry");
    if (!lock.lock(5000))
        return 0;
    std::string file = dir + "/messages.registry";
    auto data = readFile(file);
    std::vector<std::string> names = data ? splitLines(*data) : std::vector<std::string>{};
    for (size_t i = 0; i < names.size(); ++i)
        if (iequals(names[i], name))
            return 0xC000 + static_cast<uint32_t>(i);
    if (names.size() >= 0x4000)
        return 0;
    std::string line;
    for (char c : name)
        line += (c == '\n' || c == '\r') ? ' ' : c; // one name per line
    // Line breaks become spaces, so the stored form may already be present even when the raw name
    // was not.
    for (size_t i = 0; i < names.size(); ++i)
        if (iequals(names[i], line))
            return 0xC000 + static_cast<uint32_t>(i);
    if (!appendFile(file, line + "\n"))
        return 0;
    return 0xC000 + static_cast<uint32_t>(names.size());
}

MessageEndpoint::MessageEndpoint(Handler handler) : m_handler(std::move(handler)) {
    std::string dir = runtimeFolder();
    if (dir.empty())
        return;
    // While the lock is held, choosing a handle and binding its file do not interleave with
    // another process doing the same under this lock.
    NamedLock lock("endpoints");
    lock.lock(5000);
    auto existing = listEndpoints();
    std::mt19937 rng(static_cast<uint32_t>(getpid()) ^
                     static_cast<uint32_t>(Clock::now().time_since_epoch().count()));
    std::uniform_int_distribution<uint32_t> dist(1, 0x7FFFFFFF);
    WindowHandle h = 0;
    // Tries up to 100 random handles in 1 to 0x7FFFFFFF, rejecting any used by a live socket file
    // or by an endpoint of this process.
    for (int tries = 0; tries < 100 && h == 0; ++tries) {
        WindowHandle c = dist(rng);
        bool used = std::any_of(existing.begin(), existing.end(),
                                [c](const EndpointFile& e) { return e.handle == c; });
        {
            std::lock_guard<std::mutex> g(g_endpointsMutex);
            for (auto* e : g_endpoints)
                used = used || e->m_handle == c;
        }
        if (!used)
            h = c;
    }
    // Every early return leaves the endpoint with no sockets or handle set, and it is not
    // registered.
    if (h == 0)
        return;
    std::string path = dir + "/w" + std::to_string(h) + "-" + std::to_string(getpid()) + ".sock";
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path)
        return;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    int pollFd = epoll_create1(EPOLL_CLOEXEC);
    int timerFd = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
    auto closeAll = [&] {
        for (int f : {fd, pollFd, timerFd})
            if (f >= 0)
                close(f);
    };
    if (fd < 0 || pollFd < 0 || timerFd < 0) {
        closeAll();
        return;
    }
    // Removes a leftover file of the same name, which would otherwise make bind fail.
    unlink(path.c_str());
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 64) != 0) {
        closeAll();
        return;
    }
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = kListenId;
    // The listening socket and the timer share one epoll set, told apart by their ids.
    bool ok = epoll_ctl(pollFd, EPOLL_CTL_ADD, fd, &ev) == 0;
    ev.data.u64 = kTimerId;
    ok = ok && epoll_ctl(pollFd, EPOLL_CTL_ADD, timerFd, &ev) == 0;
    if (!ok) {
        closeAll();
        unlink(path.c_str());
        return;
    }
    m_listenFd = fd;
    m_pollFd = pollFd;
    m_timerFd = timerFd;
    m_handle = h;
    m_path = path;
    // Registered only after every field is set, so registry users only meet bound endpoints.
    std::lock_guard<std::mutex> g(g_endpointsMutex);
    g_endpoints.push_back(this);
}

MessageEndpoint::~MessageEndpoint() {
    {
        // Leaves the registry before its descriptors close, so later SendMessage or PumpMessages
        // calls no longer poll it.
        std::lock_guard<std::mutex> g(g_endpointsMutex);
        g_endpoints.erase(std::remove(g_endpoints.begin(), g_endpoints.end(), this),
                          g_endpoints.end());
    }
    for (auto& [id, c] : m_connections)
        close(c.fd);
    m_connections.clear();
    if (m_listenFd >= 0) {
        close(m_listenFd);
        // Only a bound endpoint owns its socket file, so only then is the file removed.
        unlink(m_path.c_str());
    }
    if (m_pollFd >= 0)
        close(m_pollFd);
    if (m_timerFd >= 0)
        close(m_timerFd);
}

void MessageEndpoint::processPending() {
    if (m_listenFd < 0)
        return;
    // Deadlines are judged against the time the call began: a connection taken during this
    // call always gets its full time, however long the call itself is held up.
    const int64_t now = monotonicNs();
    // Expired connections are dropped first so they are not read in this round.
    std::vector<uint64_t> expired;
    for (const auto& [id, c] : m_connections)
        if (c.deadlineNs <= now)
            expired.push_back(id);
    for (uint64_t id : expired)
        dropConnection(id);
    // One round of what is ready, then back to the caller's event loop: a flood of peers gets
    // its turn again at the next round instead of holding the thread.
    epoll_event events[kEventsPerRound];
    int n;
    do {
        n = epoll_wait(m_pollFd, events, kEventsPerRound, 0);
    } while (n < 0 && errno == EINTR);
    for (int i = 0; i < n; ++i) {
        const uint64_t id = events[i].data.u64;
        if (id == kListenId) {
            acceptWaiting(now);
        } else if (id == kTimerId) {
            uint64_t ticks;
            // Drained until EAGAIN so the timer stops reporting readable; armTimer below sets the
            // next deadline.
            while (read(m_timerFd, &ticks, sizeof ticks) > 0) {
            }
        } else {
            readConnection(id); // a connection handled meanwhile is simply not found
        }
    }
    // Rearmed after every round, since connections may have been added, completed or dropped.
    armTimer();
}

void MessageEndpoint::acceptWaiting(int64_t nowNs) {
    // At most kEventsPerRound connections are taken per call; the rest stay queued and keep the
    // listening socket readable for the next round.
    for (size_t taken = 0; taken < kEventsPerRound; ++taken) {
        int conn = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (conn < 0) {
            if (errno == EINTR)
                continue;
            return; // EAGAIN: nothing more waiting
        }
        ucred cred{};
        socklen_t len = sizeof cred;
        // SO_PEERCRED also yields the peer's pid, which is passed on as Message::senderPid.
        if (getsockopt(conn, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != getuid()) {
            close(conn); // peers of another user are refused without being read
            continue;
        }
        if (m_connections.size() >= MaxConnections) {
            // The oldest connection that has sent nothing yet goes first; only when every one
            // is part-way through a frame does the oldest of all.
            auto victim = std::find_if(m_connections.begin(), m_connections.end(),
                                       [](const auto& e) { return e.second.bytes.empty(); });
            dropConnection(victim != m_connections.end() ? victim->first
                                                         : m_connections.begin()->first);
        }
        const uint64_t id = m_nextId++;
        epoll_event ev{};
        ev.events = EPOLLIN | EPOLLRDHUP;
        ev.data.u64 = id;
        if (epoll_ctl(m_pollFd, EPOLL_CTL_ADD, conn, &ev) != 0) {
            close(conn);
            continue;
        }
        Connection c;
        c.fd = conn;
        // With a limit of 2000 ms and now at 5 s, the deadline is 7 s on the monotonic clock, and
        // the whole frame must arrive by then.
        c.deadlineNs = nowNs + int64_t(m_frameTimeLimitMs) * 1000000;
        c.peerPid = cred.pid;
        m_connections.emplace(id, std::move(c));
        // A peer that wrote its frame before the connection was taken is served at once.
        readConnection(id);
    }
}

void MessageEndpoint::readConnection(uint64_t id) {
    auto it = m_connections.find(id);
    if (it == m_connections.end())
        return;
    Connection& c = it->second;
    for (;;) {
        // Only as much as the frame still needs: one connection carries one message.
        size_t want = kHeaderSize;
        if (c.bytes.size() >= kHeaderSize) {
            const auto* hdr = reinterpret_cast<const uint8_t*>(c.bytes.data());
            want = kHeaderSize + get32(hdr + 12);
        }
        if (c.bytes.size() >= want)
            break;
        const size_t before = c.bytes.size();
        // The buffer grows to want before recv and is cut back to what actually arrived on every
        // path.
        c.bytes.resize(want);
        ssize_t k = recv(c.fd, c.bytes.data() + before, want - before, MSG_DONTWAIT);
        if (k < 0 && errno == EINTR) {
            c.bytes.resize(before);
            continue;
        }
        if (k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            c.bytes.resize(before);
            return; // the rest comes later, or the deadline ends it
        }
        if (k <= 0) {
            dropConnection(id); // closed before the frame was complete
            return;
        }
        c.bytes.resize(before + size_t(k));
        // The header is checked once, on the read that completes it. A bad magic, version or kind,
        // or a length above kMaxPayload, drops the connection before any payload is buffered.
        if (before < kHeaderSize && c.bytes.size() >= kHeaderSize) {
            const auto* hdr = reinterpret_cast<const uint8_t*>(c.bytes.data());
            const uint16_t kind = get16(hdr + 6);
            if (get32(hdr) != kFrameMagic || get16(hdr + 4) != kFrameVersion ||
                (kind != kKindPost && kind != kKindSend) || get32(hdr + 12) > kMaxPayload) {
                dropConnection(id);
                return;
            }
        }
    }
    // Complete: the connection leaves the table before the handler runs, so a handler that
    // handles messages itself (a send that waits for its answer) never meets it again.
    Connection done = std::move(c);
    m_connections.erase(it);
    // Also taken out of epoll, since dispatch closes the descriptor.
    epoll_ctl(m_pollFd, EPOLL_CTL_DEL, done.fd, nullptr);
    dispatch(std::move(done));
}

// Builds the Message from the header and payload, runs the handler, and for a send writes the
// 16-byte reply unless the handler deferred it. The connection is closed here in every case; a
// deferred reply keeps its own duplicate of the descriptor.
void MessageEndpoint::dispatch(Connection c) {
    const auto* hdr = reinterpret_cast<const uint8_t*>(c.bytes.data());
    Message m;
    m.msg = get32(hdr + 8);
    m.wParam = static_cast<int64_t>(get64(hdr + 16));
    m.lParam = static_cast<int64_t>(get64(hdr + 24));
    m.senderPid = c.peerPid;
    m.isSend = get16(hdr + 6) == kKindSend;
    m.connection = c.fd;
    m.payload = c.bytes.substr(kHeaderSize);
    c.bytes.clear();
    // Without a handler, every message yields 0.
    int64_t result = m_handler ? m_handler(m) : 0;
    if (m.isSend && !m.deferred) {
        uint8_t rep[kReplySize] = {};
        put32(rep, kReplyMagic);
        put64(rep + 8, static_cast<uint64_t>(result));
        // Sixteen bytes always fit an empty socket buffer; a peer that has gone loses them.
        (void)send(c.fd, rep, kReplySize, MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    close(c.fd);
}

void MessageEndpoint::dropConnection(uint64_t id) {
    auto it = m_connections.find(id);
    if (it == m_connections.end())
        return;
    epoll_ctl(m_pollFd, EPOLL_CTL_DEL, it->second.fd, nullptr);
    close(it->second.fd);
    m_connections.erase(it);
}

// Arms the timer at the earliest connection deadline as an absolute CLOCK_MONOTONIC time, the
// clock monotonicNs reads; with no connections the zeroed value disarms it.
void MessageEndpoint::armTimer() {
    itimerspec due{};
    if (!m_connections.empty()) {
        int64_t earliest = INT64_MAX;
        for (const auto& [id, c] : m_connections)
            earliest = std::min(earliest, c.deadlineNs);
        // Zero would disarm the timer; a deadline already past fires at once.
        earliest = std::max<int64_t>(earliest, 1);
        due.it_value.tv_sec = time_t(earliest / 1000000000);
        due.it_value.tv_nsec = long(earliest % 1000000000);
    }
    timerfd_settime(m_timerFd, TFD_TIMER_ABSTIME, &due, nullptr);
}

bool PostMessage(WindowHandle target, uint32_t msg, int64_t wParam, int64_t lParam,
                 std::string_view payload) {
    // A post succeeds once the frame is written; the receiver's handling is not awaited.
    int fd = deliver(target, kKindPost, msg, wParam, lParam, payload);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

static std::vector<MessageEndpoint*> ownEndpoints() {
    std::lock_guard<std::mutex> g(g_endpointsMutex);
    return g_endpoints;
}

// Returns the handler's result, or nullopt when delivery fails, the timeout passes, or the peer
// closes without a valid reply. A negative timeout counts as 0.
std::optional<int64_t> SendMessage(WindowHandle target, uint32_t msg, int64_t wParam,
                                   int64_t lParam, int timeoutMs, std::string_view payload) {
    int fd = deliver(target, kKindSend, msg, wParam, lParam, payload);
    if (fd < 0)
        return std::nullopt;
    auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    std::optional<int64_t> result;
    for (;;) {
        // While waiting, messages sent to this process's own windows are handled, so a peer
        // that answers by sending back to us does not dead-lock.
        auto own = ownEndpoints();
        std::vector<pollfd> fds;
        fds.push_back({fd, POLLIN, 0});
        for (auto* e : own)
            fds.push_back({e->fd(), POLLIN, 0});
        int r = poll(fds.data(), fds.size(), remainingMs(deadline));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        for (size_t i = 1; i < fds.size(); ++i)
            if (fds[i].revents & POLLIN) {
                // The list is fetched again because a handler may have destroyed an endpoint; only
                // one still registered is served.
                for (auto* e : ownEndpoints())
                    if (e == own[i - 1])
                        e->processPending();
            }
        // A hang-up or error also ends the wait; readExact then fails and the result stays empty.
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            uint8_t rep[kReplySize];
            if (readExact(fd, rep, kReplySize, deadline) && get32(rep) == kReplyMagic)
                result = static_cast<int64_t>(get64(rep + 8));
            break;
        }
    }
    close(fd);
    return result;
}

// Lets a handler answer a send later. The descriptor is duplicated so dispatch's close leaves the
// connection open, and setting deferred stops dispatch from replying. Only the first call on a
// send message returns a reply object.
std::shared_ptr<DeferredReply> Message::defer() const {
    if (!isSend || deferred || connection < 0)
        return nullptr;
    int fd = fcntl(connection, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return nullptr;
    deferred = true;
    return std::make_shared<DeferredReply>(fd);
}

DeferredReply::~DeferredReply() {
    if (m_fd >= 0)
        close(m_fd);
}

void DeferredReply::reply(int64_t result) {
    if (m_fd < 0)
        return;
    uint8_t rep[kReplySize] = {};
    put32(rep, kReplyMagic);
    put64(rep + 8, static_cast<uint64_t>(result));
    // A failed write is not reported; the connection is closed either way, and a second reply does
    // nothing.
    writeExact(m_fd, rep, kReplySize);
    close(m_fd);
    m_fd = -1;
}

PendingSend::~PendingSend() {
    if (m_fd >= 0)
        close(m_fd);
}

// Gives the result at most once; later calls, and a peer without a valid reply, give nullopt.
std::optional<int64_t> PendingSend::takeResult() {
    if (m_fd < 0)
        return std::nullopt;
    std::optional<int64_t> result;
    uint8_t rep[kReplySize];
    // Called once the connection is readable: the 16 bytes are there or the peer has gone.
    auto deadline = Clock::now() + std::chrono::milliseconds(kReadTimeoutMs);
    if (readExact(m_fd, rep, kReplySize, deadline) && get32(rep) == kReplyMagic)
        result = static_cast<int64_t>(get64(rep + 8));
    close(m_fd);
    m_fd = -1;
    return result;
}

// Starts a send without waiting; the reply is collected later through takeResult.
std::unique_ptr<PendingSend> BeginSendMessage(WindowHandle target, uint32_t msg, int64_t wParam,
                                              int64_t lParam, std::string_view payload) {
    int fd = deliver(target, kKindSend, msg, wParam, lParam, payload);
    if (fd < 0)
        return nullptr;
    return std::make_unique<PendingSend>(fd);
}

bool IsWindow(WindowHandle w) { return findEndpoint(w).has_value(); }

pid_t WindowProcess(WindowHandle w) {
    auto ep = findEndpoint(w);
    return ep ? ep->pid : 0;
}

// Matches on the pid in each socket file name, after stale files are removed.
std::vector<WindowHandle> WindowsOfProcess(pid_t pid) {
    std::vector<WindowHandle> out;
    for (auto& e : listEndpoints())
        if (e.pid == pid)
            out.push_back(e.handle);
    return out;
}

std::vector<std::pair<WindowHandle, pid_t>> AllWindows() {
    std::vector<std::pair<WindowHandle, pid_t>> out;
    for (auto& e : listEndpoints())
        out.emplace_back(e.handle, e.pid);
    return out;
}

// Returns how many posts succeeded.
int PostToProcessWindows(pid_t pid, uint32_t msg, int64_t wParam, int64_t lParam,
                         std::string_view payload) {
    int n = 0;
    for (auto h : WindowsOfProcess(pid))
        n += PostMessage(h, msg, wParam, lParam, payload) ? 1 : 0;
    return n;
}

int PostToAllWindows(pid_t exceptPid, uint32_t msg, int64_t wParam, int64_t lParam,
                     std::string_view payload) {
    int n = 0;
    for (auto& [h, pid] : AllWindows())
        if (pid != exceptPid)
            n += PostMessage(h, msg, wParam, lParam, payload) ? 1 : 0;
    return n;
}

// Waits up to timeoutMs for any endpoint of this process to become readable, and runs one
// processPending round on each one that is. Returns false when there are no endpoints or nothing
// arrived in time.
bool PumpMessages(int timeoutMs) {
    auto own = ownEndpoints();
    if (own.empty())
        return false;
    std::vector<pollfd> fds;
    for (auto* e : own)
        fds.push_back({e->fd(), POLLIN, 0});
    int r;
    do {
        r = poll(fds.data(), fds.size(), timeoutMs);
    } while (r < 0 && errno == EINTR);
    if (r <= 0)
        return false;
    for (size_t i = 0; i < fds.size(); ++i)
        if (fds[i].revents & POLLIN)
            for (auto* e : ownEndpoints())
                if (e == own[i])
                    e->processPending();
    return true;
}

} // namespace plat
