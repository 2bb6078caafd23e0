// Acts as another start of the environment for the single-instance tests: runs the start-up
// check and reports whether it was the first copy.

#include "shell/cSingleInstance.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    std::string cmd = argv[1];
    if (cmd == "check") {
        TSingleInstance si;
        bool first = si.Check(argc > 2 ? argv[2] : "");
        std::printf("%s\n", first ? "first" : "second");
        std::fflush(stdout);
        if (first && argc > 3) // hold on as the first copy for a while
            std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[3])));
        return 0;
    }
    return 2;
}
