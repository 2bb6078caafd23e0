// app: the compiler proper. The front end starts it with the merged source file and the
// options -I<include folder> -A<source folder> -P<device> [-Z] [-H]; it writes the results
// file, the HEX file and the ".ASM" file beside the source. Errors in the program are reported
// in the results file ("ERROR" and the messages, no HEX file); the exit status is 0 whenever
// the results file was written, 1 when it could not be, 2 for an unusable command line.

#include "compiler/cCompilerDriver.h"

#include "platform/VersionInfo.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (plat::answerVersionInfo(argc, argv, plat::projectVersion("Torvex BASIC Compiler")))
        return 0;
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto parsed = tvc::parseCompilerArgs(args, error);
    if (!parsed) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    tvc::TCompilerDriver driver(*parsed);
    return driver.run();
}
