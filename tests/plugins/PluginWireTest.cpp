// The channel's wire format: values in a block, the directory, the replies with several values,
// the command arguments and the startup file.

#include "torvex/PluginWire.h"

#include <gtest/gtest.h>

using namespace torvex;

namespace {

std::string bytes(std::initializer_list<int> b) {
    std::string s;
    for (int c : b)
        s += static_cast<char>(c);
    return s;
}

} // namespace

// The expected image traced: "ABC" gives 41 42 43 and its 0 byte, Integer(1) gives 01 00 00 00
// with the low byte first, Byte(7) one byte, and -2 in two's complement gives FE FF FF FF, 13
// bytes in all; the reader takes them back in the same order.
TEST(PluginWire, ValuesArePackedLittleEndianWithZeroTerminatedStrings) {
    TBlockWriter w(64);
    w.String("ABC").Integer(1).Byte(7).Integer(-2);
    EXPECT_EQ(w.Bytes(), bytes({0x41, 0x42, 0x43, 0, 1, 0, 0, 0, 7, 0xFE, 0xFF, 0xFF, 0xFF}));
    TBlockReader r(w.Bytes());
    EXPECT_EQ(r.String(), "ABC");
    EXPECT_EQ(r.Integer(), 1);
    EXPECT_EQ(r.Byte(), 7);
    EXPECT_EQ(r.Integer(), -2);
    EXPECT_TRUE(r.Ok());
}

TEST(PluginWire, ReadsNeverPassTheEnd) {
    {
        // Three bytes are one short of an integer, so the read gives 0 and Ok turns false; the
        // Byte read after it gives 0 as well, although bytes are still there.
        TBlockReader r(bytes({1, 2, 3}));
        EXPECT_EQ(r.Integer(), 0);
        EXPECT_FALSE(r.Ok());
        EXPECT_EQ(r.Byte(), 0);
    }
    {
        // A string without its 0 byte reads up to the end and is reported.
        TBlockReader r("abc");
        EXPECT_EQ(r.String(), "abc");
        EXPECT_FALSE(r.Ok());
        // Once a string has run to the end, a further String read gives an empty text.
        EXPECT_EQ(r.String(), "");
    }
    {
        // An empty block has no 0 byte either, so even an empty string fails to read.
        TBlockReader r("");
        EXPECT_EQ(r.String(), "");
        EXPECT_FALSE(r.Ok());
    }
}

TEST(PluginWire, AValueThatDoesNotFitIsLeftOutWithEverythingAfterIt) {
    // Room for 10 bytes: the integer takes 4 and "abcd" with its 0 byte takes 5, which leaves 1.
    TBlockWriter w(10);
    w.Integer(5).String("abcd"); // 4 + 5 = 9 bytes
    EXPECT_FALSE(w.Cut());
    w.Integer(6); // would need 13
    EXPECT_TRUE(w.Cut());
    // Once Cut is set, later values are dropped even when they would fit, so the block keeps only
    // the values up to the first one that did not fit.
    w.Byte(1); // fits in the room left, but comes after a cut value
    EXPECT_EQ(w.Bytes().size(), 9u);
    // A string that needs one byte more than the whole block leaves nothing written.
    TBlockWriter s(4);
    s.String("abcd"); // needs 5 with its 0 byte
    EXPECT_TRUE(s.Cut());
    EXPECT_TRUE(s.Bytes().empty());
    // A 0 byte inside a text cannot be carried: the text ends there.
    TBlockWriter z(16);
    // The text is written up to its inner 0 byte, and that byte serves as the terminator.
    z.String(std::string("ab\0cd", 5));
    EXPECT_EQ(z.Bytes(), std::string("ab\0", 3));
}

