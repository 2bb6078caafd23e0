// The bootloader stand-in's window on a real widget (offscreen): the steps appear with the
// progress, the result says what happened, a success closes the window by itself unless asked
// not to, and an error keeps it open.

#include "tools/znloader/LoaderWindow.h"
#include "QtTestSupport.h"
#include "TestSupport.h"

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace znloader;
using testing_support::qtApp;
using testing_support::TempDir;
using testing_support::waitFor;

namespace {

/// Two data records and the end record.
const char* kValidHex = ":0400000000308A0042\r\n:02400E00F23F7F\r\n:00000001FF\r\n";

Request request(const std::vector<std::string>& args) {
    return ParseCommandLine(args);
}

} // namespace

TEST(LoaderWindow, ShowsTheStepsAndClosesAfterASuccess) {
    qtApp();
    TempDir t;
    const std::string hex = t.write("blink.hex", kValidHex);
    const Request r = request({hex, "-iverify"});
    TLoaderWindow window(RunLoaderRequest(r), r);
    window.show();
    window.Start();
    ASSERT_TRUE(waitFor([&] { return window.Finished(); }, 10000));
    EXPECT_EQ(window.windowTitle(), "Zarnoth Loader");
    EXPECT_EQ(window.findChild<QLabel*>("Heading")->text(), "Verify: blink.hex");
    const QStringList steps = window.StepTexts();
    ASSERT_EQ(steps.size(), 2);
    EXPECT_EQ(steps[0], "HEX file: 3 records, 6 data bytes at 0x0000-0x400F");
    EXPECT_TRUE(steps[1].startsWith("would verify the device against 6 bytes"));
    auto* progress = window.findChild<QProgressBar*>("Progress");
    EXPECT_EQ(progress->value(), progress->maximum());
    EXPECT_TRUE(window.ResultText().startsWith("Done.")) << window.ResultText().toStdString();
    // It counts down and closes by itself.
    EXPECT_TRUE(window.ClosingByItself());
    EXPECT_TRUE(waitFor([&] { return !window.isVisible(); }, 20000));
}

TEST(LoaderWindow, StaysOpenWhenAskedOrWhenSomethingFailed) {
    qtApp();
    TempDir t;
    const std::string good = t.write("good.hex", kValidHex);
    const std::string bad = t.write("bad.hex", ":0400000000308A0043\r\n:00000001FF\r\n");
    struct Case {
        std::vector<std::string> args;
        const char* result;
    } cases[] = {
        {{good, "-iread", "-winshow"}, "Done."},
        {{bad, "-iprogram"}, "Failed: not a valid Intel HEX file (line 1): checksum"},
        {{t.file("missing.hex"), "-iprogram"}, "Failed: cannot read the HEX file"},
    };
    for (const auto& c : cases) {
        const Request r = request(c.args);
        TLoaderWindow window(RunLoaderRequest(r), r);
        window.show();
        window.Start();
        ASSERT_TRUE(waitFor([&] { return window.Finished(); }, 10000)) << c.result;
        EXPECT_TRUE(window.ResultText().startsWith(c.result)) << window.ResultText().toStdString();
        EXPECT_FALSE(window.ClosingByItself()) << c.result;
        EXPECT_TRUE(window.isVisible()) << c.result;
    }

    // Unticking the box while it counts down keeps the window.
    const Request r = request({good, "-ierase"});
    TLoaderWindow window(RunLoaderRequest(r), r);
    window.show();
    window.Start();
    ASSERT_TRUE(waitFor([&] { return window.ClosingByItself(); }, 10000));
    window.CloseWhenDone()->setChecked(false);
    EXPECT_FALSE(window.ClosingByItself());
    EXPECT_EQ(window.findChild<QPushButton*>("Close")->text(), "Close");
}
