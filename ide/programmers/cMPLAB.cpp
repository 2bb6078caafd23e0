#include "programmers/cMPLAB.h"

#include "platform/FileUtil.h"
#include "platform/Folders.h"
#include "platform/TextUtil.h"

#include <cstdio>
#include <limits>

namespace {

struct DeviceId {
    const char* name;
    uint32_t id;
};

/// MPLAB's processor ids. Some pairs are irregular (16F84 = 684A beside 16F84A = 6F84) and are
/// kept exactly so.
const DeviceId kBuiltInDevices[] = {
    {"12c508", 0x2508},   {"12c508a", 0x508A}, {"12c509", 0x2509},  {"12c509a", 0x509A},
    {"12cr509a", 0xD09A}, {"12ce518", 0x2518}, {"12ce519", 0x2519}, {"12c671", 0x2671},
    {"12c672", 0x2672},   {"12ce673", 0x2673}, {"12ce674", 0x2674}, {"14000", 0x4000},
    {"16c432", 0x6432},   {"16c433", 0x6433},  {"16c505", 0x2505},  {"16c52", 0x6C52},
    {"16c54", 0x6C54},    {"16cr54", 0xDC54},  {"16c54a", 0x654A},  {"16cr54a", 0xD54A},
    {"16c54b", 0x654B},   {"16cr54b", 0xD54B}, {"16c54c", 0x654C},  {"16cr54c", 0xD54C},
    {"16hv540", 0x6540},  {"16c55", 0x6C55},   {"16c55a", 0x655A},  {"16c554", 0x6554},
    {"16c558", 0x6558},   {"16c56", 0x6C56},   {"16c56a", 0x656A},  {"16cr56a", 0xD56A},
    {"16c57", 0x6C57},    {"16cr57a", 0xD57A}, {"16cr57b", 0xD57B}, {"16c57c", 0x657C},
    {"16cr57c", 0xD57C},  {"16c58a", 0x658A},  {"16cr58a", 0xD58A}, {"16c58b", 0x658B},
    {"16cr58b", 0xD58B},  {"16c61", 0x6C61},   {"16c62", 0x6C62},   {"16cr62", 0xDC62},
    {"16c62a", 0x662A},   {"16c62b", 0x662B},  {"16c620", 0x6620},  {"16c620a", 0x620A},
    {"16cr620a", 0xD20A}, {"16c621", 0x6621},  {"16c621a", 0x621A}, {"16c622", 0x6622},
    {"16c622a", 0x622A},  {"16ce623", 0x6623}, {"16ce624", 0x6624}, {"16ce625", 0x6625},
    {"16f627", 0x6627},   {"16f628", 0x6628},  {"16c63", 0x6C63},   {"16cr63", 0x6D63},
    {"16c63a", 0x663A},   {"16c64", 0x6C64},   {"16cr64", 0xDC64},  {"16c64a", 0x664A},
    {"16c642", 0x6642},   {"16c65", 0x6C65},   {"16cr65", 0x6D65},  {"16c65a", 0x665A},
    {"16c65b", 0x665B},   {"16c66", 0x6C66},   {"16c662", 0x6662},  {"16c67", 0x6C67},
    {"16c71", 0x6C71},    {"16c710", 0x6710},  {"16c711", 0x6711},  {"16c712", 0x6712},
    {"16c715", 0x6715},   {"16c716", 0x6716},  {"16c717", 0x6717},  {"16c72", 0x6C72},
    {"16cr72", 0x6D72},   {"16c72a", 0x672A},  {"16c73", 0x6C73},   {"16f73", 0x673F},
    {"16c73a", 0x673A},   {"16c73b", 0x673B},  {"16c74", 0x6C74},   {"16f74", 0x674F},
    {"16c74a", 0x674A},   {"16c74b", 0x674B},  {"16c745", 0x6745},  {"16c76", 0x6C76},
    {"16f76", 0x676F},    {"16c765", 0x6765},  {"16c77", 0x6C77},   {"16f77", 0x677F},
    {"16c770", 0x6770},   {"16c771", 0x6771},  {"16c773", 0x6773},  {"16c774", 0x6774},
    {"16c781", 0x6781},   {"16c782", 0x6782},  {"16cr83", 0xDC83},  {"16f83", 0x6C83},
    {"16f83a", 0x6F83},   {"16c84", 0x6C84},   {"16cr84", 0xDC84},  {"16f84", 0x684A},
    {"16f84a", 0x6F84},   {"16f85", 0x6F85},   {"16f86", 0x6F86},   {"16f870", 0x870F},
    {"16f871", 0x871F},   {"16f872", 0x872F},  {"16f873", 0x873F},  {"16f874", 0x874F},
    {"16f876", 0x876F},   {"16f877", 0x877F},  {"16f877a", 0x877A}, {"16c923", 0x6923},
    {"16c924", 0x6924},   {"16c925", 0x6925},  {"16c926", 0x6926},  {"17c42", 0x7C42},
    {"17cr42", 0xE42A},   {"17c42a", 0x742A},  {"17c43", 0x7C43},   {"17cr43", 0xEC43},
    {"17c44", 0x7C44},    {"17c752", 0x7752},  {"17c756", 0x7756},  {"17c756a", 0x756A},
    {"17c762", 0x7762},   {"17c766", 0x7766},  {"18f020", 0x8020},  {"18c242", 0x8242},
    {"18f242", 0x242F},   {"18f248", 0x8248},  {"18c252", 0x8252},  {"18f252", 0x252F},
    {"18f258", 0x8258},   {"18c442", 0x8442},  {"18f442", 0x442F},  {"18f448", 0x8448},
    {"18c452", 0x8452},   {"18f452", 0x452F},  {"18f458", 0x8458},  {"18c601", 0x8601},
    {"18c658", 0x8658},   {"18c801", 0x8801},  {"18c858", 0x8858},  {"12f629", 0x2629},
    {"12f675", 0x2675},   {"16f876a", 0x876A}};

const char* const kBuiltInTemplate[] = {
    "[PROJECT]",
    "Target=$hex-filename$",
    "Development_Mode=$dev-mode$",
    "Processor=$target-device$",
    "ToolSuite=Torvex",
    "[Fuses]",
    "Frequency=4000000.000000",
    "ClockSource=1",
    "Mode=0",
    "WDTEnable=0",
    "WDTBreak=0",
    "WDTPrescale=713",
    "StackBreak=0",
    "Freeze=1",
    "EmulatorMemory=1",
    "ShortWrites=0",
    "PwrSetting=0",
    "OSC_Settings=0",
    "ProgBankRegEnable=0",
    "BankRegStartAddress=0",
    "BankRegEndAddress=0",
    "DisableIoPins=0",
    "12CXXX_MCLR_ENABLE=0",
    "CPP2_ENABLE=0",
    "LPSC_ENABLE=0",
    "MCLRPU_ENABLE=0",
    "[Directories]",
    "Include=",
    "Library=",
    "LinkerScript=",
    "[Target Data]",
    "FileList=",
    "BuildTool=",
    "OptionString=",
    "AdditionalOptionString=",
    "BuildRequired=0",
    "[Trace-Config]",
    "GetAddress=1",
    "AddressWidth=5.000000",
    "GetOpcode=1",
    "OpcodeWidth=5.000000",
    "GetLabel=1",
    "LabelWidth=8.000000",
    "GetInstruction=1",
    "InstructionWidth=10.000000",
    "InstructionRaw=1",
    "GetSrcAddr=1",
    "SrcAddrWidth=4.000000",
    "SrcAddrRaw=1",
    "GetSrcValue=1",
    "SrcValueWidth=4.000000",
    "GetDstAddr=1",
    "DstAddrWidth=4.000000",
    "DstAddrRaw=1",
    "GetDstValue=1",
    "DstValueWidth=4.000000",
    "GetExtInputs=1",
    "ExtInputsWidth=9.000000",
    "ExtInputsHexFmt=0",
    "GetTimeStamp=1",
    "TimeStampWidth=11.000000",
    "TimeStampDiplay=0",
    "TraceLines=100",
    "TraceFull=0",
    "CodeCoverageReset=1",
};

/// A decimal integer: optional sign and digits only, within int's range.
bool parseDecimal(std::string_view s, int& out) {
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    if (i >= s.size())
        return false;
    int64_t n = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        n = n * 10 + (s[i] - '0');
        if (n > int64_t(std::numeric_limits<int>::max()) + 1)
            return false;
    }
    n = negative ? -n : n;
    if (n > std::numeric_limits<int>::max() || n < std::numeric_limits<int>::min())
        return false;
    out = int(n);
    return true;
}

