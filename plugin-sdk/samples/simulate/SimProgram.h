#pragma once
// The compiled program of the active document as the simulator needs it: its HEX file, whether
// that is missing or older than the source (then the environment is asked to compile first),
// the device and oscillator, and the variables from the files the compiler and assembler wrote
// beside it.

#include "SimText.h"

#include <string>
#include <vector>

namespace sim {

struct TProgramFiles {
    std::string Source;
    std::string Hex;
    std::string Asm;     ///< the generated assembly (".ASM"), empty when there is none
    std::string Listing; ///< the assembler's listing (".lst"), empty when there is none
};

/// The files beside a source (HEX from the environment when given, else the source's name
/// with ".hex"); names are matched without regard to case.
TProgramFiles programFiles(const std::string& source, const std::string& hexFromIde);

/// True when the HEX file is missing or older than the source, or the page has unsaved
/// changes: the program the user sees is not what the HEX file holds.
bool needsCompile(const TProgramFiles& files, bool pageModified);

struct TProgramInfo {
    std::string Device;
    double OscillatorHz = 0;
    std::vector<TVariable> Variables;
};

/// The device and oscillator (the generated assembly's values first, as they are exact; else
/// the environment's: device name, oscillator in whole MHz) and the variables.
TProgramInfo programInfo(const TProgramFiles& files, const std::string& ideDevice, int ideOscMhz);

} // namespace sim
