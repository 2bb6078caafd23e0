// Whole-file reads into a reused buffer, as the include merge reads every file: the text, the
// zero bytes after it, and the files that are not plain files of a known size.

#include "platform/ReadBuffer.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

void expectZeroSlack(const plat::ReadBuffer& buffer) {
    const std::string_view text = buffer.View();
    for (size_t i = 0; i < plat::ReadBuffer::Slack; ++i)
        ASSERT_EQ(text.data()[text.size() + i], '\0') << "slack byte " << i;
}

} // namespace

TEST(ReadBuffer, ReadsFilesOfEverySizeIntoOneBuffer) {
    testing_support::TempDir dir("readbuf");
    plat::ReadBuffer buffer;
    expectZeroSlack(buffer); // nothing read yet: an empty text, still followed by zeros
    // Growing and shrinking sizes: a smaller file after a larger one must not show the rest
    // of the larger one, in the text or in the slack.
    for (size_t size : {0u, 1u, 63u, 64u, 65u, 200000u, 10u, 0u, 70000u, 3u}) {
        std::string bytes;
        for (size_t i = 0; i < size; ++i)
            bytes += char('a' + i % 26);
        const std::string path = dir.write("f" + std::to_string(size), bytes);
        ASSERT_TRUE(plat::readFileInto(path, buffer)) << size;
        EXPECT_EQ(buffer.View(), bytes) << size;
        expectZeroSlack(buffer);
    }
}

TEST(ReadBuffer, WhatCannotBeRead) {
    testing_support::TempDir dir("readbuf");
    plat::ReadBuffer buffer;
    EXPECT_FALSE(plat::readFileInto(dir.file("missing"), buffer));
    EXPECT_FALSE(plat::readFileInto(dir.path(), buffer)); // a folder
    // A file the kernel makes up as it is read says it is empty, yet has text, and may give it
    // a little at a time: it is read to its end all the same.
    ASSERT_TRUE(plat::readFileInto("/proc/self/status", buffer));
    EXPECT_NE(buffer.View().find("Name:"), std::string_view::npos);
    EXPECT_NE(buffer.View().find("VmSize:"), std::string_view::npos);
    expectZeroSlack(buffer);
}
