#include "platform/Process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace plat {

Process::~Process() {
    if (m_outFd >= 0)
        close(m_outFd);
    closeInput();
    closeExitFd();
    if (m_pid > 0 && !m_ended) {
        // Reap it if it has already ended; a running child is left to run.
        int status;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid)
            reap(status);
    }
}

Process::Process(Process&& o) noexcept { *this = std::move(o); }

Process& Process::operator=(Process&& o) noexcept {
    if (this != &o) {
        if (m_outFd >= 0)
            close(m_outFd);
        closeInput();
        closeExitFd();
        m_pid = o.m_pid;
        m_outFd = o.m_outFd;
        m_inFd = o.m_inFd;
        o.m_inFd = -1;
        m_exitFd = o.m_exitFd;
        m_ended = o.m_ended;
        m_exitCode = o.m_exitCode;
        m_signalled = o.m_signalled;
        o.m_pid = -1;
        o.m_outFd = -1;
        o.m_exitFd = -1;
        o.m_ended = false;
    }
    return *this;
}

bool Process::start(const std::string& program, const std::vector<std::string>& args,
                    const SpawnOptions& options, std::string* err) {
    if (m_pid > 0 && !m_ended) {
        if (err)
            *err = "a process is already running";
        return false;
    }
    if (m_outFd >= 0) {
        close(m_outFd);
        m_outFd = -1;
    }
    closeInput();
    closeExitFd();
    m_pid = -1;
    m_ended = false;
    m_exitCode = -1;
    m_signalled = false;

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    std::vector<std::string> envStore;
    for (char** e = environ; e && *e; ++e) {
        std::string entry = *e;
        auto eq = entry.find('=');
        bool replaced = false;
        for (auto& extra : options.environment) {
            auto eq2 = extra.find('=');
            if (eq != std::string::npos && eq2 == eq && extra.compare(0, eq, entry, 0, eq) == 0)
                replaced = true;
        }
        if (!replaced)
            envStore.push_back(entry);
    }
    for (auto& extra : options.environment)
        envStore.push_back(extra);
    std::vector<char*> envp;
    for (auto& e : envStore)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    if (options.newProcessGroup) {
        flags |= POSIX_SPAWN_SETPGROUP;
        posix_spawnattr_setpgroup(&attr, 0);
    }
    posix_spawnattr_setflags(&attr, flags);

    int pipeFds[2] = {-1, -1};
    if (options.captureOutput) {
        if (pipe2(pipeFds, O_CLOEXEC) != 0) {
            if (err)
                *err = std::string("cannot create a pipe: ") + std::strerror(errno);
            posix_spawn_file_actions_destroy(&fa);
            posix_spawnattr_destroy(&attr);
            return false;
        }
        posix_spawn_file_actions_adddup2(&fa, pipeFds[1], 1);
        posix_spawn_file_actions_adddup2(&fa, pipeFds[1], 2);
    }
    // The input channel is a socket pair rather than a pipe so that writes can say
    // MSG_NOSIGNAL: a child that has ended must not take this process down with SIGPIPE.
    int inFds[2] = {-1, -1};
    if (options.pipeInput) {
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, inFds) != 0) {
            if (err)
                *err = std::string("cannot create a pipe: ") + std::strerror(errno);
            if (options.captureOutput) {
                close(pipeFds[0]);
                close(pipeFds[1]);
            }
            posix_spawn_file_actions_destroy(&fa);
            posix_spawnattr_destroy(&attr);
            return false;
        }
        posix_spawn_file_actions_adddup2(&fa, inFds[1], 0);
    } else if (options.nullInput) {
        posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    }
    if (!options.workingFolder.empty())
        posix_spawn_file_actions_addchdir_np(&fa, options.workingFolder.c_str());

    pid_t pid = -1;
    int rc = program.find('/') == std::string::npos
                 ? posix_spawnp(&pid, program.c_str(), &fa, &attr, argv.data(), envp.data())
                 : posix_spawn(&pid, program.c_str(), &fa, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    if (options.captureOutput)
        close(pipeFds[1]);
    if (options.pipeInput)
        close(inFds[1]);
    if (rc != 0) {
        if (options.captureOutput)
            close(pipeFds[0]);
        if (options.pipeInput)
            close(inFds[0]);
        if (err)
            *err = "cannot start " + program + ": " + std::strerror(rc);
        return false;
    }
    m_pid = pid;
    if (options.captureOutput)
        m_outFd = pipeFds[0];
    if (options.pipeInput)
        m_inFd = inFds[0];
    return true;
}

void Process::reap(int status) {
    m_ended = true;
    if (WIFEXITED(status)) {
        m_exitCode = WEXITSTATUS(status);
        m_signalled = false;
    } else if (WIFSIGNALED(status)) {
        m_exitCode = 128 + WTERMSIG(status);
        m_signalled = true;
    }
}

bool Process::running() {
    if (m_pid <= 0 || m_ended)
        return false;
    int status;
    pid_t r = waitpid(m_pid, &status, WNOHANG);
    if (r == m_pid) {
        reap(status);
        return false;
    }
    if (r < 0 && errno == ECHILD) {
        m_ended = true;
        return false;
    }
    return true;
}

