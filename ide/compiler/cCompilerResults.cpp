/*
 * Turns the results text a front end writes into error, warning and hint items plus usage figures,
 * and can copy that text beside other files it names. Load reads the results file and hands it to
 * LoadText, which clears everything and parses it line by line through ParseResults, ParseLine and
 * addMessage. Only when no error was found does loadUsage then read the first results line, the
 * HEX file's time and the assembler file's defines. m_text keeps the parsed text so that
 * CopyToIncludes writes exactly what was read. DerivedFileName and DerivedFileVariants find output
 * files whatever their letter case.
 */
#include "compiler/cCompilerResults.h"

#include "platform/FileUtil.h"
#include "platform/TextUtil.h"

#include <optional>
#include <set>

namespace {

/// The text after marker (searched in lower, which has the positions of the trimmed line), up to
/// the first "]", trimmed; empty when the marker or the "]" is missing.
std::string bracketValue(std::string_view lower, std::string_view marker) {
    // marker must be given in lower case, as lower is. Example: "error at line [12] in file
    // [a.bas]" with "line [" gives "12".
    size_t p = lower.find(marker);
    if (p == std::string_view::npos)
        return {};
    std::string_view rest = plat::trimView(lower.substr(p + marker.size()));
    size_t close = rest.find(']');
    if (close == std::string_view::npos)
        return {};
    return plat::trim(rest.substr(0, close));
}

/// The message of a line: the text between the first two "***" when there are stars (empty
/// without a second pair), else everything after the first blank of the trimmed line.
std::string messageOf(std::string_view line) {
    // line is the original text, so the message keeps its case. Example: "Error at line [3] ***
    // Bad name *** in file [x]" gives "Bad name"; "Warning unused x" gives "unused x".
    size_t stars = line.find("***");
    if (stars != std::string_view::npos) {
        std::string_view rest = plat::trimView(line.substr(stars + 3));
        size_t end = rest.find("***");
        if (end == std::string_view::npos)
            return {};
        return plat::trim(rest.substr(0, end));
    }
    std::string_view t = plat::trimView(line);
    size_t blank = t.find(' ');
    if (blank == std::string_view::npos)
        return {};
    return plat::trim(t.substr(blank));
}

int32_t toIntOrZero(std::string_view s) {
    return plat::StrToIntDef(plat::trimView(s), 0);
}

/// Base name of a path (everything before the last dot of its name) in lower case.
std::string lowerBase(std::string_view path) {
    // Dropping the extension before lowering lets "A.BAS" and "a.tde" compare equal.
    return plat::toLowerAscii(plat::changeFileExt(path, ""));
}

} // namespace

// Every file in the source's folder whose name equals the derived name in any case. A source
// without a folder lists "." and yields bare names; no match yields an empty list.
std::vector<std::string> DerivedFileVariants(std::string_view sourceFile, std::string_view ext) {
    std::string wanted = plat::changeFileExt(sourceFile, ext);
    std::string folder = plat::extractFileDir(wanted);
    std::string name = plat::extractFileName(wanted);
    std::vector<std::string> out;
    for (const auto& e : plat::listDir(folder.empty() ? std::string(".") : folder))
        if (!e.isDir && plat::iequals(e.name, name))
            out.push_back(folder.empty() ? e.name : plat::joinPath(folder, e.name));
    return out;
}

// The exact spelling first, then the first case variant the listing gives, else the name with a
// lower-case extension, which need not exist.
std::string DerivedFileName(std::string_view sourceFile, std::string_view ext) {
    std::string wanted = plat::changeFileExt(sourceFile, ext);
    if (plat::fileExists(wanted))
        return wanted;
    auto variants = DerivedFileVariants(sourceFile, ext);
    if (!variants.empty())
        return variants.front();
    return plat::changeFileExt(sourceFile, plat::toLowerAscii(ext));
}

std::string ResultsFileName(std::string_view sourceFile) {
    return DerivedFileName(sourceFile, ".TDE");
}

TCompilerResults::TCompilerResults() {
    Items.reserve(32);
}

void TCompilerResults::Clear() {
    Items.clear();
    m_text.clear();
    // m_resolver is not reset here; LoadText manages it.
    HasErrors = HasWarnings = Cancelled = false;
    ResultsFile.clear();
    Device.clear();
    Core = ProgramUsed = ProgramSize = VariablesUsed = RamSize = Frequency = 0;
    HexDate = 0;
}

