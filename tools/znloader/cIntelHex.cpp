#include "tools/znloader/cIntelHex.h"

#include "platform/TextUtil.h"

#include <vector>

namespace {

std::string hex2(unsigned v) {
    const char* d = "0123456789ABCDEF";
    return std::string("0x") + d[(v >> 4) & 15] + d[v & 15];
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

THexSummary fail(THexSummary s, int line, std::string why) {
    s.Valid = false;
    s.ErrorLine = line;
    s.Error = std::move(why);
    return s;
}

} // namespace

THexSummary CheckIntelHex(std::string_view bytes) {
    THexSummary s;
    uint32_t base = 0;
    bool haveData = false;
    int lineNo = 0;
    size_t pos = 0;
    std::vector<uint8_t> rec;
    while (pos < bytes.size()) {
        // One line: up to CR LF, LF or a lone CR.
        size_t end = pos;
        while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n')
            ++end;
        std::string_view line = bytes.substr(pos, end - pos);
        pos = end;
        if (pos < bytes.size() && bytes[pos] == '\r') {
            ++pos;
            if (pos < bytes.size() && bytes[pos] == '\n')
                ++pos;
        } else if (pos < bytes.size()) {
            ++pos;
        }
        ++lineNo;

        while (!line.empty() && isBlank(line.back()))
            line.remove_suffix(1);
        while (!line.empty() && isBlank(line.front()))
            line.remove_prefix(1);
        if (line.empty())
            continue;
        if (s.EndLine)
            return fail(s, lineNo, "text after the end record");
        if (line.front() != ':')
            return fail(s, lineNo, "a record must start with ':'");
        line.remove_prefix(1);
        if (line.size() % 2 != 0)
            return fail(s, lineNo, "odd number of hex digits");
        rec.clear();
        for (size_t i = 0; i < line.size(); i += 2) {
            const int hi = plat::hexDigitValue(line[i]);
            const int lo = plat::hexDigitValue(line[i + 1]);
            if (hi < 0 || lo < 0)
                return fail(s, lineNo, "not a hex digit");
            rec.push_back(uint8_t(hi * 16 + lo));
        }
        if (rec.size() < 5)
            return fail(s, lineNo, "record too short");
        const size_t count = rec[0];
        if (rec.size() != count + 5)
            return fail(s, lineNo,
                        "record length " + std::to_string(rec.size() - 5) +
                            " does not match its byte count " + std::to_string(count));
        unsigned sum = 0;
        for (size_t i = 0; i + 1 < rec.size(); ++i)
            sum += rec[i];
        const unsigned expected = (0x100 - (sum & 0xFF)) & 0xFF;
        if (rec.back() != expected)
            return fail(s, lineNo, "checksum " + hex2(rec.back()) + " should be " + hex2(expected));
        const uint32_t offset = uint32_t(rec[1]) << 8 | rec[2];
        const uint8_t type = rec[3];
        ++s.Records;
        switch (type) {
        case 0x00: // data
            ++s.DataRecords;
            if (count) {
                const uint32_t first = base + offset;
                const uint32_t last = first + uint32_t(count) - 1;
                if (!haveData || first < s.LowAddress)
                    s.LowAddress = first;
                if (!haveData || last > s.HighAddress)
                    s.HighAddress = last;
                haveData = true;
                s.DataBytes += count;
            }
            break;
        case 0x01: // end of file
            if (count != 0)
                return fail(s, lineNo, "the end record holds data");
            s.EndLine = lineNo;
            break;
        case 0x02: // extended segment address
            if (count != 2)
                return fail(s, lineNo, "a segment address record holds 2 bytes");
            base = (uint32_t(rec[4]) << 8 | rec[5]) << 4;
            break;
        case 0x04: // extended linear address
            if (count != 2)
                return fail(s, lineNo, "a linear address record holds 2 bytes");
            base = (uint32_t(rec[4]) << 8 | rec[5]) << 16;
            break;
        case 0x03: // start segment address
        case 0x05: // start linear address
            if (count != 4)
                return fail(s, lineNo, "a start address record holds 4 bytes");
            break;
        default:
            return fail(s, lineNo, "unknown record type " + hex2(type));
        }
    }
    if (s.Records == 0)
        return fail(s, 0, "the file holds no records");
    if (!s.EndLine)
        return fail(s, 0, "the end record is missing");
    s.Valid = true;
    return s;
}
