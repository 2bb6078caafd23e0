#pragma once
// The simulation core of the Simulate plug-in: one gpsim process, started from an argument
// vector and driven through its command line over pipes. It loads the program's HEX file for
// the device (or a compatible one gpsim knows), runs it for a number of instruction cycles in
// bounded slices, stops at every write that changes a port or its direction register and
// records the pin levels there, drives input pins through pull-up modules, and reads the
// program's variables. No window: the plug-in's window runs it on a worker thread, the tests
// run it directly. Every reply is read with a time limit; a gpsim that hangs, dies or answers
// nonsense ends the session with a message instead of blocking.

#include "SimText.h"
#include "SimTimeline.h"

#include "platform/Process.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sim {

struct TSimOptions {
    std::string HexFile;
    std::string Device;          ///< as the environment names it: "16F877A"
    double OscillatorHz = 4e6;   ///< the program's oscillator
    std::string WorkFolder;      ///< private folder (0700) for gpsim's files; gpsim runs there
    std::string Gpsim = "gpsim"; ///< the program, looked up on PATH without a "/"
    /// The longest wait for one reply. A slice of simulation is short, so a longer silence is a
    /// gpsim that hangs; it is then ended.
    int AnswerTimeoutMs = 20000;
    /// The longest stretch simulated without coming back (for progress and cancel).
    uint64_t SliceCycles = 100000;
};

class TGpsimSession {
public:
    TGpsimSession() = default;
    ~TGpsimSession();
    TGpsimSession(const TGpsimSession&) = delete;
    TGpsimSession& operator=(const TGpsimSession&) = delete;

    /// Starts gpsim and loads the program; false, with err filled, when it cannot.
    [[nodiscard]] bool Start(const TSimOptions& options, std::string* err);
    /// Ends gpsim (asks it to quit, kills it when it does not).
    void Stop();
    bool Started() const { return m_proc.started() && !m_failed; }

    /// Starts over: a new gpsim with the same program; input levels are set again.
    [[nodiscard]] bool Reset(std::string* err);

    const TSimTimeline& Timeline() const { return m_timeline; }
    /// gpsim's instruction cycle counter.
    uint64_t Cycle() const { return m_cycle; }
    const TProcessorChoice& Processor() const { return m_choice; }
    /// A sentence for the window when a compatible device stands in; empty otherwise.
    std::string SubstitutionNote() const;

    enum class TRunEnd { Done, Cancelled, Failed };
    /// Called after every stop with the cycles done so far of this run and its total.
    using TProgress = std::function<void(uint64_t done, uint64_t total)>;
    /// Simulates `cycles` more instruction cycles. `cancel` (may be null) is looked at after
    /// every stop; a cancelled run keeps what it recorded up to there.
    TRunEnd Run(uint64_t cycles, const std::atomic<bool>* cancel, const TProgress& progress,
                std::string* err);

    /// Drives an input pin high or low from now on (through a pull-up module on its pin).
    [[nodiscard]] bool SetInput(const std::string& port, int bit, bool level, std::string* err);
    /// The level the session drives on a pin; nullopt for a pin it does not drive.
    std::optional<bool> InputLevel(const std::string& port, int bit) const;
    /// At the start of the next run the pin goes to `level` for `cycles` cycles and then back
    /// to the level it had.
    [[nodiscard]] bool SchedulePulse(const std::string& port, int bit, bool level, uint64_t cycles,
                                     std::string* err);

    /// The current values of the variables (a WORD is low byte first; a BIT is 0 or 1);
    /// nullopt for a value gpsim did not give.
    [[nodiscard]] bool ReadVariables(const std::vector<TVariable>& vars,
                                     std::vector<std::optional<unsigned>>& values,
                                     std::string* err);

    /// The raw exchange, for tests of the core: sends the commands and returns the reply.
    [[nodiscard]] bool Exchange(const std::vector<std::string>& commands, std::string& reply,
                                std::string* err);

private:
    struct TEvent {
        uint64_t Cycle;
        std::string Pin; ///< "portb0"
        bool Level;
    };

    bool fail(std::string* err, const std::string& text);
    bool readPorts(std::string* err);
    bool pinName(const std::string& port, int bit, std::string& pin, std::string* err) const;
    bool drive(const std::string& pin, bool level, std::string* err);
    bool setCycleBreak(uint64_t counter, std::string* err);
    bool clearCycleBreak(std::string* err);

    TSimOptions m_options;
    plat::Process m_proc;
    std::string m_pending;
    uint64_t m_seq = 0;
    bool m_failed = false;
    std::vector<std::string> m_known;
    TProcessorChoice m_choice;
    TSimTimeline m_timeline;
    uint64_t m_cycle = 0;
    std::optional<int> m_breakNumber;
    uint64_t m_breakCounter = 0;
    bool m_modulesLoaded = false;
    std::map<std::string, bool> m_inputs; ///< pin name -> level driven
    std::vector<TEvent> m_events;         ///< sorted by cycle
};

/// The full path of a program found on PATH, or empty.
std::string findOnPath(const std::string& program);

} // namespace sim