TEST(PluginWire, DirectoryRoundTripsAndDropsEntriesThatDoNotFit) {
    TPluginDirectory dir;
    dir.ManagerID = 0x1234;
    // Each entry gets pid 1000+i, id i, its mutex and block names and two file paths.
    for (int i = 1; i <= 3; ++i)
        dir.Entries.push_back({1000 + i, i, PluginMutexName(i), PluginBlockName(i),
                               "/run/p" + std::to_string(i) + ".data",
                               "/run/p" + std::to_string(i) + ".selected"});
    std::string full = EncodeDirectory(dir);
    EXPECT_EQ(DecodeDirectory(full), dir);
    // Layout: ManagerID, N, then pid, id and four strings per entry.
    EXPECT_EQ(full.substr(0, 12), bytes({0x34, 0x12, 0, 0, 3, 0, 0, 0, 0xE9, 0x03, 0, 0}));

    // The 8 header bytes are ManagerID and the count; the rest is split evenly over the three
    // entries. Worked: the first pid, 1001, is 0x3E9, which gives E9 03 00 00 above.
    const size_t entrySize = (full.size() - 8) / 3;
    // A limit of two and a half entries: the third entry does not fit whole, so it is left out and
    // two decode.
    std::string cut = EncodeDirectory(dir, 8 + 2 * entrySize + entrySize / 2);
    TPluginDirectory two = DecodeDirectory(cut);
    ASSERT_EQ(two.Entries.size(), 2u);
    EXPECT_EQ(two.Entries[1], dir.Entries[1]);

    // A count that the bytes cannot hold is not believed.
    std::string lying = full;
    // The count is raised to 127, yet only the three entries the bytes hold are read.
    lying[4] = '\x7F';
    EXPECT_EQ(DecodeDirectory(lying).Entries.size(), 3u);
    EXPECT_TRUE(DecodeDirectory("").Entries.empty());
}

TEST(PluginWire, DocumentInfoRoundTripsWithAndWithoutTheCoreWidth) {
    TDocumentInfo d{"main",
                    "/p/main.bas",
                    "/p/main.zni",
                    "/p/main.asm",
                    "/p/main.hex",
                    "16F628A",
                    true,
                    14,
                    20,
                    true,
                    1,
                    2,
                    3,
                    4,
                    100,
                    250};
    // Encodes once with a core width of 14 and once without one; both must come back equal and
    // uncut in a full-size block.
    for (std::optional<int32_t> core : {std::optional<int32_t>(14), std::optional<int32_t>()}) {
        d.CoreWidth = core;
        TBlockWriter w(PluginBlockSize);
        EncodeDocumentInfo(w, d);
        TBlockReader r(w.Bytes());
        TDocumentReply reply = DecodeDocumentInfo(r);
        ASSERT_TRUE(reply.Info);
        EXPECT_FALSE(reply.Cut);
        EXPECT_EQ(*reply.Info, d);
    }
    // With no document the reply is a single 0 status byte, which decodes to no Info.
    TBlockWriter none(PluginBlockSize);
    EncodeDocumentInfo(none, std::nullopt);
    EXPECT_EQ(none.Bytes(), bytes({0}));
    TBlockReader r(none.Bytes());
    EXPECT_FALSE(DecodeDocumentInfo(r).Info);
}

TEST(PluginWire, ACutReplySaysSoInItsStatusByte) {
    TDocumentInfo d;
    // A 5000-byte path cannot fit in one block, so the status byte in front says the reply was
    // cut.
    d.Path = std::string(5000, 'x'); // longer than a block
    TBlockWriter w(PluginBlockSize);
    EncodeDocumentInfo(w, d);
    ASSERT_TRUE(w.Cut());
    EXPECT_EQ(static_cast<uint8_t>(w.Bytes()[0]), ReplyFoundCut);
    TBlockReader r(w.Bytes());
    EXPECT_TRUE(DecodeDocumentInfo(r).Cut);

    // Twenty characters and a 0 byte need 21 bytes, but only 8 are free: only the status byte
    // stays.
    TBlockWriter s(8);
    EncodeOptionalString(s, std::string(20, 'y'));
    EXPECT_EQ(s.Bytes(), bytes({ReplyFoundCut}));
    TBlockWriter p(PluginBlockSize);
    EncodeProgrammerInfo(p, TProgrammerInfo{"a", "b", std::string(5000, 'c'), "d", "e"});
    EXPECT_EQ(static_cast<uint8_t>(p.Bytes()[0]), ReplyFoundCut);
}

