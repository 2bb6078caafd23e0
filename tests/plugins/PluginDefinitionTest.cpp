// The ".znp" definition files: the reader's types and checks, the writer's smallest types,
// reading under the definition mutex, and resolving the target.

#include "plugins/cPlugin.h"

#include "platform/FileUtil.h"
#include "platform/Folders.h"
#include "platform/NamedLock.h"
#include "torvex/PluginWire.h"

#include "TestSupport.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using testing_support::TempDir;

namespace {

// Builds definition bytes by hand: every method appends a type byte followed by its value,
// little-endian where the value has several bytes, and returns itself so calls chain; for example,
// i16(-300) appends 3, 0xD4, 0xFE.
struct Raw {
    std::string b;
    // The length is a single byte, so this form only suits texts of up to 255 bytes; longer ones
    // need longText with its four-byte length.
    Raw& text(std::string_view s) {
        b += char(6);
        b += char(s.size());
        b.append(s);
        return *this;
    }
    Raw& longText(std::string_view s) {
        b += char(12);
        for (int i = 0; i < 4; ++i)
            b += char(uint32_t(s.size()) >> (8 * i));
        b.append(s);
        return *this;
    }
    Raw& i8(int v) {
        b += char(2);
        b += char(v);
        return *this;
    }
    Raw& i16(int v) {
        b += char(3);
        b += char(v);
        b += char(v >> 8);
        return *this;
    }
    Raw& i32(int32_t v) {
        b += char(4);
        for (int i = 0; i < 4; ++i)
            b += char(uint32_t(v) >> (8 * i));
        return *this;
    }
    // t and f append only a type byte, with no value after it.
    Raw& t() {
        b += char(9);
        return *this;
    }
    Raw& f() {
        b += char(8);
        return *this;
    }
    // Appends any byte unchanged, to build damaged or unusual files.
    Raw& raw(int c) {
        b += char(c);
        return *this;
    }
};

/// A version 1 file: values 3 to 17.
Raw version1(const std::string& caption) {
    Raw r;
    r.text("ZNPLUGIN").i8(1).text(caption).t().f().f().t().f().text("Tools").f().t();
    r.i8(1).i32(123456).text("F4").text("$PLUGIN/x").text("$PLUGIN").t();
    return r;
}

} // namespace

// A version 1 file ends after the value read into ProgrammerPlugin, so AutoExecute, ShowInMenu and
// ShowOnToolbar keep the values of a new TPluginDefinition: false, true and false.
TEST(PluginDefinition, VersionOneKeepsTheDefaultsOfTheLastThreeFlags) {
    TPluginDefinition d;
    ASSERT_EQ(ParseZnp(version1("One").b, d), TZnpRead::Ok);
    EXPECT_EQ(d.Caption, "One");
    EXPECT_TRUE(d.SeparatorBefore);
    EXPECT_TRUE(d.NeedsHex);
    EXPECT_EQ(d.SubMenu, "Tools");
    EXPECT_TRUE(d.SubMenuSeparatorAfter);
    EXPECT_EQ(d.InstanceMode, 1);
    EXPECT_EQ(d.ExtraNumber, 123456);
    EXPECT_EQ(d.Shortcut, "F4");
    EXPECT_TRUE(d.ProgrammerPlugin);
    EXPECT_FALSE(d.AutoExecute);
    EXPECT_TRUE(d.ShowInMenu);
    EXPECT_FALSE(d.ShowOnToolbar);
}

