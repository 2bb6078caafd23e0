#pragma once
// The programmer catalogue "programmer.ini" beside the programs: the programmers the
// installation wizard offers, and the MPLAB development modes. Read-only, parsed from bytes.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

/// One programmer the catalogue offers.
struct TCatalogueEntry {
    std::string Section;      ///< the name shown in the wizard's list
    std::string Display;      ///< DisplayName of the installed definition
    std::string Filename;     ///< empty: the entry cannot be installed
    std::string Params;       ///< the parameter template
    std::string HookFilename; ///< the hook program, or empty

    bool CanInstall() const { return !Filename.empty(); }
    /// MPLAB entries whose template is empty or asks for the option screen make the wizard
    /// ask for the MPLAB options.
    bool AsksMPLABOptions() const;
};

class TProgrammerCatalogue {
public:
    static constexpr const char* kFileName = "programmer.ini";
    static constexpr const char* kMPLABModesSection = "mplab-development-mode";

    /// The catalogue beside the programs.
    static std::string DefaultFileName();

    /// Replaces the content with the catalogue held in the bytes (any damage reads as
    /// whatever could be understood; nothing fails).
    void LoadFromBytes(std::string_view bytes);
    /// Reads the file; a missing file gives an empty catalogue (false).
    bool LoadFromFile(const std::string& fileName);

    /// The entry of a section (case-insensitive), or nullptr.
    const TCatalogueEntry* Find(std::string_view section) const;

    /// Programmer entries in file order.
    std::vector<TCatalogueEntry> Entries;
    /// MPLAB development modes in file order: name and mode number (1 when not a number).
    std::vector<std::pair<std::string, int>> MPLABModes;
};
