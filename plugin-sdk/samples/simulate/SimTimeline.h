#pragma once
// The pin levels of a simulation over simulated time: the level of every port at each
// instruction cycle where one of them changed. It is what the window draws and what the tests
// check, and it can be written to and read from a small text file (a recorded run).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

struct TPort {
    std::string Name; ///< lower case: "porta", "gpio"
    uint8_t Mask = 0; ///< the bits that have a pin
};

class TSimTimeline {
public:
    /// Starts over with these ports, all low, at cycle 0.
    void Reset(std::vector<TPort> ports, double oscillatorHz);

    const std::vector<TPort>& Ports() const { return m_ports; }
    double OscillatorHz() const { return m_oscHz; }
    /// Seconds of one instruction cycle (four oscillator periods).
    double CycleSeconds() const { return m_oscHz > 0 ? 4.0 / m_oscHz : 0; }

    /// The levels of every port (in Ports() order) from `cycle` on. A cycle before the last
    /// recorded one is taken as the last one (gpsim's counter never runs back).
    void Record(uint64_t cycle, const std::vector<uint8_t>& levels);
    /// The simulation has reached `cycle` (the timeline's end) without a change.
    void Reach(uint64_t cycle);
    uint64_t EndCycle() const { return m_end; }

    /// The levels of a port at a cycle (the ports' levels before the first record are 0).
    uint8_t LevelAt(size_t port, uint64_t cycle) const;
    bool PinAt(size_t port, int bit, uint64_t cycle) const {
        return (LevelAt(port, cycle) >> bit) & 1u;
    }
    /// The cycles at which a pin changed, in order.
    std::vector<uint64_t> Edges(size_t port, int bit) const;
    /// The index of a port by name (case-insensitive).
    std::optional<size_t> PortIndex(std::string_view name) const;

    struct TChange {
        uint64_t Cycle = 0;
        std::vector<uint8_t> Levels;
    };
    const std::vector<TChange>& Changes() const { return m_changes; }

    /// The recorded run as text ("torvex-simulation 1", "oscillator", "port", "end" and one
    /// "at <cycle> <hex levels>" line per change).
    std::string ToText() const;
    /// Reads what ToText wrote; nullopt, with err filled, when the text is not such a record.
    static std::optional<TSimTimeline> FromText(std::string_view text, std::string* err);

private:
    std::vector<TPort> m_ports;
    double m_oscHz = 0;
    std::vector<TChange> m_changes;
    uint64_t m_end = 0;
};

} // namespace sim