bool Process::waitFor(int timeoutMs) {
    if (m_pid <= 0)
        return true;
    if (m_ended)
        return true;
    if (timeoutMs < 0) {
        int status;
        pid_t r;
        do {
            r = waitpid(m_pid, &status, 0);
        } while (r < 0 && errno == EINTR);
        if (r == m_pid)
            reap(status);
        else
            m_ended = true;
        return true;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (!running())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool Process::terminate() { return m_pid > 0 && !m_ended && ::kill(m_pid, SIGTERM) == 0; }
bool Process::kill() { return m_pid > 0 && !m_ended && ::kill(m_pid, SIGKILL) == 0; }

long Process::readOutput(char* buf, size_t size, int timeoutMs) {
    if (m_outFd < 0)
        return 0;
    pollfd p{m_outFd, POLLIN, 0};
    int r;
    do {
        r = poll(&p, 1, timeoutMs);
    } while (r < 0 && errno == EINTR);
    if (r <= 0)
        return -1;
    ssize_t n;
    do {
        n = read(m_outFd, buf, size);
    } while (n < 0 && errno == EINTR);
    return n < 0 ? -1 : static_cast<long>(n);
}

std::string Process::readAllOutput() {
    std::string out;
    char buf[8192];
    for (;;) {
        long n = readOutput(buf, sizeof buf, -1);
        if (n <= 0)
            break;
        out.append(buf, static_cast<size_t>(n));
    }
    return out;
}

long Process::readAvailable(char* buf, size_t size) {
    if (m_outFd < 0)
        return 0;
    pollfd p{m_outFd, POLLIN, 0};
    int r;
    do {
        r = poll(&p, 1, 0);
    } while (r < 0 && errno == EINTR);
    if (r == 0)
        return -1;
    if (r < 0)
        return 0;
    ssize_t n;
    do {
        n = read(m_outFd, buf, size);
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        return errno == EAGAIN ? -1 : 0;
    return static_cast<long>(n);
}

void Process::closeOutput() {
    if (m_outFd >= 0)
        close(m_outFd);
    m_outFd = -1;
}

bool Process::writeInput(std::string_view bytes, int timeoutMs) {
    if (m_inFd < 0)
        return false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!bytes.empty()) {
        ssize_t n = ::send(m_inFd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            bytes.remove_prefix(static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return false;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0)
            return false;
        pollfd p{m_inFd, POLLOUT, 0};
        if (poll(&p, 1, static_cast<int>(left)) < 0 && errno != EINTR)
            return false;
    }
    return true;
}

void Process::closeInput() {
    if (m_inFd >= 0)
        close(m_inFd);
    m_inFd = -1;
}

int Process::exitFd() {
    if (m_exitFd >= 0 || m_pid <= 0)
        return m_exitFd;
#ifdef SYS_pidfd_open
    // A process descriptor stays valid after the child ends, and is readable from then on;
    // it never reaps the child, so the exit status is still ours to collect.
    // (It is opened with close-on-exec set.)
    long fd = syscall(SYS_pidfd_open, m_pid, 0);
    if (fd >= 0)
        m_exitFd = static_cast<int>(fd);
#endif
    return m_exitFd;
}

void Process::closeExitFd() {
    if (m_exitFd >= 0)
        close(m_exitFd);
    m_exitFd = -1;
}

void Process::release() {
    if (m_outFd >= 0)
        close(m_outFd);
    closeInput();
    closeExitFd();
    m_outFd = -1;
    m_pid = -1;
    m_ended = false;
}

std::optional<RunResult> runProgram(const std::string& program,
                                    const std::vector<std::string>& args, int timeoutMs,
                                    const SpawnOptions& options) {
    SpawnOptions o = options;
    o.captureOutput = true;
    Process p;
    if (!p.start(program, args, o))
        return std::nullopt;
    RunResult rr;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char buf[8192];
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0) {
            p.kill();
            p.waitFor(-1);
            return std::nullopt;
        }
        long n = p.readOutput(buf, sizeof buf, static_cast<int>(left));
        if (n > 0) {
            rr.output.append(buf, static_cast<size_t>(n));
            continue;
        }
        if (n == 0)
            break; // output closed
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    if (!p.waitFor(static_cast<int>(std::max<long>(left, 0)))) {
        p.kill();
        p.waitFor(-1);
        return std::nullopt;
    }
    rr.exitCode = p.exitCode();
    return rr;
}

bool openWithSystem(const std::string& pathOrUrl) {
    Process p;
    SpawnOptions o;
    o.newProcessGroup = true;
    if (!p.start("xdg-open", {pathOrUrl}, o))
        return false;
    // Reap it in the background so that no zombie is left behind.
    std::thread([proc = std::move(p)]() mutable { proc.waitFor(-1); }).detach();
    return true;
}

bool processExists(pid_t pid) {
    if (pid <= 0)
        return false;
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

} // namespace plat
