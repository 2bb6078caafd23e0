// The receiving side of the message layer against whatever a peer sends: frames cut into any
// pieces, several connections at once, wrong headers, lengths and early ends. Nothing may
// crash, no connection may be handled twice, and the endpoint never holds more connections
// than its limit. The input: a byte with the number of connections (1-4) and the bytes that
// follow, given to the connections in turn in pieces whose sizes the input also chooses.

#include "platform/FileUtil.h"
#include "platform/Folders.h"
#include "platform/MessageLayer.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

std::string g_world;

void leaveWorld() {
    plat::removeTree(g_world);
}

/// A private runtime folder for this run, so that the target never meets a running program.
plat::MessageEndpoint& endpoint(size_t& handled) {
    static size_t* counter = nullptr;
    counter = &handled;
    static plat::MessageEndpoint* ep = [] {
        g_world = plat::makeTempDir("torvex-fuzz-");
        setenv("XDG_RUNTIME_DIR", g_world.c_str(), 1);
        std::atexit(leaveWorld);
        return new plat::MessageEndpoint([](const plat::Message& m) -> int64_t {
            ++*counter;
            return int64_t(m.payload.size());
        });
    }();
    return *ep;
}

int connectTo(const plat::MessageEndpoint& ep) {
    std::string path;
    for (const auto& e : plat::listDir(plat::runtimeFolder()))
        if (e.name.rfind("w" + std::to_string(ep.handle()) + "-", 0) == 0)
            path = plat::runtimeFolder() + "/" + e.name;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t handled = 0;
    plat::MessageEndpoint& ep = endpoint(handled);
    if (!ep.isValid() || size == 0)
        return 0;
    const size_t count = 1 + data[0] % 4;
    std::vector<int> conns;
    for (size_t i = 0; i < count; ++i) {
        int fd = connectTo(ep);
        if (fd < 0) {
            ep.processPending();
            fd = connectTo(ep);
        }
        if (fd >= 0)
            conns.push_back(fd);
    }
    size_t pos = 1, turn = 0;
    while (pos < size && !conns.empty()) {
        // A piece: its length from the input, then that many bytes to one connection.
        const size_t piece = std::min<size_t>(1 + data[pos] % 48, size - pos - 1);
        ++pos;
        const int fd = conns[turn++ % conns.size()];
        size_t sent = 0;
        while (sent < piece) {
            ssize_t n = send(fd, data + pos + sent, piece - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n <= 0) {
                if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                    ep.processPending();
                    continue;
                }
                break; // the endpoint dropped it
            }
            sent += size_t(n);
        }
        pos += piece;
        ep.processPending();
        if (ep.openConnections() > plat::MessageEndpoint::MaxConnections)
            __builtin_trap();
    }
    for (int fd : conns)
        close(fd);
    ep.processPending();
    ep.processPending();
    if (handled > conns.size())
        __builtin_trap();
    return 0;
}
