#include "compiler/cHexFile.h"

#include "platform/TextUtil.h"

#include <set>
#include <vector>

namespace tvc {

int THexImage::wordsBelow(uint32_t wordLimit) const {
    std::set<uint32_t> words;
    for (const auto& [addr, value] : bytes)
        if (addr / 2 < wordLimit)
            words.insert(addr / 2);
    return static_cast<int>(words.size());
}

int64_t THexImage::highestWordBelow(uint32_t wordLimit) const {
    int64_t high = -1;
    for (const auto& [addr, value] : bytes)
        if (addr / 2 < wordLimit)
            high = std::max<int64_t>(high, addr / 2);
    return high;
}

std::optional<THexImage> parseIntelHex(std::string_view text, std::string* error) {
    THexImage img;
    uint32_t base = 0;
    int lineNo = 0;
    auto fail = [&](const std::string& why) -> std::optional<THexImage> {
        if (error)
            *error = "line " + std::to_string(lineNo) + ": " + why;
        return std::nullopt;
    };
    for (const auto& raw : plat::splitLines(text)) {
        ++lineNo;
        std::string_view line = plat::trimView(raw);
        if (line.empty())
            continue;
        if (line[0] != ':' || line.size() < 11 || (line.size() - 1) % 2 != 0)
            return fail("not a HEX record");
        std::vector<int> rec;
        for (size_t i = 1; i + 1 < line.size(); i += 2) {
            int hi = plat::hexDigitValue(line[i]), lo = plat::hexDigitValue(line[i + 1]);
            if (hi < 0 || lo < 0)
                return fail("bad hexadecimal digit");
            rec.push_back(hi * 16 + lo);
        }
        int count = rec[0];
        if (static_cast<int>(rec.size()) != count + 5)
            return fail("wrong record length");
        int sum = 0;
        for (int b : rec)
            sum += b;
        if ((sum & 0xFF) != 0)
            return fail("wrong checksum");
        uint32_t addr = static_cast<uint32_t>(rec[1] << 8 | rec[2]);
        int type = rec[3];
        if (type == 0) {
            for (int i = 0; i < count; ++i)
                img.bytes[base + addr + static_cast<uint32_t>(i)] =
                    static_cast<uint8_t>(rec[4 + i]);
        } else if (type == 1) {
            break;
        } else if (type == 4) {
            if (count != 2)
                return fail("bad extended address record");
            base = static_cast<uint32_t>(rec[4] << 8 | rec[5]) << 16;
        } else if (type == 2) {
            if (count != 2)
                return fail("bad segment address record");
            base = static_cast<uint32_t>(rec[4] << 8 | rec[5]) << 4;
        }
    }
    return img;
}

} // namespace tvc