TEST(PluginDefinition, ReaderAcceptsEveryIntegerAndTextTypeAndRejectsDamage) {
    struct Case {
        const char* name;
        std::string bytes;
        TZnpRead expect;
    };
    Raw v2 = version1("Two");
    v2.b[11] = 2; // the version: 6 8 "ZNPLUGIN" then 2 <version>
    Raw full = v2;
    // These are the three booleans that version 2 adds; v2 alone lacks them and must fail.
    full.t().f().t();
    Raw wide;
    // Here the version is a 32-bit integer and the caption a long text, showing that each slot
    // accepts any integer or text form.
    wide.text("ZNPLUGIN").i32(2).longText("Wide").f().f().f().f().f().text("").f().f();
    wide.i16(-300).i32(-70000).text("").longText(std::string(300, 'p')).text("").f().f().t().f();
    Raw v3 = version1("Three");
    v3.b[11] = 3;
    Raw foreign;
    foreign.text("NOTAPLUG").i8(1);
    Raw hugeLength;
    hugeLength.text("ZNPLUGIN").i8(2);
    // Read little-endian, the four length bytes give 0x7FFFFFFF, yet only one byte of text
    // follows.
    hugeLength.raw(12).raw(0xFF).raw(0xFF).raw(0xFF).raw(0x7F).raw('x');
    // Cut to 30 bytes, version1("X") ends on the type byte of the integer after the Tools flags,
    // with its value missing: 10 bytes of signature, 2 of version, 3 of caption, 5 flags, 7 for
    // Tools and 2 more flags make 29.
    Raw textAsInt = version1("X");
    Raw badSignatureType;
    // An integer sits where the signature text belongs.
    badSignatureType.i8(5);
    Raw otherBool; // a type byte that is not "true" where a boolean belongs reads as false
    // The 2 after the caption is taken as a lone boolean byte, not as the start of an integer;
    // only then do the following values add up to seventeen so that the read succeeds.
    otherBool.text("ZNPLUGIN").i8(1).text("B").raw(2).f().f().f().f().text("").f().f();
    otherBool.i8(0).i8(0).text("").text("").text("").f();
    const Case cases[] = {
        {"version 2 with all twenty values", full.b, TZnpRead::Ok},
        {"32-bit version, 16-bit and 32-bit integers, long texts", wide.b, TZnpRead::Ok},
        {"version 3", v3.b, TZnpRead::TooNew},
        {"wrong signature", foreign.b, TZnpRead::NotPlugin},
        {"a length beyond the file", hugeLength.b, TZnpRead::Error},
        {"version 2 without its last three values", v2.b, TZnpRead::Error},
        {"cut in the middle", textAsInt.b.substr(0, 30), TZnpRead::Error},
        {"signature of the wrong type", badSignatureType.b, TZnpRead::Error},
        {"empty", "", TZnpRead::Error},
        {"an unknown type byte as a boolean", otherBool.b, TZnpRead::Ok},
    };
    for (const auto& c : cases) {
        TPluginDefinition d;
        EXPECT_EQ(ParseZnp(c.bytes, d), c.expect) << c.name;
    }
    TPluginDefinition d;
    ASSERT_EQ(ParseZnp(wide.b, d), TZnpRead::Ok);
    EXPECT_EQ(d.Caption, "Wide");
    EXPECT_EQ(d.InstanceMode, -300);
    EXPECT_EQ(d.ExtraNumber, -70000);
    EXPECT_EQ(d.Target, std::string(300, 'p'));
    EXPECT_TRUE(d.ShowInMenu);
    TPluginDefinition b;
    ASSERT_EQ(ParseZnp(otherBool.b, b), TZnpRead::Ok);
    // SeparatorBefore is read from the slot that held the 2.
    EXPECT_FALSE(b.SeparatorBefore);
}

TEST(PluginDefinition, WriterUsesTheSmallestTypes) {
    TPluginDefinition d;
    d.Caption = "C";
    d.InstanceMode = 127;
    d.ExtraNumber = -129;
    d.Target = std::string(256, 't');
    // 127 fits the one-byte form and -129 needs two bytes; the 256-byte target needs a long text
    // while the empty texts keep the short form, and the version is written as a one-byte 2.
    std::string b = WriteZnp(d);
    Raw expect;
    expect.text("ZNPLUGIN").i8(2).text("C").f().f().f().f().f().text("").f().f();
    expect.i8(127).i16(-129).text("").longText(std::string(256, 't')).text("").f().f().t().f();
    EXPECT_EQ(b, expect.b);
    // 40000 is beyond the two-byte range, so it takes the four-byte form, and the round trip
    // checks that it survives.
    d.ExtraNumber = 40000;
    TPluginDefinition back;
    ASSERT_EQ(ParseZnp(WriteZnp(d), back), TZnpRead::Ok);
    EXPECT_EQ(back.ExtraNumber, 40000);
    EXPECT_EQ(back.Target, d.Target);
}

TEST(PluginDefinition, ReadFromFileGivesItsCodesAndSetsTheFileOnlyOnSuccess) {
    TempDir dir;
    TPlugin p;
    // A failed read leaves FileTime at 0 and DefinitionFile empty.
    EXPECT_EQ(p.ReadFromFile(dir.file("missing.znp")), TZnpRead::Missing);
    EXPECT_EQ(p.FileTime, 0);
    EXPECT_TRUE(p.DefinitionFile.empty());

    // The file starts with a valid definition but is MaxZnpFileSize bytes longer, so its size
    // alone makes it fail.
    std::string big = dir.write("big.znp", version1("Big").b + std::string(MaxZnpFileSize, 'x'));
    EXPECT_EQ(p.ReadFromFile(big), TZnpRead::Error);
    std::string fifo = dir.file("pipe.znp");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(p.ReadFromFile(fifo), TZnpRead::Error); // and never waits for a writer
    std::string folder = dir.file("folder.znp");
    // A folder that carries the .znp name cannot be read as a definition.
    plat::createDirs(folder);
    EXPECT_EQ(p.ReadFromFile(folder), TZnpRead::Error);
    EXPECT_TRUE(p.DefinitionFile.empty());

    std::string good = dir.write("good.znp", version1("Good").b);
    EXPECT_EQ(p.ReadFromFile(good), TZnpRead::Ok);
    EXPECT_EQ(p.DefinitionFile, good);
    // FileTime is the file's modification time, and HasChanged compares it with the file's current
    // one.
    EXPECT_EQ(p.FileTime, plat::fileModTime(good).value());
    EXPECT_FALSE(p.HasChanged());
    // A new write time is a change (set explicitly: the clock may not move between writes).
    timespec times[2] = {{0, UTIME_OMIT}, {1000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, good.c_str(), times, 0), 0);
    EXPECT_TRUE(p.HasChanged());
    plat::removeFile(good);
    // A definition file that no longer exists does not count as changed.
    EXPECT_FALSE(p.HasChanged());
}

