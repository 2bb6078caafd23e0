#include "export/SynExportTindral.h"

namespace {

struct TDisplaySink {
    std::string& Out;
    void Token(int, std::string_view text) { Out.append(text); }
    void LineEnd() { Out.append("\r\n", 2); }
};

} // namespace

std::string TSynExporterTindral::ExportRange(std::string_view text,
                                             const TExportRange& range) const {
    std::string out;
    out.reserve(text.size() + text.size() / 16 + 2);
    TDisplaySink sink{out};
    synexport_detail::ForEachToken(*m_hl, text, sink, range);
    return out;
}

void TSynExporterTindral::ConvertLines(std::string& lines) const {
    if (lines.empty())
        return;
    const char last = lines.back();
    std::string out = ExportText(lines);
    if (last != '\r' && last != '\n')
        out.resize(out.size() - 2);
    lines = std::move(out);
}
