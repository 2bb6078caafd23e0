// The redirect section of a document's ".zni" file: folder macros, normalising, the submenu it
// gives, storing the choice, and that every edit keeps the rest of the file byte for byte.

#include "plugins/cRedirectSection.h"

#include "platform/FileUtil.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace {

using testing_support::slurp;
using testing_support::TempDir;

const TPluginFolders kFolders{"/opt/tvx", "/opt/tvx/Plugin", "/opt/compiler"};

TEST(RedirectSection, FolderMacrosExpandAndCollapseTheFirstOccurrence) {
    struct Case {
        const char* text;
        const char* expanded;
    };
    const Case expand[] = {
        {"$PLUGIN/a.hex", "/opt/tvx/Plugin/a.hex"},
        {"$IDE/x $COMPILER/y", "/opt/tvx/x /opt/compiler/y"},
        {"$PLUGIN/a $PLUGIN/b", "/opt/tvx/Plugin/a $PLUGIN/b"},
        {"$plugin/a", "$plugin/a"}, // case-sensitive
        {"$PLUGIN$IDE$COMPILER", "/opt/tvx/Plugin/opt/tvx/opt/compiler"},
        {"plain", "plain"},
    };
    for (const auto& c : expand)
        EXPECT_EQ(c.expanded, ExpandFolderMacros(c.text, kFolders)) << c.text;

    const Case collapse[] = {
        {"/opt/tvx/Plugin/a.hex", "$PLUGIN/a.hex"}, {"/opt/tvx/a.hex", "$IDE/a.hex"},
        {"/opt/compiler/b", "$COMPILER/b"},         {"/opt/tvx", "/opt/tvx"}, // not followed by "/"
        {"/opt/tvxother/a", "/opt/tvxother/a"}, // another folder that starts the same
        {"/elsewhere/a", "/elsewhere/a"},
    };
    for (const auto& c : collapse)
        EXPECT_EQ(c.expanded, CollapseFolderMacros(c.text, kFolders)) << c.text;

    // An empty folder (no compiler found) collapses nothing.
    EXPECT_EQ("/x", CollapseFolderMacros("/x", TPluginFolders{"", "", ""}));
}

TEST(RedirectSection, SectionEditsKeepEveryOtherByte) {
    // LF line ends, a comment, a foreign section before and after, and odd spacing.
    const std::string before = "; page info\n[Page]\nCaret = 12\n\n";
    const std::string after = "\n[Other]\nkey=v\n";
    const std::string bytes = before + "[Prog]\nParamSelected=old\nParam0=a\n" + after;
    EXPECT_EQ(before + "[Prog]\nA=1\nB=2\n" + after,
              ReplaceIniSection(bytes, "prog", {{"A", "1"}, {"B", "2"}}));
    EXPECT_EQ(before + "[Prog]\nParamSelected=new\nParam0=a\n" + after,
              SetIniValue(bytes, "PROG", "paramselected", "new"));
    EXPECT_EQ(before + "[Prog]\nParamSelected=old\nParam0=a\nExtra=x\n" + after,
              SetIniValue(bytes, "Prog", "Extra", "x"));
    // A missing section is appended with the file's line ends; a last line without its end
    // gets one first.
    EXPECT_EQ("[A]\nk=v\n[New]\nx=1\n", SetIniValue("[A]\nk=v", "New", "x", "1"));
    EXPECT_EQ("[New]\r\nx=1\r\n", SetIniValue("", "New", "x", "1"));
    // A header at the very end of the file.
    EXPECT_EQ("[A]\r\nk=2\r\n", ReplaceIniSection("[A]", "A", {{"k", "2"}}));
}

std::string section(const std::string& body) {
    return "[Page]\r\nTop=3\r\n\r\n[Prog]\r\n" + body + "\r\n[Tail]\r\nz=1\r\n";
}

TEST(RedirectSection, NormalisingDropsMissingFilesRenumbersAndHappensOnce) {
    std::set<std::string> existing = {"/opt/tvx/Plugin/A.hex", "/data/c.hex"};
    auto exists = [&](const std::string& p) { return existing.count(p) > 0; };
    const std::string raw = section("ParamValidate=1\r\nPopUpName=Files\r\nPopUpImageIndex=2\r\n"
                                    "ParamFileValidate=1\r\nParamSelected=$PLUGIN/B.hex\r\n"
                                    "Param0=$PLUGIN/A.hex\r\nParam1=$PLUGIN/B.hex\r\n"
                                    "Param2=/data/c.hex\r\nParam4=/never/read");
    auto once = NormaliseRedirectSection(raw, "prog", kFolders, exists);
    ASSERT_TRUE(once);
    EXPECT_EQ(section("PopUpName=Files\r\nPopUpImageIndex=2\r\nParamDefaultName=\r\n"
                      "ParamFileValidate=1\r\nParamSelected=\r\nParam0=$PLUGIN/A.hex\r\n"
                      "Param1=/data/c.hex"),
              *once);
    // "ParamValidate" is gone: a second look changes nothing.
    EXPECT_FALSE(NormaliseRedirectSection(*once, "Prog", kFolders, exists));
    // No section, or no request: nothing to do.
    EXPECT_FALSE(NormaliseRedirectSection(section("Param0=x"), "Prog", kFolders, exists));
    EXPECT_FALSE(NormaliseRedirectSection(raw, "Other", kFolders, exists));

    // Without file validation every choice stays, collapsed, and the selection is kept.
    const std::string speeds = section("ParamValidate=1\r\nPopUpName=Speed\r\n"
                                       "ParamDefaultName=Default\r\nParamSelected=Fast\r\n"
                                       "Param0=Slow\r\nParam1=/opt/compiler/Fast");
    auto n = NormaliseRedirectSection(speeds, "Prog", kFolders, exists);
    ASSERT_TRUE(n);
    EXPECT_EQ(section("PopUpName=Speed\r\nPopUpImageIndex=-1\r\nParamDefaultName=Default\r\n"
                      "ParamFileValidate=0\r\nParamSelected=Fast\r\nParam0=Slow\r\n"
                      "Param1=$COMPILER/Fast"),
              *n);
}