TEST(PluginDefinition, ADefinitionMutexHeldElsewhereMakesReadsAndWritesFail) {
    TempDir dir;
    std::string good = dir.write("good.znp", version1("Good").b);
    // A lock taken through another open of the lock file excludes this one as another
    // process's would.
    plat::NamedLock holder(torvex::PluginDefinitionMutexName);
    ASSERT_TRUE(holder.lock(1000));
    TPlugin p;
    // Neither the read nor the write goes ahead while the mutex is held, and no file is created.
    EXPECT_EQ(p.ReadFromFile(good), TZnpRead::Error);
    EXPECT_FALSE(p.WriteToFile(dir.file("w.znp")));
    EXPECT_FALSE(plat::pathExists(dir.file("w.znp")));
}

TEST(PluginDefinition, WriteToFileWritesVersionTwoAndReadsBack) {
    TempDir dir;
    TPlugin p;
    p.Caption = "Writer";
    p.ShowOnToolbar = true;
    p.ExtraNumber = 99;
    // A successful write records the file as the plugin's DefinitionFile, and the read-back shows
    // the written fields survive.
    ASSERT_TRUE(p.WriteToFile(dir.file("w.znp")));
    EXPECT_EQ(p.DefinitionFile, dir.file("w.znp"));
    TPlugin q;
    ASSERT_EQ(q.ReadFromFile(dir.file("w.znp")), TZnpRead::Ok);
    EXPECT_EQ(q.Caption, "Writer");
    EXPECT_TRUE(q.ShowOnToolbar);
    EXPECT_EQ(q.ExtraNumber, 99);
}

TEST(PluginDefinition, TargetsResolveTheirFirstFolderMacroAndFallBackToTheDefinitionsFolder) {
    TempDir dir;
    dir.write("defs/x.exe", "#!/bin/sh\n");
    // As the cases show, the three folders are those that $IDE, $PLUGIN and $COMPILER stand for,
    // in that order.
    const TPluginFolders folders{"/opt/T", "/opt/T/Plugin", "/opt/compiler"};
    struct Case {
        const char* target;
        const char* expect;
    };
    const std::string defFile = dir.file("defs/x.znp");
    // In the first case the backslashes become slashes. A macro later in the path, a macro in
    // lower case, and a web address in upper case or after blanks all stay as written. A target
    // not found falls back to the file of the same name beside the definition.
    const Case cases[] = {
        {"$IDE\\Plugin\\X\\y.exe", "/opt/T/Plugin/X/y.exe"},
        {"$PLUGIN/a/$IDE/b", "/opt/T/Plugin/a/$IDE/b"},
        {"$COMPILER/c", "/opt/compiler/c"},
        {"$plugin/lower", "$plugin/lower"},
        {"http://example.org/$PLUGIN", "http://example.org/$PLUGIN"},
        {"  HTTPS://example.org", "  HTTPS://example.org"},
        {"x.exe", nullptr}, // missing as written, found beside the definition
        {"/nowhere/x.exe", nullptr},
    };
    for (const auto& c : cases) {
        TPluginDefinition d;
        d.DefinitionFile = defFile;
        d.Target = c.target;
        std::string expect = c.expect ? c.expect : dir.file("defs/x.exe");
        EXPECT_EQ(ResolveTargetPath(d, folders), expect) << c.target;
    }
}

TEST(PluginDefinition, IconsAreFoundBesideTheDefinitionThenInTheUserPluginFolder) {
    TempDir dir;
    // The definition may be empty, because the search uses only its folder and its name without
    // .znp.
    std::string def = dir.write("a/tool.znp", "");
    // With no icon anywhere the result is an empty string. Each later write adds a file that takes
    // precedence over those before it: an .svg in the user folder, then a .png and finally an .ico
    // beside the definition.
    EXPECT_EQ(FindPluginIcon(def, dir.file("user")), "");
    dir.write("user/tool.svg", "<svg/>");
    EXPECT_EQ(FindPluginIcon(def, dir.file("user")), dir.file("user/tool.svg"));
    dir.write("a/tool.png", "png");
    EXPECT_EQ(FindPluginIcon(def, dir.file("user")), dir.file("a/tool.png"));
    dir.write("a/tool.ico", "ico");
    EXPECT_EQ(FindPluginIcon(def, dir.file("user")), dir.file("a/tool.ico"));
}
