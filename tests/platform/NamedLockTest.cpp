/*
 * Checks a named lock held by a peer process: this process can neither take it at once nor within
 * 100 ms, gets it within 2 s once the peer is killed, and afterwards the peer fails with exit code
 * 3. It also checks that a lock name full of dots and slashes still gives a file name with no
 * slash.
 */
#include "platform/NamedLock.h"
#include "PeerHelpers.h"
#include "TestSupport.h"
#include "platform/FileUtil.h"

#include <gtest/gtest.h>

TEST(NamedLock, HeldByAnotherProcessUntilItDies) {
    std::string name = testing_support::uniqueName("Halvern ZarnothStudio");
    plat::Process holder = startPeer({"lock", name, "60000"});
    ASSERT_EQ(readLine(holder), "locked");
    plat::NamedLock mine(name);
    ASSERT_TRUE(mine.isValid());
    EXPECT_FALSE(mine.tryLock());
    EXPECT_FALSE(mine.lock(100));
    holder.kill(); // a crashed holder never keeps the lock
    holder.waitFor(5000);
    EXPECT_TRUE(mine.lock(2000));
    // And now the peer cannot take it.
    EXPECT_EQ(runPeer({"lock", name, "0"}), 3);
}

TEST(NamedLock, NamesAreEncodedSafely) {
    // Each blank and slash is replaced by a percent code, while the dots stay as they are.
    EXPECT_EQ(plat::encodeObjectName("a b/../c"), "a%20b%2F..%2Fc");
    EXPECT_NE(plat::encodeObjectName("a b"), plat::encodeObjectName("a_b"));
    plat::NamedLock l("../../etc/escape");
    EXPECT_EQ(plat::extractFileName(l.path()).find('/'), std::string::npos);
}
