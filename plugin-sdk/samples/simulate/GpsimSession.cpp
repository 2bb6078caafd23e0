/*
 * Runs gpsim in interactive mode over its standard input and output, and turns each batch of
 * commands into one reply that ends at the echo of a numbered comment. Start finds the program,
 * copies the HEX file into the private work folder and loads it for the chosen processor. It then
 * sets change breaks on every port latch and direction register, drives remembered inputs again
 * and reads the first levels. Run moves the simulation forward in slices that end at cycle breaks
 * or single steps, applies scheduled input changes as their cycles come due and records port
 * levels in the timeline after each stop. Each failure goes through fail, which marks the session
 * failed so that no further exchange is sent until Start is called again.
 */
#include "GpsimSession.h"

#include "platform/FileUtil.h"
#include "platform/PrivateFiles.h"
#include "platform/TextUtil.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace sim {

namespace {

// What one reply may hold before gpsim counts as running wild.
constexpr size_t kMaxReply = size_t(16) << 20;
// The fixed name of the program's copy in the work folder, used by the load command.
constexpr const char* kProgramName = "program.hex";

// Up to the last count lines of text, each cut to 200 characters and joined with " / ": for five
// lines and a count of 3, the last three lines are kept. It adds gpsim's latest output to error
// messages.
std::string lastLines(const std::string& text, size_t count) {
    auto lines = replyLines(text);
    std::string out;
    for (size_t i = lines.size() > count ? lines.size() - count : 0; i < lines.size(); ++i)
        out += (out.empty() ? "" : " / ") + lines[i].substr(0, 200);
    return out;
}

// The direction register of a port register: "gpio" gives "trisio", and any other name loses its
// first four characters, so "porta" gives "trisa".
std::string trisOf(const std::string& port) {
    return port == "gpio" ? "trisio" : "tris" + port.substr(4);
}

} // namespace

// A name that holds a slash is taken as a path and returned only if the file exists. Otherwise
// each PATH entry is tried in order, an empty entry meaning the current folder, and the first
// existing file wins. The result is empty when nothing is found, and "/usr/bin:/bin" is searched
// when PATH is unset.
std::string findOnPath(const std::string& program) {
    if (program.find('/') != std::string::npos)
        return plat::fileExists(program) ? program : std::string();
    const char* path = std::getenv("PATH");
    for (const auto& dir : plat::splitOn(path ? path : "/usr/bin:/bin", ':')) {
        std::string full = plat::joinPath(dir.empty() ? "." : dir, program);
        if (plat::fileExists(full))
            return full;
    }
    return {};
}

TGpsimSession::~TGpsimSession() {
    Stop();
}

// Always returns false, so that callers can end with "return fail(...)".
bool TGpsimSession::fail(std::string* err, const std::string& text) {
    if (err)
        *err = text;
    // A gpsim in an unknown state is not asked anything more.
    m_failed = true;
    if (m_proc.started() && m_proc.running()) {
        m_proc.kill();
        m_proc.waitFor(5000);
    }
    return false;
}

bool TGpsimSession::Exchange(const std::vector<std::string>& commands, std::string& reply,
                             std::string* err) {
    reply.clear();
    // Once the session has failed, nothing more is written until Start clears m_failed.
    if (!m_proc.started() || m_failed)
        return fail(err, "The simulator is not running.");
    // gpsim echoes every line it reads, comments too, and reads the next line only when the
    // command before has finished: the echo of a numbered comment marks the end of a reply.
    std::string marker = "# tvx-sync-" + std::to_string(++m_seq) + "-end";
    std::string text;
    for (const auto& c : commands)
        text += c + "\n";
    text += marker + "\n";
    // Builds the message for a gpsim that stopped reading or ended. It waits up to 2 s, then tells
    // whether gpsim is still running, was killed by a signal (the exit code minus 128) or exited
    // with a code, and adds the last three pending lines.
    auto ended = [&] {
        m_proc.waitFor(2000);
        std::string how = m_proc.running() ? "stopped reading its commands"
                          : m_proc.killedBySignal()
                              ? "was ended by signal " + std::to_string(m_proc.exitCode() - 128)
                              : "ended with exit code " + std::to_string(m_proc.exitCode());
        std::string tail = lastLines(m_pending, 3);
        return fail(err, "gpsim " + how + " unexpectedly." + (tail.empty() ? "" : " " + tail));
    };
    if (!m_proc.writeInput(text, m_options.AnswerTimeoutMs))
        return ended();
    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(m_options.AnswerTimeoutMs);
    size_t searchFrom = 0;
    char buf[65536];
    for (;;) {
        size_t at = m_pending.find(marker, searchFrom);
        if (at != std::string::npos) {
            // The reply is everything before the marker. What follows it, starting with the
            // marker's line end, stays in m_pending and begins the next reply.
            reply = m_pending.substr(0, at);
            m_pending.erase(0, at + marker.size());
            return true;
        }
        // The next search starts one marker length before the end, so a marker split across two
        // reads is still found without scanning the whole buffer again. With 100 bytes pending and
        // a 20-byte marker, the search starts at 80.
        searchFrom = m_pending.size() > marker.size() ? m_pending.size() - marker.size() : 0;
        if (m_pending.size() > kMaxReply)
            return fail(err, "gpsim wrote more than 16 MiB in answer to one command.");
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0)
            return fail(err, "gpsim did not answer within " +
                                 std::to_string(m_options.AnswerTimeoutMs / 1000) +
                                 " seconds and was stopped.");
        // Each read waits at most 500 ms or the time left, so the deadline is checked at least
        // every half second. A zero result means the output ended, and any other result without
        // data loops back to the marker and deadline checks.
        long n = m_proc.readOutput(buf, sizeof buf, static_cast<int>(std::min<long>(left, 500)));
        if (n > 0) {
            m_pending.append(buf, static_cast<size_t>(n));
        } else if (n == 0) {
            return ended();
        }
    }
}

