// The frame reader of the message layer, fed through a real endpoint: any bytes a peer writes
// on a connection (a hostile or broken plug-in) give at most one message, whose payload fits
// the documented limit, or none; the endpoint reads nothing past what was written and stays
// usable.

#include "platform/Folders.h"
#include "platform/MessageLayer.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr size_t kMaxPayload = 1 << 20;
constexpr size_t kMaxInput = 64 * 1024; // within the socket's buffer: the write never blocks

int g_messages = 0;

plat::MessageEndpoint& endpoint() {
    static plat::MessageEndpoint e([](const plat::Message& m) -> int64_t {
        if (m.payload.size() > kMaxPayload)
            __builtin_trap();
        ++g_messages;
        return 7;
    });
    return e;
}

std::string socketPath(const plat::MessageEndpoint& e) {
    return plat::runtimeFolder() + "/w" + std::to_string(e.handle()) + "-" +
           std::to_string(getpid()) + ".sock";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    plat::MessageEndpoint& e = endpoint();
    if (!e.isValid() || size > kMaxInput)
        return 0;
    const std::string path = socketPath(e);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) {
        close(fd);
        return 0;
    }
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return 0;
    }
    size_t sent = 0;
    while (sent < size) {
        ssize_t k = send(fd, data + sent, size - sent, MSG_NOSIGNAL);
        if (k <= 0)
            break;
        sent += size_t(k);
    }
    // The end of the bytes is the end of the connection: a short frame is not waited for.
    shutdown(fd, SHUT_WR);
    const int before = g_messages;
    e.processPending();
    if (g_messages - before > 1)
        __builtin_trap(); // one connection carries one message
    close(fd);
    return 0;
}
