// Every device description we ship: installed beside the compiler, read by the reader with no
// error on any line that carries content, with the registers a program needs at their right
// addresses, bits that refer to registers listed before them, a hint on every bit, and, where
// the assembler's processor include files are installed, the same register map as they give.

#include "TestSupport.h"
#include "devices/DeviceINF.h"
#include "platform/FileUtil.h"
#include "platform/TextUtil.h"
#include "tools/ppigen/IncFile.h"

#include <gtest/gtest.h>
#include <map>
#include <set>

namespace {

const std::string kSourceFolder = testing_support::sourceDir() + "/data/ppi";
const std::string kInstalledFolder = testing_support::binDir() + "/Includes/PPI";

struct BitInfo {
    std::string Register;
    int Bit = -1;
    bool Protected = false;
    std::string Hint;
};

struct FieldInfo {
    std::string Register;
    std::string Text, Low, High, Hint;
};

// What the reader reports for one file.
struct Description {
    std::vector<std::pair<std::string, uint32_t>> Registers; // in file order
    std::map<std::string, uint32_t> Address;                 // upper-case name -> address
    std::vector<std::pair<std::string, BitInfo>> Bits;       // name -> info, in file order
    std::vector<FieldInfo> Fields;
    std::vector<std::string> Problems; // events that refer to unknown registers and the like
    std::string Core, Banks;
    std::vector<TCocoError> Errors;
};

Description read(std::string_view bytes) {
    Description d;
    TDeviceINF r;
    r.OnRegister = [&](const TDeviceINF& x) {
        auto v = plat::parseInteger(x.Value);
        if (!v) {
            d.Problems.push_back("register " + x.Name + " has no address");
            return;
        }
        if (!d.Address.emplace(x.Name, static_cast<uint32_t>(*v)).second)
            d.Problems.push_back("register " + x.Name + " listed twice");
        d.Registers.emplace_back(x.Name, static_cast<uint32_t>(*v));
    };
    r.OnBit = [&](const TDeviceINF& x) {
        if (!x.IsBit) {
            d.Problems.push_back("bit name " + x.Name + " without a register");
            return;
        }
        if (!d.Address.count(x.Register))
            d.Problems.push_back("bit " + x.Name + " of " + x.Register +
                                 ", which is not listed before it");
        d.Bits.emplace_back(
            x.Name, BitInfo{x.Register, plat::StrToIntDef(x.Value, -1), x.Protected, x.Hint});
    };
    r.OnField = [&](const TDeviceINF& x) {
        if (!d.Address.count(x.Name))
            d.Problems.push_back("field of " + x.Name + ", which is not listed before it");
        d.Fields.push_back({x.Name, x.Text, x.RangeLow, x.RangeHigh, x.Hint});
    };
    r.OnCore = [&](const TDeviceINF& x) { d.Core = x.Value; };
    r.OnBanks = [&](const TDeviceINF& x) { d.Banks = x.Value; };
    ParseDescription(r, bytes);
    d.Errors = r.Errors();
    return d;
}

std::vector<std::string> shippedFiles() {
    std::vector<std::string> names;
    for (const plat::DirEntry& e : plat::listDir(kSourceFolder))
        if (!e.isDir && plat::extractFileExt(e.name) == ".ppi")
            names.push_back(e.name);
    return names;
}

// "P16F877A.ppi" -> "16F877A"
std::string deviceOf(const std::string& fileName) {
    return fileName.substr(1, fileName.size() - 5);
}

// "P" + an upper-case device name such as 16F877A or 12F675 + ".ppi".
bool isDescriptionName(std::string_view f) {
    if (f.size() < 10 || !f.starts_with("P1") || !f.ends_with(".ppi"))
        return false;
    std::string_view d = f.substr(1, f.size() - 5); // 16F877A
    if ((d[1] != '0' && d[1] != '2' && d[1] != '6') || d[2] != 'F')
        return false;
    size_t i = 3;
    while (i < d.size() && d[i] >= '0' && d[i] <= '9')
        ++i;
    if (i == 3)
        return false;
    return i == d.size() || (i + 1 == d.size() && d[i] >= 'A' && d[i] <= 'Z');
}

// The I/O ports of each device, by the letter of the port ("G" for a GPIO port).
const std::map<std::string, std::string> kPorts = {
    {"12F629", "G"},    {"12F675", "G"},     {"12F683", "G"},      {"16F627", "AB"},
    {"16F627A", "AB"},  {"16F628", "AB"},    {"16F628A", "AB"},    {"16F648A", "AB"},
    {"16F630", "AC"},   {"16F676", "AC"},    {"16F684", "AC"},     {"16F688", "AC"},
    {"16F690", "ABC"},  {"16F73", "ABC"},    {"16F74", "ABCDE"},   {"16F76", "ABC"},
    {"16F77", "ABCDE"}, {"16F818", "AB"},    {"16F819", "AB"},     {"16F84", "AB"},
    {"16F84A", "AB"},   {"16F87", "AB"},     {"16F88", "AB"},      {"16F873", "ABC"},
    {"16F873A", "ABC"}, {"16F874", "ABCDE"}, {"16F874A", "ABCDE"}, {"16F876", "ABC"},
    {"16F876A", "ABC"}, {"16F877", "ABCDE"}, {"16F877A", "ABCDE"}, {"16F882", "ABCE"},
    {"16F883", "ABCE"}, {"16F884", "ABCDE"}, {"16F886", "ABCE"},   {"16F887", "ABCDE"},
};

} // namespace

