/*
 * Checks the shared memory block used by TMMServer and TMMObject, which reads and writes through a
 * Cursor. A string is its bytes plus a 0 byte, an integer is four little-endian bytes. A write
 * that does not fit is skipped or cut short, and a closed block reads as empty or zero. The
 * cross-process tests run peer helper commands (shm-write, shm-fill, shm-hold-lock, shm-truncate,
 * shm-hold) on the same name and inspect what this process then sees.
 */
#include "PeerHelpers.h"
#include "TestSupport.h"
#include "platform/FileUtil.h"
#include "platform/cMMServer.h"

#include <chrono>
#include <gtest/gtest.h>

// Worked layout: "ABC" is 41 42 43 00 and 1 is 01 00 00 00, so Cursor is 8; one byte and one
// integer more bring it to 8 + 1 + 4 = 13.
TEST(MMObject, ValueEncodingIsTheWireFormat) {
    TMMServer s(testing_support::uniqueName("blk"), 16);
    ASSERT_TRUE(s.IsOpen());
    s.WriteString("ABC");
    s.WriteInteger(1);
    EXPECT_EQ(s.Cursor, 8);
    const uint8_t expected[] = {0x41, 0x42, 0x43, 0x00, 0x01, 0x00, 0x00, 0x00};
    const std::string bytes = s.Contents();
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8),
              std::vector<uint8_t>(expected, expected + 8));
    s.WriteByte(0xFE);
    s.WriteInteger(-2);
    s.ResetCursor();
    EXPECT_EQ(s.ReadString(), "ABC");
    EXPECT_EQ(s.ReadInteger(), 1);
    EXPECT_EQ(s.ReadByte(), 0xFE);
    EXPECT_EQ(s.ReadInteger(), -2);
    EXPECT_EQ(s.Cursor, 13);
}

// At cursor 6 of 8 an integer needs 6 + 4 = 10 bytes, so it is dropped; the string is cut to "l"
// and its 0, filling bytes 6 and 7.
TEST(MMObject, NothingIsWrittenPastTheEnd) {
    TMMServer s(testing_support::uniqueName("blk"), 8);
    s.Cursor = 6;
    s.WriteInteger(0x11111111); // does not fit: not written
    EXPECT_EQ(s.Cursor, 6);
    s.WriteString("long text"); // cut so that it and its 0 byte fit
    EXPECT_EQ(s.Cursor, 8);
    s.Cursor = 6;
    EXPECT_EQ(s.ReadString(), "l");
    EXPECT_EQ(s.ReadByte(), 0);
    EXPECT_EQ(s.Cursor, 8);
}

// A TMMObject that never opened ignores writes, reads 0 or "", leaves Cursor at 0 and cannot Lock;
// an empty name with size 0 leaves the server closed with Size 0.
TEST(MMObject, ClosedBlockReadsEmptyAndWritesNothing) {
    TMMObject o(testing_support::uniqueName("never"));
    EXPECT_FALSE(o.IsOpen());
    o.WriteString("x");
    o.WriteInteger(5);
    EXPECT_EQ(o.ReadString(), "");
    EXPECT_EQ(o.ReadInteger(), 0);
    EXPECT_EQ(o.ReadByte(), 0);
    EXPECT_EQ(o.Cursor, 0);
    EXPECT_FALSE(o.Lock());
    TMMServer bad("", 0);
    EXPECT_FALSE(bad.IsOpen());
    EXPECT_EQ(bad.Size, 0);
}

TEST(MMObject, TwoProcessesShareTheBlock) {
    std::string name = testing_support::uniqueName("HALVERN_TORVEX_IDE_IB");
    TMMServer mine(name, 512);
    ASSERT_TRUE(mine.IsOpen());
    ASSERT_EQ(runPeer({"shm-write", name, "512", "/home/u/blink.bas", "77"}), 0);
    mine.ResetCursor();
    EXPECT_EQ(mine.ReadString(), "/home/u/blink.bas");
    EXPECT_EQ(mine.ReadInteger(), 77);
}

// With no 0 byte, ReadString stops at the block's end: 512 'Z's, Cursor 512, and any further read
// gives "".
TEST(MMObject, BlockFullOfBytesWithoutTerminator) {
    std::string name = testing_support::uniqueName("full");
    TMMServer mine(name, 512);
    ASSERT_EQ(runPeer({"shm-fill", name, "512", "Z"}), 0);
    mine.ResetCursor();
    std::string s = mine.ReadString();
    EXPECT_EQ(s, std::string(512, 'Z'));
    EXPECT_EQ(mine.Cursor, 512);
    EXPECT_EQ(mine.ReadString(), "");
}

