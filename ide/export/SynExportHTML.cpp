#include "export/SynExportHTML.h"

#include "platform/TextUtil.h"

#include <array>
#include <cstdio>
#include <cstring>

namespace {

using synexport_detail::ControlPicture;
using synexport_detail::PutUtf8;
using synexport_detail::TCharDecoder;
using synexport_detail::TOutput;

// What a byte becomes: 0 itself, 1 an entity, 2 a control picture, 3 part of a character
// above ASCII.
constexpr std::array<uint8_t, 256> kByteClass = [] {
    std::array<uint8_t, 256> t{};
    for (int c = 0; c < 32; ++c)
        t[size_t(c)] = c == '\t' ? 0 : 2;
    t[0x7F] = 2;
    t['<'] = t['>'] = t['&'] = t['"'] = t['\''] = 1;
    for (int c = 0x80; c < 256; ++c)
        t[size_t(c)] = 3;
    return t;
}();

// The most bytes one source byte can become ("&quot;"), and room for a broken sequence.
constexpr size_t kWorstPerByte = 6;
constexpr size_t kSlack = 16;

char* putEntity(char* w, char c) {
    const char* e;
    switch (c) {
    case '<':
        e = "&lt;";
        break;
    case '>':
        e = "&gt;";
        break;
    case '&':
        e = "&amp;";
        break;
    case '"':
        e = "&quot;";
        break;
    default:
        e = "&#39;";
        break;
    }
    while (*e)
        *w++ = *e++;
    return w;
}

// A character HTML must not carry as it is (C1 controls and noncharacters are parse errors).
bool unfitForHtml(uint32_t cp) {
    return (cp >= 0x80 && cp <= 0x9F) || (cp >= 0xFDD0 && cp <= 0xFDEF) || (cp & 0xFFFE) == 0xFFFE;
}

// Writes text escaped for HTML content or an attribute value; w has room for its worst case.
char* putEscaped(char* w, std::string_view text, TCharDecoder& dec) {
    for (const char ch : text) {
        const uint8_t c = uint8_t(ch);
        const uint8_t cls = kByteClass[c];
        if (cls == 3) {
            const int32_t cp = dec.Feed(c);
            if (cp >= 0)
                w = PutUtf8(w, unfitForHtml(uint32_t(cp)) ? 0xFFFD : uint32_t(cp));
            continue;
        }
        if (dec.Interrupt())
            w = PutUtf8(w, 0xFFFD);
        if (cls == 0)
            *w++ = ch;
        else if (cls == 1)
            w = putEntity(w, ch);
        else
            w = PutUtf8(w, ControlPicture(c));
    }
    return w;
}

void appendEscaped(std::string& out, std::string_view text, bool latin1) {
    TCharDecoder dec(latin1);
    std::string buf(text.size() * kWorstPerByte + kSlack, '\0');
    char* w = putEscaped(buf.data(), text, dec);
    if (dec.Interrupt())
        w = PutUtf8(w, 0xFFFD);
    out.append(buf.data(), size_t(w - buf.data()));
}

std::string hexColor(TColorRef c) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", ColorRed(c), ColorGreen(c), ColorBlue(c));
    return buf;
}

// A font family name fit for a quoted CSS string inside a style element: letters, digits,
// blanks and a few signs; anything else is dropped.
std::string cssFontName(std::string_view name) {
    std::string s;
    for (char ch : name) {
        const uint8_t c = uint8_t(ch);
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
            c == ' ' || c == '-' || c == '_' || c == '.')
            s += ch;
    }
    return s;
}

bool hasFormatting(const TSynHighlighterAttributes& a) {
    constexpr uint8_t kStyles =
        FontStyle::Bold | FontStyle::Italic | FontStyle::Underline | FontStyle::StrikeOut;
    return a.Foreground.has_value() || (a.Style & kStyles) != 0;
}

/// An opening tag, copied as a whole block so that writing it needs no copy of varying size.
struct TOpenTag {
    static constexpr size_t kRoom = 64;
    char Text[kRoom] = {};
    size_t Length = 0; ///< 0: the attribute is shown plain
};

struct THtmlSink {
    TOutput& Out;
    TCharDecoder Dec;
    /// Per attribute index: the opening tag of its span.
    std::array<TOpenTag, TSynTorvex::kAttributeCount> Open;
    int Current = -1; ///< the attribute whose span is open