TEST(ShippedDescriptions, EverySupportedDeviceIsShippedAndInstalled) {
    std::vector<std::string> files = shippedFiles();
    std::set<std::string> devices;
    for (const std::string& f : files) {
        EXPECT_TRUE(isDescriptionName(f)) << f;
        devices.insert(deviceOf(f));
        EXPECT_EQ(testing_support::slurp(kInstalledFolder + "/" + f),
                  testing_support::slurp(kSourceFolder + "/" + f))
            << f << " is not installed in the compiler's Includes/PPI folder";
    }
    for (const char* required : {"12F675", "16F84", "16F84A", "16F628A", "16F877A", "16F88"})
        EXPECT_TRUE(devices.count(required)) << required;
    std::set<std::string> listed;
    for (const auto& [dev, ports] : kPorts)
        listed.insert(dev);
    EXPECT_EQ(devices, listed) << "the port table below should name every shipped device";
}

TEST(ShippedDescriptions, ReadCleanlyWithEveryRegisterAndBit) {
    for (const std::string& f : shippedFiles()) {
        SCOPED_TRACE(f);
        std::string bytes = testing_support::slurp(kSourceFolder + "/" + f);
        ASSERT_FALSE(bytes.empty());
        std::vector<std::string> lines = plat::splitLines(bytes);
        EXPECT_EQ(plat::joinLinesCRLF(lines), bytes) << "lines end with CR LF";

        // The format itself reports the lines it does not understand: the section markers
        // that the filter leaves empty or passes on. Those are the only errors allowed, and,
        // as errors close together hide each other, the content lines are also read on their
        // own, which must give no error at all.
        std::vector<std::string> filtered = lines;
        FilterDescription(filtered);
        Description d = read(bytes);
        for (const TCocoError& e : d.Errors) {
            // An error at a line's end is counted on the next line, in column 0.
            int line = e.Col == 0 ? e.Line - 1 : e.Line;
            ASSERT_GE(line, 1);
            ASSERT_LE(static_cast<size_t>(line), lines.size());
            const std::string& got = filtered[static_cast<size_t>(line - 1)];
            EXPECT_TRUE(got.empty() || got == "[INFOEND]")
                << "error #" << e.Number << " on line " << line << ": " << got;
        }
        std::vector<std::string> content;
        for (const std::string& l : filtered)
            if (!l.empty() && l != "[INFOEND]")
                content.push_back(l);
        TDeviceINF strict;
        strict.SourceStream() = plat::joinLinesCRLF(content);
        strict.Parse();
        for (const TCocoError& e : strict.Errors())
            ADD_FAILURE() << strict.ErrorMessage(e) << " in content line "
                          << content[static_cast<size_t>(e.Line - 1)];

        EXPECT_TRUE(d.Problems.empty()) << ::testing::PrintToString(d.Problems);
        EXPECT_EQ(d.Core, "14");
        EXPECT_FALSE(d.Banks.empty());

        // Every equate of the register section is reported.
        size_t equates = 0;
        bool inRegs = false;
        for (const std::string& l : lines) {
            std::string u = plat::toUpperAscii(plat::trimView(l));
            if (u == "[REGSTART]" || u == "[REGEND]")
                inRegs = u == "[REGSTART]";
            else if (inRegs && u.find(" EQU ") != std::string::npos)
                ++equates;
        }
        EXPECT_EQ(d.Registers.size(), equates);

        // The core registers of the mid-range devices, and the ports with their directions.
        const std::map<std::string, uint32_t> core = {
            {"INDF", 0x00}, {"TMR0", 0x01},   {"PCL", 0x02},    {"STATUS", 0x03},
            {"FSR", 0x04},  {"PCLATH", 0x0A}, {"INTCON", 0x0B}, {"OPTION_REG", 0x81},
        };
        for (const auto& [name, address] : core) {
            ASSERT_TRUE(d.Address.count(name)) << name;
            EXPECT_EQ(d.Address[name], address) << name;
        }
        auto ports = kPorts.find(deviceOf(f));
        ASSERT_NE(ports, kPorts.end());
        for (char p : ports->second) {
            std::string port = p == 'G' ? "GPIO" : std::string("PORT") + p;
            std::string tris = p == 'G' ? "TRISIO" : std::string("TRIS") + p;
            uint32_t offset = p == 'G' ? 0 : static_cast<uint32_t>(p - 'A');
            ASSERT_TRUE(d.Address.count(port)) << port;
            ASSERT_TRUE(d.Address.count(tris)) << tris;
            EXPECT_EQ(d.Address[port], 0x05 + offset) << port;
            EXPECT_EQ(d.Address[tris], 0x85 + offset) << tris;
        }

        // Bits: each named once, numbered 0..7, with a hint; the bank bits are protected.
        std::map<std::string, BitInfo> bits;
        for (const auto& [name, info] : d.Bits) {
            EXPECT_TRUE(bits.emplace(name, info).second) << "bit " << name << " named twice";
            EXPECT_GE(info.Bit, 0) << name;
            EXPECT_LE(info.Bit, 7) << name;
            EXPECT_FALSE(plat::trimView(info.Hint).empty()) << "bit " << name << " has no hint";
            EXPECT_EQ(info.Protected, name == "RP0" || name == "RP1" || name == "IRP") << name;
        }
        const std::map<std::string, std::pair<std::string, int>> knownBits = {
            {"C", {"STATUS", 0}},       {"DC", {"STATUS", 1}},      {"Z", {"STATUS", 2}},
            {"RP0", {"STATUS", 5}},     {"GIE", {"INTCON", 7}},     {"INTF", {"INTCON", 1}},
            {"PS0", {"OPTION_REG", 0}}, {"PSA", {"OPTION_REG", 3}},
        };
        for (const auto& [name, where] : knownBits) {
            ASSERT_TRUE(bits.count(name)) << name;
            EXPECT_EQ(bits[name].Register, where.first) << name;
            EXPECT_EQ(bits[name].Bit, where.second) << name;
        }

        // Registers without bit names are described by a field instead, so the register
        // viewer has something to show for every register.
        std::set<std::string> described;
        for (const auto& [name, info] : d.Bits)
            described.insert(info.Register);
        for (const FieldInfo& fi : d.Fields) {
            EXPECT_FALSE(described.count(fi.Register)) << "field and bit names on " << fi.Register;
            described.insert(fi.Register);
            auto [low, high] = FieldRange(fi.Low, fi.High);
            EXPECT_TRUE(0 <= low && low < high && high <= 7) << fi.Register;
            EXPECT_FALSE(fi.Text.empty()) << fi.Register;
            EXPECT_FALSE(fi.Hint.empty()) << fi.Register;
        }
        for (const auto& [name, address] : d.Registers)
            EXPECT_TRUE(described.count(name)) << "nothing describes register " << name;
    }
}