TEST(PluginWire, EachCodeReadsItsArgumentLayout) {
    TBlockWriter w(PluginBlockSize);
    w.String("/p/a.bas").Integer(1).Integer(2).Integer(3).Integer(4);
    // The 64 trailing zero bytes make the block longer than its values. The same
    // text-then-integers layout is read as SET Version with four integers and as GET IncludeFile
    // with one.
    const std::string block = w.Bytes() + std::string(64, '\0');
    auto version = DecodeArguments(true, int32_t(TSetCode::Version), block);
    ASSERT_TRUE(version);
    EXPECT_EQ(version->Text, "/p/a.bas");
    EXPECT_EQ(version->Ints[0], 1);
    EXPECT_EQ(version->Ints[3], 4);
    auto include = DecodeArguments(false, int32_t(TGetCode::IncludeFile), block);
    ASSERT_TRUE(include);
    EXPECT_EQ(include->Text, "/p/a.bas");
    EXPECT_EQ(include->Ints[0], 1);

    TBlockWriter ints(PluginBlockSize);
    ints.Integer(7).Integer(-9).Integer(11);
    // The same three integers serve both AddLineColor and Select.
    auto color = DecodeArguments(true, int32_t(TSetCode::AddLineColor), ints.Bytes());
    ASSERT_TRUE(color);
    EXPECT_EQ(color->Ints[0], 7);
    EXPECT_EQ(color->Ints[1], -9);
    EXPECT_EQ(color->Ints[2], 11);
    auto select = DecodeArguments(true, int32_t(TSetCode::Select), ints.Bytes());
    ASSERT_TRUE(select);
    EXPECT_EQ(select->Ints[1], -9);

    TBlockWriter flag(PluginBlockSize);
    // VersionEnabled reads a text and then a one-byte flag.
    flag.String("t").Byte(1);
    auto enabled = DecodeArguments(true, int32_t(TSetCode::VersionEnabled), flag.Bytes());
    ASSERT_TRUE(enabled);
    EXPECT_EQ(enabled->Flag, 1);

    // A string without its terminator in the block: the command is not taken.
    EXPECT_FALSE(DecodeArguments(true, int32_t(TSetCode::OpenFile), std::string(4095, 'a')));
    EXPECT_FALSE(DecodeArguments(false, int32_t(TGetCode::DocumentInfo), std::string(10, 'a')));
    // Codes without arguments, and unknown codes, take none.
    EXPECT_TRUE(DecodeArguments(false, int32_t(TGetCode::Ping), ""));
    EXPECT_TRUE(DecodeArguments(true, 19, ""));
}

TEST(PluginWire, StartupFileKeepsForeignLinesAndWritesTheRedirectSectionOnlyWhenRedirected) {
    TStartupValues v;
    v.MutexID = "Mutex_3";
    v.ManagerID = 77;
    v.PluginID = 3;
    v.FileData = "/run/t.data";
    v.FileSelected = "/run/t.selected";
    v.PathIDE = "/opt/tvx";
    v.FileSource = "/p/main.bas";
    v.FileZNI = "/p/main.zni";
    v.Device = "16F84";
    v.OSC = 4;
    v.ProgrammerPluginName = "Burner";
    v.PluginRedirect = true;
    // The existing file has a PROGRAMMER section and a MINE section that the encoder does not
    // know.
    std::string existing = "[PROGRAMMER]\r\nOld=1\r\n[MINE]\r\nKeep=yes\r\n";

    // Not redirected: both old sections stay, no PROGRAMMER_PLUGIN entry is written, and the
    // values appear as key=value lines such as ManagerID=77.
    std::string plain = EncodeStartupFile(existing, v, false);
    EXPECT_NE(plain.find("[PROGRAMMER]"), std::string::npos);
    EXPECT_EQ(plain.find("PROGRAMMER_PLUGIN"), std::string::npos);
    EXPECT_NE(plain.find("Keep=yes"), std::string::npos);
    EXPECT_NE(plain.find("ManagerID=77"), std::string::npos);

    // Redirected: the old PROGRAMMER section is gone, and decoding returns every value, including
    // the programmer plug-in and the redirect flag.
    std::string redirected = EncodeStartupFile(existing, v, true);
    EXPECT_EQ(redirected.find("[PROGRAMMER]"), std::string::npos);
    TStartupValues back = DecodeStartupFile(redirected);
    EXPECT_EQ(back.MutexID, "Mutex_3");
    EXPECT_EQ(back.ManagerID, 77);
    EXPECT_EQ(back.PluginID, 3);
    EXPECT_EQ(back.FileData, "/run/t.data");
    EXPECT_EQ(back.FileSource, "/p/main.bas");
    EXPECT_EQ(back.Device, "16F84");
    EXPECT_EQ(back.OSC, 4);
    EXPECT_TRUE(back.HasProgrammerPlugin);
    EXPECT_EQ(back.ProgrammerPluginName, "Burner");
    EXPECT_TRUE(back.PluginRedirect);
    EXPECT_NE(redirected.find("PluginRedirect=1"), std::string::npos);
}
