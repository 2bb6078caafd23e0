// The HTML exporter on arbitrary text, whole and a part of it: the document is valid UTF-8, the
// code block holds only our own span tags and the five entities, spans neither nest nor stay open,
// and reading the block back gives exactly the display text.

#include "ExportFuzzSupport.h"
#include "export/SynExportHTML.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace {

// Exports the text or range with a title cut from its first 40 bytes, so arbitrary text also
// reaches the head, then reads the code block back as a small parser: tags and entities are
// consumed, every other byte is copied into read, and read must equal expectedText.
void check(const TSynTorvex& hl, std::string_view text, const TExportRange& range) {
    TSynExporterHTML ex(hl);
    ex.Title = std::string(text.substr(0, 40));
    const std::string out = ex.ExportRange(text, range);
    if (!plat::isValidUtf8(out))
        __builtin_trap();

    const std::string_view open = "<pre><code>";
    // Everything after the code block must be exactly this tail, so nothing may follow the closing
    // html tag.
    const std::string_view close = "</code></pre>\r\n</body>\r\n</html>\r\n";
    const size_t start = out.find(open);
    if (start == std::string::npos || out.size() < close.size() ||
        out.compare(out.size() - close.size(), close.size(), close) != 0)
        __builtin_trap();
    // The body runs from just after the opening tags to just before the fixed tail.
    const std::string_view body = std::string_view(out).substr(
        start + open.size(), out.size() - close.size() - start - open.size());

    std::string read;
    bool inSpan = false;
    for (size_t i = 0; i < body.size();) {
        const std::string_view rest = body.substr(i);
        if (body[i] == '<') {
            // A closing tag with no open span traps, and 7 is the length of the closing tag.
            if (rest.starts_with("</span>")) {
                if (!inSpan)
                    __builtin_trap();
                inSpan = false;
                i += 7;
            } else if (rest.starts_with("<span class=\"")) {
                const size_t end = rest.find("\">");
                if (inSpan || end == std::string_view::npos)
                    __builtin_trap();
                // The class name sits between offset 13, the length of the opening tag up to its
                // quote, and the closing quote; it may hold only lowercase letters, digits and
                // hyphens, and i then skips past the two closing bytes.
                for (char c : rest.substr(13, end - 13))
                    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'))
                        __builtin_trap();
                inSpan = true;
                i += end + 2;
            } else {
                __builtin_trap();
            }
        } else if (body[i] == '&') {
            // An ampersand must start one of these five entities and is read back as its
            // character; any other ampersand traps.
            static const struct {
                std::string_view entity;
                char c;
            } kEntities[] = {
                {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&#39;", '\''}};
            bool found = false;
            for (const auto& e : kEntities)
                if (rest.starts_with(e.entity)) {
                    read += e.c;
                    i += e.entity.size();
                    found = true;
                    break;
                }
            if (!found)
                __builtin_trap();
        } else if (body[i] == '>' || body[i] == '"' || body[i] == '\'') {
            __builtin_trap();
        } else {
            if (body[i] == '\r' && inSpan)
                __builtin_trap(); // a span stays within its line
            read += body[i++];
        }
    }
    if (inSpan)
        __builtin_trap();
    // The last argument is true here, where the RTF check passes false.
    if (read != export_fuzz::expectedText(hl, text, range, true))
        __builtin_trap();
}

} // namespace

// Each input is checked twice: as a whole document with a default range, and with a range chosen
// from the first byte.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TSynTorvex hl(&export_fuzz::database());
    const std::string_view text = export_fuzz::setUp(hl, data, size);
    check(hl, text, {});
    check(hl, text, export_fuzz::rangeOf(text, size ? data[0] : 0));
    return 0;
}
