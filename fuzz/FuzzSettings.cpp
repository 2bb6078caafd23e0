#include "platform/SettingsStore.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TSettingsStore s("");
    s.LoadFromBytes(std::string(reinterpret_cast<const char*>(data), size));
    // Whatever was understood survives a save and a load unchanged.
    std::string once = s.ToBytes();
    TSettingsStore t("");
    t.LoadFromBytes(once);
    if (t.ToBytes() != once)
        __builtin_trap();
    return 0;
}
