#include "tools/znloader/cLoaderRun.h"

#include "platform/FileUtil.h"
#include "tools/znloader/cIntelHex.h"

#include <cstdio>

namespace znloader {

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

} // namespace

std::string TLoaderRun::ReportText() const {
    std::string text = Title + "\n";
    for (const auto& s : Steps)
        text += (s.Kind == TStepKind::Error ? "error: " : "") + s.Text + "\n";
    return text;
}

TLoaderRun RunLoaderRequest(const Request& r) {
    TLoaderRun run;
    run.Title = "znloader: " + std::string(OperationName(r.Op)) +
                (r.HexFile.empty() ? std::string() : " " + r.HexFile) +
                (r.ShowWindow ? " (window shown)" : "");
    auto fail = [&run](std::string text, int code) {
        run.Steps.push_back({TStepKind::Error, std::move(text)});
        run.ExitCode = code;
        return run;
    };
    if (!r.Error.empty())
        return fail(r.Error, kExitUsage);

    THexSummary hex;
    const bool checkFile = ReadsHexFile(r.Op) || (r.Op == Operation::Window && !r.HexFile.empty() &&
                                                  plat::fileExists(r.HexFile));
    if (checkFile) {
        const auto bytes = plat::fileExists(r.HexFile) ? plat::readFile(r.HexFile) : std::nullopt;
        if (!bytes)
            return fail("cannot read the HEX file " + r.HexFile, kExitNoFile);
        hex = CheckIntelHex(*bytes);
        if (!hex.Valid) {
            std::string where =
                hex.ErrorLine ? " (line " + std::to_string(hex.ErrorLine) + ")" : std::string();
            return fail("not a valid Intel HEX file" + where + ": " + hex.Error, kExitBadHex);
        }
        run.Steps.push_back({TStepKind::Info, "HEX file: " + describeHex(hex)});
    }
    run.Steps.push_back(
        {TStepKind::Done, describeAction(r, checkFile ? &hex : nullptr) +
                              "; no device is connected to this stand-in, so nothing was done"});
    return run;
}

} // namespace znloader
