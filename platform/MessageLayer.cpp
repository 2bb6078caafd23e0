#include "MessageLayer.h"

#include "FileUtil.h"
#include "Folders.h"
#include "NamedLock.h"
#include "TextUtil.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <random>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace plat {

namespace {

constexpr uint32_t kFrameMagic = 0x4D585654;  // "TVXM" little-endian
constexpr uint32_t kReplyMagic = 0x52585654;  // "TVXR"
constexpr uint16_t kFrameVersion = 1;
constexpr uint16_t kKindPost = 1;
constexpr uint16_t kKindSend = 2;
constexpr size_t kHeaderSize = 32;
constexpr size_t kReplySize = 16;
constexpr uint32_t kMaxPayload = 1u << 20;
constexpr int kReadTimeoutMs = 500;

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
uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint64_t get64(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

using Clock = std::chrono::steady_clock;

int remainingMs(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

/// Reads exactly n bytes, waiting at most until the deadline.
bool readExact(int fd, uint8_t* buf, size_t n, Clock::time_point deadline) {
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
        ssize_t k = send(fd, buf + sent, n - sent, MSG_NOSIGNAL);
        if (k < 0 && errno == EINTR)
            continue;
        if (k < 0 && errno == EAGAIN) {
            pollfd p{fd, POLLOUT, 0};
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

bool processAlive(pid_t pid) { return kill(pid, 0) == 0 || errno == EPERM; }

struct EndpointFile {
    WindowHandle handle;
    pid_t pid;
    std::string path;
};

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
    NamedLock lock("endpoints");
    lock.lock(5000);
    auto existing = listEndpoints();
    std::mt19937 rng(static_cast<uint32_t>(getpid()) ^
                     static_cast<uint32_t>(Clock::now().time_since_epoch().count()));
    std::uniform_int_distribution<uint32_t> dist(1, 0x7FFFFFFF);
    WindowHandle h = 0;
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
    if (h == 0)
        return;
    std::string path = dir + "/w" + std::to_string(h) + "-" + std::to_string(getpid()) + ".sock";
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) {
        close(fd);
        return;
    }
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    unlink(path.c_str());
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 64) != 0) {
        close(fd);
        return;
    }
    m_fd = fd;
    m_handle = h;
    m_path = path;
    std::lock_guard<std::mutex> g(g_endpointsMutex);
    g_endpoints.push_back(this);
}

MessageEndpoint::~MessageEndpoint() {
    {
        std::lock_guard<std::mutex> g(g_endpointsMutex);
        g_endpoints.erase(std::remove(g_endpoints.begin(), g_endpoints.end(), this),
                          g_endpoints.end());
    }
    if (m_fd >= 0) {
        close(m_fd);
        unlink(m_path.c_str());
    }
}

void MessageEndpoint::processPending() {
    if (m_fd < 0)
        return;
    for (;;) {
        int conn = accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (conn < 0) {
            if (errno == EINTR)
                continue;
            return; // EAGAIN: nothing more waiting
        }
        handleConnection(conn);
        close(conn);
    }
}

void MessageEndpoint::handleConnection(int conn) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (getsockopt(conn, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != getuid())
        return; // peers of another user are refused
    auto deadline = Clock::now() + std::chrono::milliseconds(kReadTimeoutMs);
    uint8_t hdr[kHeaderSize];
    if (!readExact(conn, hdr, kHeaderSize, deadline))
        return;
    if (get32(hdr) != kFrameMagic || get16(hdr + 4) != kFrameVersion)
        return;
    uint16_t kind = get16(hdr + 6);
    uint32_t payloadLen = get32(hdr + 12);
    if ((kind != kKindPost && kind != kKindSend) || payloadLen > kMaxPayload)
        return;
    Message m;
    m.msg = get32(hdr + 8);
    m.wParam = static_cast<int64_t>(get64(hdr + 16));
    m.lParam = static_cast<int64_t>(get64(hdr + 24));
    m.senderPid = cred.pid;
    m.isSend = kind == kKindSend;
    m.connection = conn;
    if (payloadLen) {
        m.payload.resize(payloadLen);
        if (!readExact(conn, reinterpret_cast<uint8_t*>(m.payload.data()), payloadLen, deadline))
            return;
    }
    int64_t result = m_handler ? m_handler(m) : 0;
    if (m.isSend && !m.deferred) {
        uint8_t rep[kReplySize] = {};
        put32(rep, kReplyMagic);
        put64(rep + 8, static_cast<uint64_t>(result));
        writeExact(conn, rep, kReplySize);
    }
}

bool PostMessage(WindowHandle target, uint32_t msg, int64_t wParam, int64_t lParam,
                 std::string_view payload) {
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
                for (auto* e : ownEndpoints())
                    if (e == own[i - 1])
                        e->processPending();
            }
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
    writeExact(m_fd, rep, kReplySize);
    close(m_fd);
    m_fd = -1;
}

PendingSend::~PendingSend() {
    if (m_fd >= 0)
        close(m_fd);
}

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
