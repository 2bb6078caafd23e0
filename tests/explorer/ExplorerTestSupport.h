#pragma once
// Shared by the explorer tests: a recorder of the outline parser's reports, a text dump of an
// outline model, and golden-file comparison (TORVEX_UPDATE_GOLDEN=1 rewrites the expectations).

#include "TestSupport.h"
#include "explorer/Tindral.h"
#include "explorer/cCocoThread.h"
#include "explorer/cExplorer.h"
#include "platform/FileUtil.h"
#include "platform/TextUtil.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace explorer_test {

/// Every report of a parse, one line each, in the order made.
struct ReportLog {
    std::string log;

    explicit ReportLog(TTindral& p) {
        auto at = [](int line) { return " @" + std::to_string(line) + "\n"; };
        p.OnInclude = [this, at](const std::string& f, int l) { log += "include " + f + at(l); };
        p.OnDeclare = [this, at](const std::string& n, int l) { log += "declare " + n + at(l); };
        p.OnAssign = [this, at](const std::string& n, int l) { log += "assign " + n + at(l); };
        p.OnConstant = [this, at](const std::string& n, int l) { log += "constant " + n + at(l); };
        p.OnSymbol = [this, at](const std::string& n, const std::string& v, int l) {
            log += "symbol " + n + " = " + v + at(l);
        };
        p.OnVariable = [this, at](const std::string& n, const std::string& t, int l, bool s) {
            log += "variable " + n + " : " + t + (s ? " shared" : "") + at(l);
        };
        p.OnAlias = [this, at](const std::string& n, const std::string& t, int l,
                               const std::string& m) {
            log += "alias " + n + " -> " + t + (m.empty() ? "" : "." + m) + at(l);
        };
        p.OnLabel = [this, at](const std::string& n, int l) { log += "label " + n + at(l); };
        p.OnLabelData = [this, at](const std::string& k, int l) {
            log += "labeldata " + k + at(l);
        };
        p.OnDataLabel = [this, at](const std::string& n, int l) {
            log += "datalabel " + n + at(l);
        };
        p.OnMacro = [this, at](const std::string& n, int l) { log += "macro " + n + at(l); };
        p.OnDefine = [this, at](const std::string& n, int l) { log += "define " + n + at(l); };
        p.OnDevice = [this](const std::string& d) { log += "device " + d + "\n"; };
        p.OnXtal = [this, at](const std::string& v, int l) { log += "xtal " + v + at(l); };
    }
};

/// The reports of one source text (line ends normalised as the environment does).
inline std::string reportsOf(std::string_view text) {
    TTindral parser;
    ReportLog rec(parser);
    parser.SourceStream() = OutlineText(text);
    parser.Parse();
    return rec.log;
}

/// A path shown relative to base (tests compare outlines made in different folders).
inline std::string shortPath(const std::string& path, const std::string& base) {
    if (!base.empty() && path.compare(0, base.size(), base) == 0)
        return path.substr(base.size() + (path.size() > base.size() ? 1 : 0));
    return path;
}

/// The outline as indented text: one node per line with its kind, line, flags and file.
inline void dumpItem(const TExplorerItem& item, int depth, const std::string& base,
                     std::string& out) {
    out += std::string(size_t(depth) * 2, ' ') + item.Name;
    if (item.IsCategory)
        out += item.ExpandedByDefault ? " [category, expanded]" : " [category]";
    else if (item.IsInclude)
        out += " [include " + shortPath(item.FileName, base) + "]";
    else
        out += " kind=" + std::to_string(item.Kind);
    if (!item.IsCategory && item.Line > 0)
        out += " line=" + std::to_string(item.Line);
    if (!item.TypeName().empty())
        out += " type=" + item.TypeName();
    if (item.Cores != 7)
        out += " cores=" + std::to_string(item.Cores);
    if (item.Duplicate)
        out += " duplicate";
    if (item.InInclude)
        out += " in-include";
    if (!item.IsCategory && !item.IsInclude && !item.FileName.empty())
        out += " file=" + shortPath(item.FileName, base);
    if (item.Sfr().HasInfo())
        out += " bits";
    out += "\n";
    for (int i = 0; i < item.ChildCount(); ++i)
        dumpItem(*item.Child(i), depth + 1, base, out);
}

inline std::string dumpModel(const TExplorer& model, const std::string& base) {
    std::string out = "device=" + model.Device + " core=" + std::to_string(model.Core) +
                      " osc=" + std::to_string(model.Osc) +
                      " declares-xtal=" + std::to_string(model.SourceDeclaresXtal) +
                      " declares-device=" + std::to_string(model.SourceDeclaresDevice) + "\n";
    for (int i = 0; i < model.Root().ChildCount(); ++i)
        dumpItem(*model.Root().Child(i), 0, base, out);
    return out;
}

/// Compares text with a golden file; with TORVEX_UPDATE_GOLDEN=1 the file is rewritten.
inline void expectGolden(const std::string& goldenPath, const std::string& text) {
    if (const char* u = std::getenv("TORVEX_UPDATE_GOLDEN"); u && std::string(u) == "1") {
        EXPECT_TRUE(plat::writeFile(goldenPath, text));
        return;
    }
    std::string expected = testing_support::slurp(goldenPath);
    EXPECT_FALSE(expected.empty()) << "missing golden file " << goldenPath;
    EXPECT_EQ(expected, text) << "differs from " << goldenPath;
}

} // namespace explorer_test
