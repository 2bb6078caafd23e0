#include "programmers/cProgrammerCatalogue.h"

#include "platform/FileUtil.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/TextUtil.h"

#include <cstdint>

bool TCatalogueEntry::AsksMPLABOptions() const {
    const std::string name = plat::toLowerAscii(plat::trimView(Filename));
    if (name != "mplab.exe" && name != "mplab")
        return false;
    return plat::trimView(Params).empty() ||
           plat::ifind(Params, "option-screen") != std::string::npos;
}

std::string TProgrammerCatalogue::DefaultFileName() {
    return plat::joinPath(GetAppFolder(), kFileName);
}

void TProgrammerCatalogue::LoadFromBytes(std::string_view bytes) {
    Entries.clear();
    MPLABModes.clear();
    TIniFile ini;
    ini.LoadFromBytes(bytes);
    for (const auto& section : ini.ReadSections()) {
        if (plat::iequals(plat::trimView(section), kMPLABModesSection)) {
            for (const auto& [key, value] : ini.ReadSectionValues(section)) {
                const auto number = plat::parseInteger(value);
                const bool fits = number && *number >= INT32_MIN && *number <= INT32_MAX;
                MPLABModes.emplace_back(key, fits ? int(*number) : 1);
            }
            continue;
        }
        TCatalogueEntry e;
        e.Section = section;
        e.Display = ini.ReadString(section, "Display", section);
        e.Filename = ini.ReadString(section, "Filename", "");
        e.Params = ini.ReadString(section, "Params", "");
        e.HookFilename = ini.ReadString(section, "HookFilename", "");
        Entries.push_back(std::move(e));
    }
}

bool TProgrammerCatalogue::LoadFromFile(const std::string& fileName) {
    const auto bytes = plat::readFile(fileName);
    LoadFromBytes(bytes ? std::string_view(*bytes) : std::string_view());
    return bytes.has_value();
}

const TCatalogueEntry* TProgrammerCatalogue::Find(std::string_view section) const {
    for (const auto& e : Entries)
        if (plat::iequals(plat::trimView(e.Section), plat::trimView(section)))
            return &e;
    return nullptr;
}
