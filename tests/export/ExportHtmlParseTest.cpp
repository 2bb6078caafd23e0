// The HTML export read back by an XML parser: every golden input and a text full of markup
// gives a well-formed document whose code block holds exactly the display text, with
// control bytes shown as their signs.

#include "ExportTestSupport.h"
#include "export/SynExportHTML.h"
#include "export/SynExportTindral.h"
#include "platform/TextUtil.h"

#include <QString>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using export_test::dataDir;
using export_test::TExportFixture;

namespace {

struct TParsed {
    bool ok = false;
    std::string error;
    std::string title;
    std::string code; ///< the text inside <pre><code>, tags left out
    std::string charset;
    int spans = 0;
};

TParsed parse(const std::string& html) {
    TParsed r;
    QXmlStreamReader xml(QByteArray::fromStdString(html));
    std::vector<QString> open;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            open.push_back(xml.name().toString());
            if (xml.name() == u"meta")
                r.charset = xml.attributes().value("charset").toString().toStdString();
            if (xml.name() == u"span")
                ++r.spans;
        } else if (xml.isEndElement()) {
            open.pop_back();
        } else if (xml.isCharacters() && !open.empty()) {
            const std::string text = xml.text().toString().toStdString();
            if (open.back() == u"title")
                r.title += text;
            const bool inCode = std::find(open.begin(), open.end(), QString("code")) != open.end();
            if (inCode)
                r.code += text;
        }
    }
    r.ok = !xml.hasError();
    r.error = xml.errorString().toStdString();
    return r;
}

// What the code block should read: the display text, line ends as the parser gives them
// (LF), control bytes as their signs, and text that is not UTF-8 read as Latin-1.
std::string expectedCode(const TSynTorvex& hl, const std::string& source) {
    std::string display = TSynExporterTindral(hl).ExportText(source);
    if (!plat::isValidUtf8(display))
        display = plat::latin1ToUtf8(display);
    std::string out;
    for (size_t i = 0; i < display.size(); ++i) {
        const uint8_t c = uint8_t(display[i]);
        if (c == '\r' && i + 1 < display.size() && display[i + 1] == '\n')
            continue;
        if ((c < 32 && c != '\t' && c != '\n') || c == 0x7F) {
            const uint32_t cp = c == 0x7F ? 0x2421 : 0x2400 + c;
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else if (c == 0xC2 && i + 1 < display.size() && uint8_t(display[i + 1]) >= 0x80 &&
                   uint8_t(display[i + 1]) <= 0x9F) {
            out += "\xef\xbf\xbd"; // C1 controls are replaced
            ++i;
        } else {
            out += char(c);
        }
    }
    return out;
}

} // namespace

TEST(ExportHtmlParse, GoldenInputsAreWellFormedAndHoldTheText) {
    for (const std::string name : {"all-tokens", "latin1", "utf8", "hostile"}) {
        SCOPED_TRACE(name);
        TExportFixture f;
        const std::string source = testing_support::slurp(dataDir() + "/" + name + ".bas");
        TSynExporterHTML ex(f.hl);
        ex.Title = "<" + name + "> & \"more\"";
        const TParsed p = parse(ex.ExportText(source));
        ASSERT_TRUE(p.ok) << p.error;
        EXPECT_EQ("utf-8", p.charset);
        EXPECT_EQ(ex.Title, p.title);
        EXPECT_EQ(expectedCode(f.hl, source), p.code);
        EXPECT_GT(p.spans, 0);
    }
}

TEST(ExportHtmlParse, MarkupInTheSourceStaysText) {
    TExportFixture f;
    TSynExporterHTML ex(f.hl);
    const std::string source = "' <script>alert('x')</script> </code></pre></body>\r\n"
                               "print \"<![CDATA[\" & ]]> <!-- &amp; &#0; -->\r\n";
    const TParsed p = parse(ex.ExportText(source));
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(expectedCode(f.hl, source), p.code);
}