/// A device table value: "0x" and hexadecimal digits, or decimal digits; 0 for anything else.
uint32_t parseDeviceValue(std::string_view v) {
    uint64_t n = 0;
    if (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) {
        const std::string_view digits = v.substr(2);
        if (digits.size() > 8)
            return 0;
        for (char c : digits) {
            const int d = plat::hexDigitValue(c);
            if (d < 0)
                return 0;
            n = n * 16 + uint64_t(d);
        }
        return uint32_t(n);
    }
    if (v.empty() || v.size() > 10)
        return 0;
    for (char c : v) {
        if (c < '0' || c > '9')
            return 0;
        n = n * 10 + uint64_t(c - '0');
    }
    return n > 0xFFFFFFFFull ? 0 : uint32_t(n);
}

/// A piece of the project text: template text (searched for macros) or an inserted value.
struct Piece {
    std::string text;
    bool inserted = false;
};

void replaceFirst(std::vector<Piece>& pieces, std::string_view macro, const std::string& value) {
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (pieces[i].inserted)
            continue;
        const size_t at = pieces[i].text.find(macro);
        if (at == std::string::npos)
            continue;
        Piece after{pieces[i].text.substr(at + macro.size()), false};
        pieces[i].text.resize(at);
        pieces.insert(pieces.begin() + long(i) + 1, Piece{value, true});
        pieces.insert(pieces.begin() + long(i) + 2, std::move(after));
        return;
    }
}

} // namespace

