#pragma once
// What the exporters' fuzz targets share: a database with keywords and declared names, the
// settings the first input byte chooses, and the text every exporter must carry: the display
// spelling, read as characters the way the exporters read it.

#include "export/SynExportTindral.h"
#include "language/SynHighlighterTORVEX.h"
#include "platform/TextUtil.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace export_fuzz {

inline TSymDatabase& database() {
    static TSymDatabase* db = [] {
        auto* d = new TSymDatabase("", "");
        d->LoadText("DATABASE KEY (\"Print\", \"$define\", \"asm\", \"High\") HIGHLIGHTER = "
                    "Keyword ENDKEY\r\n"
                    "KEY (\"16F877A\", \"16LF877\") HIGHLIGHTER = KeywordDevice ENDKEY\r\n"
                    "KEY (\"Tblrd*+\") HIGHLIGHTER = KeywordAsm DEVICECORE = [DC16] ENDKEY\r\n"
                    "KEY (\"Declare\") HIGHLIGHTER = KeywordDeclare ENDKEY\r\n"
                    "END DATABASE\r\n");
        static TDeclaredNames doc;
        d->DocumentSymbols = &doc;
        d->AddDocumentSymbol("PortB", SymKind::SFR);
        d->AddDocumentSymbol("MyVar", SymKind::Identifier);
        d->AddDocumentSymbol("RB0", SymKind::SFRBitname);
        return d;
    }();
    return *db;
}

/// A highlighter with every style bit and colour somewhere; the first byte of the input
/// chooses the keyword formatting, declared-name spelling and core. Returns the rest.
inline std::string_view setUp(TSynTorvex& hl, const uint8_t* data, size_t size) {
    TSymDatabase& db = database();
    const uint8_t mode = size ? data[0] : 0;
    db.SymbolFormat = mode & 3;
    db.SymbolAutoChange = (mode & 4) != 0;
    db.Core = (mode >> 3) % 3;
    hl.IdentifierAttri->Style = FontStyle::Underline | FontStyle::StrikeOut;
    hl.SymbolAttri->Foreground = ColorRGB(1, 2, 3);
    hl.SpaceAttri->Background = ColorRGB(4, 5, 6);
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (size)
        text.remove_prefix(1);
    return text;
}

/// The characters of the display text of the part of source as UTF-8: Latin-1 when the text
/// is not UTF-8; control bytes but tab (and the line ends) as their signs; with htmlRules, C1
/// controls and noncharacters as U+FFFD.
inline std::string expectedText(const TSynTorvex& hl, std::string_view source,
                                const TExportRange& range, bool htmlRules) {
    const std::string display = TSynExporterTindral(hl).ExportRange(source, range);
    const bool utf8 = plat::isValidUtf8(source);
    std::string out;
    auto put = [&out](uint32_t cp) {
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    };
    for (size_t i = 0; i < display.size();) {
        const uint8_t c = uint8_t(display[i]);
        uint32_t cp = c;
        size_t len = 1;
        if (c >= 0x80 && utf8) {
            len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
            cp = c & (0x7F >> len);
            for (size_t k = 1; k < len; ++k)
                cp = (cp << 6) | (uint8_t(display[i + k]) & 0x3F);
        }
        i += len;
        if (c == '\r' && i < display.size() && display[i] == '\n') {
            out += "\r\n";
            ++i;
            continue;
        }
        if ((cp < 32 && cp != '\t') || cp == 0x7F)
            cp = cp == 0x7F ? 0x2421 : 0x2400 + cp;
        else if (htmlRules && ((cp >= 0x80 && cp <= 0x9F) || (cp >= 0xFDD0 && cp <= 0xFDEF) ||
                               (cp & 0xFFFE) == 0xFFFE))
            cp = 0xFFFD;
        put(cp);
    }
    return out;
}

/// A part of the text chosen by the settings byte, with its ends on character boundaries (as
/// the editor's selections are), and the block-comment state it starts in.
inline TExportRange rangeOf(std::string_view text, uint8_t mode) {
    TExportRange r;
    r.From = text.size() * ((mode >> 5) & 7) / 8;
    r.To = r.From + (text.size() - r.From) / 2;
    r.Start = (mode & 0x10) ? TRangeState::BlockComment : TRangeState::Normal;
    if (plat::isValidUtf8(text)) {
        while (r.From > 0 && (uint8_t(text[r.From]) & 0xC0) == 0x80)
            --r.From;
        while (r.To > r.From && r.To < text.size() && (uint8_t(text[r.To]) & 0xC0) == 0x80)
            --r.To;
    }
    return r;
}

} // namespace export_fuzz
