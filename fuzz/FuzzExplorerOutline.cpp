// The outline parser over arbitrary bytes (raw, or with line ends normalised as the environment
// does), its reports feeding an outline model the way the background parse does, with includes
// entered and left in place, followed by the model's finishing steps and a take-over.

#include "explorer/Tindral.h"
#include "explorer/cCocoThread.h"
#include "explorer/cExplorer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {
void checkLength(const std::string& s) {
    if (s.size() > 512)
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const bool raw = (data[0] & 1) != 0;
    std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    // The models are kept between inputs, as a document's model is kept between parses.
    static const TExplorerDefaults defaults = [] {
        TExplorerDefaults d;
        d.IsDeclareKeyword = [](std::string_view n) { return n.size() == 3; };
        return d;
    }();
    static TExplorer model(defaults);
    static TExplorer copy(defaults);
    static TExplorer taken(defaults);
    model.Root().FileName = "/fuzz/main.bas";
    model.ResetForParse();
    for (const char* reg : {"PORTB", "STATUS", "TRISB"})
        model.AddSfr(reg);
    model.AddBitInfo("C", "carry", false, 0, "STATUS");
    int depth = 0;

    TTindral p;
    TExplorer& m = model;
    p.OnDeclare = [&m](const std::string& n, int l) {
        checkLength(n);
        m.AddDeclare(n, l);
    };
    p.OnAssign = [&m](const std::string& n, int l) { m.AddAssign(n, l); };
    p.OnConstant = [&m](const std::string& n, int l) { m.AddConstant(n, l); };
    p.OnSymbol = [&m](const std::string& n, const std::string& v, int l) {
        checkLength(v);
        m.AddSymbol(n, v, l);
    };
    p.OnVariable = [&m](const std::string& n, const std::string& t, int l, bool s) {
        checkLength(t);
        m.AddVariable(n, t, l, s);
    };
    p.OnAlias = [&m](const std::string& n, const std::string& t, int l, const std::string& mod) {
        m.AddAlias(n, t, l, mod);
    };
    p.OnLabel = [&m](const std::string& n, int l) { m.AddLabel(n, l); };
    p.OnLabelData = [&m](const std::string&, int) { m.LabelToData(); };
    p.OnDataLabel = [&m](const std::string& n, int l) { m.AddDataLabel(n, l); };
    p.OnMacro = [&m](const std::string& n, int l) { m.AddMacro(n, l); };
    p.OnDefine = [&m](const std::string& n, int l) { m.AddDefine(n, l); };
    p.OnXtal = [&m](const std::string& v, int l) { m.SetXtal(v, l); };
    p.OnDevice = [&m](const std::string& d) {
        checkLength(d);
        m.SetDevice(d);
        m.AddSfr("PORTA");
    };
    // Includes open a scope that the next include of an odd-length name closes again, so
    // nested include items and their scopes are exercised without any file.
    p.OnInclude = [&m, &depth](const std::string& f, int l) {
        if (f.size() % 2 == 0 && depth < 8) {
            m.EnterInclude("/fuzz/" + f, l);
            ++depth;
        } else if (depth > 0) {
            m.LeaveInclude();
            --depth;
        }
    };
    p.SourceStream() = raw ? std::string(bytes) : OutlineText(bytes);
    p.Parse();
    while (depth-- > 0)
        model.LeaveInclude();
    model.Finish();

    std::vector<std::string> files;
    model.IncludeFiles("/fuzz/main.bas", files);
    copy.CopyFrom(model);
    taken.TakeFrom(model);
    if (copy.Root().ChildCount() != taken.Root().ChildCount())
        __builtin_trap();
    return 0;
}
