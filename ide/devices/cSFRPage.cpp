#include "devices/cSFRPage.h"

#include "platform/TextUtil.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr const char* kHeading = "<br><font color=\"#808080\" size=\"4\"><b>";
constexpr const char* kHeadingEnd = "</b></font><br><br>";
constexpr const char* kHeaderBackground = "#FEC25D";
constexpr const char* kBitBackground = "#FFF0D7";
constexpr const char* kEmptyBackground = "#C0C0C0";
constexpr const char* kFieldBackground = "#F2F2F2";
/// Extra width of a field cell per bit it spans beyond the first (the cell spacing and
/// borders it covers).
constexpr int kFieldJoin = 4;
constexpr int kFieldStep = 74;

std::string heading(std::string_view text) {
    return kHeading + std::string(text) + kHeadingEnd;
}

std::string commandLink(const char* target, const char* label) {
    return std::string("<img src=\"") + TSFRPage::kImageDoNext +
           "\" width=\"12\" height=\"11\" align=\"middle\"> <a href=\"" + target + "\">" + label +
           "</a>";
}

std::string lowerTrimmed(std::string_view s) {
    return plat::toLowerAscii(plat::trimView(s));
}

/// The hint up to its first "<br>" (any letter case).
std::string_view firstHintLine(std::string_view hint) {
    const size_t br = plat::ifind(hint, "<br>");
    return br == std::string_view::npos ? hint : hint.substr(0, br);
}

/// A generated line must stay one line, whatever bytes a description file put into a hint.
std::string oneLine(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (static_cast<unsigned char>(c) < 32 || c == 127)
            c = ' ';
    return r;
}

/// The hint as the viewer shows it: its "<br>"s become line ends.
std::string hintDisplayText(std::string_view hint) {
    std::string r;
    size_t pos = 0;
    for (;;) {
        const size_t br = plat::ifind(hint, "<br>", pos);
        if (br == std::string_view::npos) {
            r.append(hint.substr(pos));
            return r;
        }
        r.append(hint.substr(pos, br - pos));
        r.append("\r\n");
        pos = br + 4;
    }
}

} // namespace

std::string EscapeHtml(std::string_view text) {
    std::string r;
    r.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            r += "&amp;";
            break;
        case '<':
            r += "&lt;";
            break;
        case '>':
            r += "&gt;";
            break;
        case '"':
            r += "&quot;";
            break;
        default:
            r += c;
        }
    }
    return r;
}

void TSFRPage::computeWidths(const TExplorerSFR& record, const TextWidth& width) {
    ColumnWidths.fill(kColumnWidth);
    for (int i = 0; i < 8; ++i) {
        const TSFRItem* item = record.Bit(i);
        if (!item || item->Kind != TSFRItem::KindBitNames)
            continue;
        for (const TSFRBitName& n : item->Names)
            ColumnWidths[size_t(i)] = std::max(ColumnWidths[size_t(i)], width(n.Name));
    }
    for (int i = 0; i < 8; ++i) {
        const TSFRItem* item = record.Bit(i);
        if (!item || item->Kind != TSFRItem::KindField)
            continue;
        const int text = width(item->FieldText);
        if (text <= (item->High - item->Low) * kFieldStep + kColumnWidth)
            continue;
        const int bits = item->High - item->Low + 1;
        const int each = int(std::lround(double(text) / bits));
        for (int b = item->Low; b <= item->High; ++b)
            ColumnWidths[size_t(b)] = each;
    }
}

std::string TSFRPage::hintLink(const std::string& hint, const std::string& labelHtml) {
    Hints.push_back(hint);
    return "<a href=\"" + std::string(kHintPrefix) + std::to_string(Hints.size() - 1) + "\">" +
           labelHtml + "</a>";
}

std::string TSFRPage::cell(int width, const char* background, const std::string& content) const {
    return "<td width=\"" + std::to_string(width) +
           "\" height=\"18\" align=\"center\" bordercolor=\"#000000\" bgcolor=\"" + background +
           "\"><font color=\"#000000\">" + content + "</font></td>";
}

