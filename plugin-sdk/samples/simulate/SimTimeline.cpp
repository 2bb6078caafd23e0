/*
 * Keeps a change-only record of port levels indexed by instruction cycle, with each level masked
 * to the port's pins. Reset sets the ports and the oscillator and empties the record. Record and
 * Reach advance it. LevelAt answers by binary search and Edges by a linear scan. ToText writes the
 * record as lines, and FromText parses them back, replaying each "at" line through Record so
 * loaded files follow the same masking and merging rules; port lines must come before the first
 * change line.
 */
#include "SimTimeline.h"

#include "platform/TextUtil.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace sim {

namespace {

// A bound on what a record file may make this program hold.
constexpr size_t kMaxPorts = 16;
// 4 << 20 is 4,194,304 changes; Record silently drops changes past this, while FromText reports an
// error instead.
constexpr size_t kMaxChanges = size_t(4) << 20;

// Accepts only a string that is entirely a number in the given base; empty text, a sign, a "0x"
// prefix, trailing characters or overflow give nullopt.
std::optional<uint64_t> parseU64(std::string_view s, int base) {
    uint64_t v = 0;
    if (s.empty())
        return std::nullopt;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v, base);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size())
        return std::nullopt;
    return v;
}

} // namespace

void TSimTimeline::Reset(std::vector<TPort> ports, double oscillatorHz) {
    m_ports = std::move(ports);
    m_oscHz = oscillatorHz;
    m_changes.clear();
    m_end = 0;
}

// A levels vector whose size differs from the port count is ignored without notice.
void TSimTimeline::Record(uint64_t cycle, const std::vector<uint8_t>& levels) {
    if (levels.size() != m_ports.size())
        return;
    std::vector<uint8_t> masked(levels.size());
    for (size_t i = 0; i < levels.size(); ++i)
        masked[i] = levels[i] & m_ports[i].Mask;
    // Cycles never run backwards here: an earlier cycle is treated as the last recorded one.
    if (!m_changes.empty())
        cycle = std::max(cycle, m_changes.back().Cycle);
    m_end = std::max(m_end, cycle);
    // With no changes yet the baseline is all zeros, but the first record is still always stored,
    // so LevelAt has a start point.
    const std::vector<uint8_t>& before =
        m_changes.empty() ? std::vector<uint8_t>(masked.size(), 0) : m_changes.back().Levels;
    if (masked == before && !m_changes.empty())
        return;
    // A second change at the same cycle replaces the first; e.g. {01} at 10, {03} at 20, then {01}
    // at 20 pops the 20 entry and leaves only cycle 10.
    if (!m_changes.empty() && m_changes.back().Cycle == cycle) {
        m_changes.back().Levels = std::move(masked);
        // A change that undoes the one before at the same cycle leaves no change at all.
        if (m_changes.size() >= 2 &&
            m_changes[m_changes.size() - 2].Levels == m_changes.back().Levels)
            m_changes.pop_back();
        return;
    }
    // m_end has already advanced even when the change itself is dropped at the cap.
    if (m_changes.size() >= kMaxChanges)
        return;
    m_changes.push_back({cycle, std::move(masked)});
}

void TSimTimeline::Reach(uint64_t cycle) {
    m_end = std::max(m_end, cycle);
}

uint8_t TSimTimeline::LevelAt(size_t port, uint64_t cycle) const {
    if (port >= m_ports.size())
        return 0;
    // upper_bound finds the first change after `cycle`, and its predecessor holds the levels in
    // force; with changes at 10 and 20, cycle 15 reads the entry at 10.
    auto it = std::upper_bound(m_changes.begin(), m_changes.end(), cycle,
                               [](uint64_t c, const TChange& ch) { return c < ch.Cycle; });
    if (it == m_changes.begin())
        return 0;
    return std::prev(it)->Levels[port];
}

std::vector<uint64_t> TSimTimeline::Edges(size_t port, int bit) const {
    std::vector<uint64_t> out;
    if (port >= m_ports.size() || bit < 0 || bit > 7)
        return out;
    // The scan starts from low, so a first change with the bit high counts as a rising edge at its
    // cycle.
    bool level = false;
    for (const auto& ch : m_changes) {
        bool now = (ch.Levels[port] >> bit) & 1u;
        if (now != level)
            out.push_back(ch.Cycle);
        level = now;
    }
    return out;
}

