#include "frontend/Preprocessor_helpers.h"

#include "frontend/Global_functions.h"
#include "platform/TextUtil.h"

#include <cstdint>

namespace tvplus {

const char* const UnknownDeviceMessage =
    "Unrecognised PICmicro type.\r\n"
    "Cannot find its corresponding .PPI file.\r\n"
    "Make sure it has one in the compiler's Includes/PPI folder.\r\n"
    "If not, then it is not yet supported by the compiler.";

std::string ExtractDeviceName(std::string_view line) {
    size_t bracket = line.find(']');
    std::string_view rest = bracket == std::string_view::npos ? line : line.substr(bracket + 1);
    TLineScanner s(plat::trimView(rest));
    if (!plat::iequals(s.ReadAlnumWord(), "device"))
        return {};
    if (s.SkipBlanks() == '=')
        s.Step();
    return plat::toLowerAscii(s.ReadAlnumWord());
}

std::string DeviceFileName(std::string_view deviceName) {
    if (deviceName.empty())
        return {};
    for (char c : deviceName)
        if (!IsAlnumChar(c))
            return {};
    std::string key = "P" + plat::toUpperAscii(deviceName);
    if (key == "P16X76")
        key = "P16F76";
    for (const char* k : {"PRF509AF", "PRF509AG", "PRF12C509AF", "PRF12C509AG"})
        if (key == k)
            return "RF509AF.ppi";
    for (const char* k :
         {"PRF675F", "PRF675K", "PRF675H", "PRF12F675F", "PRF12F675K", "PRF12F675H"})
        if (key == k)
            return "RF675F.ppi";
    return key + ".ppi";
}

void TOutputSplitter::EndLine() {
    if (m_lines.size() < MaxLines)
        m_lines.push_back(plat::trim(m_current));
    m_current.clear();
}

void TOutputSplitter::Feed(std::string_view bytes) {
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) < 13)
            EndLine();
        else if (m_current.size() < MaxLineLength)
            m_current += c;
    }
}

void TOutputSplitter::Finish() {
    if (!m_current.empty())
        EndLine();
}

bool MapMessages(const std::vector<std::string>& captured,
                 const std::vector<std::string>& fileTable, std::vector<std::string>& errorList) {
    for (const auto& line : captured) {
        TLineScanner s(line);
        std::string kind = plat::toLowerAscii(s.ReadWord());
        const bool isError = kind == "error";
        if (!isError && kind != "warning")
            continue;
        s.Step();
        const int32_t fileNumber = plat::StrToIntDef(s.ReadWord(), 0);
        s.Step();
        const int64_t lineIndex = plat::StrToIntDef(s.ReadWord(), 0);
        s.SkipBlanks();
        s.Step();
        std::string_view text = s.RestOfLine();
        if (text.size() > MaxMessageText)
            text = text.substr(0, MaxMessageText);

        for (const auto& entry : fileTable) {
            if (entry.size() < 2 || entry[1] != 'F')
                continue;
            TLineScanner f(entry, 7);
            if (plat::StrToIntDef(f.ReadWord(), 0) != fileNumber || fileNumber == 0)
                continue;
            f.SkipBlanks();
            f.Step();
            std::string path(f.RestOfLine());
            std::string number = std::to_string(lineIndex + 1);
            if (isError)
                errorList.push_back("Error at Line [" + number + "] In file [" + path + "] *** " +
                                    std::string(text) + "! ***");
            else
                errorList.push_back("Warning at Line [" + number + "] In file [" + path + "] " +
                                    std::string(text));
        }
    }
    return true;
}

} // namespace tvplus
