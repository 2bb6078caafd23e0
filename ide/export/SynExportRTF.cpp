#include "export/SynExportRTF.h"

#include <array>
#include <vector>

namespace {

using synexport_detail::ControlPicture;
using synexport_detail::TCharDecoder;
using synexport_detail::TOutput;

// What a byte becomes: 0 itself, 1 a backslash escape, 2 a tab, 3 a control picture, 4 part
// of a character above ASCII.
constexpr std::array<uint8_t, 256> kByteClass = [] {
    std::array<uint8_t, 256> t{};
    for (int c = 0; c < 32; ++c)
        t[size_t(c)] = 3;
    t['\t'] = 2;
    t[0x7F] = 3;
    t['\\'] = t['{'] = t['}'] = 1;
    for (int c = 0x80; c < 256; ++c)
        t[size_t(c)] = 4;
    return t;
}();

// The most bytes one source byte can become ("\u9216?" for a control byte), and room for a
// broken sequence.
constexpr size_t kWorstPerByte = 8;
constexpr size_t kSlack = 32;

char* putUnit(char* w, uint32_t unit) {
    *w++ = '\\';
    *w++ = 'u';
    int v = int(int16_t(uint16_t(unit)));
    if (v < 0) {
        *w++ = '-';
        v = -v;
    }
    char digits[6];
    int n = 0;
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v);
    while (n)
        *w++ = digits[--n];
    *w++ = '?';
    return w;
}

// \uN takes a signed 16-bit number; characters beyond U+FFFF go as a surrogate pair. The "?"
// after each is what a reader that knows no Unicode shows (\uc1: one fallback character).
char* putUnicode(char* w, uint32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = 0xFFFD;
    if (cp < 0x10000)
        return putUnit(w, cp);
    cp -= 0x10000;
    w = putUnit(w, 0xD800 + (cp >> 10));
    return putUnit(w, 0xDC00 + (cp & 0x3FF));
}

// Writes text escaped for RTF; w has room for its worst case.
char* putEscaped(char* w, std::string_view text, TCharDecoder& dec) {
    for (const char ch : text) {
        const uint8_t c = uint8_t(ch);
        const uint8_t cls = kByteClass[c];
        if (cls == 4) {
            const int32_t cp = dec.Feed(c);
            if (cp >= 0)
                w = putUnicode(w, uint32_t(cp));
            continue;
        }
        if (dec.Interrupt())
            w = putUnicode(w, 0xFFFD);
        switch (cls) {
        case 0:
            *w++ = ch;
            break;
        case 1:
            *w++ = '\\';
            *w++ = ch;
            break;
        case 2:
            for (const char t : {'\\', 't', 'a', 'b', ' '})
                *w++ = t;
            break;
        default:
            w = putUnicode(w, ControlPicture(c));
            break;
        }
    }
    return w;
}

// Text of the header (font name, title): escaped, and without the ";" that ends a font entry.
std::string headerText(std::string_view text) {
    std::string clean;
    for (char c : text)
        if (c != ';')
            clean += c;
    TCharDecoder dec(!synexport_detail::TextIsUtf8(clean));
    std::string buf(clean.size() * kWorstPerByte + kSlack, '\0');
    char* w = putEscaped(buf.data(), clean, dec);
    if (dec.Interrupt())
        w = putUnicode(w, 0xFFFD);
    buf.resize(size_t(w - buf.data()));
    return buf;
}

struct TRtfSink {
    TOutput& Out;
    TCharDecoder Dec;
    /// Per attribute index: the control words that open its group, empty when shown plain.
    std::array<std::string, TSynTorvex::kAttributeCount> Open;
    int Current = -1;

    void close() {
        if (Current >= 0) {
            Out.Append("}");
            Current = -1;
        }
    }
    void Token(int attr, std::string_view text) {
        if (attr < 0 || Open[size_t(attr)].empty()) {
            close();
        } else if (attr != Current) {
            close();
            Out.Append(Open[size_t(attr)]);
            Current = attr;
        }
        char* w = Out.Room(text.size() * kWorstPerByte + kSlack);
        Out.Commit(putEscaped(w, text, Dec));
    }
    /// A part that ends inside a line leaves a character or a group open.
    void Finish() {
        if (Dec.Interrupt())
            Out.Commit(putUnicode(Out.Room(kSlack), 0xFFFD));
        close();
    }
    void LineEnd() {
        if (Dec.Interrupt())
            Out.Commit(putUnicode(Out.Room(kSlack), 0xFFFD));
        close();
        Out.Append("\\par\r\n");
    }
};

} // namespace

std::string TSynExporterRTF::ExportRange(std::string_view text, const TExportRange& range) const {
    // The colour table: entry 0 is the reader's default, then each foreground in use.
    std::vector<TColorRef> colors;
    std::array<std::string, TSynTorvex::kAttributeCount> open;
    for (int i = 0; i < TSynTorvex::kAttributeCount; ++i) {
        const TSynHighlighterAttributes& a = m_hl->Attribute(i);
        std::string words;
        if (a.Foreground) {
            size_t k = 0;
            while (k < colors.size() && colors[k] != *a.Foreground)
                ++k;
            if (k == colors.size())
                colors.push_back(*a.Foreground);
            words += "\\cf" + std::to_string(k + 1);
        }
        if (a.Style & FontStyle::Bold)
            words += "\\b";
        if (a.Style & FontStyle::Italic)
            words += "\\i";
        if (a.Style & FontStyle::Underline)
            words += "\\ul";
        if (a.Style & FontStyle::StrikeOut)
            words += "\\strike";
        if (!words.empty())
            open[size_t(i)] = "{" + words + " ";
    }

    const int fontSize = FontSize > 0 ? FontSize : 10;
    const int tabWidth = TabWidth > 0 ? TabWidth : 8;
    // A fixed-pitch character is about 0.6 of the font size wide; a point is 20 twips.
    const int tabTwips = fontSize * 12 * tabWidth;
    std::string head =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\r\n{\\fonttbl{\\f0\\fmodern\\fprq1\\fcharset0 ";
    head += headerText(FontName.empty() ? std::string_view("Courier New") : FontName);
    head += ";}}\r\n{\\colortbl ;";
    for (TColorRef c : colors)
        head += "\\red" + std::to_string(ColorRed(c)) + "\\green" + std::to_string(ColorGreen(c)) +
                "\\blue" + std::to_string(ColorBlue(c)) + ";";
    head += "}\r\n";
    if (!Title.empty())
        head += "{\\info{\\title " + headerText(Title) + "}}\r\n";
    head += "\\deftab" + std::to_string(tabTwips) + "\\pard\\plain\\f0\\fs" +
            std::to_string(fontSize * 2) + "\r\n";

    std::string out;
    TOutput output(out, head.size() + text.size() * 2 + 64);
    output.Append(head);
    TRtfSink sink{output, TCharDecoder(!synexport_detail::TextIsUtf8(text)), std::move(open), -1};
    synexport_detail::ForEachToken(*m_hl, text, sink, range);
    sink.Finish();
    output.Append("}\r\n");
    output.Finish();
    return out;
}
