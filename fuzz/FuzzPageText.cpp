// The bytes of a source file through the editor text and back: whatever the bytes, decoding
// never fails, the text has only CR LF line ends, and saving unchanged text writes the same bytes
// once line ends are CR LF.

#include "shell/cFileText.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    TDecodedText d = DecodeFileText(bytes);
    for (size_t i = 0; i < d.Text.size(); ++i) {
        if (d.Text[i] == '\r' && (i + 1 >= d.Text.size() || d.Text[i + 1] != '\n'))
            __builtin_trap();
        if (d.Text[i] == '\n' && (i == 0 || d.Text[i - 1] != '\r'))
            __builtin_trap();
    }
    TTextEncoding enc = d.Encoding;
    const std::string saved = EncodeFileText(d.Text, enc);
    if (enc != d.Encoding || saved != ToCRLF(bytes) || ToCRLF(saved) != saved)
        __builtin_trap();
    // Opening what was saved shows the same text.
    TDecodedText again = DecodeFileText(saved);
    if (again.Text != d.Text || again.Encoding != d.Encoding)
        __builtin_trap();
    return 0;
}