bool TGpsimSession::Start(const TSimOptions& options, std::string* err) {
    // A running gpsim is ended first. The reset list below leaves m_inputs alone, so chosen inputs
    // outlive a restart.
    Stop();
    m_options = options;
    m_failed = false;
    m_pending.clear();
    m_cycle = 0;
    m_breakNumber.reset();
    m_modulesLoaded = false;
    m_events.clear();

    std::string gpsim = findOnPath(options.Gpsim);
    if (gpsim.empty())
        return fail(err, "The simulator gpsim is not installed. Install the Debian package "
                         "\"gpsim\" (sudo apt install gpsim) and try again.");
    // The range is 1 kHz to 100 MHz; the negated form also rejects a NaN.
    if (!(options.OscillatorHz >= 1000 && options.OscillatorHz <= 100e6))
        return fail(err, "The program's oscillator frequency is not known.");
    std::string why;
    if (!plat::ensurePrivateFolder(options.WorkFolder, &why))
        return fail(err, "The simulation's folder cannot be used: " + why);
    auto hex = plat::readRegularFile(options.HexFile, size_t(4) << 20, true);
    if (!hex)
        return fail(err, "The HEX file " + options.HexFile + " cannot be read.");
    // gpsim is handed a copy under a fixed name in the private folder: no path of the user's
    // ever becomes part of a command line gpsim parses.
    if (!plat::replaceFilePrivate(plat::joinPath(options.WorkFolder, kProgramName), *hex, &why))
        return fail(err, "The program cannot be copied for the simulator: " + why);

    plat::SpawnOptions spawn;
    spawn.captureOutput = true;
    spawn.pipeInput = true;
    spawn.workingFolder = options.WorkFolder;
    // A fixed locale keeps the replies parsed below independent of the user's language settings.
    spawn.environment = {"LC_ALL=C"};
    if (!m_proc.start(gpsim, {"-i"}, spawn, &why))
        return fail(err, "gpsim cannot be started: " + why);

    std::string reply;
    // The empty exchange collects gpsim's start-up output up to the first marker, so the next
    // reply holds only the processor list.
    if (!Exchange({}, reply, err) || !Exchange({"processor list"}, reply, err))
        return false;
    m_known = processorList(reply);
    if (m_known.empty())
        return fail(err, "gpsim did not list the processors it simulates.");
    m_choice = chooseProcessor(options.Device, m_known);
    if (m_choice.Processor.empty())
        return fail(err, "gpsim cannot simulate the " + options.Device +
                             " and knows no compatible device.");
    char freq[64];
    std::snprintf(freq, sizeof freq, "frequency %.0f", options.OscillatorHz);
    // Load and frequency go in one batch, and errors in either show up in the one reply.
    if (!Exchange({"load " + m_choice.Processor + " " + kProgramName, freq}, reply, err))
        return false;
    if (auto e = errorText(replyLines(reply)); !e.empty())
        return fail(err, "gpsim did not load the program: " + e);
    if (!Exchange({"processor pins"}, reply, err))
        return false;
    auto pins = portPins(reply);
    if (pins.empty())
        return fail(err, "gpsim did not load the program for the " + m_choice.Simulated + ".");
    std::vector<TPort> ports;
    std::vector<std::string> breaks;
    for (const auto& p : pins) {
        ports.push_back({p.Name, p.Mask});
        // A stop at every write that changes a port's latch or direction: exact edges at the
        // cost of one exchange per change, and nothing while the pins stay as they are.
        breaks.push_back("break ch " + p.Name);
        breaks.push_back("break ch " + trisOf(p.Name));
    }
    // The timeline gets the port names and masks before any level is recorded for them.
    m_timeline.Reset(ports, options.OscillatorHz);
    if (!Exchange(breaks, reply, err))
        return false;
    if (auto e = errorText(replyLines(reply)); !e.empty())
        return fail(err, "gpsim refused to watch the ports: " + e);
    // Inputs chosen before a reset are driven again.
    auto inputs = std::move(m_inputs);
    m_inputs.clear();
    for (const auto& [pin, level] : inputs)
        if (!drive(pin, level, err))
            return false;
    return readPorts(err);
}

