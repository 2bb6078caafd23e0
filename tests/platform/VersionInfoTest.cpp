#include "platform/VersionInfo.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace plat;

TEST(VersionInfo, FormatAndParse) {
    VersionRecord r{1, 2, 3, 4, "Torvex IDE", "(c) Halvern"};
    auto back = parseVersionInfo(formatVersionInfo(r));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->versionText(), "1.2.3.4");
    EXPECT_EQ(back->productName, "Torvex IDE");
    EXPECT_EQ(back->legalCopyright, "(c) Halvern");
    const char* bad[] = {"", "FileVersion=1.2.3", "FileVersion=1.2.3.70000", "FileVersion=a.b.c.d",
                         "ProductName=x"};
    for (auto* b : bad)
        EXPECT_FALSE(parseVersionInfo(b)) << b;
}

TEST(VersionInfo, ReadsAnotherProgramsRecord) {
    auto r = readProgramVersion(PEER_PROGRAM);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->versionText(), "3.1.4.15");
    EXPECT_EQ(r->productName, "Peer Product");
    testing_support::TempDir t;
    std::string script = t.write("silent", "#!/bin/sh\nsleep 5\n");
    chmod(script.c_str(), 0755);
    EXPECT_FALSE(readProgramVersion(script, 300));
    EXPECT_FALSE(readProgramVersion(t.file("missing")));
}
