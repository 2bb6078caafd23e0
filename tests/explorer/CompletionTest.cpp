// The completion list: keywords of the current core, names declared in a document and in the
// files it includes (found by a real outline parse over files on disk), prefixes, letter case
// and the kinds the icons show.

#include "ExplorerTestSupport.h"
#include "explorer/cCompletion.h"
#include "language/cSymDatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using testing_support::TempDir;

namespace {

const char* kDb = R"(DATABASE
KEY ("Print", "High", "HSerOut", "Dim") HIGHLIGHTER = Keyword ENDKEY
KEY ("$define") HIGHLIGHTER = KeywordPreprocessor ENDKEY
KEY ("movlw") HIGHLIGHTER = KeywordAsm ENDKEY
KEY ("LCD_DTPin") HIGHLIGHTER = KeywordDeclare ENDKEY
KEY ("Tblrd") HIGHLIGHTER = KeywordAsm DEVICECORE = [DC16] ENDKEY
KEY ("16F877") HIGHLIGHTER = KeywordUser ENDKEY
END DATABASE
)";

std::vector<std::string> names(const std::vector<TCompletionItem>& items) {
    std::vector<std::string> r;
    for (const auto& i : items)
        r.push_back(i.Name);
    return r;
}

const TCompletionItem* find(const TCompletionList& list, std::string_view name) {
    for (const auto& i : list.Items())
        if (i.Name == name)
            return &i;
    return nullptr;
}

struct CompletionTest : testing::Test {
    TempDir dir{"completion"};
    TSymDatabase db{dir.path() + "/app", ""};
    void SetUp() override { ASSERT_TRUE(db.LoadText(kDb)); }

    // The outline of main.bas with its include files, as the background parse builds it.
    std::unique_ptr<TExplorer> outline(const std::string& main) {
        TParseRequest r;
        r.FileName = main;
        r.Text = testing_support::slurp(main);
        auto model = std::make_unique<TExplorer>(r.Defaults);
        RunOutlineParse(r, *model);
        return model;
    }
};

TEST_F(CompletionTest, DocumentAndIncludesAndKeywordsOfTheCore) {
    dir.write("lib/display.inc", "Dim LcdLine As Byte\nSymbol LcdWidth = 16\nLcdClear:\n"
                                 "INCLUDE \"deeper.inc\"\n");
    dir.write("lib/deeper.inc", "Dim DeepCounter As Word\n");
    const std::string main = dir.write(
        "lib/main.bas", "INCLUDE \"display.inc\"\nDim Counter As Word\nDim LED As Counter.LowByte\n"
                        "Hello: Print \"x\"\nDeclare LCD_DTPin PORTB.4\n$define DEBUG_ON\n"
                        "Table EDATA 1, 2\nBlink MACRO\n");
    const auto model = outline(main);
    TCompletionList list;
    list.Build(db, model.get());

    // Names of the document and of both levels of includes, beside the keywords.
    for (const char* n :
         {"LcdLine", "LcdWidth", "LcdClear", "DeepCounter", "Counter", "LED", "Hello", "DEBUG_ON",
          "Table", "Blink", "Print", "HSerOut", "movlw", "$define", "LCD_DTPin"})
        EXPECT_NE(find(list, n), nullptr) << n;
    // A keyword of another core and device names are not offered.
    EXPECT_EQ(find(list, "Tblrd"), nullptr);
    EXPECT_EQ(find(list, "16F877"), nullptr);

    const struct {
        const char* name;
        TCompletionKind kind;
    } kinds[] = {
        {"Print", TCompletionKind::Keyword},    {"$define", TCompletionKind::Preprocessor},
        {"movlw", TCompletionKind::AsmKeyword}, {"LCD_DTPin", TCompletionKind::DeclareKeyword},
        {"LcdLine", TCompletionKind::Variable}, {"LcdWidth", TCompletionKind::Constant},
        {"LcdClear", TCompletionKind::Label},   {"LED", TCompletionKind::Alias},
        {"Table", TCompletionKind::DataLabel},  {"Blink", TCompletionKind::Macro},
        {"DEBUG_ON", TCompletionKind::Macro},
    };
    for (const auto& k : kinds) {
        const TCompletionItem* item = find(list, k.name);
        ASSERT_NE(item, nullptr) << k.name;
        EXPECT_EQ(int(item->Kind), int(k.kind)) << k.name;
    }

    // A prefix in any letter case; names in order whatever their case ("_" before letters).
    EXPECT_EQ(names(list.Matching("lcd")),
              (std::vector<std::string>{"LCD_DTPin", "LcdClear", "LcdLine", "LcdWidth"}));
    EXPECT_EQ(names(list.Matching("H")), (std::vector<std::string>{"Hello", "High", "HSerOut"}));
    EXPECT_EQ(names(list.Matching("lcd", 2)), (std::vector<std::string>{"LCD_DTPin", "LcdClear"}));
    EXPECT_TRUE(list.Matching("nothing").empty());
    EXPECT_EQ(list.Matching("").size(), list.Items().size());
}

TEST_F(CompletionTest, ACoreChangeAndNewKeywordsAreSeenAndNamesAreListedOnce) {
    const std::string main = dir.write("main.bas", "Dim print As Byte\nDim Mine As Byte\n"
                                                   "Dim MINE As Word\n");
    const auto model = outline(main);
    TCompletionList list;
    list.Build(db, model.get());
    // A declared name spelt like a keyword is the keyword; a name declared twice is one entry.
    EXPECT_EQ(names(list.Matching("print")), (std::vector<std::string>{"Print"}));
    EXPECT_EQ(names(list.Matching("mine")), (std::vector<std::string>{"Mine"}));

    db.SetCore(SymCore::Core16);
    list.Build(db, model.get());
    EXPECT_NE(find(list, "Tblrd"), nullptr);
    db.AddKeyword("Toggle", SymKind::Keyword);
    list.Build(db, nullptr);
    EXPECT_NE(find(list, "Toggle"), nullptr);
    EXPECT_EQ(find(list, "Mine"), nullptr); // no outline, no declared names
}

} // namespace
