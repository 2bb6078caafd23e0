#pragma once
// The plug-in tests' pieces: an environment of plain records that logs what commands did to
// it, a manager host (the manager with its own message endpoint, run by a poll scheduler),
// and helpers that write definition files and read the test plug-in's log.

#include "plugins/cPlugin.h"
#include "plugins/cPluginEnvironment.h"
#include "plugins/cPluginMgr.h"
#include "plugins/cPluginScheduler.h"

#include "platform/FileUtil.h"
#include "platform/MessageLayer.h"
#include "platform/TextUtil.h"

#include "TestSupport.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace plugin_test {

/// Long enough for a child to start and answer on a loaded two-core machine.
inline constexpr int kWaitMs = 30000;

struct TTestPage {
    std::string Path;
    std::string Text;
    bool Modified = false;
};

class TTestEnvironment : public TPluginEnvironment {
public:
    std::vector<TTestPage> Pages;
    int Active = 0; ///< -1: no active page
    std::string Device = "16F628A";
    int32_t Osc = 20;
    int Core = 1;
    std::string Compiler = "/opt/compiler";
    std::string Selection = "sel";
    torvex::TPoint CaretAt{3, 4};
    torvex::TVisibleLines Visible{2, 30};
    std::vector<std::string> Includes{"/src/lcd.inc", "/src/keys.inc"};
    std::string Programmer = "Zarnoth Loader";
    bool Redirect = false;
    std::string RedirectName;
    bool Disabled = false;
    bool ReloadPrompt = true;
    bool CompileResult = true;
    /// When set, SET 18 keeps its done callback here instead of calling it.
    bool HoldCompile = false;
    std::function<void(bool)> HeldCompile;
    /// Every call that changes something, in order.
    std::vector<std::string> Log;
    /// Enable/disable calls of the busy protocol, in order ("disable", "enable").
    std::vector<std::string> WindowStates;

    TTestEnvironment() { Pages.push_back({"/src/main.bas", "line one\r\nline two", false}); }

    bool HasActiveDocument() override { return Active >= 0 && size_t(Active) < Pages.size(); }
    std::optional<TPluginDocumentValues> ActiveDocumentValues() override {
        if (!HasActiveDocument())
            return std::nullopt;
        return TPluginDocumentValues{Pages[size_t(Active)].Path, Device, Osc, Compiler};
    }
    std::string ActiveDocumentPath() override {
        return HasActiveDocument() ? Pages[size_t(Active)].Path : std::string();
    }
    std::optional<torvex::TDocumentInfo> DocumentInfo(const std::string& path) override {
        for (auto& p : Pages) {
            if (!plat::iequals(p.Path, path))
                continue;
            torvex::TDocumentInfo d;
            d.Name = plat::extractFileName(plat::changeFileExt(p.Path, ""));
            d.Path = p.Path;
            d.ZniFile = plat::changeFileExt(p.Path, ".zni");
            d.AsmFile = plat::changeFileExt(p.Path, ".asm");
            d.HexFile = plat::changeFileExt(p.Path, ".hex");
            d.Device = Device;
            d.Modified = p.Modified;
            d.CoreWidth = torvex::CoreWidthOfKind(Core);
            d.Osc = Osc;
            d.VersionEnabled = true;
            d.VersionMajor = 1;
            d.VersionBuild = 7;
            d.TextLength = static_cast<int32_t>(p.Text.size()) + 1;
            d.RtfLength = static_cast<int32_t>(ActiveRtf().size()) + 1;
            return d;
        }
        return std::nullopt;
    }
    int32_t PageCount() override { return static_cast<int32_t>(Pages.size()); }
    std::optional<std::string> PagePath(int32_t index) override {
        if (index < 0 || size_t(index) >= Pages.size())
            return std::nullopt;
        return Pages[size_t(index)].Path;
    }
    std::vector<std::string> IncludeFiles(const std::string&) override { return Includes; }
    std::string ActiveText() override {
        return HasActiveDocument() ? Pages[size_t(Active)].Text : std::string();
    }
    std::string ActiveRtf() override { return "{\\rtf1 " + ActiveText() + "}"; }
    std::string SelectedText() override { return Selection; }
    torvex::TPoint Caret() override { return CaretAt; }
    torvex::TVisibleLines VisibleLines() override { return Visible; }
    std::string ActiveDevice() override { return Device; }
    bool WindowDisabled() override { return Disabled; }
    std::string CompilerFolder() override { return Compiler; }
    std::string CurrentProgrammer() override { return Programmer; }
    std::optional<TPluginProgrammerInfo> ProgrammerInfo(const std::string& name,
                                                        const std::string& hexFile,
                                                        const std::string& device) override {
        if (name != "Stand-in Programmer")
            return std::nullopt;
        return TPluginProgrammerInfo{"/opt/prog", "prog", "-p$target-device$ $hex-filename$",
                                     "-p" + device + " " + hexFile, ""};
    }
    std::vector<std::string> ProgrammerChoices() override {
        return {"Zarnoth Loader", "Stand-in Programmer", "Redirect Plug-in"};
    }
    bool PluginRedirect() override { return Redirect; }
    std::string PluginRedirectName() override { return RedirectName; }

