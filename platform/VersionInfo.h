#pragma once
// Version records: each of our programs answers "--version-info" with its four version numbers,
// its product name and its legal notice; reading another program's version starts it that way
// with a short time limit.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plat {

struct VersionRecord {
    uint16_t major = 0, minor = 0, release = 0, build = 0;
    std::string productName;
    std::string legalCopyright;
    /// "a.b.c.d"
    std::string versionText() const;
};

/// The record of the programs built from this project, with the given product name.
VersionRecord projectVersion(std::string_view productName);

/// The text printed for "--version-info": "FileVersion=a.b.c.d", "ProductName=...",
/// "LegalCopyright=...", one per line.
std::string formatVersionInfo(const VersionRecord& rec);
std::optional<VersionRecord> parseVersionInfo(std::string_view text);

/// When the first argument is "--version-info", prints the record and returns true (the
/// program then ends with status 0).
bool answerVersionInfo(int argc, char** argv, const VersionRecord& rec);

/// Starts the program with "--version-info" (at most timeoutMs) and reads its record; nullopt
/// when the program is missing, does not answer in time or answers something else.
std::optional<VersionRecord> readProgramVersion(const std::string& program, int timeoutMs = 2000);

} // namespace plat
