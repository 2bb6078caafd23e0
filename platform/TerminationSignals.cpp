#include "platform/TerminationSignals.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace plat {

namespace {

int g_pipe[2] = {-1, -1};
bool g_installed = false;
std::mutex g_installMutex;

extern "C" void onTerminationSignal(int sig) {
    // Only async-signal-safe calls here; errno belongs to the code that was interrupted.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(sig);
    // A full pipe already holds a request to end: losing this one changes nothing.
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

} // namespace

bool InstallTerminationSignals(std::string* err) {
    std::lock_guard<std::mutex> lock(g_installMutex);
    if (g_installed)
        return true;
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        if (err)
            *err = std::string("Unable to watch for requests to end: ") + std::strerror(errno);
        g_pipe[0] = g_pipe[1] = -1;
        return false;
    }
    struct sigaction sa {};
    sa.sa_handler = onTerminationSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGHUP}) {
        if (::sigaction(sig, &sa, nullptr) != 0) {
            if (err)
                *err = std::string("Unable to watch for requests to end: ") + std::strerror(errno);
            return false;
        }
    }
    g_installed = true;
    return true;
}

int TerminationSignalFd() {
    return g_pipe[0];
}

std::vector<int> TakeTerminationSignals() {
    std::vector<int> signals;
    if (g_pipe[0] < 0)
        return signals;
    unsigned char buf[64];
    for (;;) {
        const ssize_t n = ::read(g_pipe[0], buf, sizeof buf);
        if (n > 0) {
            for (ssize_t i = 0; i < n; ++i)
                signals.push_back(buf[i]);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break; // empty (EAGAIN) or closed
    }
    return signals;
}

} // namespace plat
