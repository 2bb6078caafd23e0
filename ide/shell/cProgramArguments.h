#pragma once
// The program's own command-line arguments: what is left after the options the window toolkit
// takes for itself ("-style fusion", "-platform offscreen", "--reverse", ...). They are read
// before the toolkit starts (a second copy hands its file over and ends without ever opening a
// window), so the toolkit's options are recognised here rather than by the toolkit.

#include <string>
#include <vector>

/// argv[1] .. argv[argc - 1] without the toolkit's options and their values, in order. An
/// option is written with one dash or two, and its value as the next argument or after "=".
std::vector<std::string> ProgramArguments(int argc, const char* const* argv);
