// A plug-in built on the SDK for the plug-in tests. The plug-in manager under test starts it;
// it runs one scenario and writes what it saw, one line each, to the log file given after the
// startup file:
//
//   test_plugin <startup-file> <log> roundtrip      every GET and SET once, replies logged
//   test_plugin <startup-file> <log> listen [--no-register] [--answer=fail|skip] [--take]
//                                                   logs notifications until asked to close
//   test_plugin <startup-file> <log> busy-exit      takes the busy state and ends holding it
//   test_plugin <startup-file> <log> busy-twice     busy request twice, release twice
//   test_plugin <startup-file> <log> hang           registers and never reads its messages
//   test_plugin <startup-file> <log> forge <id>     sends commands under another plug-in's id
//   test_plugin <startup-file> <log> ping           one GET 0x8000
//   test_plugin - <log> directory                   connects through the directory block
//   test_plugin <startup-file> <log> window <folder>
//                                                   every GET and SET against a real window,
//                                                   each change read back; <folder> holds
//                                                   other.bas; then listens until closed

#include "torvex/PluginSDK.h"

#include "platform/MessageLayer.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>

using namespace torvex;

namespace {

// Stays null until main opens the log; logLine writes through it, so no scenario may log before
// main has opened it.
FILE* g_log = nullptr;

/// One line per entry; line breaks inside a value are written as \r and \n.
void logLine(const std::string& s) {
    // Each character is copied except CR and LF, which become the two characters backslash-r and
    // backslash-n; "a\r\nb" is logged as the single line a\r\nb, so a multi-line reply never
    // breaks the one-line-per-entry rule.
    std::string line;
    for (char c : s)
        line += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
    std::fprintf(g_log, "%s\n", line.c_str());
    // Flushed after every line so that whoever reads the log sees each entry while the plug-in
    // still runs, and before it ends in scenarios that never close the file.
    std::fflush(g_log);
}

// Logs the numeric value of the error, so an error whose value is 3 appears as "error:3".
std::string err(TPluginError e) {
    return "error:" + std::to_string(static_cast<int>(e));
}

// A failed result becomes the error text. Otherwise `if constexpr` picks the format at compile
// time: strings verbatim, bools as "1" or "0", and any other T through std::to_string, so such a T
// must be a type std::to_string accepts.
template <class T> std::string show(const TResult<T>& r) {
    if (!r.ok())
        return err(r.error());
    if constexpr (std::is_same_v<T, std::string>)
        return r.value();
    else if constexpr (std::is_same_v<T, bool>)
        return r.value() ? "1" : "0";
    else
        return std::to_string(r.value());
}

// Keeps an absent value apart from an empty one: absent logs "none", while an empty string logs
// "found:".
std::string show(const TResult<std::optional<std::string>>& r) {
    if (!r.ok())
        return err(r.error());
    return r.value() ? "found:" + *r.value() : "none";
}

// A status carries no value, so success is just "ok".
std::string show(const TStatus& s) {
    return s.ok() ? "ok" : err(s.Error);
}

// Runs every GET and then every SET once, in a fixed order, one "key=value" line each; the
// expected log depends on this order, so a new call belongs at a known place in it.
void roundtrip(TPluginConnection& c) {
    logLine("ping=" + show(c.Ping()));
    logLine("redirect=" + show(c.StartedAsRedirect()));
    logLine("app=" + show(c.AppFolder()));
    logLine("compiler=" + show(c.CompilerFolder()));
    logLine("plugin=" + show(c.PluginFolder()));
    logLine("active=" + show(c.ActiveDocument()));
    // The active page's path is reused as the target of every per-document GET and SET that
    // follows.
    auto active = c.ActiveDocument().value();
    auto info = c.DocumentInfo(active);
    // A found record becomes one line with its fields joined by "|"; a CoreWidth with no value is
    // written as -1.
    if (info.ok() && info.value()) {
        const TDocumentInfo& d = *info.value();
        logLine("info=" + d.Name + "|" + d.Path + "|" + d.ZniFile + "|" + d.AsmFile + "|" +
                d.HexFile + "|" + d.Device + "|" + std::to_string(d.Modified) + "|" +
                std::to_string(d.CoreWidth.value_or(-1)) + "|" + std::to_string(d.Osc) + "|" +
                std::to_string(d.VersionEnabled) + "|" + std::to_string(d.VersionMajor) + "." +
                std::to_string(d.VersionMinor) + "." + std::to_string(d.VersionRelease) + "." +
                std::to_string(d.VersionBuild) + "|" + std::to_string(d.TextLength) + "|" +
                std::to_string(d.RtfLength));
    } else {
        // A successful reply with no record logs "none"; a failure logs its error text.
        logLine("info=" + (info.ok() ? std::string("none") : err(info.error())));
    }
    auto missing = c.DocumentInfo("/no/such/page.bas");
    // "none" appears only for a successful reply with no record; an error and a found record both
    // log "?".
    logLine("info-missing=" + std::string(missing.ok() && !missing.value() ? "none" : "?"));
    logLine("page0=" + show(c.PagePath(0)));
    logLine("page-1=" + show(c.PagePath(-1)));
    // The page count itself is used as an index, one past the last valid page, so the reply to an
    // out-of-range index is logged.
    logLine("pagecount-as-index=" + show(c.PagePath(c.PageCount().value())));
    logLine("pagecount=" + show(c.PageCount()));
    logLine("include0=" + show(c.IncludeFile(active, 0)));
    logLine("include9=" + show(c.IncludeFile(active, 9)));
    logLine("includecount=" + show(c.IncludeCount(active)));
    logLine("text=" + show(c.ActiveText()));
    logLine("rtf=" + show(c.ActiveRtf()));
    logLine("selection=" + show(c.SelectedText()));
    auto caret = c.Caret();
    // The caret is logged as "column,line".
    logLine("caret=" + std::to_string(caret.value().Column) + "," +
            std::to_string(caret.value().Line));
    auto vis = c.VisibleLines();
    // Logged as the top line followed by the number of visible lines.
    logLine("visible=" + std::to_string(vis.value().TopLine) + "," +
            std::to_string(vis.value().Count));
    logLine("programmer=" + show(c.CurrentProgrammer()));
    // The programmer is looked up by display name, and its five fields are joined with "|"; any
    // failure and a missing record both log "none".
    auto prog = c.ProgrammerInfo("Stand-in Programmer");
    if (prog.ok() && prog.value())
        logLine("programmer-info=" + prog.value()->Path + "|" + prog.value()->Filename + "|" +
                prog.value()->Params + "|" + prog.value()->Arguments + "|" + prog.value()->Hook);
    else
        logLine("programmer-info=none");
    auto progMissing = c.ProgrammerInfo("Nobody");
    // As with info-missing, only a successful empty reply logs "none".
    logLine("programmer-missing=" +
            std::string(progMissing.ok() && !progMissing.value() ? "none" : "?"));
    logLine("choices=" + show(c.ProgrammerChoiceCount()));
    logLine("choice1=" + show(c.ProgrammerChoice(1)));
    // An index well past the number of choices, so the out-of-range reply is logged.
    logLine("choice-out=" + show(c.ProgrammerChoice(99)));
    logLine("redirect-on=" + show(c.PluginRedirect()));
    logLine("redirect-name=" + show(c.PluginRedirectName()));
    // Kinds 0 through 5 inclusive, giving six lines, folder0 to folder5.
    for (int kind = 0; kind <= 5; ++kind)
        logLine("folder" + std::to_string(kind) + "=" + show(c.Folder(kind)));
    logLine("device=" + show(c.ActiveDevice()));
    logLine("busy=" + show(c.EnvironmentBusy()));

    // From here on, commands that change the environment are sent; each logs only its status.
    logLine("set-activate=" + show(c.ActivateDocument(active)));
    logLine("set-activate-missing=" + show(c.ActivateDocument("/no/such.bas")));
    logLine("set-open=" + show(c.OpenDocument("/tmp/new-page")));
    logLine("set-clear=" + show(c.ClearDocument()));
    logLine("set-header=" + show(c.InsertHeader()));
    logLine("set-insert=" + show(c.InsertText("inserted")));
    logLine("set-insert-at=" + show(c.InsertTextAt("placed", 3, 7)));
    // The replacement text holds a CRLF pair, which logLine writes as \r\n.
    logLine("set-replace=" + show(c.ReplaceText("replaced\r\ntext", true)));
    logLine("set-select=" + show(c.Select(4, 5)));
    logLine("set-caret=" + show(c.MoveCaret(2, 9)));
    logLine("set-top=" + show(c.SetTopLine(12)));
    logLine("set-version-enabled=" + show(c.SetVersionEnabled(active, false)));
    logLine("set-version=" + show(c.SetVersion(active, 1, 2, 3, 4)));
    logLine("set-save=" + show(c.SavePage(active)));
    logLine("set-color=" + show(c.AddLineColor(5, 0x00FF0000, 0x000000FF)));
    logLine("set-uncolor=" + show(c.RemoveLineColor(5)));
    logLine("set-clear-colors=" + show(c.ClearLineColors()));
    logLine("set-compile=" + show(c.Compile()));
    logLine("set-program=" + show(c.Program()));
    logLine("set-select-programmer=" + show(c.SelectProgrammer("Stand-in Programmer")));
    logLine("set-openfile=" + show(c.OpenFile("/tmp/other.bas")));
    logLine("set-close=" + show(c.ClosePage("/tmp/other.bas")));
    logLine("set-closeall=" + show(c.CloseAll("fresh")));
    logLine("set-reload-prompt=" + show(c.SetReloadPrompt(false)));
    logLine("set-update=" + show(c.UpdateCheck("1.2.3", true)));
    logLine("set-compile-answer=" + show(c.AnswerCompile(true)));
    // The raw codes go out unchanged. Only the first seven characters of the reply are kept, so
    // "error:12" is logged as "error:1".
    logLine("set-unknown=" + show(c.RawCommand(true, 19, "")).substr(0, 7));
    logLine("get-unknown=" + show(c.RawCommand(false, 0x8016, "")).substr(0, 7));
    logLine("refresh=" + show(c.Refresh()));
    // "done" marks the end of the scenario in the log.
    logLine("done");
}

/// Lines of a document's values that the window test compares.
std::string infoLine(TPluginConnection& c, const std::string& path) {
    // Logs the same fields as roundtrip's info line, minus the path, file names and RTF length; a
    // successful empty reply gives "none".
    auto info = c.DocumentInfo(path);
    if (!info.ok())
        return err(info.error());
    if (!info.value())
        return "none";
    const TDocumentInfo& d = *info.value();
    return d.Name + "|" + d.Device + "|" + std::to_string(d.Modified) + "|" +
           std::to_string(d.CoreWidth.value_or(-1)) + "|" + std::to_string(d.Osc) + "|" +
           std::to_string(d.VersionEnabled) + "|" + std::to_string(d.VersionMajor) + "." +
           std::to_string(d.VersionMinor) + "." + std::to_string(d.VersionRelease) + "." +
           std::to_string(d.VersionBuild) + "|" + std::to_string(d.TextLength);
}

// Unlike roundtrip, checks the reply first, so a failed caret query logs its error instead of
// reading a value.
std::string showCaret(TPluginConnection& c) {
    auto p = c.Caret();
    return p.ok() ? std::to_string(p.value().Column) + "," + std::to_string(p.value().Line)
                  : err(p.error());
}

/// Every command against the environment's real window; what a command changed is read back
/// with the GET codes at once.
void window(TPluginConnection& c, const std::string& folder) {
    // The handler is set before RegisterWindow, so it is already in place for any notification
    // after registration; each is logged as "notify <code>", with " sync" added for synchronous
    // ones.
    c.SetNotificationHandler([&](const TNotification& n) {
        logLine("notify " + std::to_string(static_cast<int>(n.Code)) +
                (n.Synchronous ? " sync" : ""));
    });
    logLine("register=" + show(c.RegisterWindow()));
    logLine("ping=" + show(c.Ping()));
    logLine("redirect=" + show(c.StartedAsRedirect()));
    logLine("compiler=" + show(c.CompilerFolder()));
    logLine("app=" + show(c.AppFolder()));
    logLine("plugin=" + show(c.PluginFolder()));
    // Kept so the scenario can switch back to this page after opening others.
    const std::string active = c.ActiveDocument().value();
    logLine("active=" + active);
    logLine("info=" + infoLine(c, active));
    // The folder holds no "none.bas", so this reply is expected to be "none".
    logLine("info-missing=" + infoLine(c, folder + "/none.bas"));
    logLine("pagecount=" + show(c.PageCount()));
    logLine("page0=" + show(c.PagePath(0)));
    logLine("page1=" + show(c.PagePath(1)));
    logLine("includecount=" + show(c.IncludeCount(active)));
    logLine("include0=" + show(c.IncludeFile(active, 0)));
    logLine("text=" + show(c.ActiveText()));
    auto rtf = c.ActiveRtf();
    // Only two facts are logged: the RTF starts with "{\rtf" (rfind at position 0 is a starts-with
    // test) and contains "first". A match logs "rtf", anything else "?".
    logLine("rtf=" + std::string(rtf.ok() && rtf.value().rfind("{\\rtf", 0) == 0 &&
                                         rtf.value().find("first") != std::string::npos
                                     ? "rtf"
                                     : "?"));
    logLine("device=" + show(c.ActiveDevice()));
    logLine("programmer=" + show(c.CurrentProgrammer()));
    logLine("choices=" + show(c.ProgrammerChoiceCount()));
    logLine("choice0=" + show(c.ProgrammerChoice(0)));
    // Looks up the first choice by name, or by an empty name when there is no first choice.
    auto prog = c.ProgrammerInfo(c.ProgrammerChoice(0).value().value_or(""));
    logLine("programmer-info=" + (prog.ok() && prog.value()
                                      ? prog.value()->Filename + "|" + prog.value()->Arguments
                                      : std::string("none")));
    logLine("redirect-on=" + show(c.PluginRedirect()));
    logLine("redirect-name=" + show(c.PluginRedirectName()));
    logLine("folder1=" + show(c.Folder(1)));
    logLine("busy=" + show(c.EnvironmentBusy()));

    // From here each change is followed at once by the GET that reads it back.
    logLine("set-select=" + show(c.Select(2, 5)));
    logLine("selection=" + show(c.SelectedText()));
    logLine("set-caret=" + show(c.MoveCaret(3, 2)));
    logLine("caret=" + showCaret(c));
    // Both the text and the caret are read after the insert, showing where the text landed and
    // where the caret ended.
    logLine("set-insert-at=" + show(c.InsertTextAt("AT", 1, 3)));
    logLine("text=" + show(c.ActiveText()));
    logLine("caret=" + showCaret(c));
    logLine("set-insert=" + show(c.InsertText("IN")));
    logLine("text=" + show(c.ActiveText()));
    // The whole text is replaced with three known lines, so later checks work on fixed content.
    logLine("set-replace=" + show(c.ReplaceText("alpha\r\nbeta\r\ngamma\r\n", false)));
    logLine("text=" + show(c.ActiveText()));
    logLine("info=" + infoLine(c, active));
    logLine("set-header=" + show(c.InsertHeader()));
    auto headed = c.ActiveText();
    // The header check passes only if the text now starts with a "'" and the earlier lines follow
    // intact.
    logLine("header=" +
            std::string(headed.ok() && headed.value().rfind("'", 0) == 0 &&
                                headed.value().find("alpha\r\nbeta") != std::string::npos
                            ? "comment-then-text"
                            : "?"));
    // Putting the known text back removes the header again before the next steps.
    logLine("set-replace=" + show(c.ReplaceText("alpha\r\nbeta\r\ngamma\r\n", false)));
    logLine("set-top=" + show(c.SetTopLine(1)));
    logLine("top=" + std::to_string(c.VisibleLines().value().TopLine));
    logLine("set-version-enabled=" + show(c.SetVersionEnabled(active, true)));
    logLine("set-version=" + show(c.SetVersion(active, 1, 2, 3, 4)));
    logLine("info=" + infoLine(c, active));
    logLine("set-color=" + show(c.AddLineColor(1, 0x00FF0000, 0x000000FF)));
    logLine("set-uncolor=" + show(c.RemoveLineColor(1)));
    logLine("set-clear-colors=" + show(c.ClearLineColors()));
    logLine("set-color=" + show(c.AddLineColor(2, 0x0000FF00, 0x00000000)));
    logLine("set-save=" + show(c.SavePage(active)));
    logLine("info=" + infoLine(c, active));
    logLine("set-compile=" + show(c.Compile()));
    {
        // Held() is logged as 1 or 0. The guard is destroyed at the closing brace, so busy-after
        // shows the state once the guard has gone.
        TBusyGuard guard(c);
        logLine("guard=" + std::to_string(guard.Held()));
        logLine("busy-inside=" + show(c.EnvironmentBusy()));
    }
    logLine("busy-after=" + show(c.EnvironmentBusy()));
    // Two calls in a row with opposite values, each logged.
    logLine("reload-prompt-a=" + show(c.SetReloadPrompt(true)));
    logLine("reload-prompt-b=" + show(c.SetReloadPrompt(false)));
    const std::string other = folder + "/other.bas";
    logLine("set-openfile=" + show(c.OpenFile(other)));
    logLine("active=" + show(c.ActiveDocument()));
    logLine("pagecount=" + show(c.PageCount()));
    // Opening the same file a second time, and then a path that does not exist, logs the reply to
    // each case.
    logLine("set-openfile-again=" + show(c.OpenFile(other)));
    logLine("set-openfile-missing=" + show(c.OpenFile(folder + "/missing.bas")));
    logLine("set-activate=" + show(c.ActivateDocument(active)));
    logLine("active=" + show(c.ActiveDocument()));
    logLine("set-activate-missing=" + show(c.ActivateDocument(folder + "/none.bas")));
    logLine("set-close=" + show(c.ClosePage(other)));
    logLine("pagecount=" + show(c.PageCount()));
    logLine("set-open=" + show(c.OpenDocument(folder + "/fresh")));
    logLine("active=" + show(c.ActiveDocument()));
    logLine("set-clear=" + show(c.ClearDocument()));
    logLine("text=" + show(c.ActiveText()));
    // CloseAll is given a path; the page count and active page afterwards show what was left.
    logLine("set-closeall=" + show(c.CloseAll(folder + "/last")));
    logLine("pagecount=" + show(c.PageCount()));
    logLine("active=" + show(c.ActiveDocument()));
    logLine("set-select-programmer=" + show(c.SelectProgrammer("No Such Programmer")));
    logLine("set-update=" + show(c.UpdateCheck("1.2.3", true)));
    logLine("set-compile-answer=" + show(c.AnswerCompile(false)));
    logLine("set-take=" + show(c.TakeOverProgramming()));
    logLine("refresh=" + show(c.Refresh()));
    logLine("done");
    // Polls every 200 ms until a close is requested or the manager's window no longer exists, then
    // logs which of the two ended the wait.
    auto manager = static_cast<plat::WindowHandle>(c.Startup().ManagerID);
    while (!c.CloseRequested() && plat::IsWindow(manager))
        c.WaitForMessages(200);
    logLine(c.CloseRequested() ? "closed" : "manager-gone");
}

// Options are read from argv[4] onward, after the startup file, log and scenario. "--answer=" is 9
// characters long, so "--answer=fail" leaves "fail". Unknown options are ignored.
int listen(TPluginConnection& c, int argc, char** argv) {
    bool reg = true;
    std::string answer;
    bool take = false;
    for (int i = 4; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--no-register")
            reg = false;
        else if (a.rfind("--answer=", 0) == 0)
            answer = a.substr(9);
        else if (a == "--take")
            take = true;
    }
    // Logs each notification's code, with the registered and sync flags as 0 or 1, then reacts to
    // three codes as the options ask.
    c.SetNotificationHandler([&](const TNotification& n) {
        logLine("notify " + std::to_string(static_cast<int>(n.Code)) +
                " reg=" + std::to_string(n.Registered) + " sync=" + std::to_string(n.Synchronous));
        if (n.Code == TNotifyCode::CompileStarting && !answer.empty())
            logLine("answer=" + show(c.AnswerCompile(answer == "fail")));
        if (n.Code == TNotifyCode::ProgrammerStarting && take)
            logLine("take=" + show(c.TakeOverProgramming()));
        if (n.Code == TNotifyCode::SelectionChanged)
            logLine("selection=" + show(c.SelectedText()));
    });
    // With --no-register the handler is still set, but RegisterWindow is never called.
    if (reg)
        logLine("register=" + show(c.RegisterWindow()));
    // "ready" tells the reader that the handler is in place and the wait is about to start.
    logLine("ready");
    auto manager = static_cast<plat::WindowHandle>(c.Startup().ManagerID);
    // Unlike the other loops, the window check comes after each wait, so one wait always happens
    // first.
    while (!c.CloseRequested()) {
        c.WaitForMessages(200);
        if (!plat::IsWindow(manager))
            break;
    }
    logLine(c.CloseRequested() ? "closed" : "manager-gone");
    return 0;
}

} // namespace

