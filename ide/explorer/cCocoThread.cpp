/*
 * Builds an outline model of one document by feeding the declarations the TTindral parser reports
 * into a TExplorer, following include files and loading device description and bit-name files as
 * they come. TOutlineRun drives one parse: Run resets the model, loads the default device and
 * parses the text; ParseText wires a fresh parser to the model per text, and its include handler
 * calls ParseText again on the included text, so parsers nest on the stack. The include chain, the
 * outcome and the cancel flag are shared by every nested parse. TTindralThread does the same run
 * on a thread of its own and keeps the model only when the run was not cancelled.
 */
#include "explorer/cCocoThread.h"

#include "devices/DeviceINF.h"
#include "explorer/Tindral.h"
#include "platform/FileUtil.h"
#include "platform/TextUtil.h"
#include "platform/ThreadPriority.h"

#include <algorithm>

namespace {

/// Every line of text ends with CR LF, the last one included (an empty text counts).
bool hasOutlineLineEnds(std::string_view text) {
    // Two passes: every LF must follow a CR, and every CR must precede an LF; "a\r\nb" passes,
    // while "a\nb" and "a\r" fail. A last line without any line end passes, so callers append the
    // final CR LF themselves.
    bool clean = true;
    for (size_t p = text.find('\n'); clean && p != std::string_view::npos;
         p = text.find('\n', p + 1))
        clean = p > 0 && text[p - 1] == '\r';
    for (size_t p = text.find('\r'); clean && p != std::string_view::npos;
         p = text.find('\r', p + 1))
        clean = p + 1 < text.size() && text[p + 1] == '\n';
    return clean;
}

} // namespace

std::string MakeOutlineText(std::string text) {
    // Text from the editor or from disk usually has CR LF already: then it is used as it is.
    if (!hasOutlineLineEnds(text))
        return OutlineText(text);
    // For example "x\r\nb" becomes "x\r\nb\r\n"; an empty text stays empty.
    if (!text.empty() && text.back() != '\n')
        text += "\r\n";
    return text;
}

std::string OutlineText(std::string_view text) {
    if (hasOutlineLineEnds(text)) {
        std::string out(text);
        if (!out.empty() && out.back() != '\n')
            out += "\r\n";
        return out;
    }
    std::string out;
    // Only a guess at room for added line ends; append grows the string if more is needed.
    out.reserve(text.size() + text.size() / 16 + 2);
    size_t i = 0;
    const size_t n = text.size();
    // A CR LF pair, a lone CR and a lone LF each end one line: "a\nb\rc" becomes
    // "a\r\nb\r\nc\r\n", and "\r\r" becomes two empty lines. A text ending in a line end gets no
    // extra empty line.
    while (i < n) {
        // Copy a run without line ends in one go.
        size_t j = i;
        while (j < n && text[j] != '\r' && text[j] != '\n')
            ++j;
        out.append(text.data() + i, j - i);
        out += "\r\n";
        // The last run still got its CR LF above, whether or not the text ended in a line end.
        if (j >= n)
            break;
        if (text[j] == '\r' && j + 1 < n && text[j + 1] == '\n')
            ++j;
        i = j + 1;
    }
    return out;
}

std::string ResolveIncludeFile(const std::string& rawName, const std::string& mainFile,
                               const std::string& compilerPath) {
    std::string name = rawName;
    // Sources written on other systems name sub-folders with backslashes.
    std::replace(name.begin(), name.end(), '\\', '/');
    // A name of only white space resolves to nothing, so its include is not listed.
    if (plat::trimView(name).empty())
        return {};
    if (!plat::isAbsolutePath(name)) {
        // The main file's folder is searched first; a folder that comes out empty is skipped.
        std::vector<std::string> folders{plat::extractFileDir(mainFile)};
        if (!compilerPath.empty()) {
            folders.push_back(compilerPath);
            folders.push_back(plat::joinPath(compilerPath, "PPI"));
            folders.push_back(plat::joinPath(compilerPath, "SOURCES"));
        }
        for (const std::string& folder : folders) {
            if (folder.empty())
                continue;
            std::string candidate = plat::ResolvePathCase(plat::joinPath(folder, name));
            if (plat::fileExists(candidate))
                return candidate;
        }
    }
    // Absolute names, and relative ones found in none of the folders, are tried as written.
    std::string itself = plat::ResolvePathCase(name);
    return plat::fileExists(itself) ? itself : std::string();
}

