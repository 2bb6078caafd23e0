/*
 * Loads arbitrary bytes as an INI file, reads every value of every section as an integer, then
 * writes one key and checks that it survives saving and reloading.
 */
#include "platform/IniFile.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TIniFile ini;
    ini.LoadFromBytes(std::string(reinterpret_cast<const char*>(data), size));
    for (const auto& s : ini.ReadSections())
        for (const auto& [k, v] : ini.ReadSectionValues(s))
            ini.ReadInteger(s, k, 0);
    ini.WriteString("Fuzz", "Key", "value");
    // What is written must read back the same way.
    TIniFile again;
    again.LoadFromBytes(ini.ToBytes());
    if (again.ReadString("Fuzz", "Key", "") != ini.ReadString("Fuzz", "Key", ""))
        __builtin_trap();
    return 0;
}