    static char* putClose(char* w) {
        std::memcpy(w, "</span>", 7);
        return w + 7;
    }
    void Token(int attr, std::string_view text) {
        char* w = Out.Room(7 + TOpenTag::kRoom + text.size() * kWorstPerByte + kSlack);
        if (attr < 0 || Open[size_t(attr)].Length == 0) {
            if (Current >= 0)
                w = putClose(w);
            Current = -1;
        } else if (attr != Current) {
            if (Current >= 0)
                w = putClose(w);
            const TOpenTag& tag = Open[size_t(attr)];
            std::memcpy(w, tag.Text, TOpenTag::kRoom);
            w += tag.Length;
            Current = attr;
        }
        Out.Commit(putEscaped(w, text, Dec));
    }
    /// A part that ends inside a line leaves a character or a span open.
    void Finish() {
        char* w = Out.Room(7 + kSlack);
        if (Dec.Interrupt())
            w = PutUtf8(w, 0xFFFD);
        if (Current >= 0)
            w = putClose(w);
        Current = -1;
        Out.Commit(w);
    }
    void LineEnd() {
        char* w = Out.Room(7 + kSlack);
        if (Dec.Interrupt())
            w = PutUtf8(w, 0xFFFD);
        if (Current >= 0)
            w = putClose(w);
        Current = -1;
        *w++ = '\r';
        *w++ = '\n';
        Out.Commit(w);
    }
};

} // namespace

std::string TSynExporterHTML::ClassName(std::string_view attributeName) {
    std::string s;
    bool dash = false;
    for (char ch : attributeName) {
        const char c = plat::asciiLower(ch);
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            if (dash && !s.empty())
                s += '-';
            s += c;
            dash = false;
        } else {
            dash = true;
        }
    }
    return s.empty() ? std::string("plain") : s;
}

std::string TSynExporterHTML::ExportRange(std::string_view text, const TExportRange& range) const {
    const std::string fontName = cssFontName(FontName);
    const int fontSize = FontSize > 0 ? FontSize : 10;
    const int tabWidth = TabWidth > 0 ? TabWidth : 8;
    std::string head =
        "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"utf-8\" />\r\n<title>";
    appendEscaped(head, Title, !synexport_detail::TextIsUtf8(Title));
    head += "</title>\r\n<style>\r\nbody { font-family: ";
    if (!fontName.empty())
        head += "\"" + fontName + "\", ";
    head += "monospace; font-size: " + std::to_string(fontSize) + "pt; }\r\n";
    head += "pre { margin: 0; font: inherit; tab-size: " + std::to_string(tabWidth) +
            "; -moz-tab-size: " + std::to_string(tabWidth) + "; }\r\n";
    std::array<TOpenTag, TSynTorvex::kAttributeCount> open;
    for (int i = 0; i < TSynTorvex::kAttributeCount; ++i) {
        const TSynHighlighterAttributes& a = m_hl->Attribute(i);
        if (!hasFormatting(a))
            continue;
        const std::string cls = ClassName(a.Name);
        const std::string tag = "<span class=\"" + cls + "\">";
        if (tag.size() > TOpenTag::kRoom)
            continue; // never: the attribute names are short
        std::memcpy(open[size_t(i)].Text, tag.data(), tag.size());
        open[size_t(i)].Length = tag.size();
        head += "." + cls + " {";
        if (a.Foreground)
            head += " color: " + hexColor(*a.Foreground) + ";";
        if (a.Style & FontStyle::Bold)
            head += " font-weight: bold;";
        if (a.Style & FontStyle::Italic)
            head += " font-style: italic;";
        if (a.Style & (FontStyle::Underline | FontStyle::StrikeOut)) {
            head += " text-decoration:";
            if (a.Style & FontStyle::Underline)
                head += " underline";
            if (a.Style & FontStyle::StrikeOut)
                head += " line-through";
            head += ";";
        }
        head += " }\r\n";
    }
    // The code element keeps a first empty line: a line break right after <pre> is dropped.
    head += "</style>\r\n</head>\r\n<body>\r\n<pre><code>";

    std::string out;
    TOutput output(out, head.size() + text.size() * 4 + 64);
    output.Append(head);
    THtmlSink sink{output, TCharDecoder(!synexport_detail::TextIsUtf8(text)), std::move(open), -1};
    synexport_detail::ForEachToken(*m_hl, text, sink, range);
    sink.Finish();
    output.Append("</code></pre>\r\n</body>\r\n</html>\r\n");
    output.Finish();
    return out;
}
