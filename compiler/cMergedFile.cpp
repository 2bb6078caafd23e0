#include "compiler/cMergedFile.h"

#include "platform/TextUtil.h"

#include <limits>

namespace tvc {

namespace {

// Reads decimal digits at pos; false when there are none or the value does not fit an int.
bool readNumber(std::string_view s, size_t& pos, int& value) {
    size_t start = pos;
    long long v = 0;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
        v = v * 10 + (s[pos] - '0');
        if (v > std::numeric_limits<int>::max())
            return false;
        ++pos;
    }
    value = static_cast<int>(v);
    return pos > start;
}

} // namespace

TLinePrefix parseLinePrefix(std::string_view line) {
    TLinePrefix p;
    size_t pos = 0;
    if (line.empty() || line[0] != '[')
        return p;
    ++pos;
    int file = 0, index = 0;
    if (!readNumber(line, pos, file) || pos >= line.size() || line[pos] != ',')
        return p;
    ++pos;
    if (!readNumber(line, pos, index) || pos >= line.size() || line[pos] != ']')
        return p;
    p.file = file;
    p.index = index;
    p.length = pos + 1;
    return p;
}

TFileMarker parseFileMarker(std::string_view text) {
    TFileMarker m;
    static constexpr std::string_view tag = "_PP_FRF ";
    if (text.substr(0, tag.size()) != tag || text.size() < tag.size() + 2)
        return m;
    char kind = text[tag.size()];
    if ((kind != 'S' && kind != 'E') || text[tag.size() + 1] != ' ')
        return m;
    size_t pos = tag.size() + 2;
    int file = 0;
    if (!readNumber(text, pos, file) || pos >= text.size() || text[pos] != ',')
        return m;
    m.kind = kind == 'S' ? TMarkerKind::Start : TMarkerKind::End;
    m.file = file;
    m.path = std::string(text.substr(pos + 1));
    return m;
}

std::map<int, std::string> parseFileTable(std::string_view text) {
    std::map<int, std::string> files;
    for (const auto& raw : plat::splitLines(text)) {
        std::string_view line = plat::trimView(raw);
        if (!plat::istartsWith(line, ";FILE F"))
            continue;
        size_t pos = 7;
        int n = 0;
        if (!readNumber(line, pos, n))
            continue;
        size_t eq = line.find('=', pos);
        if (eq == std::string_view::npos)
            continue;
        files[n] = plat::trim(line.substr(eq + 1));
    }
    return files;
}

TMergedSource parseMergedSource(std::string_view binText) {
    TMergedSource src;
    auto lines = plat::splitLines(binText);
    // Text without prefixes at all reads as the lines of file 1.
    TSourcePos last{1, -1};
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        TLinePrefix p = parseLinePrefix(line);
        std::string_view text = line.substr(p.length);
        if (p.length > 0) {
            TFileMarker m = parseFileMarker(text);
            if (m.kind != TMarkerKind::None) {
                if (m.kind == TMarkerKind::Start)
                    src.markerPaths.emplace(m.file, m.path);
                continue;
            }
            last = {p.file, p.index};
        } else {
            // A line without a prefix belongs to the line before it.
            ++last.line;
        }
        TSourceLine sl;
        sl.pos = last;
        sl.text = std::string(text);
        if (i + 1 < lines.size()) {
            TLinePrefix np = parseLinePrefix(lines[i + 1]);
            std::string_view nextText = std::string_view(lines[i + 1]).substr(np.length);
            sl.followedByFile = np.length > 0 &&
                                parseFileMarker(nextText).kind == TMarkerKind::Start;
        }
        src.lines.push_back(std::move(sl));
    }
    return src;
}

} // namespace tvc
