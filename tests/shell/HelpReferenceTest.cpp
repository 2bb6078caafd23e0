// The shipped help against the shipped keyword database: every keyword opens a reference page
// that exists, every reference page explains at least one keyword, and no link of any help page
// leads nowhere.
#include "TestSupport.h"
#include "language/cSymDatabase.h"
#include "platform/FileUtil.h"
#include "platform/TextUtil.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>

namespace {

std::string helpFolder() {
    return testing_support::binDir() + "/help";
}

std::map<std::string, std::string> helpPages() {
    std::map<std::string, std::string> pages;
    for (const plat::DirEntry& e : plat::listDir(helpFolder()))
        if (!e.isDir && plat::extractFileExt(e.name) == ".htm")
            pages[e.name] = plat::readFile(helpFolder() + "/" + e.name).value_or("");
    return pages;
}

// The quoted texts of a line, in order.
std::vector<std::string> quoted(std::string_view line) {
    std::vector<std::string> out;
    size_t pos = 0;
    while ((pos = line.find('"', pos)) != std::string_view::npos) {
        const size_t end = line.find('"', pos + 1);
        if (end == std::string_view::npos)
            break;
        out.emplace_back(line.substr(pos + 1, end - pos - 1));
        pos = end + 1;
    }
    return out;
}

// The spellings of every KEY of a database text.
std::vector<std::string> keySpellings(const std::string& text) {
    std::vector<std::string> words;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        const std::string_view line = plat::trimView(std::string_view(text).substr(pos, end - pos));
        if (line.rfind("KEY (", 0) == 0 || line.rfind("KEY(", 0) == 0)
            for (std::string& w : quoted(line))
                words.push_back(std::move(w));
        pos = end + 1;
    }
    return words;
}

// The values of an attribute (href="...", name="...") anywhere in a page.
std::vector<std::string> attributeValues(const std::string& text, const std::string& attribute) {
    std::vector<std::string> out;
    const std::string opening = attribute + "=\"";
    size_t pos = 0;
    while ((pos = text.find(opening, pos)) != std::string::npos) {
        // Only a whole attribute name: "id" must not match the end of "valid".
        const bool whole = pos == 0 || !std::isalnum(static_cast<unsigned char>(text[pos - 1]));
        pos += opening.size();
        const size_t end = text.find('"', pos);
        if (end == std::string::npos)
            break;
        if (whole)
            out.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    return out;
}

} // namespace

TEST(HelpReference, EveryKeywordOfTheShippedDatabaseOpensAPageThatExists) {
    const std::string path = testing_support::binDir() + "/database.znd";
    TSymDatabase db;
    ASSERT_TRUE(db.LoadFile(path)) << (db.LastErrors().empty() ? "" : db.LastErrors()[0]);
    const std::vector<std::string> words = keySpellings(plat::readFile(path).value_or(""));
    ASSERT_GT(words.size(), 500u); // the whole database, not a stray fragment of it
    const auto pages = helpPages();
    std::set<std::string> opened;
    for (const std::string& w : words) {
        const TSymData* d = db.FindSymbol(w);
        ASSERT_TRUE(d && d->Item) << w;
        EXPECT_EQ(d->Item->HelpFile, "TorvexIDE.qhc") << w;
        EXPECT_TRUE(pages.count(d->Item->HelpTopic)) << w << " -> " << d->Item->HelpTopic;
        opened.insert(d->Item->HelpTopic);
    }
    // A reference page no keyword opens would be a page that names no keyword.
    for (const auto& [name, text] : pages) {
        const bool reference =
            name.rfind("lang_", 0) == 0 && name != "lang_index.htm" && name != "lang_keywords.htm";
        if (reference) {
            EXPECT_TRUE(opened.count(name)) << name << " explains no keyword of the database";
        }
    }
}

TEST(HelpReference, EveryLinkOfTheHelpLeadsToAPageAndAnchorThatExist) {
    const auto pages = helpPages();
    ASSERT_TRUE(pages.count("index.htm"));
    ASSERT_TRUE(pages.count("lang_index.htm"));
    std::map<std::string, std::set<std::string>> anchors;
    for (const auto& [name, text] : pages)
        for (const char* attribute : {"name", "id"})
            for (const std::string& a : attributeValues(text, attribute))
                anchors[name].insert(a);
    std::set<std::string> reached{"index.htm"};
    for (const auto& [name, text] : pages) {
        for (std::string link : attributeValues(text, "href")) {
            if (link.rfind("http://", 0) == 0 || link.rfind("https://", 0) == 0)
                continue;
            std::string fragment;
            if (size_t hash = link.find('#'); hash != std::string::npos) {
                fragment = link.substr(hash + 1);
                link = link.substr(0, hash);
            }
            if (link.empty())
                link = name;
            EXPECT_EQ(link.find('/'), std::string::npos) << name << ": " << link;
            ASSERT_TRUE(pages.count(link)) << name << " links to the missing page " << link;
            if (!fragment.empty()) {
                EXPECT_TRUE(anchors[link].count(fragment))
                    << name << ": " << link << "#" << fragment;
            }
            reached.insert(link);
        }
    }
    // Every page can be found from the contents, not only by a keyword.
    for (const auto& [name, text] : pages)
        EXPECT_TRUE(reached.count(name)) << name << " is linked from no page";
}