void TSFRPage::addHeaderRow(const TExplorerSFR& record) {
    const TSFRItem* slot0 = record.Bit(0);
    if (!(record.HasBitNames() || !slot0 || !slot0->Single))
        return;
    Lines.push_back("<table border=\"0\" cellspacing=\"2\" bordercolor=\"#FFFFFF\"><tr>");
    for (int i = 7; i >= 0; --i)
        Lines.push_back(cell(ColumnWidths[size_t(i)], kHeaderBackground, std::to_string(i)));
    Lines.push_back("</tr></table>");
}

void TSFRPage::addBodyRow(const TExplorerSFR& record) {
    size_t most = 0;
    for (int i = 0; i < 8; ++i)
        if (const TSFRItem* item = record.Bit(i); item && item->Kind == TSFRItem::KindBitNames)
            most = std::max(most, item->Names.size());
    auto coveredByField = [&](int bit) {
        for (int i = 0; i < 8; ++i)
            if (const TSFRItem* f = record.Bit(i);
                f && f->Kind == TSFRItem::KindField && f->Low <= bit && bit <= f->High)
                return true;
        return false;
    };

    Lines.push_back("<table border=\"0\" cellspacing=\"2\" bordercolor=\"#FFFFFF\"><tr>");
    for (int i = 7; i >= 0; --i) {
        const TSFRItem* item = record.Bit(i);
        if (item && item->Kind == TSFRItem::KindBitNames) {
            std::string content;
            for (size_t n = 0; n < item->Names.size(); ++n) {
                const std::string name = EscapeHtml(item->Names[n].Name);
                const std::string& hint = n < item->Hints.size() ? item->Hints[n] : std::string();
                const bool link = !plat::trimView(hint).empty();
                if (n > 0)
                    content += link ? "<br> " : "<br>";
                content += link ? hintLink(hint, name) : name;
            }
            if (item->Names.size() < most)
                for (size_t k = 0; k < most - item->Names.size() + 1; ++k)
                    content += "<br>";
            Lines.push_back(cell(ColumnWidths[size_t(i)], kBitBackground, content));
        } else if (item && item->Kind == TSFRItem::KindField) {
            int width = (item->High - item->Low) * kFieldJoin;
            for (int b = item->Low; b <= item->High; ++b)
                width += ColumnWidths[size_t(b)];
            const std::string text = EscapeHtml(item->FieldText);
            const std::string content =
                plat::trimView(item->FieldHint).empty() ? text : hintLink(item->FieldHint, text);
            std::string td = cell(width, kFieldBackground, content);
            td.insert(3, " colspan=\"" + std::to_string(item->High - item->Low + 1) + "\"");
            Lines.push_back(td);
        } else if (!coveredByField(i)) {
            Lines.push_back(cell(ColumnWidths[size_t(i)], kEmptyBackground, "&nbsp;"));
        }
    }
    Lines.push_back("</tr></table>");
}

void TSFRPage::addProtectionWarning(const TExplorerSFR& record) {
    std::vector<std::string> names;
    for (int i = 0; i < 8; ++i)
        if (const TSFRItem* item = record.Bit(i); item && item->Kind == TSFRItem::KindBitNames)
            for (const TSFRBitName& n : item->Names)
                if (n.Protected)
                    names.push_back(EscapeHtml(n.Name));
    if (names.empty())
        return;
    std::string text;
    if (names.size() == 1) {
        text = "The bitname " + names[0] +
               " is protected by the compiler. A symbol declaration for this bitname will not "
               "be generated automatically.";
    } else {
        std::string list;
        for (size_t i = 0; i + 1 < names.size(); ++i)
            list += (i ? ", " : "") + names[i];
        text = "The bitnames " + list + " and " + names.back() +
               " are protected by the compiler. Symbol declarations for these bitnames will "
               "not be generated automatically.";
    }
    Lines.push_back("<font color=\"#FF3300\"><b>" + text + "</b></font><br><br>");
}

