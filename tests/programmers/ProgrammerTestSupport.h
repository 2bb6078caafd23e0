#pragma once
// Helpers for the programmer tests: the stand-in programmer that records its arguments, installed
// under any name in any folder, and reading back what it recorded.

#include "platform/FileUtil.h"
#include "platform/TextUtil.h"

#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace programmer_test {

/// What the stand-in programmer received.
struct Recorded {
    std::string cwd;
    std::vector<std::string> args;
};

/// Copies the stand-in programmer into folder under name (creating the folder) and sets what it
/// does there (see ArgRecorder.cpp; empty: end at once). Returns its path.
inline std::string installRecorder(const std::string& folder, const std::string& name,
                                   const std::string& mode = "") {
    plat::createDirs(folder);
    const std::string path = plat::joinPath(folder, name);
    plat::copyFile(ARG_RECORDER, path, true);
    if (mode.empty())
        plat::removeFile(plat::joinPath(folder, "argrec.mode"));
    else {
        EXPECT_TRUE(plat::writeFile(plat::joinPath(folder, "argrec.mode"), mode));
    }
    return path;
}

/// Parses "argrec.out" of a folder; nullopt while it is missing or incomplete.
inline std::optional<Recorded> readRecord(const std::string& folder) {
    const auto bytes = plat::readFile(plat::joinPath(folder, "argrec.out"));
    if (!bytes)
        return std::nullopt;
    const std::string& s = *bytes;
    Recorded r;
    size_t pos = 0;
    auto line = [&]() -> std::optional<std::string> {
        const size_t nl = s.find('\n', pos);
        if (nl == std::string::npos)
            return std::nullopt;
        std::string l = s.substr(pos, nl - pos);
        pos = nl + 1;
        return l;
    };
    auto first = line();
    if (!first || first->rfind("cwd=", 0) != 0)
        return std::nullopt;
    r.cwd = first->substr(4);
    while (pos < s.size()) {
        if (s.compare(pos, 4, "end\n") == 0)
            return r;
        const size_t colon = s.find(':', pos);
        if (colon == std::string::npos)
            return std::nullopt;
        const size_t len = std::stoul(s.substr(pos, colon - pos));
        r.args.push_back(s.substr(colon + 1, len));
        pos = colon + 1 + len + 1;
    }
    return std::nullopt;
}

/// Waits (without an event loop) until the folder's record is complete.
inline std::optional<Recorded> waitForRecord(const std::string& folder, int timeoutMs = 10000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (auto r = readRecord(folder))
            return r;
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

inline bool waitForFile(const std::string& path, int timeoutMs = 10000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!plat::fileExists(path)) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

/// A small valid HEX file: two data records and the end record.
inline const char* kValidHex = ":0400000000308A0042\r\n"
                               ":02400E00F23F7F\r\n"
                               ":00000001FF\r\n";

} // namespace programmer_test
