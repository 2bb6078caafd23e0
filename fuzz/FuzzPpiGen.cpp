// Any include file: what ppigen writes from it must read back through the description reader
// with every register and bit it counted, and no error on the lines that carry them.

#include "devices/DeviceINF.h"
#include "platform/TextUtil.h"
#include "tools/ppigen/IncFile.h"
#include "tools/ppigen/PpiWriter.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    TIncFile inc = parseIncFile(bytes);
    TPpiResult out = writePpi(inc, {});

    int registers = 0, bits = 0;
    TDeviceINF reader;
    reader.OnRegister = [&](const TDeviceINF&) { ++registers; };
    reader.OnBit = [&](const TDeviceINF& r) { bits += r.IsBit ? 1 : 1000; };
    std::vector<std::string> lines = plat::splitLines(out.Text);
    FilterDescription(lines);
    std::vector<std::string> content;
    for (const std::string& l : lines)
        if (!l.empty() && l != "[INFOEND]")
            content.push_back(l);
    reader.SourceStream() = plat::joinLinesCRLF(content);
    reader.Parse();
    if (registers != out.RegisterCount || bits != out.BitCount || !reader.Successful())
        __builtin_trap();
    return 0;
}
