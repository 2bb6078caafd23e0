#include "shell/cFileText.h"

#include "platform/TextUtil.h"

std::string ToCRLF(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 32);
    // Runs between line ends are copied whole.
    size_t run = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n')
            continue;
        out.append(text.data() + run, i - run);
        out += "\r\n";
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        run = i + 1;
    }
    out.append(text.data() + run, text.size() - run);
    return out;
}

namespace {

/// Every line end of text is CR LF already (ToCRLF would change nothing).
bool allLineEndsCRLF(std::string_view text) {
    for (size_t p = text.find('\n'); p != std::string_view::npos; p = text.find('\n', p + 1))
        if (p == 0 || text[p - 1] != '\r')
            return false;
    for (size_t p = text.find('\r'); p != std::string_view::npos; p = text.find('\r', p + 1))
        if (p + 1 >= text.size() || text[p + 1] != '\n')
            return false;
    return true;
}

} // namespace

TDecodedText DecodeFileBytes(std::string bytes) {
    if (plat::isValidUtf8(bytes) && allLineEndsCRLF(bytes))
        return TDecodedText{std::move(bytes), TTextEncoding::Utf8};
    return DecodeFileText(bytes);
}

TDecodedText DecodeFileText(std::string_view bytes) {
    TDecodedText d;
    if (plat::isValidUtf8(bytes)) {
        d.Encoding = TTextEncoding::Utf8;
        d.Text = ToCRLF(bytes);
    } else {
        d.Encoding = TTextEncoding::Latin1;
        d.Text = ToCRLF(plat::latin1ToUtf8(bytes));
    }
    return d;
}

std::string EncodeFileText(std::string_view text, TTextEncoding& encoding) {
    std::string crlf = ToCRLF(text);
    if (encoding == TTextEncoding::Latin1) {
        if (auto latin = plat::utf8ToLatin1(crlf))
            return std::move(*latin);
        encoding = TTextEncoding::Utf8;
    }
    return crlf;
}