// The assembler's processor include files give the same addresses and bit positions. Names that
// the include file lists in a block of another register at the same address (an alias) count.
TEST(ShippedDescriptions, AgreeWithTheAssemblerIncludeFiles) {
    const std::string headers = "/usr/share/gputils/header";
    if (!plat::dirExists(headers))
        GTEST_SKIP() << "no assembler include files installed";
    for (const std::string& f : shippedFiles()) {
        SCOPED_TRACE(f);
        std::string inc = headers + "/p" + plat::toLowerAscii(deviceOf(f)) + ".inc";
        auto text = plat::readFile(inc);
        ASSERT_TRUE(text) << inc;
        TIncFile h = parseIncFile(*text);
        Description d = read(testing_support::slurp(kSourceFolder + "/" + f));

        std::map<std::string, uint32_t> address;
        for (const TIncRegister& r : h.Registers)
            address[r.Name] = r.Address;
        EXPECT_EQ(d.Address, address) << "register names or addresses differ";

        std::multimap<std::string, const TIncBit*> bitsByName;
        for (const TIncBit& b : h.Bits)
            bitsByName.emplace(b.Name, &b);
        for (const auto& [name, info] : d.Bits) {
            auto [lo, hi] = bitsByName.equal_range(name);
            bool found = false;
            for (auto it = lo; it != hi && !found; ++it)
                found = it->second->Bit == static_cast<uint32_t>(info.Bit) &&
                        address.count(it->second->Register) &&
                        address[it->second->Register] == address[info.Register];
            EXPECT_TRUE(found) << name << " = " << info.Register << "." << info.Bit;
        }
    }
}