// A healthy gpsim is asked to quit and given 2 s. It is then killed in every case and a fresh
// Process replaces it, so Started turns false. m_failed stays set until the next Start.
void TGpsimSession::Stop() {
    if (!m_proc.started())
        return;
    if (!m_failed && m_proc.running()) {
        (void)m_proc.writeInput("quit\n", 1000);
        m_proc.closeInput();
        if (!m_proc.waitFor(2000))
            m_proc.kill();
    }
    m_proc.kill();
    m_proc.waitFor(5000);
    m_proc = plat::Process();
    m_pending.clear();
}

// Options and driven inputs are kept across the restart, so Start drives the same inputs again.
// Start clears the scheduled pulses, and the cycle count starts over.
bool TGpsimSession::Reset(std::string* err) {
    TSimOptions options = m_options;
    auto inputs = m_inputs;
    Stop();
    m_inputs = inputs;
    return Start(options, err);
}

std::string TGpsimSession::SubstitutionNote() const {
    if (!m_choice.Substituted)
        return {};
    return "gpsim has no " + plat::toUpperAscii(normalDevice(m_options.Device)) +
           ": the program runs on the compatible " + m_choice.Simulated + ".";
}

// Asks for the cycle counter and each port register in one exchange. It fails when the counter is
// missing, a port's value is missing or above 0xFF, or the counter is lower than the last one
// read; otherwise it records the levels at that cycle.
bool TGpsimSession::readPorts(std::string* err) {
    std::vector<std::string> cmds{"cycles"};
    for (const auto& p : m_timeline.Ports())
        cmds.push_back(p.Name);
    std::string reply;
    if (!Exchange(cmds, reply, err))
        return false;
    auto lines = replyLines(reply);
    auto cycle = cycleValue(lines);
    if (!cycle)
        return fail(err, "gpsim did not tell its cycle counter. " + lastLines(reply, 2));
    std::vector<uint8_t> levels;
    for (const auto& p : m_timeline.Ports()) {
        auto v = registerValue(lines, p.Name);
        if (!v || *v > 0xFF)
            return fail(err, "gpsim did not tell the level of " + p.Name + ".");
        levels.push_back(static_cast<uint8_t>(*v));
    }
    if (*cycle < m_cycle)
        return fail(err, "gpsim's cycle counter ran back.");
    m_cycle = *cycle;
    m_timeline.Record(m_cycle, levels);
    return true;
}

// To stop with the counter at 1000, the break is set at 999. The second command lists the breaks,
// and cycleBreakNumber finds the number of the one at that cycle. Run calls this only with counter
// at least m_cycle + 2, so the subtraction never wraps.
bool TGpsimSession::setCycleBreak(uint64_t counter, std::string* err) {
    // After a stop at "break c N" the counter reads N + 1.
    uint64_t at = counter - 1;
    std::string reply;
    if (!Exchange({"break c " + std::to_string(at), "break"}, reply, err))
        return false;
    auto number = cycleBreakNumber(replyLines(reply), at);
    if (!number)
        // Without the break a "run" would not end: never run then.
        return fail(err, "gpsim did not set a stop at cycle " + std::to_string(at) + ". " +
                             lastLines(reply, 2));
    // The number and counter are kept so that Run can reuse the break when the next slice ends at
    // the same cycle.
    m_breakNumber = number;
    m_breakCounter = counter;
    return true;
}

