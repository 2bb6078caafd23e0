#pragma once
// The MPLAB link: MPLAB takes no HEX file on its command line, so a project file (".pjt") is
// written beside the HEX file from a template, with the HEX file's name, MPLAB's processor id
// of the device and a development mode, and MPLAB is started with that project. The device
// table and the template are built in; "mplab-device.tpl" and "mplab.tpl" in the program
// folder replace them.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

/// The project written for one launch, or why none was.
struct TMPLABProject {
    std::string Path;
    std::string Error;
    bool ok() const { return Error.empty(); }
};

class TMPLAB {
public:
    static constexpr const char* kTemplateFile = "mplab.tpl";
    static constexpr const char* kDeviceFile = "mplab-device.tpl";

    /// The option text of the launch: a blank and the command part of the programmer's
    /// template, macros unexpanded ("maximize=true, start=true, mode=2").
    std::string OptionText;
    /// Where the override files are looked for (the program folder).
    std::string DataFolder;

    /// DataFolder is the program folder; nothing is loaded yet.
    TMPLAB();

    /// Empties the device table and the template and loads them: the override files when
    /// they exist, else the built-in data.
    void Load();
    /// Adds a device table line "name = value" (lower-cased; a value "0x..." is hexadecimal,
    /// anything else decimal; one that does not parse gives 0). A line without "=" is
    /// ignored; a name already in the table keeps its first value.
    void AddDeviceLine(std::string_view line);
    void LoadBuiltInDevices();
    void LoadBuiltInTemplate();
    /// The template lines in use.
    const std::vector<std::string>& Template() const { return m_template; }
    std::vector<std::string>& Template() { return m_template; }

    bool HasDevice(std::string_view name) const;
    /// "0x" and the device's id in upper-case hexadecimal, at least four digits; "0x0000" for
    /// a device that is not in the table (names are looked up lower-cased and trimmed).
    std::string DeviceID(std::string_view name) const;
    /// The last "mode=" item of the option text as a decimal number; 1 without one, for an
    /// empty text and for a value that is not a number.
    int DevelopmentMode() const;

    /// The project's text for a HEX file and device: the template with the first
    /// "$hex-filename$", "$target-device$" and "$dev-mode$" replaced (case-sensitive; an
    /// inserted value is never searched for the other macros), each line ending in CR LF.
    std::string ProjectText(std::string_view hexPath, std::string_view device) const;
    /// Loads the table and template and writes the project beside the HEX file (its name with
    /// ".pjt"), replacing an older one atomically. Fails, writing nothing, for a device that
    /// is not in the table, a HEX file name with a line break, or a write error.
    [[nodiscard]] TMPLABProject WriteProject(const std::string& hexPath, const std::string& device);

    /// The number of devices in the table.
    size_t DeviceCount() const { return m_devices.size(); }

private:
    std::map<std::string, uint32_t> m_devices;
    std::vector<std::string> m_template;
};

/// True when a programmer's executable is MPLAB: "mplab" with or without ".exe", in any
/// letter case.
bool IsMPLABFileName(std::string_view fileName);