// argv[1] is the startup file, argv[2] the log and argv[3] the scenario. Too few arguments, or a
// log that cannot be opened, ends with 2 and nothing logged.
int main(int argc, char** argv) {
    if (argc < 4)
        return 2;
    // Opened for appending, so a log shared between runs keeps earlier lines.
    g_log = std::fopen(argv[2], "a");
    if (!g_log)
        return 2;
    const std::string scenario = argv[3];

    // Connects without the startup file and returns 0 whether or not that works; the outcome is in
    // the log.
    if (scenario == "directory") {
        auto c = TPluginConnection::OpenFromDirectory(20000);
        logLine("open=" + (c.ok() ? std::string("ok") : err(c.error())));
        if (c.ok())
            logLine("ping=" + show(c.value()->Ping()));
        return 0;
    }
    // Every other scenario connects through the startup file; a failure is logged and ends with 1.
    auto opened = TPluginConnection::Open(argv[1]);
    if (!opened.ok()) {
        logLine("open=" + err(opened.error()));
        return 1;
    }
    TPluginConnection& c = *opened.value();
    // The plug-in's id goes on the same line as the successful open.
    logLine("open=ok id=" + std::to_string(c.PluginID()));

    if (scenario == "roundtrip") {
        roundtrip(c);
    } else if (scenario == "window" && argc > 4) {
        window(c, argv[4]);
    } else if (scenario == "listen") {
        // listen ends the process with its own return value.
        return listen(c, argc, argv);
    } else if (scenario == "ping") {
        logLine("ping=" + show(c.Ping()));
    } else if (scenario == "busy-hold") {
        // Asks for the busy state twice, then waits like wait-close, but logs "closed" however the
        // wait ended.
        logLine("busy1=" + show(c.BeginBusy()));
        logLine("busy2=" + show(c.BeginBusy()));
        logLine("ready");
        auto manager = static_cast<plat::WindowHandle>(c.Startup().ManagerID);
        while (!c.CloseRequested() && plat::IsWindow(manager))
            c.WaitForMessages(200);
        logLine("closed");
    } else if (scenario == "release") {
        // Releases the busy state without asking for it first in this process.
        logLine("release=" + show(c.EndBusy()));
    } else if (scenario == "busy-exit") {
        // Asks for the busy state and ends at once, still holding it.
        logLine("busy=" + show(c.BeginBusy()));
    } else if (scenario == "busy-twice") {
        logLine("busy1=" + show(c.BeginBusy()));
        logLine("busy2=" + show(c.BeginBusy()));
        logLine("release1=" + show(c.EndBusy()));
        logLine("release2=" + show(c.EndBusy()));
    } else if (scenario == "busy-guard") {
        {
            // Same guard check as in the window scenario, with no window registered.
            TBusyGuard guard(c);
            logLine("guard=" + std::to_string(guard.Held()));
            logLine("busy-inside=" + show(c.EnvironmentBusy()));
        }
        logLine("busy-after=" + show(c.EnvironmentBusy()));
    } else if (scenario == "hang") {
        // Registers a window but never calls WaitForMessages; it only checks every 100 ms whether
        // the manager's window still exists.
        logLine("register=" + show(c.RegisterWindow()));
        logLine("ready");
        auto manager = static_cast<plat::WindowHandle>(c.Startup().ManagerID);
        // Never reads a message; ends when the manager has gone.
        while (plat::IsWindow(manager))
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } else if (scenario == "forge" && argc > 4) {
        // atoi gives 0 for text that is not a number. The GET is sent straight to the manager's
        // window with the other id and the Ping code. The reply, or "none" when SendMessage
        // returns none, is logged next to a normal Ping for comparison.
        const int32_t other = std::atoi(argv[4]);
        uint32_t get = plat::RegisterWindowMessage(PluginGetMessageName);
        auto r = plat::SendMessage(static_cast<plat::WindowHandle>(c.Startup().ManagerID), get,
                                   other, static_cast<int64_t>(TGetCode::Ping), 10000);
        logLine("forged=" + (r ? std::to_string(*r) : std::string("none")));
        logLine("own=" + show(c.Ping()));
    } else if (scenario == "wait-close") {
        // No window registered: waits for the close request or the manager's end.
        auto manager = static_cast<plat::WindowHandle>(c.Startup().ManagerID);
        // Same wait as in the window scenario.
        while (!c.CloseRequested() && plat::IsWindow(manager))
            c.WaitForMessages(200);
        logLine(c.CloseRequested() ? "closed" : "manager-gone");
    } else {
        // Any other scenario name is logged and ends with 2.
        logLine("unknown scenario");
        return 2;
    }
    return 0;
}