namespace {

/// One parse: the model, the copies it reads, and the include chain it is inside.
class TOutlineRun {
public:
    /// text: the document's text (the request's, or taken over from it).
    TOutlineRun(const TParseRequest& request, std::string text, TExplorer& model,
                const std::atomic<bool>* cancel)
        : m_request(request), m_text(std::move(text)), m_model(model), m_cancel(cancel) {}

    TParseOutcome Run() {
        m_model.Root().FileName = m_request.FileName;
        m_model.ResetForParse();
        // The default device first, so registers are listed even without a DEVICE line.
        LoadDevice(m_model.Device);
        // The main file opens the chain, so an include that names it again counts as a cycle.
        m_chain.push_back(m_request.FileName);
        ParseText(MakeOutlineText(std::move(m_text)));
        m_model.Finish();
        // Finish has run even on a cancelled parse; the caller decides whether to keep the model.
        m_outcome.Cancelled = Cancelled();
        return m_outcome;
    }

private:
    bool Cancelled() const { return m_cancel && m_cancel->load(std::memory_order_relaxed); }

    // Each text, the main one or an include, gets its own parser; the handlers capture the model
    // by reference, and it outlives every parser.
    void ParseText(std::string text) {
        TTindral parser;
        parser.SetCancelFlag(m_cancel);
        TExplorer& m = m_model;
        parser.OnDeclare = [&m](const std::string& n, int l) { m.AddDeclare(n, l); };
        parser.OnAssign = [&m](const std::string& n, int l) { m.AddAssign(n, l); };
        parser.OnConstant = [&m](const std::string& n, int l) { m.AddConstant(n, l); };
        parser.OnSymbol = [&m](const std::string& n, const std::string& v, int l) {
            m.AddSymbol(n, v, l);
        };
        parser.OnVariable = [&m](const std::string& n, const std::string& t, int l, bool s) {
            m.AddVariable(n, t, l, s);
        };
        parser.OnAlias = [&m](const std::string& n, const std::string& t, int l,
                              const std::string& mod) { m.AddAlias(n, t, l, mod); };
        parser.OnLabel = [&m](const std::string& n, int l) { m.AddLabel(n, l); };
        // The keyword and line are not used: LabelToData takes no arguments.
        parser.OnLabelData = [&m](const std::string&, int) { m.LabelToData(); };
        parser.OnDataLabel = [&m](const std::string& n, int l) { m.AddDataLabel(n, l); };
        parser.OnMacro = [&m](const std::string& n, int l) { m.AddMacro(n, l); };
        parser.OnDefine = [&m](const std::string& n, int l) { m.AddDefine(n, l); };
        parser.OnXtal = [&m](const std::string& v, int l) { m.SetXtal(v, l); };
        parser.OnDevice = [this](const std::string& name) {
            LoadDevice(name);
            // Set even when no description file was found for the name.
            m_model.SourceDeclaresDevice = true;
        };
        parser.OnInclude = [this](const std::string& name, int line) { Include(name, line); };
        parser.SourceStream() = std::move(text);
        parser.Parse();
    }

    void Include(const std::string& name, int line) {
        // A cancelled parse enters no further includes, not even as list entries.
        if (Cancelled())
            return;
        const std::string path =
            ResolveIncludeFile(name, m_request.FileName, m_request.CompilerPath);
        if (path.empty())
            return; // an include that names no file is not listed
        // The include is entered before the cycle and limit checks, so an include that is not read
        // is still listed; LeaveInclude below closes it on every path past this point.
        m_model.EnterInclude(path, line);
        // Only the includes open right now count, compared without regard to case: a file included
        // twice one after the other is read both times.
        const bool cycle = std::any_of(m_chain.begin(), m_chain.end(), [&](const std::string& f) {
            return plat::iequals(f, path);
        });
        // The chain holds the main file, so includes are read down to 16 levels below it.
        // IncludesRead counts a file before reading it, so one that cannot be read still uses up
        // the limit.
        if (!cycle && int(m_chain.size()) <= kMaxIncludeDepth &&
            m_outcome.IncludesRead < kMaxIncludeFiles) {
            ++m_outcome.IncludesRead;
            // An include on disk is read only when it is a regular file within the size of a
            // source; beyond it the outline leaves it out.
            std::optional<std::string> text = OpenText(path);
            if (!text)
                text = plat::readFile(path, plat::kSourceReadLimit);
            if (text) {
                m_chain.push_back(path);
                ParseText(MakeOutlineText(std::move(*text)));
                m_chain.pop_back();
            }
        }
        m_model.LeaveInclude();
    }

    std::optional<std::string> OpenText(const std::string& path) const {
        // The first page whose name matches without regard to case wins.
        for (const TOpenText& doc : m_request.OpenDocuments)
            if (plat::iequals(doc.FileName, path))
                return doc.Text;
        return std::nullopt;
    }