    bool ActivateDocument(const std::string& path) override {
        Log.push_back("activate " + path);
        for (size_t i = 0; i < Pages.size(); ++i)
            if (plat::iequals(Pages[i].Path, path)) {
                Active = static_cast<int>(i);
                return true;
            }
        return false;
    }
    void OpenDocument(const std::string& path) override { Log.push_back("open " + path); }
    void ClearDocument() override { Log.push_back("clear"); }
    void InsertFileHeader() override { Log.push_back("header"); }
    void InsertText(const std::string& text, std::optional<torvex::TPoint> at) override {
        Log.push_back("insert " + text +
                      (at ? " at " + std::to_string(at->Column) + "," + std::to_string(at->Line)
                          : std::string()));
    }
    void ReplaceText(const std::string& text, bool save) override {
        Log.push_back("replace " + text + (save ? " save" : ""));
    }
    void SelectText(int32_t start, int32_t length) override {
        Log.push_back("select " + std::to_string(start) + "," + std::to_string(length));
    }
    void MoveCaret(int32_t column, int32_t line) override {
        Log.push_back("caret " + std::to_string(column) + "," + std::to_string(line));
    }
    void SetTopLine(int32_t line) override { Log.push_back("top " + std::to_string(line)); }
    void SetVersionEnabled(const std::string& path, bool enabled) override {
        Log.push_back("version-enabled " + path + " " + std::to_string(enabled));
    }
    void SetVersion(const std::string& path, int32_t a, int32_t b, int32_t c, int32_t d) override {
        Log.push_back("version " + path + " " + std::to_string(a) + "." + std::to_string(b) + "." +
                      std::to_string(c) + "." + std::to_string(d));
    }
    uint8_t SavePage(const std::string& path) override {
        Log.push_back("save " + path);
        return 1;
    }
    void AddLineColor(int32_t line, uint32_t bg, uint32_t fg) override {
        Log.push_back("color " + std::to_string(line) + " " + std::to_string(bg) + " " +
                      std::to_string(fg));
    }
    void RemoveLineColor(int32_t line) override {
        Log.push_back("uncolor " + std::to_string(line));
    }
    void ClearLineColors() override { Log.push_back("clear-colors"); }
    void Compile(std::function<void(bool)> done) override {
        Log.push_back("compile");
        if (HoldCompile)
            HeldCompile = std::move(done);
        else
            done(CompileResult);
    }
    void Program() override { Log.push_back("program"); }
    bool SelectProgrammer(const std::string& name) override {
        Log.push_back("select-programmer " + name);
        return true;
    }
    bool OpenFile(const std::string& path) override {
        Log.push_back("openfile " + path);
        return true;
    }
    uint8_t ClosePage(const std::string& path) override {
        Log.push_back("close " + path);
        return 1;
    }
    bool CloseAllPages(const std::string& name) override {
        Log.push_back("closeall " + name);
        return true;
    }
    bool SetReloadPrompt(bool prompt) override {
        Log.push_back("reload-prompt " + std::to_string(prompt));
        bool old = ReloadPrompt;
        ReloadPrompt = prompt;
        return old;
    }
    void UpdateCheck(const std::string& text, bool flag) override {
        Log.push_back("update " + text + " " + std::to_string(flag));
    }
    void SetWindowEnabled(bool enabled) override {
        Disabled = !enabled;
        WindowStates.push_back(enabled ? "enable" : "disable");
    }
};

/// The manager side of the tests: a poll scheduler, the manager, and the message endpoint that
/// stands for the main window (its messages go through the manager's hook).
class TManagerHost {
public:
    explicit TManagerHost(TPluginMgr::TOptions options = {})
        : Endpoint([this](const plat::Message& m) -> int64_t {
              if (Mgr) {
                  if (auto r = Mgr->HandleMessage(m))
                      return *r;
              }
              Others.push_back(m.msg);
              return 0;
          }) {
        Mgr = std::make_unique<TPluginMgr>(Scheduler, std::move(options));
        Mgr->SetManagerWindow(Endpoint.handle());
        Mgr->SetEnvironment(&Env);
        Scheduler.WatchReadable(Endpoint.fd(), [this] { Endpoint.processPending(); });
    }
    ~TManagerHost() { Mgr.reset(); }

    /// Runs the loop until pred holds (or the time is up); returns pred's value.
    bool RunUntil(const std::function<bool()>& pred, int timeoutMs = kWaitMs) {
        return Scheduler.RunUntil(pred, timeoutMs);
    }

    TPollScheduler Scheduler;
    TTestEnvironment Env;
    plat::MessageEndpoint Endpoint;
    std::unique_ptr<TPluginMgr> Mgr;
    std::vector<uint32_t> Others;
};

/// Writes a definition file below the user plug-in folder; returns its path.
std::string writeDefinition(const std::string& relPath, const TPluginDefinition& def);
/// A definition that starts the test plug-in with a scenario and a log file.
TPluginDefinition testPluginDefinition(const std::string& caption, const std::string& log,
                                       const std::string& scenarioArgs, int instanceMode = 2);
/// The lines of a log file so far.
std::vector<std::string> logLines(const std::string& path);
/// True when the log holds the line.
bool logHas(const std::string& path, const std::string& line);

/// What the test plug-in's roundtrip scenario logs against a fresh TTestEnvironment, and what
/// its commands do to that environment.
std::vector<std::string> roundtripLog();
std::vector<std::string> roundtripActions();

} // namespace plugin_test