bool IsMPLABFileName(std::string_view fileName) {
    const std::string name = plat::toLowerAscii(plat::trimView(fileName));
    return name == "mplab" || name == "mplab.exe";
}

TMPLAB::TMPLAB() : DataFolder(GetAppFolder()) {}

void TMPLAB::AddDeviceLine(std::string_view line) {
    const std::string lower = plat::toLowerAscii(line);
    const size_t eq = lower.find('=');
    if (eq == std::string::npos)
        return;
    const std::string name = plat::trim(std::string_view(lower).substr(0, eq));
    const std::string value = plat::trim(std::string_view(lower).substr(eq + 1));
    m_devices.emplace(name, parseDeviceValue(value));
}

void TMPLAB::LoadBuiltInDevices() {
    for (const auto& d : kBuiltInDevices)
        m_devices.emplace(d.name, d.id);
}

void TMPLAB::LoadBuiltInTemplate() {
    m_template.assign(std::begin(kBuiltInTemplate), std::end(kBuiltInTemplate));
}

void TMPLAB::Load() {
    m_devices.clear();
    m_template.clear();
    if (const auto bytes = plat::readFile(plat::joinPath(DataFolder, kDeviceFile))) {
        for (const auto& line : plat::splitLines(*bytes))
            AddDeviceLine(line);
    } else {
        LoadBuiltInDevices();
    }
    if (const auto bytes = plat::readFile(plat::joinPath(DataFolder, kTemplateFile)))
        m_template = plat::splitLines(*bytes);
    else
        LoadBuiltInTemplate();
}

bool TMPLAB::HasDevice(std::string_view name) const {
    return m_devices.count(plat::toLowerAscii(plat::trimView(name))) != 0;
}

std::string TMPLAB::DeviceID(std::string_view name) const {
    const auto it = m_devices.find(plat::toLowerAscii(plat::trimView(name)));
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%04X", it == m_devices.end() ? 0u : unsigned(it->second));
    return buf;
}

int TMPLAB::DevelopmentMode() const {
    const std::string text = plat::toLowerAscii(plat::trimView(OptionText));
    int mode = 1;
    if (text.empty())
        return mode;
    for (const auto& item : plat::splitOn(text, ',')) {
        const size_t eq = item.find('=');
        if (eq == std::string::npos)
            continue;
        if (plat::trim(std::string_view(item).substr(0, eq)) != "mode")
            continue;
        int value = 1;
        if (!parseDecimal(plat::trim(std::string_view(item).substr(eq + 1)), value))
            value = 1;
        mode = value;
    }
    return mode;
}

std::string TMPLAB::ProjectText(std::string_view hexPath, std::string_view device) const {
    std::vector<Piece> pieces{{plat::joinLinesCRLF(m_template), false}};
    replaceFirst(pieces, "$hex-filename$", plat::extractFileName(hexPath));
    replaceFirst(pieces, "$target-device$", DeviceID(device));
    replaceFirst(pieces, "$dev-mode$", std::to_string(DevelopmentMode()));
    std::string text;
    for (const auto& p : pieces)
        text += p.text;
    return plat::joinLinesCRLF(plat::splitLines(text));
}

TMPLABProject TMPLAB::WriteProject(const std::string& hexPath, const std::string& device) {
    TMPLABProject project;
    Load();
    const std::string hexName = plat::extractFileName(hexPath);
    if (hexName.find_first_of("\r\n") != std::string::npos) {
        project.Error =
            "Unable to create the MPLAB project: the HEX file's name holds a line break";
        return project;
    }
    if (!HasDevice(device)) {
        project.Error =
            "Unable to create the MPLAB project: MPLAB's device table has no " + plat::trim(device);
        return project;
    }
    const std::string path = plat::changeFileExt(hexPath, ".pjt");
    std::string err;
    if (!plat::writeFileAtomic(path, ProjectText(hexPath, device), &err)) {
        project.Error = "Unable to create the MPLAB project " + path + ": " + err;
        return project;
    }
    project.Path = path;
    return project;
}
