// The first byte chooses how the rest reaches the reader: as a ".ppi" file (split, filtered,
// CR LF), as a ".bnf" file, or as a raw buffer. The events feed register records the way the
// code explorer does, so their limits are exercised too.

#include "devices/DeviceINF.h"
#include "devices/cExplorerSFR.h"
#include "platform/TextUtil.h"

#include <cstdint>
#include <map>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const uint8_t mode = data[0] % 3;
    std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    std::map<std::string, TExplorerSFR> registers;
    TDeviceINF reader;
    auto checkLength = [](const std::string& s) {
        if (s.size() > 512)
            __builtin_trap();
    };
    reader.OnRegister = [&](const TDeviceINF& r) {
        checkLength(r.Name);
        registers[plat::toUpperAscii(r.Name)].Name = r.Name;
    };
    reader.OnBit = [&](const TDeviceINF& r) {
        checkLength(r.Name);
        checkLength(r.Hint);
        if (!r.IsBit)
            return;
        auto it = registers.find(plat::toUpperAscii(r.Register));
        int bit = plat::StrToIntDef(r.Value, -1);
        if (it != registers.end() && bit >= 0)
            it->second.AddBit(bit, r.Name, r.Protected, r.Hint);
    };
    reader.OnField = [&](const TDeviceINF& r) {
        checkLength(r.Text);
        checkLength(r.Hint);
        auto it = registers.find(plat::toUpperAscii(r.Name));
        if (it == registers.end())
            return;
        auto [low, high] = FieldRange(r.RangeLow, r.RangeHigh);
        it->second.AddField(low, high, r.Text, r.Hint);
    };
    reader.OnCore = [](const TDeviceINF& r) { (void)CoreFromValue(r.Value); };

    if (mode == 0) {
        std::vector<std::string> lines = plat::splitLines(bytes);
        const size_t count = lines.size();
        FilterDescription(lines);
        if (lines.size() != count)
            __builtin_trap();
        ParseDescription(reader, bytes);
    } else if (mode == 1) {
        ParseBitNames(reader, bytes);
    } else {
        reader.SourceStream() = std::string(bytes);
        reader.Parse();
    }
    for (const TCocoError& e : reader.Errors())
        if (e.Line < 1 || reader.ErrorMessage(e).empty())
            __builtin_trap();
    for (const auto& [name, sfr] : registers) {
        TExplorerSFR copy;
        copy.Assign(sfr);
        if (!(copy == sfr) || copy.HasInfo() != (copy.HasBitNames() || copy.HasFields()))
            __builtin_trap();
    }
    return 0;
}