// The number is forgotten even when the exchange fails, since the session is then failed anyway.
bool TGpsimSession::clearCycleBreak(std::string* err) {
    if (!m_breakNumber)
        return true;
    std::string reply;
    bool ok = Exchange({"clear " + std::to_string(*m_breakNumber)}, reply, err);
    m_breakNumber.reset();
    return ok;
}

TGpsimSession::TRunEnd TGpsimSession::Run(uint64_t cycles, const std::atomic<bool>* cancel,
                                          const TProgress& progress, std::string* err) {
    if (!Started()) {
        fail(err, "The simulator is not running.");
        return TRunEnd::Failed;
    }
    const uint64_t start = m_cycle;
    // With zero cycles the loop is skipped, but due inputs are still applied and the levels read.
    const uint64_t target = m_cycle + cycles;
    // Applies the input changes that are due, and records the levels they give at once.
    auto due = [&](uint64_t now) {
        bool applied = false;
        while (!m_events.empty() && m_events.front().Cycle <= now) {
            TEvent e = m_events.front();
            m_events.erase(m_events.begin());
            if (!drive(e.Pin, e.Level, err))
                return false;
            applied = true;
        }
        return !applied || readPorts(err);
    };
    if (!due(m_cycle) || !readPorts(err))
        return TRunEnd::Failed;
    while (m_cycle < target) {
        if (cancel && cancel->load())
            return TRunEnd::Cancelled;
        // A slice spans at least 2 cycles and is cut at the next event. With m_cycle 1000, a slice
        // of 50000 and a target of 20000, it stops at 20000, or at 1500 if an event is due then.
        // An event already due clamps the stop to m_cycle + 1, which takes the step branch.
        uint64_t stopAt = std::min(target, m_cycle + std::max<uint64_t>(m_options.SliceCycles, 2));
        if (!m_events.empty())
            stopAt = std::min(stopAt, std::max(m_events.front().Cycle, m_cycle + 1));
        std::string reply;
        if (stopAt < m_cycle + 2) {
            // A stop this close cannot be a cycle break (one at the current count is ignored
            // and the run would not end): one instruction is stepped instead.
            if (!Exchange({"step 1"}, reply, err))
                return TRunEnd::Failed;
        } else {
            // A break left at another counter is cleared before the new one is set; one at the
            // same counter is reused.
            if (m_breakNumber && m_breakCounter != stopAt && !clearCycleBreak(err))
                return TRunEnd::Failed;
            if (!m_breakNumber && !setCycleBreak(stopAt, err))
                return TRunEnd::Failed;
            if (!Exchange({"run"}, reply, err))
                return TRunEnd::Failed;
        }
        if (auto e = errorText(replyLines(reply)); !e.empty()) {
            fail(err, "gpsim stopped with an error: " + e);
            return TRunEnd::Failed;
        }
        uint64_t before = m_cycle;
        if (!readPorts(err))
            return TRunEnd::Failed;
        // A stop that leaves the counter unchanged would repeat forever, so it ends the run.
        if (m_cycle == before) {
            fail(err, "gpsim's simulation does not advance. " + lastLines(reply, 2));
            return TRunEnd::Failed;
        }
        // A port-change break can stop the run before the cycle break is reached; the cycle break
        // then stays for the next slice and is cleared only once the counter reaches it.
        if (m_breakNumber && m_cycle >= m_breakCounter && !clearCycleBreak(err))
            return TRunEnd::Failed;
        if (!due(m_cycle))
            return TRunEnd::Failed;
        // Reports cycles done and cycles asked for, capped so that a step past the target never
        // shows more than the total.
        if (progress)
            progress(std::min(m_cycle, target) - start, target - start);
    }
    m_timeline.Reach(m_cycle);
    return TRunEnd::Done;
}

// A port must be known, the bit must be 0 to 7 and set in the port's mask. "porta" with bit 3
// gives "porta3". Only err is set here, so a wrong pin leaves the session running.
bool TGpsimSession::pinName(const std::string& port, int bit, std::string& pin,
                            std::string* err) const {
    auto idx = m_timeline.PortIndex(port);
    if (!idx || bit < 0 || bit > 7 || !((m_timeline.Ports()[*idx].Mask >> bit) & 1u)) {
        if (err)
            *err = "The " + m_choice.Simulated + " has no pin " + port + "." + std::to_string(bit) +
                   ".";
        return false;
    }
    pin = m_timeline.Ports()[*idx].Name + std::to_string(bit);
    return true;
}

