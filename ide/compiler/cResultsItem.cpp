#include "compiler/cResultsItem.h"

#include "platform/FileUtil.h"

namespace {
constexpr TItemColor kBlack{0, 0, 0};
constexpr TItemColor kWhite{255, 255, 255};
constexpr TItemColor kMaroon{128, 0, 0};
constexpr TItemColor kYellow{255, 255, 0};
constexpr TItemColor kGreen{0, 128, 0};
} // namespace

void TResultsItem::SetKind(uint8_t kind) {
    Kind = kind;
    switch (kind) {
    case ResultsKind::Error:
        ImageIndex = 0;
        LineColor = kMaroon;
        LineTextColor = kWhite;
        break;
    case ResultsKind::Warning:
        ImageIndex = 1;
        LineColor = kYellow;
        LineTextColor = kBlack;
        break;
    case ResultsKind::Message:
    case ResultsKind::Hint:
        ImageIndex = 2;
        LineColor = kGreen;
        LineTextColor = kWhite;
        break;
    default:
        // An assembler error has no file and no line: its colours are never shown, so it keeps
        // those of a new item.
        break;
    }
}

std::string TResultsItem::KindName(uint8_t kind) {
    switch (kind) {
    case ResultsKind::Error:
        return "ERROR";
    case ResultsKind::Warning:
        return "WARNING";
    case ResultsKind::Message:
        return "MESSAGE";
    case ResultsKind::Hint:
        return "HINT";
    case ResultsKind::AsmError:
        return "ASM ERROR";
    default:
        return {};
    }
}

std::string TResultsItem::Text() const {
    std::string t = KindName(Kind);
    if (Line > 0)
        t += " [Line " + std::to_string(Line) + "]";
    t += " : " + Message;
    if (!FileName.empty())
        t += " (" + plat::extractFileName(FileName) + ")";
    return t;
}
