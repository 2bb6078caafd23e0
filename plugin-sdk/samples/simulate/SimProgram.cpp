/*
 * Finds the compiled files beside a source and decides whether a compile is needed by comparing
 * modification times. It then reads the device, oscillator and variables from the generated
 * assembly and the listing.
 */
#include "SimProgram.h"

#include "platform/FileUtil.h"

namespace sim {

namespace {

std::string existing(const std::string& path) {
    std::string resolved = plat::ResolvePathCase(path);
    return plat::fileExists(resolved) ? resolved : std::string();
}

std::string readText(const std::string& path) {
    if (path.empty())
        return {};
    // An empty path, an unreadable file or one over 16 MiB gives empty text, and the parsers then
    // find no header and no variables.
    return plat::readFile(path, size_t(16) << 20).value_or(std::string());
}

} // namespace

TProgramFiles programFiles(const std::string& source, const std::string& hexFromIde) {
    TProgramFiles f;
    f.Source = source;
    f.Hex = hexFromIde.empty() ? plat::changeFileExt(source, ".hex") : hexFromIde;
    if (std::string r = existing(f.Hex); !r.empty())
        f.Hex = r;
    // The .ASM and .lst names are derived from the HEX name, not the source's, and stay empty when
    // absent.
    f.Asm = existing(plat::changeFileExt(f.Hex, ".ASM"));
    f.Listing = existing(plat::changeFileExt(f.Hex, ".lst"));
    return f;
}

bool needsCompile(const TProgramFiles& files, bool pageModified) {
    if (pageModified || !plat::fileExists(files.Hex))
        return true;
    auto hex = plat::fileModTime(files.Hex);
    auto src = plat::fileModTime(files.Source);
    // A HEX file whose time cannot be read counts as stale; a source without a time does not force
    // a compile.
    return !hex || (src && *src > *hex);
}

TProgramInfo programInfo(const TProgramFiles& files, const std::string& ideDevice, int ideOscMhz) {
    TProgramInfo info;
    std::string asmText = readText(files.Asm);
    TAsmHeader header = asmHeader(asmText);
    info.Device = !header.Device.empty() ? header.Device : ideDevice;
    // An environment oscillator outside 1..100 MHz is ignored, leaving 0.
    if (header.Mhz > 0)
        info.OscillatorHz = header.Mhz * 1e6;
    else if (ideOscMhz > 0 && ideOscMhz <= 100)
        info.OscillatorHz = ideOscMhz * 1e6;
    info.Variables = programVariables(asmText, readText(files.Listing));
    return info;
}

} // namespace sim