void TSFRPage::Build(const TExplorerSFR& record, std::string_view device, const TextWidth& width) {
    Lines.clear();
    Hints.clear();
    computeWidths(record, width);
    const std::string whatNext = heading("What do you want to do?");
    const std::string returnLink = commandLink(kClose, "Return to the IDE");

    if (!record.HasInfo()) {
        Lines.push_back(heading("No Information Available"));
        addHeaderRow(record);
        addBodyRow(record);
        Lines.push_back("<br><font color=\"#000000\">No information is currently available for "
                        "this special function register</font><br>");
        Lines.push_back(whatNext);
        Lines.push_back(returnLink);
        return;
    }

    Lines.push_back(
        heading("Information for " + EscapeHtml(record.Name) + " (" + EscapeHtml(device) + ")"));
    Lines.push_back("<font color=\"#000000\">The following information is a guide only. You "
                    "should always refer to the relevant <a href=\"" +
                    std::string(kMakerAddress) +
                    "\"><u>Microchip</u></a> datasheet for the latest device configuration "
                    "information.</font><br><br>");
    addHeaderRow(record);
    addBodyRow(record);
    if (record.HasBitNames()) {
        Lines.push_back(heading("Code Generation"));
        Lines.push_back("<font color=\"#000000\">The IDE can automatically generate the code "
                        "needed for you to start using the above bit names. Just select the "
                        "option you want from the following links...</font><br><br>");
        addProtectionWarning(record);
        Lines.push_back(
            commandLink(kInsertCursor, "Generate and insert code at the current cursor position") +
            "<br>");
        Lines.push_back(commandLink(kClose, "Don't generate any code, just exit"));
    } else {
        Lines.push_back(whatNext);
        Lines.push_back(returnLink);
    }
}

std::string TSFRPage::Html() const {
    std::string r;
    for (const std::string& l : Lines)
        r += l + "\n";
    return r;
}

int TSFRPage::TableWidth() const {
    int sum = 0;
    for (int w : ColumnWidths)
        sum += w;
    return sum;
}

TSFRLink ClassifySFRLink(std::string_view target, const std::vector<std::string>& hints) {
    TSFRLink r;
    const std::string t = lowerTrimmed(target);
    if (t == TSFRPage::kMakerAddress) {
        r.LinkKind = TSFRLink::Kind::Web;
        r.Text = TSFRPage::kMakerAddress;
    } else if (t == TSFRPage::kInsertCursor) {
        r.LinkKind = TSFRLink::Kind::InsertAtCursor;
    } else if (t == TSFRPage::kClose) {
        r.LinkKind = TSFRLink::Kind::Close;
    } else if (plat::istartsWith(t, TSFRPage::kHintPrefix)) {
        const std::string_view number = std::string_view(t).substr(5);
        const auto n = plat::parseInteger(number);
        if (!number.empty() && number.find_first_not_of("0123456789") == std::string::npos && n &&
            *n >= 0 && size_t(*n) < hints.size()) {
            r.LinkKind = TSFRLink::Kind::Hint;
            r.Text = hintDisplayText(hints[size_t(*n)]);
        }
    }
    return r;
}

std::vector<std::string> GenerateSFRCode(const TExplorerSFR& record, int caretColumn) {
    std::vector<std::string> lines;
    const std::string suffix = " = " + record.Name + ".";
    size_t w = 0;
    for (int i = 0; i < 8; ++i)
        if (const TSFRItem* item = record.Bit(i); item && item->Kind == TSFRItem::KindBitNames)
            for (const TSFRBitName& n : item->Names)
                if (!n.Protected)
                    w = std::max(w, n.Name.size());
    const std::string indent(size_t(std::max(0, caretColumn - 1)), ' ');
    for (int i = 0; i < 8; ++i) {
        const TSFRItem* item = record.Bit(i);
        if (!item || item->Kind != TSFRItem::KindBitNames)
            continue;
        for (size_t n = 0; n < item->Names.size(); ++n) {
            const TSFRBitName& name = item->Names[n];
            if (name.Protected)
                continue;
            std::string line = "SYMBOL " + name.Name + suffix + std::to_string(i);
            const std::string& hint = n < item->Hints.size() ? item->Hints[n] : std::string();
            if (!plat::trimView(hint).empty()) {
                line += std::string(w - name.Name.size() + 1, ' ');
                line += "' " + oneLine(plat::trim(firstHintLine(hint)));
            }
            if (!lines.empty())
                line = indent + line;
            lines.push_back(std::move(line));
        }
    }
    return lines;
}