std::optional<size_t> TSimTimeline::PortIndex(std::string_view name) const {
    for (size_t i = 0; i < m_ports.size(); ++i)
        if (plat::iequals(m_ports[i].Name, name))
            return i;
    return std::nullopt;
}

std::string TSimTimeline::ToText() const {
    std::string out = "torvex-simulation 1\n";
    char buf[64];
    // The frequency is written rounded to whole hertz, because FromText reads it back as an
    // integer.
    std::snprintf(buf, sizeof buf, "oscillator %.0f\n", m_oscHz);
    out += buf;
    for (const auto& p : m_ports) {
        std::snprintf(buf, sizeof buf, " %02X\n", p.Mask);
        out += "port " + p.Name + buf;
    }
    for (const auto& ch : m_changes) {
        out += "at " + std::to_string(ch.Cycle);
        for (uint8_t v : ch.Levels) {
            std::snprintf(buf, sizeof buf, " %02X", v);
            out += buf;
        }
        out += '\n';
    }
    out += "end " + std::to_string(m_end) + "\n";
    return out;
}

std::optional<TSimTimeline> TSimTimeline::FromText(std::string_view text, std::string* err) {
    auto fail = [&](const std::string& why, size_t line) -> std::optional<TSimTimeline> {
        if (err)
            *err = line ? "line " + std::to_string(line) + ": " + why : why;
        return std::nullopt;
    };
    auto lines = plat::splitLines(text);
    if (lines.empty() || plat::trim(lines[0]) != "torvex-simulation 1")
        return fail("not a recorded simulation", 0);
    TSimTimeline t;
    for (size_t n = 1; n < lines.size(); ++n) {
        auto f = plat::splitOn(plat::trim(lines[n]), ' ');
        // Repeated spaces produce empty fields; removing them lets fields be separated by any
        // number of spaces.
        f.erase(std::remove(f.begin(), f.end(), std::string()), f.end());
        if (f.empty())
            continue;
        if (f[0] == "oscillator" && f.size() == 2) {
            auto hz = parseU64(f[1], 10);
            // Only 1 kHz to 100 MHz is accepted; a later oscillator line replaces an earlier one.
            if (!hz || *hz < 1000 || *hz > 100000000)
                return fail("the oscillator is not a frequency", n + 1);
            t.m_oscHz = static_cast<double>(*hz);
        } else if (f[0] == "port" && f.size() == 3) {
            auto mask = parseU64(f[2], 16);
            // Port lines must precede every change line, stay within 16 ports, carry a one-byte
            // hex mask and a 1–8 character name, which is stored in lower case.
            if (!t.m_changes.empty() || t.m_ports.size() >= kMaxPorts || !mask || *mask > 0xFF ||
                f[1].empty() || f[1].size() > 8)
                return fail("a port line is out of place or malformed", n + 1);
            t.m_ports.push_back({plat::toLowerAscii(f[1]), static_cast<uint8_t>(*mask)});
        } else if (f[0] == "at" && f.size() == 2 + t.m_ports.size()) {
            auto cycle = parseU64(f[1], 10);
            if (!cycle)
                return fail("the cycle is not a number", n + 1);
            std::vector<uint8_t> levels;
            for (size_t i = 2; i < f.size(); ++i) {
                auto v = parseU64(f[i], 16);
                if (!v || *v > 0xFF)
                    return fail("a level is not a byte", n + 1);
                levels.push_back(static_cast<uint8_t>(*v));
            }
            // Unlike Record, which clamps backwards cycles, a file with them is rejected.
            if (!t.m_changes.empty() && *cycle < t.m_changes.back().Cycle)
                return fail("the changes are not in order", n + 1);
            if (t.m_changes.size() >= kMaxChanges)
                return fail("too many changes", n + 1);
            t.Record(*cycle, levels);
        } else if (f[0] == "end" && f.size() == 2) {
            auto end = parseU64(f[1], 10);
            if (!end)
                return fail("the end is not a number", n + 1);
            // Reach only raises the end, so of several end lines the largest wins.
            t.Reach(*end);
        } else {
            // The quoted line is cut to 40 characters to keep the message short.
            return fail("unknown line \"" + lines[n].substr(0, 40) + "\"", n + 1);
        }
    }
    if (t.m_oscHz <= 0 || t.m_ports.empty())
        return fail("the record names no oscillator or no port", 0);
    return t;
}

} // namespace sim
