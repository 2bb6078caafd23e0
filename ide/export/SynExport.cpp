/*
 * Holds the shared exporter entry points, which both run the subclass's ExportText, and the byte
 * helpers the exporters use. These cover the UTF-8 test that picks the decoding, code-point
 * encoding, the growing output buffer and the filling of the display cache.
 */
#include "export/SynExport.h"

#include "platform/FileUtil.h"
#include "platform/TextUtil.h"

#include <algorithm>

void TSynExporter::ConvertLines(std::string& lines) const {
    if (lines.empty())
        return;
    lines = ExportText(lines);
}

bool TSynExporter::ExportToFile(std::string_view text, const std::string& path,
                                std::string* err) const {
    return plat::writeFileAtomic(path, ExportText(text), err);
}

namespace synexport_detail {

bool TextIsUtf8(std::string_view text) {
    const char* p = text.data();
    const size_t n = text.size();
    size_t i = 0;
    // ASCII words are skipped eight bytes at a time, and only the tail from the first word with a
    // high bit is validated. For example, 20 ASCII bytes followed by é stop at i = 16.
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        if (w & 0x8080808080808080u)
            break;
    }
    return plat::isValidUtf8(text.substr(i));
}

char* PutUtf8(char* w, uint32_t cp) {
    // Surrogates and values above U+10FFFF have no UTF-8 form, so they are written as U+FFFD.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = 0xFFFD;
    if (cp < 0x80) {
        *w++ = char(cp);
    } else if (cp < 0x800) {
        *w++ = char(0xC0 | (cp >> 6));
        *w++ = char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *w++ = char(0xE0 | (cp >> 12));
        *w++ = char(0x80 | ((cp >> 6) & 0x3F));
        *w++ = char(0x80 | (cp & 0x3F));
    } else {
        *w++ = char(0xF0 | (cp >> 18));
        *w++ = char(0x80 | ((cp >> 12) & 0x3F));
        *w++ = char(0x80 | ((cp >> 6) & 0x3F));
        *w++ = char(0x80 | (cp & 0x3F));
    }
    return w;
}

void AppendUtf8(std::string& out, uint32_t cp) {
    char buf[4];
    out.append(buf, size_t(PutUtf8(buf, cp) - buf));
}

void TOutput::grow(size_t n) {
    const size_t used = size_t(m_pos - m_out.data());
    // Doubling keeps repeated Room calls cheap. The pointers are taken afresh because resize may
    // move the buffer.
    m_out.resize(std::max(m_out.size() * 2, used + n));
    m_pos = m_out.data() + used;
    m_end = m_out.data() + m_out.size();
}

std::string_view TDisplayCache::fill(const TSynTorvex& scanner, TEntry* e, std::string& tmp) {
    tmp = scanner.GetToken();
    const size_t n = size_t(scanner.GetTokenLength());
    // Only kept when as long as the token, as the display text always is.
    if (!e || tmp.size() != n)
        return tmp;
    // This is the same Meta layout lookup compares, so the next identical token hits. Bit 16 keeps
    // it nonzero, since 0 marks a free entry.
    e->Meta = uint32_t(n) | (uint32_t(scanner.GetTokenKind()) << 8) | (1u << 16);
    std::memcpy(e->Text, tmp.data(), n);
    return {e->Text, n};
}

} // namespace synexport_detail
