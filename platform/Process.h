#pragma once
// Child processes, always started from an argument vector (never through a shell).

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace plat {

struct SpawnOptions {
    /// The child's working folder; empty keeps this process's current folder.
    std::string workingFolder;
    /// Standard output and standard error both go to one pipe that the parent reads.
    bool captureOutput = false;
    /// Standard input is /dev/null (otherwise it is inherited).
    bool nullInput = true;
    /// Standard input is a channel the parent writes with writeInput (wins over nullInput).
    bool pipeInput = false;
    /// Extra "NAME=value" entries added to (or replacing those of) the environment.
    std::vector<std::string> environment;
    /// The child leads a new process group (so the whole group can be signalled).
    bool newProcessGroup = false;
};

class Process {
public:
    Process() = default;
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    Process(Process&& other) noexcept;
    Process& operator=(Process&& other) noexcept;

    /// Starts program with args (args excludes the program itself; argv[0] is the program
    /// path). A program without "/" is looked up on PATH. False, with err filled, when the
    /// program cannot be started.
    [[nodiscard]] bool start(const std::string& program, const std::vector<std::string>& args,
                             const SpawnOptions& options = {}, std::string* err = nullptr);

    pid_t pid() const { return m_pid; }
    bool started() const { return m_pid > 0; }
    /// True while the child has not ended (reaps it when it has).
    bool running();
    /// Waits for the end; timeoutMs < 0 waits without limit. True when the child has ended.
    bool waitFor(int timeoutMs);
    /// The exit status once ended: the exit code, or 128 + signal number when killed.
    int exitCode() const { return m_exitCode; }
    bool killedBySignal() const { return m_signalled; }

    bool terminate(); ///< SIGTERM
    bool kill();      ///< SIGKILL

    /// Read end of the output pipe (captureOutput), -1 otherwise.
    int outputFd() const { return m_outFd; }
    /// Reads what the child wrote, blocking until data, end of output or the time limit
    /// (timeoutMs < 0: no limit). Returns bytes read, 0 at end of output, -1 on time-out/error.
    long readOutput(char* buf, size_t size, int timeoutMs);
    /// Everything the child writes until it closes its output.
    std::string readAllOutput();
    /// Reads what is waiting in the output pipe without blocking: bytes read, 0 at the end of
    /// the output (or when the pipe failed), -1 when nothing is waiting now.
    long readAvailable(char* buf, size_t size);
    /// Closes the output pipe: a program the child started may keep it open after the end.
    void closeOutput();
    /// Writes all bytes to the child's standard input (pipeInput), waiting at most timeoutMs
    /// for room. False when the child has closed its input, the time ran out, or there is no
    /// input channel; a child that has gone never raises SIGPIPE in this process.
    [[nodiscard]] bool writeInput(std::string_view bytes, int timeoutMs);
    /// Closes the input channel: the child reads the end of its input.
    void closeInput();
    /// A descriptor that becomes readable once the child has ended (it is reaped with
    /// running()), for an event-loop notifier; owned by this object. -1 when the system offers
    /// none: then ask running() at a steady pace.
    int exitFd();
    /// Detaches: the child keeps running, and this object forgets it.
    void release();

private:
    void reap(int status);
    void closeExitFd();
    pid_t m_pid = -1;
    int m_outFd = -1;
    int m_inFd = -1;
    int m_exitFd = -1;
    bool m_ended = false;
    int m_exitCode = -1;
    bool m_signalled = false;
};

/// Runs a program to its end and returns its exit code and output; nullopt when it could not
/// be started or did not end within timeoutMs (it is then killed).
struct RunResult {
    int exitCode = -1;
    std::string output;
};
std::optional<RunResult> runProgram(const std::string& program,
                                    const std::vector<std::string>& args, int timeoutMs,
                                    const SpawnOptions& options = {});

/// Opens a document or web address with the desktop's default program (xdg-open), the
/// address passed as one argument.
bool openWithSystem(const std::string& pathOrUrl);

/// True when the process exists (and is not a zombie of ours).
bool processExists(pid_t pid);

} // namespace plat
