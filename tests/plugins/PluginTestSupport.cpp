/*
 * Helpers that write definition files below the user plug-in folder, read the plug-in log files
 * and build the expected roundtrip results. logHas rereads the whole file on every call, which
 * lets RunUntil poll it as a predicate while plug-ins keep writing. roundtripLog takes its values
 * from a freshly built TTestEnvironment, so it stays in step with that class's defaults.
 */
#include "PluginTestSupport.h"

#include "platform/Folders.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace plugin_test {

std::string writeDefinition(const std::string& relPath, const TPluginDefinition& def) {
    std::string path = plat::joinPath(GetUserPluginFolder(), relPath);
    plat::createDirs(plat::extractFileDir(path));
    // EXPECT records a failed write but still returns the path. createDirs above lets relPath
    // include subfolders.
    EXPECT_TRUE(plat::writeFile(path, WriteZnp(def))) << path;
    return path;
}

// Unlike the Python definitions, this one starts the test plug-in executable directly, with
// $PLUGIN as its first parameter.
TPluginDefinition testPluginDefinition(const std::string& caption, const std::string& log,
                                       const std::string& scenarioArgs, int instanceMode) {
    TPluginDefinition d;
    d.Caption = caption;
    d.Target = TEST_PLUGIN;
    d.Parameters = "$PLUGIN \"" + log + "\" " + scenarioArgs;
    d.InstanceMode = instanceMode;
    return d;
}

std::vector<std::string> logLines(const std::string& path) {
    return plat::splitLines(testing_support::slurp(path));
}

// Only a whole line that matches exactly counts; a substring does not.
bool logHas(const std::string& path, const std::string& line) {
    auto lines = logLines(path);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::vector<std::string> roundtripLog() {
    TTestEnvironment fresh;
    // CR and LF become the two-character text \r and \n, so the whole RTF fits on one log line.
    // Example: "{\rtf1 " (7) plus the 18-character text plus "}" is 26 characters. The info line's
    // last field is 26 + 1 = 27, and the 19 before it is the text's 18 + 1.
    const std::string rtf = fresh.ActiveRtf();
    std::string rtfLog;
    for (char c : rtf)
        rtfLog += c == '\r'   ? std::string("\\r")
                  : c == '\n' ? std::string("\\n")
                              : std::string(1, c);
    return {
        "open=ok id=1",
        "ping=1",
        "redirect=0",
        "app=" + GetAppFolder(),
        "compiler=/opt/compiler",
        "plugin=" + GetPluginFolder(),
        "active=/src/main.bas",
        "info=main|/src/main.bas|/src/main.zni|/src/main.asm|/src/main.hex|16F628A|0|14|20|1|"
        "1.0.0.7|19|" +
            std::to_string(rtf.size() + 1),
        "info-missing=none",
        "page0=found:/src/main.bas",
        "page-1=none",
        "pagecount-as-index=none",
        "pagecount=1",
        "include0=found:/src/lcd.inc",
        "include9=none",
        "includecount=2",
        "text=line one\\r\\nline two",
        "rtf=" + rtfLog,
        "selection=sel",
        "caret=3,4",
        "visible=2,30",
        "programmer=Zarnoth Loader",
        "programmer-info=/opt/prog|prog|-p$target-device$ $hex-filename$|-p16F628A "
        "/src/main.hex|",
        "programmer-missing=none",
        "choices=3",
        "choice1=found:Stand-in Programmer",
        "choice-out=none",
        "redirect-on=0",
        "redirect-name=",
        "folder0=" + GetAppFolder(),
        "folder1=/opt/compiler",
        "folder2=" + GetPluginFolder(),
        "folder3=" + GetUserPluginFolder(),
        "folder4=" + GetUserLibraryFolder(),
        "folder5=ERROR",
        "device=16F628A",
        "busy=0",
        "set-activate=1",
        "set-activate-missing=0",
        "set-open=ok",
        "set-clear=ok",
        "set-header=ok",
        "set-insert=ok",
        "set-insert-at=ok",
        "set-replace=ok",
        "set-select=ok",
        "set-caret=ok",
        "set-top=ok",
        "set-version-enabled=ok",
        "set-version=ok",
        "set-save=1",
        "set-color=ok",
        "set-uncolor=ok",
        "set-clear-colors=ok",
        "set-compile=1",
        "set-program=ok",
        "set-select-programmer=1",
        "set-openfile=1",
        "set-close=1",
        "set-closeall=1",
        "set-reload-prompt=1",
        "set-update=ok",
        "set-compile-answer=error:5", // no notification 256 is waiting
        "set-unknown=error:5",
        "get-unknown=error:5",
        "refresh=ok",
        "done",
    };
}

// This is the order in which the roundtrip commands reach TTestEnvironment. "activate
// /no/such.bas" appears even though it fails, because ActivateDocument logs before it searches.
// Boolean arguments appear as 0 or 1 through std::to_string.
std::vector<std::string> roundtripActions() {
    return {
        "activate /src/main.bas",
        "activate /no/such.bas",
        "open /tmp/new-page",
        "clear",
        "header",
        "insert inserted",
        "insert placed at 3,7",
        "replace replaced\r\ntext save",
        "select 4,5",
        "caret 2,9",
        "top 12",
        "version-enabled /src/main.bas 0",
        "version /src/main.bas 1.2.3.4",
        "save /src/main.bas",
        "color 5 16711680 255",
        "uncolor 5",
        "clear-colors",
        "compile",
        "program",
        "select-programmer Stand-in Programmer",
        "openfile /tmp/other.bas",
        "close /tmp/other.bas",
        "closeall fresh",
        "reload-prompt 0",
        "update 1.2.3 1",
    };
}

} // namespace plugin_test
