// The readers of the plug-in channel's blocks: the directory, the command arguments of every
// code, and the replies with several values. Any bytes are read without passing their end, and
// what is written again fits its block and reads back the same.

#include "torvex/PluginWire.h"

#include <cstdint>
#include <string>

using namespace torvex;

namespace {

const int32_t kGetCodes[] = {0x8000, 0x8001, 0x8002, 0x8003, 0x8004, 0x8005, 0x8006, 0x8007, 0x8008,
                             0x8009, 0x800A, 0x800B, 0x800C, 0x800D, 0x800E, 0x800F, 0x8010, 0x8011,
                             0x8012, 0x8013, 0x8014, 0x8015, 0x8100, 0x8101, 0xF000, 0x7FFF, -1};
const int32_t kSetCodes[] = {1,  2,  3,   4,   5,   6,      7,      8,      9,  10, 11,
                             12, 13, 14,  15,  16,  17,     18,     19,     20, 21, 23,
                             24, 25, 256, 257, 258, 0x7000, 0x7001, 0x7002, 0,  -5};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    TPluginDirectory dir = DecodeDirectory(bytes);
    const std::string again = EncodeDirectory(dir, PluginDirectoryBlockSize);
    if (again.size() > size_t(PluginDirectoryBlockSize))
        __builtin_trap();
    if (again.size() == size_t(PluginDirectoryBlockSize) || !(DecodeDirectory(again) == dir)) {
        // Only a directory too large for the block may lose entries on the way back.
        if (DecodeDirectory(again).Entries.size() >= dir.Entries.size())
            __builtin_trap();
    }

    for (int32_t code : kGetCodes)
        (void)DecodeArguments(false, code, bytes);
    for (int32_t code : kSetCodes)
        (void)DecodeArguments(true, code, bytes);

    TBlockReader r1(bytes);
    TDocumentReply doc = DecodeDocumentInfo(r1);
    TBlockReader r2(bytes);
    TProgrammerReply prog = DecodeProgrammerInfo(r2);
    TBlockReader r3(bytes);
    (void)DecodeOptionalString(r3);

    TBlockWriter w(PluginBlockSize);
    EncodeDocumentInfo(w, doc.Info);
    if (w.Bytes().size() > size_t(PluginBlockSize))
        __builtin_trap();
    if (!w.Cut() && doc.Info) {
        TBlockReader back(w.Bytes());
        TDocumentReply d2 = DecodeDocumentInfo(back);
        if (!d2.Info || !(*d2.Info == *doc.Info))
            __builtin_trap();
    }
    TBlockWriter p(PluginBlockSize);
    EncodeProgrammerInfo(p, prog.Info);
    if (p.Bytes().size() > size_t(PluginBlockSize))
        __builtin_trap();

    (void)DecodeStartupFile(bytes);
    return 0;
}