TEST(RedirectSection, TheSubmenuShowsNonBlankChoicesAndAValidSelection) {
    std::set<std::string> existing = {"/opt/tvx/Plugin/A.hex"};
    auto exists = [&](const std::string& p) { return existing.count(p) > 0; };
    auto m = RedirectMenuFromSection(
        section("PopUpName=$IDE Files\r\nPopUpImageIndex=1\r\nParamDefaultName=Default\r\n"
                "ParamFileValidate=1\r\nParamSelected=$PLUGIN/gone.hex\r\n"
                "Param0=$PLUGIN/A.hex\r\nParam1=  \r\nParam2=/x/B.hex"),
        "Prog", kFolders, exists);
    ASSERT_TRUE(m);
    EXPECT_EQ("/opt/tvx Files", m->Caption);
    EXPECT_EQ(1, m->ImageIndex);
    EXPECT_EQ("Default", m->DefaultName);
    EXPECT_EQ((std::vector<std::string>{"/opt/tvx/Plugin/A.hex", "/x/B.hex"}), m->Choices);
    EXPECT_EQ("", m->Selected); // its file is missing

    // No choices, a blank caption, or no section: no submenu.
    EXPECT_FALSE(
        RedirectMenuFromSection(section("PopUpName=X\r\nParam1=a"), "Prog", kFolders, exists));
    EXPECT_FALSE(
        RedirectMenuFromSection(section("PopUpName= \r\nParam0=a"), "Prog", kFolders, exists));
    EXPECT_FALSE(RedirectMenuFromSection("", "Prog", kFolders, exists));

    EXPECT_EQ("A", RedirectChoiceCaption("/opt/tvx/Plugin/A.hex"));
    EXPECT_EQ("fw.v2", RedirectChoiceCaption("C:\\fw\\fw.v2.hex"));
    EXPECT_EQ("Fast", RedirectChoiceCaption("Fast"));
}

TEST(RedirectSection, FilesAreRewrittenInPlaceKeepingTheRest) {
    TempDir dir;
    const std::string doc = dir.file("prog.bas");
    const std::string hex = dir.write("fw/one.hex", ":00000001FF\n");
    const TPluginFolders folders{"/opt/tvx", "/opt/tvx/Plugin", dir.path()};
    // A file another program wrote: LF ends, foreign sections, a comment.
    const std::string head = "[Prog]\n";
    const std::string tail = "\n; kept\n[Editor]\nCaretX=4\nCaretY=9\n";
    dir.write("prog.zni", head +
                              "ParamValidate=1\nPopUpName=Firmware\nParamFileValidate=1\n"
                              "Param0=" +
                              hex + "\nParam1=" + dir.file("fw/two.hex") + "\n" + tail);
    ASSERT_TRUE(ValidateRedirectSection(doc, "Prog", folders));
    const std::string normalised = slurp(dir.file("prog.zni"));
    EXPECT_EQ(head +
                  "PopUpName=Firmware\nPopUpImageIndex=-1\nParamDefaultName=\n"
                  "ParamFileValidate=1\nParamSelected=\nParam0=$COMPILER/fw/one.hex\n" +
                  tail,
              normalised);
    // Once normalised the file is left alone.
    ASSERT_TRUE(ValidateRedirectSection(doc, "Prog", folders));
    EXPECT_EQ(normalised, slurp(dir.file("prog.zni")));

    auto menu = ReadRedirectMenu(doc, "Prog", folders);
    ASSERT_TRUE(menu);
    EXPECT_EQ(std::vector<std::string>{hex}, menu->Choices);

    ASSERT_TRUE(StoreRedirectChoice(doc, "Prog", hex, folders));
    const std::string stored = slurp(dir.file("prog.zni"));
    EXPECT_EQ(head +
                  "PopUpName=Firmware\nPopUpImageIndex=-1\nParamDefaultName=\n"
                  "ParamFileValidate=1\nParamSelected=$COMPILER/fw/one.hex\n"
                  "Param0=$COMPILER/fw/one.hex\n" +
                  tail,
              stored);
    EXPECT_EQ(hex, ReadRedirectMenu(doc, "Prog", folders)->Selected);
    // No temporary file is left beside it.
    EXPECT_EQ((std::vector<std::string>{"fw", "prog.zni"}), [&] {
        std::vector<std::string> names;
        for (const auto& e : plat::listDir(dir.path()))
            names.push_back(e.name);
        std::sort(names.begin(), names.end());
        return names;
    }());

    // Without a ".zni" file nothing is made and no choice is stored.
    const std::string other = dir.file("other.bas");
    EXPECT_TRUE(ValidateRedirectSection(other, "Prog", folders));
    EXPECT_FALSE(ReadRedirectMenu(other, "Prog", folders));
    EXPECT_FALSE(StoreRedirectChoice(other, "Prog", hex, folders));
    EXPECT_FALSE(plat::fileExists(dir.file("other.zni")));
}

} // namespace