bool TCompilerResults::HasUsage() const {
    // Both sizes come only from the assembler file, so usage needs that file as well as the
    // results line.
    return !plat::trimView(Device).empty() && RamSize > 0 && ProgramSize > 0;
}

std::string TCompilerResults::UsageSummary() const {
    // A Core below 15 counts program memory in words: Core 14 with 120 used reads "120 program
    // words used".
    const char* unit = Core < 15 ? "words" : "bytes";
    return std::to_string(ProgramUsed) + " program " + unit + " used, " +
           std::to_string(VariablesUsed) + " variable bytes used";
}

std::string TCompilerResults::ResolveOnDisk(const std::string& path) {
    return path.empty() ? path : plat::ResolvePathCase(path);
}

void TCompilerResults::addMessage(uint8_t kind, std::string_view line, std::string_view lower) {
    TResultsItem item;
    item.SetKind(kind);
    item.Line = toIntOrZero(bracketValue(lower, "line ["));
    item.FileName = bracketValue(lower, "in file [");
    // Paths arrive in lower case; the file keeps the spelling it has on disk.
    if (!item.FileName.empty() && m_resolver)
        item.FileName = m_resolver(item.FileName);
    item.Message = messageOf(line);
    Items.push_back(std::move(item));
}

void TCompilerResults::ParseLine(std::string_view line) {
    // The order matters: "error at" is tried before "error", so a bare "ERROR" line only sets
    // HasErrors, and each later unprefixed line then becomes an Error item of its own, as failWith
    // writes them.
    const std::string t = plat::toLowerAscii(plat::trimView(line));
    if (t.starts_with("error at")) {
        HasErrors = true;
        addMessage(ResultsKind::Error, line, t);
    } else if (t.starts_with("error")) {
        HasErrors = true;
    } else if (t.starts_with("warning")) {
        HasWarnings = true;
        addMessage(ResultsKind::Warning, line, t);
    } else if (t.starts_with("reminder")) {
        HasWarnings = true;
        addMessage(ResultsKind::Hint, line, t);
    } else if (HasErrors) {
        // The cancel line counts only after an error line; it drops the items so far, and with
        // HasErrors false, the lines after it are ignored.
        if (t.starts_with("compilation cancelled")) {
            HasErrors = false;
            Cancelled = true;
            Items.clear();
        } else {
            TResultsItem item;
            item.SetKind(ResultsKind::Error);
            item.Message = plat::trim(line);
            Items.push_back(std::move(item));
        }
    }
    // Anything else (the usage line, text before the first error) gives nothing.
}

void TCompilerResults::ParseResults(std::string_view text) {
    bool assemblerSection = false;
    for (const std::string& line : plat::splitLines(text)) {
        // After this line every line, blank ones too, is an assembler error taken verbatim.
        if (plat::toLowerAscii(plat::trimView(line)) == "assembler errors") {
            assemblerSection = true;
            continue;
        }
        if (assemblerSection) {
            TResultsItem item;
            item.SetKind(ResultsKind::AsmError);
            item.Message = line;
            Items.push_back(std::move(item));
            HasErrors = true;
            continue;
        }
        ParseLine(line);
    }
}

void TCompilerResults::ParseUsageLine(std::string_view line) {
    // Example: "16F877,120,30,20" gives Device "16F877", ProgramUsed 120, VariablesUsed 30,
    // Frequency 20. A missing field keeps its value, which LoadText has cleared to 0.
    std::string_view s = plat::trimView(line);
    size_t comma = s.find(',');
    // Without any comma there is no device, and the whole text is the frequency field.
    Device = comma == std::string_view::npos ? std::string() : std::string(s.substr(0, comma));
    if (comma != std::string_view::npos)
        s.remove_prefix(comma + 1);
    comma = s.find(',');
    if (comma != std::string_view::npos) {
        ProgramUsed = toIntOrZero(s.substr(0, comma));
        s.remove_prefix(comma + 1);
    }
    comma = s.find(',');
    if (comma != std::string_view::npos) {
        VariablesUsed = toIntOrZero(s.substr(0, comma));
        s.remove_prefix(comma + 1);
    }
    if (!plat::trimView(s).empty())
        Frequency = toIntOrZero(s);
}

