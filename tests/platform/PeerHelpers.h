#pragma once
// Starting the platform peer program and waiting for it in tests.

#include "platform/Process.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

inline plat::Process startPeer(const std::vector<std::string>& args, bool capture = true) {
    plat::Process p;
    plat::SpawnOptions o;
    o.captureOutput = capture;
    EXPECT_TRUE(p.start(PEER_PROGRAM, args, o));
    return p;
}

/// Runs the peer to its end and returns its exit code.
inline int runPeer(const std::vector<std::string>& args) {
    plat::Process p = startPeer(args, false);
    if (!p.started())
        return -1;
    p.waitFor(20000);
    return p.exitCode();
}

/// Reads the peer's output until it has printed a line.
inline std::string readLine(plat::Process& p, int timeoutMs = 10000) {
    std::string out;
    char c;
    while (p.readOutput(&c, 1, timeoutMs) == 1 && c != '\n')
        out += c;
    return out;
}

template <class Pred> bool waitUntil(Pred pred, int timeoutMs = 10000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        if (pred())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return pred();
}
