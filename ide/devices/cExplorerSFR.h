#pragma once
// The register record of the code explorer: what the device description says about the eight
// bits of one special function register (bit names with protection and hints, and named fields
// over several bits), kept in the register's outline node and shown by the register viewer.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// One name of a bit, with the compiler's protection flag.
struct TSFRBitName {
    std::string Name;
    bool Protected = false;

    bool operator==(const TSFRBitName&) const = default;
};

/// What is known about one bit position.
class TSFRItem {
public:
    enum : unsigned char { KindNothing = 0, KindBitNames = 1, KindField = 2 };

    unsigned char Kind = KindNothing;
    std::vector<TSFRBitName> Names; ///< bit names of this bit, in the order reported
    std::vector<std::string> Hints; ///< hint of each name, parallel to Names (may be empty)
    std::string FieldText;
    std::string FieldHint;
    int Low = 0; ///< bit range of a field
    int High = 0;
    bool Single = false; ///< the field was given with a one-bit range

    bool operator==(const TSFRItem&) const = default;
};

/// One register. A bit entry sits in the slot of its bit; a field sits in the slot of its High
/// (for a one-bit field, the slot of the bit it was given with). Copies are deep.
class TExplorerSFR {
public:
    std::string Name;

    /// Empties all slots; the name stays.
    void Clear();
    /// Becomes a deep copy of other (name and entries).
    void Assign(const TExplorerSFR& other) { *this = other; }

    /// Names bit 0..7 (other bits are ignored). Fields covering the bit are removed first.
    void AddBit(int bit, std::string_view name, bool isProtected, std::string_view hint);
    /// Adds a field over low..high (0 <= low <= high <= 7, else ignored), unless a bit in that
    /// range already has names. Fields with an end inside the range are replaced. A one-bit
    /// range describes the whole register: the field is marked Single and spans 0..7.
    void AddField(int low, int high, std::string_view text, std::string_view hint);

    /// The entry in slot i, or nullptr (also for i outside 0..7).
    const TSFRItem* Bit(int i) const;
    bool HasBitNames() const;
    bool HasFields() const;
    bool HasInfo() const { return HasBitNames() || HasFields(); }

    bool operator==(const TExplorerSFR&) const = default;

private:
    std::array<std::optional<TSFRItem>, 8> m_bits;
};