void TCompilerResults::ParseAssembler(std::string_view text) {
    static constexpr std::string_view kDefine = "#define ";
    struct Def {
        std::string_view name;
        int32_t* value;
    };
    const Def defs[] = {{"_maxram", &RamSize}, {"_maxmem", &ProgramSize}, {"_core", &Core}};
    for (const std::string& raw : plat::splitLines(text)) {
        // A define read as 0 does not count as found, so the search goes on.
        if (RamSize > 0 && ProgramSize > 0 && Core > 0)
            break;
        // Lowered so that "#define _MAXRAM 368" matches; only the first matching define of a line
        // is taken.
        const std::string l = plat::toLowerAscii(plat::trimLeft(raw));
        for (const Def& d : defs) {
            std::string full = std::string(kDefine) + std::string(d.name);
            size_t p = l.find(full);
            if (p == std::string::npos)
                continue;
            *d.value = toIntOrZero(std::string_view(l).substr(p + full.size()));
            break;
        }
    }
}

void TCompilerResults::SetCancelled() {
    // Clear empties ResultsFile too, so it is kept and put back.
    std::string file = ResultsFile;
    Clear();
    ResultsFile = file;
    Cancelled = true;
}

void TCompilerResults::AddError(const std::string& message) {
    TResultsItem item;
    item.SetKind(ResultsKind::Error);
    item.Message = message;
    Items.push_back(std::move(item));
    HasErrors = true;
}

void TCompilerResults::Load(const std::string& sourceFile) {
    const std::string results = ResultsFileName(sourceFile);
    std::optional<std::string> bytes;
    // A results file that exists but cannot be read loads as empty text and keeps its name; a
    // missing one leaves the name empty.
    if (plat::fileExists(results))
        bytes = plat::readFile(results);
    if (bytes)
        LoadText(sourceFile, results, std::move(*bytes));
    else
        LoadText(sourceFile, plat::fileExists(results) ? results : std::string(), {});
}

void TCompilerResults::LoadText(const std::string& sourceFile, const std::string& resultsFile,
                                std::string text) {
    Clear();
    // ResolveOnDisk stands in only while parsing; a caller's resolver, or its absence, is put back
    // afterwards.
    TFileResolver saved = m_resolver;
    if (!m_resolver)
        m_resolver = &TCompilerResults::ResolveOnDisk;
    ResultsFile = resultsFile;
    ParseResults(text);
    m_resolver = std::move(saved);
    // text is moved into m_text only after parsing and loadUsage have read it.
    if (!HasErrors)
        loadUsage(sourceFile, text);
    m_text = std::move(text);
}

void TCompilerResults::LoadUsage(const std::string& sourceFile) {
    loadUsage(sourceFile, plat::readFile(ResultsFileName(sourceFile)).value_or(std::string()));
}

void TCompilerResults::loadUsage(const std::string& sourceFile, std::string_view resultsText) {
    const std::string hex = DerivedFileName(sourceFile, ".hex");
    // HexDate stays 0 without a HEX file or with a time that is not positive.
    if (auto t = plat::fileModTime(hex); t && plat::fileExists(hex))
        HexDate = *t > 0 ? *t : 0;
    // Only the first line carries usage; it ends at the first CR or LF.
    if (!resultsText.empty())
        ParseUsageLine(resultsText.substr(0, resultsText.find_first_of("\r\n")));
    const std::string assembler = DerivedFileName(sourceFile, ".ASM");
    if (auto bytes = plat::readFile(assembler))
        ParseAssembler(*bytes);
}

void TCompilerResults::CopyToIncludes() const {
    if (ResultsFile.empty())
        return;
    // Each other file base is handled once; the base of the results file itself, that of the
    // source, is never copied over.
    const std::string resultsBase = lowerBase(ResultsFile);
    std::set<std::string> handled;
    for (const TResultsItem& item : Items) {
        const std::string base = lowerBase(item.FileName);
        if (base == resultsBase || !handled.insert(base).second)
            continue;
        // ResultsFile is checked again for each item, so a copy stops being made once it is gone.
        if (plat::trimView(item.FileName).empty() || !plat::fileExists(ResultsFile))
            continue;
        // A results line names where the copy goes: only beside a file that really exists, and
        // only beside a BASIC source of the program's own folder tree.
        if (!plat::fileExists(item.FileName) ||
            !plat::mayDeriveFilesBeside(item.FileName, ResultsFile))
            continue;
        // The text as read: the file is not read again (it is the same file).
        (void)plat::replaceFileAtomic(DerivedFileName(item.FileName, ".TDE"), m_text);
    }
}
