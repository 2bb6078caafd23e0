#include "platform/VersionInfo.h"

#include "TorvexVersion.h"
#include "platform/FileUtil.h"
#include "platform/Process.h"
#include "platform/TextUtil.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace plat {

std::string VersionRecord::versionText() const {
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(release) +
           "." + std::to_string(build);
}

VersionRecord projectVersion(std::string_view productName) {
    VersionRecord r;
    r.major = TORVEX_VERSION_MAJOR;
    r.minor = TORVEX_VERSION_MINOR;
    r.release = TORVEX_VERSION_RELEASE;
    r.build = TORVEX_VERSION_BUILD;
    r.productName = std::string(productName);
    r.legalCopyright = TORVEX_LEGAL_COPYRIGHT;
    return r;
}

std::string formatVersionInfo(const VersionRecord& rec) {
    return "FileVersion=" + rec.versionText() + "\nProductName=" + rec.productName +
           "\nLegalCopyright=" + rec.legalCopyright + "\n";
}

std::optional<VersionRecord> parseVersionInfo(std::string_view text) {
    VersionRecord r;
    bool haveVersion = false;
    for (const auto& line : splitLines(text)) {
        auto eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        std::string key = trim(line.substr(0, eq));
        std::string value = trim(line.substr(eq + 1));
        if (key == "FileVersion") {
            auto parts = splitOn(value, '.');
            if (parts.size() != 4)
                return std::nullopt;
            uint16_t* fields[4] = {&r.major, &r.minor, &r.release, &r.build};
            for (int i = 0; i < 4; ++i) {
                auto v = parseInteger(parts[i]);
                if (!v || *v < 0 || *v > 65535 || parts[i].empty() || parts[i][0] == '$')
                    return std::nullopt;
                *fields[i] = static_cast<uint16_t>(*v);
            }
            haveVersion = true;
        } else if (key == "ProductName") {
            r.productName = value;
        } else if (key == "LegalCopyright") {
            r.legalCopyright = value;
        }
    }
    if (!haveVersion)
        return std::nullopt;
    return r;
}

bool answerVersionInfo(int argc, char** argv, const VersionRecord& rec) {
    if (argc < 2 || std::strcmp(argv[1], "--version-info") != 0)
        return false;
    std::string text = formatVersionInfo(rec);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    return true;
}

std::optional<VersionRecord> readProgramVersion(const std::string& program, int timeoutMs) {
    if (!fileExists(program) || access(program.c_str(), X_OK) != 0)
        return std::nullopt;
    SpawnOptions o;
    // A program with a window must not need a display just to say its version.
    o.environment.push_back("QT_QPA_PLATFORM=offscreen");
    auto rr = runProgram(program, {"--version-info"}, timeoutMs, o);
    if (!rr || rr->exitCode != 0)
        return std::nullopt;
    return parseVersionInfo(rr->output);
}

} // namespace plat