// The module library is loaded once per process. A pin not yet in m_inputs gets a pullup module, a
// node and an attachment, and its voltage is then set to 5.0 or 0.0. The level is stored only
// after gpsim accepts it, which keeps the attachment from being repeated.
bool TGpsimSession::drive(const std::string& pin, bool level, std::string* err) {
    std::string reply;
    std::vector<std::string> cmds;
    if (!m_modulesLoaded) {
        cmds.push_back("module library libgpsim_modules");
        m_modulesLoaded = true;
    }
    // The pin names come from gpsim's own pin list, so they are plain words.
    std::string module = "tvx_in_" + pin;
    if (!m_inputs.count(pin)) {
        cmds.push_back("module load pullup " + module);
        cmds.push_back("node tvx_node_" + pin);
        cmds.push_back("attach tvx_node_" + pin + " " + pin + " " + module + ".pin");
    }
    cmds.push_back(module + ".voltage = " + (level ? "5.0" : "0.0"));
    if (!Exchange(cmds, reply, err))
        return false;
    if (auto e = errorText(replyLines(reply)); !e.empty())
        return fail(err, "gpsim cannot drive " + pin + ": " + e);
    m_inputs[pin] = level;
    return true;
}

// The pin is checked before the session state, so a wrong pin never marks the session failed.
// Reading the ports afterwards records the new level at the current cycle.
bool TGpsimSession::SetInput(const std::string& port, int bit, bool level, std::string* err) {
    std::string pin;
    if (!pinName(port, bit, pin, err))
        return false;
    if (!Started())
        return fail(err, "The simulator is not running.");
    return drive(pin, level, err) && readPorts(err);
}

// Gives nullopt for an unknown port or for a pin that was never driven; the bit is not checked
// against the port's mask.
std::optional<bool> TGpsimSession::InputLevel(const std::string& port, int bit) const {
    auto idx = m_timeline.PortIndex(port);
    if (!idx)
        return std::nullopt;
    auto it = m_inputs.find(m_timeline.Ports()[*idx].Name + std::to_string(bit));
    if (it == m_inputs.end())
        return std::nullopt;
    return it->second;
}

// Adds two events: the pulse level now, and the rest level after cycles. The rest level is the
// pin's driven level at the time of the call, or the opposite of the pulse level for a pin never
// driven. A high pulse of 100 cycles at cycle 5000 on such a pin gives (5000, high) and (5100,
// low). The stable sort keeps events of equal cycle in the order they were added, and events are
// applied only by Run.
bool TGpsimSession::SchedulePulse(const std::string& port, int bit, bool level, uint64_t cycles,
                                  std::string* err) {
    std::string pin;
    if (!pinName(port, bit, pin, err))
        return false;
    if (cycles == 0) {
        if (err)
            *err = "A pulse needs a length.";
        return false;
    }
    auto it = m_inputs.find(pin);
    bool rest = it == m_inputs.end() ? !level : it->second;
    m_events.push_back({m_cycle, pin, level});
    m_events.push_back({m_cycle + cycles, pin, rest});
    std::stable_sort(m_events.begin(), m_events.end(),
                     [](const TEvent& a, const TEvent& b) { return a.Cycle < b.Cycle; });
    return true;
}

// Reads at most two bytes per variable. A bit number above -1 picks one bit of the low byte, and a
// size of 2 joins low and high bytes, so 0x34 and 0x12 give 0x1234. A value whose bytes are
// missing from the reply stays nullopt; only a failed exchange fails the call.
bool TGpsimSession::ReadVariables(const std::vector<TVariable>& vars,
                                  std::vector<std::optional<unsigned>>& values, std::string* err) {
    values.assign(vars.size(), std::nullopt);
    std::vector<std::string> cmds;
    for (const auto& v : vars)
        for (unsigned i = 0; i < std::min(v.Size, 2u); ++i) {
            char idx[32];
            std::snprintf(idx, sizeof idx, "ramData[0x%X]", v.Address + i);
            cmds.push_back(idx);
        }
    if (cmds.empty())
        return true;
    std::string reply;
    if (!Exchange(cmds, reply, err))
        return false;
    auto lines = replyLines(reply);
    for (size_t k = 0; k < vars.size(); ++k) {
        const auto& v = vars[k];
        auto lo = ramValue(lines, v.Address);
        if (!lo)
            continue;
        if (v.Bit >= 0)
            values[k] = (*lo >> v.Bit) & 1u;
        else if (v.Size == 2) {
            if (auto hi = ramValue(lines, v.Address + 1))
                values[k] = *lo | (unsigned(*hi) << 8);
        } else
            values[k] = *lo;
    }
    return true;
}

} // namespace sim