// Once the writing peer has exited, a new server of that name gets a zeroed block, not the stale
// contents.
TEST(MMObject, BlockWhoseHoldersHaveGoneStartsEmpty) {
    std::string name = testing_support::uniqueName("fresh");
    ASSERT_EQ(runPeer({"shm-write", name, "64", "stale", "9"}), 0);
    TMMServer s(name, 64);
    EXPECT_EQ(s.ReadString(), "");
    EXPECT_EQ(s.ReadInteger(), 0);
}

// Lock gives up only after about half a second or more; writes do not depend on the lock, and the
// lock comes free once the holding process is killed.
TEST(MMObject, LockTimesOutWhileAnotherProcessHoldsIt) {
    std::string name = testing_support::uniqueName("locked");
    TMMServer mine(name, 32);
    plat::Process holder = startPeer({"shm-hold-lock", name, "32", "5000"});
    ASSERT_EQ(readLine(holder), "locked");
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(mine.Lock());
    auto waited = std::chrono::steady_clock::now() - t0;
    EXPECT_GE(waited, std::chrono::milliseconds(450));
    mine.WriteString("written anyway");
    mine.ResetCursor();
    EXPECT_EQ(mine.ReadString(), "written anyway");
    holder.kill();
    holder.waitFor(5000);
    EXPECT_TRUE(mine.Lock());
    mine.Unlock();
}

TEST(MMObject, ABlockCutShortByAnotherProcessReadsAsEmpty) {
    // Mapped reads past the new end of a truncated object end the reader with SIGBUS; the
    // block has to notice the shorter object before every access.
    std::string name = testing_support::uniqueName("HALVERN_TORVEX_IDE_IB");
    TMMServer mine(name, 512);
    ASSERT_TRUE(mine.IsOpen());
    mine.WriteByte(1);
    mine.WriteString("/home/u/unsaved.bas");
    ASSERT_EQ(runPeer({"shm-truncate", name, "512"}), 0);
    mine.ResetCursor();
    // After the truncation every read gives 0 or "" and every write is skipped, with Cursor held
    // at 0.
    EXPECT_EQ(mine.ReadByte(), 0);
    EXPECT_EQ(mine.ReadString(), "");
    EXPECT_EQ(mine.ReadInteger(), 0);
    EXPECT_EQ(mine.Cursor, 0);
    mine.WriteString("not written");
    mine.WriteInteger(5);
    EXPECT_EQ(mine.Cursor, 0);
    EXPECT_TRUE(mine.Contents().empty());
    // Opened again, it is whole and empty.
    mine.CloseBlock();
    mine.CreateBlock(512);
    ASSERT_TRUE(mine.IsOpen());
    mine.WriteString("again");
    mine.ResetCursor();
    EXPECT_EQ(mine.ReadString(), "again");
}

TEST(MMObject, TheLastHolderRemovesTheObject) {
    std::string name = testing_support::uniqueName("gone");
    std::string object;
    {
        TMMServer mine(name, 64);
        ASSERT_TRUE(mine.IsOpen());
        // The object shows up under /dev/shm by its ObjectName, so its existence can be checked
        // directly.
        object = "/dev/shm" + mine.ObjectName();
        ASSERT_TRUE(plat::pathExists(object));
        // Another holder comes and goes: the object stays for this one.
        plat::Process other = startPeer({"shm-hold", name, "64", "100"});
        ASSERT_EQ(readLine(other), "open");
        other.waitFor(10000);
        EXPECT_TRUE(plat::pathExists(object));
        // This one goes while the other holds it: the object stays for the other.
        other = startPeer({"shm-hold", name, "64", "60000"});
        ASSERT_EQ(readLine(other), "open");
        mine.CloseBlock();
        EXPECT_TRUE(plat::pathExists(object));
        // Reopening before the other holder is killed leaves this block as the last holder, so its
        // destruction at the end of scope removes the object.
        mine.CreateBlock(64);
        other.kill();
        other.waitFor(10000);
    }
    EXPECT_FALSE(plat::pathExists(object));
}