    void LoadDevice(const std::string& name) {
        // A blank name leaves the device and BitNamesFound unchanged.
        if (Cancelled() || plat::trimView(name).empty())
            return;
        // Reset here so the flag reflects only the device read last.
        m_outcome.BitNamesFound = false;
        const std::string description = m_request.IncludePath.empty()
                                            ? std::string()
                                            : DescriptionFileName(m_request.IncludePath, name);
        const std::string bitNames = m_request.PluginFolder.empty()
                                         ? std::string()
                                         : BitNameFileName(m_request.PluginFolder, name);
        if (!description.empty() && plat::fileExists(description))
            m_model.SetDevice(plat::toUpperAscii(name));
        TDeviceINF reader;
        TExplorer& m = m_model;
        reader.OnRegister = [&m](const TDeviceINF& r) { m.AddSfr(r.Name); };
        reader.OnBit = [this, &m](const TDeviceINF& r) {
            m_outcome.BitNamesFound = true;
            if (!r.IsBit) {
                m.AddBitName(r.Name);
                return;
            }
            // Only values that parse as an integer within 32-bit range are reported; other bit
            // entries are dropped.
            if (auto bit = plat::parseInteger(r.Value);
                bit && *bit >= INT32_MIN && *bit <= INT32_MAX)
                m.AddBitInfo(r.Name, r.Hint, r.Protected, int(*bit), r.Register);
        };
        reader.OnField = [this, &m](const TDeviceINF& r) {
            m_outcome.BitNamesFound = true;
            auto [low, high] = FieldRange(r.RangeLow, r.RangeHigh);
            // FieldRange hands back the low end first, but AddBitField takes the high end first.
            m.AddBitField(r.Text, r.Hint, high, low, r.Name);
        };
        reader.OnCore = [&m](const TDeviceINF& r) { m.Core = CoreFromValue(r.Value); };
        ::LoadDevice(reader, description, bitNames);
    }

    const TParseRequest& m_request;
    std::string m_text;
    TExplorer& m_model;
    const std::atomic<bool>* m_cancel;
    TParseOutcome m_outcome;
    std::vector<std::string> m_chain; // the main file and the includes being read
};

} // namespace

TParseOutcome RunOutlineParse(const TParseRequest& request, TExplorer& model,
                              const std::atomic<bool>* cancel) {
    // The request is const, so the run works on a copy of its text.
    return TOutlineRun(request, request.Text, model, cancel).Run();
}

// ---- the thread ----

TTindralThread::TTindralThread(TParseRequest request) : m_request(std::move(request)) {}

TTindralThread::~TTindralThread() {
    // Cancelling before joining makes a running parse end early instead of running to its end.
    Stop();
    Wait();
}

void TTindralThread::Start(std::function<void()> onDone) {
    // Ignored while the thread has not been joined.
    if (m_thread.joinable())
        return;
    m_onDone = std::move(onDone);
    m_thread = std::thread([this] { Run(); });
}

void TTindralThread::Run() {
    plat::setCurrentThreadIdlePriority();
    if (m_request.BeforeParse)
        m_request.BeforeParse();
    auto model = std::make_unique<TExplorer>(m_request.Defaults);
    // The text is the thread's own copy: the parse takes it over rather than copying it again,
    // and it is gone once the parse has read it.
    std::string text = std::move(m_request.Text);
    // The moved-from string is left in an unspecified state; clearing it makes it empty.
    m_request.Text.clear();
    m_outcome = TOutlineRun(m_request, std::move(text), *model, &m_cancel).Run();
    // A cancelled model is destroyed here, so TakeModel gives null for it.
    if (!m_outcome.Cancelled) {
        model->ReleaseIndex();
        m_model = std::move(model);
    }
    // Stored after m_model and m_outcome are written, so a thread that reads Finished as true also
    // sees them.
    m_finished.store(true);
    if (m_onDone)
        m_onDone();
}

void TTindralThread::RequestRestart() {
    // The restart flag is set before the cancel, so a parse that sees its cancel can already find
    // the restart request.
    m_restart.store(true);
    m_cancel.store(true);
}

void TTindralThread::Wait() {
    // The join is skipped on the parse thread itself, which cannot join itself.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

std::unique_ptr<TExplorer> TTindralThread::TakeModel() {
    // Before the finish flag is set, the model may still be in use.
    if (!m_finished.load())
        return nullptr;
    // After the finish only onDone is left to run, so the join is short; the move leaves null for
    // any later call.
    Wait();
    return std::move(m_model);
}
