// znloader: a stand-in for the bootloader program. It takes the command line the environment
// builds for the bootloader, checks the HEX file and says what the loader would do, so that
// programming can be followed end to end without a device. Nothing is ever written to a device
// or to the HEX file.
//
// The report goes to standard output and, when ZNLOADER_LOG names a file, is appended to it
// (the environment does not show a programmer's output, so that file is where to look).

#include "platform/FileUtil.h"
#include "platform/VersionInfo.h"
#include "tools/znloader/cIntelHex.h"
#include "tools/znloader/cLoaderCommand.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace znloader;

namespace {

std::string hexAddress(uint32_t a) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%04X", a);
    return buf;
}

std::string describeHex(const THexSummary& s) {
    std::string out =
        std::to_string(s.Records) + " records, " + std::to_string(s.DataBytes) + " data bytes";
    if (s.DataBytes)
        out += " at " + hexAddress(s.LowAddress) + "-" + hexAddress(s.HighAddress);
    return out;
}

/// What the loader would do with a device, once the HEX file (when it needs one) is good.
std::string describeAction(const Request& r, const THexSummary* hex) {
    switch (r.Op) {
    case Operation::Program:
        return "would program " + std::to_string(hex ? hex->DataBytes : 0) +
               " bytes into the device and verify them";
    case Operation::Verify:
        return "would verify the device against " + std::to_string(hex ? hex->DataBytes : 0) +
               " bytes";
    case Operation::Read:
        return std::string("would read the device into the HEX file") +
               (r.ShowWindow ? " and show it" : "");
    case Operation::Erase:
        return "would erase the device";
    case Operation::Information:
        return "would show the device and loader information";
    case Operation::Options:
        return "would show the loader options";
    case Operation::Window:
        return "would open the loader window";
    }
    return {};
}

struct Report {
    std::string text;
    void line(const std::string& s) { text += s + "\n"; }
};

int finish(const Report& report, int code) {
    std::fwrite(report.text.data(), 1, report.text.size(), stdout);
    if (const char* log = std::getenv("ZNLOADER_LOG"); log && *log)
        plat::appendFile(log, report.text + "exit=" + std::to_string(code) + "\n");
    return code;
}

} // namespace

int main(int argc, char** argv) {
    if (plat::answerVersionInfo(argc, argv, plat::projectVersion("Zarnoth Loader")))
        return 0;
    std::vector<std::string> args(argv + 1, argv + argc);
    const Request r = ParseCommandLine(args);
    Report report;
    report.line("znloader: " + std::string(OperationName(r.Op)) +
                (r.HexFile.empty() ? std::string() : " " + r.HexFile) +
                (r.ShowWindow ? " (window shown)" : ""));
    if (r.Help) {
        std::fputs(UsageText().c_str(), stdout);
        return kExitOk;
    }
    if (!r.Error.empty()) {
        std::fprintf(stderr, "znloader: %s\n%s", r.Error.c_str(), UsageText().c_str());
        report.line("error: " + r.Error);
        return finish(report, kExitUsage);
    }

    THexSummary hex;
    const bool checkFile = ReadsHexFile(r.Op) || (r.Op == Operation::Window && !r.HexFile.empty() &&
                                                  plat::fileExists(r.HexFile));
    if (checkFile) {
        const auto bytes = plat::fileExists(r.HexFile) ? plat::readFile(r.HexFile) : std::nullopt;
        if (!bytes) {
            report.line("error: cannot read the HEX file " + r.HexFile);
            return finish(report, kExitNoFile);
        }
        hex = CheckIntelHex(*bytes);
        if (!hex.Valid) {
            std::string where =
                hex.ErrorLine ? " (line " + std::to_string(hex.ErrorLine) + ")" : std::string();
            report.line("error: not a valid Intel HEX file" + where + ": " + hex.Error);
            return finish(report, kExitBadHex);
        }
        report.line("HEX file: " + describeHex(hex));
    }
    report.line(describeAction(r, checkFile ? &hex : nullptr) +
                "; no device is connected to this stand-in, so nothing was done");
    return finish(report, kExitOk);
}
