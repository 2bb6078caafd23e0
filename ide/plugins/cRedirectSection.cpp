// The redirect section of a document's ".zni" file, and the byte-preserving section edits.

#include "plugins/cRedirectSection.h"

#include "platform/FileUtil.h"
#include "platform/IniFile.h"
#include "platform/TextUtil.h"

namespace {

// Only the first occurrence changes. ExpandFolderMacros ignores the result, so a missing macro
// leaves the text as it is.
bool replaceFirst(std::string& text, std::string_view what, std::string_view with) {
    const size_t at = text.find(what);
    if (at == std::string::npos)
        return false;
    text.replace(at, what.size(), with);
    return true;
}

// The folder must be followed by "/", so a folder that is only the start of a longer name does not
// match. Only the folder's characters are replaced and the slash stays. E.g. folder "/opt/p" turns
// "/opt/p/a.hex" into "$PLUGIN/a.hex". An empty folder returns early because it would match the
// first slash anywhere.
void collapseOne(std::string& text, const std::string& folder, std::string_view macro) {
    if (folder.empty())
        return;
    const size_t at = text.find(folder + "/");
    if (at != std::string::npos)
        text.replace(at, folder.size(), macro);
}

/// One line of the file with its own line end.
struct TRawLine {
    std::string_view Text;
    std::string_view End;
};

// Each line keeps its own terminator: CR LF, a lone CR or a lone LF; the last line's End may be
// empty. E.g. "a\r\nb\nc" gives ("a","\r\n"), ("b","\n"), ("c",""). The views point into bytes,
// which must outlive the result.
std::vector<TRawLine> rawLines(std::string_view bytes) {
    std::vector<TRawLine> lines;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t i = start;
        while (i < bytes.size() && bytes[i] != '\r' && bytes[i] != '\n')
            ++i;
        size_t end = i;
        if (i < bytes.size())
            end =
                (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ? i + 2 : i + 1;
        lines.push_back({bytes.substr(start, i - start), bytes.substr(i, end - i)});
        start = end;
    }
    return lines;
}

// Any trimmed line starting with '[' is a header. Its name is the text up to the first ']',
// trimmed, or the rest of the line when there is no ']'. E.g. "  [ Tool ] x" gives "Tool".
bool isHeader(std::string_view line, std::string* name = nullptr) {
    std::string_view t = plat::trimView(line);
    if (t.empty() || t[0] != '[')
        return false;
    if (name) {
        const size_t close = t.find(']');
        *name = plat::trim(t.substr(1, close == std::string_view::npos ? t.size() - 1 : close - 1));
    }
    return true;
}

// The part before the first '=' is trimmed and compared without regard to case. Comment and header
// lines never match, and a line without '=' matches when its whole trimmed text equals key.
bool isKey(std::string_view line, std::string_view key) {
    std::string_view t = plat::trimView(line);
    if (t.empty() || t[0] == ';' || t[0] == '[')
        return false;
    const size_t eq = t.find('=');
    return plat::iequals(plat::trimView(eq == std::string_view::npos ? t : t.substr(0, eq)), key);
}

/// Blank lines and comments at a section's end belong to what follows it.
bool isTrailer(std::string_view line) {
    std::string_view t = plat::trimView(line);
    return t.empty() || t[0] == ';';
}

/// The file's own line end (its first), CR LF for a file without one.
std::string lineEnd(const std::vector<TRawLine>& lines) {
    for (const auto& l : lines)
        if (!l.End.empty())
            return std::string(l.End);
    return "\r\n";
}

/// [header, end) of the first section of that name; nullopt when there is none.
std::optional<std::pair<size_t, size_t>> findSection(const std::vector<TRawLine>& lines,
                                                     std::string_view section) {
    // Only the first section with a matching name, compared without regard to case, is found. It
    // ends at the next header or at the end of the file, so later sections of the same name are
    // left alone.
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string name;
        if (!isHeader(lines[i].Text, &name) || !plat::iequals(name, section))
            continue;
        size_t end = i + 1;
        while (end < lines.size() && !isHeader(lines[end].Text))
            ++end;
        return std::make_pair(i, end);
    }
    return std::nullopt;
}

/// The lines [from, to) as bytes, the last one given a line end when it has none and more
/// follows.
void appendLines(std::string& out, const std::vector<TRawLine>& lines, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) {
        out += lines[i].Text;
        out += lines[i].End;
    }
}

// A new line is started when the text so far does not end with a line end. The file's own line end
// is used, so an empty file gets "[name]\r\n" and then the values.
void appendSection(std::string& out, const std::vector<TRawLine>& lines, std::string_view section,
                   const std::vector<std::pair<std::string, std::string>>& values) {
    const std::string eol = lineEnd(lines);
    if (!out.empty() && out.back() != '\n' && out.back() != '\r')
        out += eol;
    out += "[";
    out += section;
    out += "]";
    out += eol;
    for (const auto& [k, v] : values)
        out += k + "=" + v + eol;
}

} // namespace

// Each macro is replaced once, at its first place, in the order $PLUGIN, $IDE, $COMPILER. Later
// macros search the whole string, including folders inserted just before.
std::string ExpandFolderMacros(std::string_view text, const TPluginFolders& folders) {
    std::string s(text);
    replaceFirst(s, "$PLUGIN", folders.PluginFolder);
    replaceFirst(s, "$IDE", folders.AppFolder);
    replaceFirst(s, "$COMPILER", folders.CompilerFolder);
    return s;
}

// The plug-in folder is collapsed first. With AppFolder "/a" and PluginFolder "/a/p", "/a/p/x"
// becomes "$PLUGIN/x", and "/a/" is then no longer there for $IDE.
std::string CollapseFolderMacros(std::string_view text, const TPluginFolders& folders) {
    std::string s(text);
    collapseOne(s, folders.PluginFolder, "$PLUGIN");
    collapseOne(s, folders.AppFolder, "$IDE");
    collapseOne(s, folders.CompilerFolder, "$COMPILER");
    return s;
}

// Bytes before the header and from the section's trailing blank and comment lines onward are
// copied unchanged, and the header keeps its spelling. Every line in between, keys and comments
// alike, gives way to values. A missing section is appended at the end.
std::string ReplaceIniSection(std::string_view bytes, std::string_view section,
                              const std::vector<std::pair<std::string, std::string>>& values) {
    const std::vector<TRawLine> lines = rawLines(bytes);
    std::string out;
    const auto found = findSection(lines, section);
    if (!found) {
        out = std::string(bytes);
        appendSection(out, lines, section, values);
        return out;
    }
    const auto [header, end] = *found;
    // Blank lines and comments at the section's end lead to the next one: they stay.
    size_t keepFrom = end;
    // E.g. lines header, "A=1", "" and "; next" before the next header: keepFrom stops at the
    // blank line, so "" and "; next" stay before the next header.
    while (keepFrom > header + 1 && isTrailer(lines[keepFrom - 1].Text))
        --keepFrom;
    const std::string eol = lineEnd(lines);
    appendLines(out, lines, 0, header);
    out += lines[header].Text;
    // A header that was the file's last line without a terminator gets one, so the first value
    // starts on its own line.
    out += lines[header].End.empty() ? std::string_view(eol) : lines[header].End;
    for (const auto& [k, v] : values)
        out += k + "=" + v + eol;
    appendLines(out, lines, keepFrom, lines.size());
    return out;
}

// Only the first matching key line of the first matching section changes. Everything up to and
// including '=' is kept and the rest replaced, e.g. "  Key = old" becomes "  Key =new". A missing
// section is appended with the single value.
std::string SetIniValue(std::string_view bytes, std::string_view section, std::string_view key,
                        std::string_view value) {
    const std::vector<TRawLine> lines = rawLines(bytes);
    const std::string line = std::string(key) + "=" + std::string(value);
    std::string out;
    const auto found = findSection(lines, section);
    if (!found) {
        out = std::string(bytes);
        appendSection(out, lines, section, {{std::string(key), std::string(value)}});
        return out;
    }
    const auto [header, end] = *found;
    const std::string eol = lineEnd(lines);
    for (size_t i = header + 1; i < end; ++i) {
        if (!isKey(lines[i].Text, key))
            continue;
        appendLines(out, lines, 0, i);
        // The key keeps its spelling and its place in the line.
        const size_t eq = lines[i].Text.find('=');
        // A matching line without '=' is rewritten whole as key=value.
        out += eq == std::string_view::npos
                   ? line
                   : std::string(lines[i].Text.substr(0, eq + 1)) + std::string(value);
        out += lines[i].End;
        appendLines(out, lines, i + 1, lines.size());
        return out;
    }
    // A new key goes after the section's last real line, before its trailing blank and comment
    // lines. insertAt never falls below header + 1, so insertAt - 1 is a valid line.
    size_t insertAt = end;
    while (insertAt > header + 1 && isTrailer(lines[insertAt - 1].Text))
        --insertAt;
    appendLines(out, lines, 0, insertAt);
    // The line before was the file's last and had no terminator, so one is added before the new
    // key.
    if (lines[insertAt - 1].End.empty())
        out += eol;
    out += line;
    out += eol;
    appendLines(out, lines, insertAt, lines.size());
    return out;
}

// Param0, Param1 and so on are read until the first missing number, so a gap ends the list. E.g.
// Param0, Param1 and Param3 give two choices.
std::optional<TRedirectSection> ParseRedirectSection(std::string_view bytes,
                                                     std::string_view caption) {
    TIniFile ini;
    ini.LoadFromBytes(bytes);
    if (!ini.SectionExists(caption))
        return std::nullopt;
    TRedirectSection s;
    s.ParamValidate = ini.ReadBool(caption, "ParamValidate", false);
    s.PopUpName = ini.ReadString(caption, "PopUpName", "");
    s.PopUpImageIndex = ini.ReadInteger(caption, "PopUpImageIndex", -1);
    s.ParamDefaultName = ini.ReadString(caption, "ParamDefaultName", "");
    s.ParamFileValidate = ini.ReadBool(caption, "ParamFileValidate", false);
    s.ParamSelected = ini.ReadString(caption, "ParamSelected", "");
    for (int n = 0;; ++n) {
        const std::string key = "Param" + std::to_string(n);
        if (!ini.ValueExists(caption, key))
            break;
        s.Params.push_back(ini.ReadString(caption, key, ""));
    }
    return s;
}

// Works only when ParamValidate is set. The selection and each choice are expanded, checked for
// existence when ParamFileValidate is set, and collapsed again. The choices are renumbered from 0
// without gaps, e.g. a missing Param0 and an existing Param1 make Param1 the new Param0.
std::optional<std::string> NormaliseRedirectSection(std::string_view bytes,
                                                    std::string_view caption,
                                                    const TPluginFolders& folders,
                                                    const TFileExists& exists) {
    const auto s = ParseRedirectSection(bytes, caption);
    if (!s || !s->ParamValidate)
        return std::nullopt;
    std::string selected = ExpandFolderMacros(s->ParamSelected, folders);
    if (s->ParamFileValidate && !exists(selected))
        selected.clear();
    std::vector<std::pair<std::string, std::string>> values = {
        {"PopUpName", s->PopUpName},
        {"PopUpImageIndex", std::to_string(s->PopUpImageIndex)},
        {"ParamDefaultName", s->ParamDefaultName},
        {"ParamFileValidate", s->ParamFileValidate ? "1" : "0"},
        {"ParamSelected", CollapseFolderMacros(selected, folders)},
    };
    int n = 0;
    for (const auto& raw : s->Params) {
        const std::string choice = ExpandFolderMacros(raw, folders);
        if (s->ParamFileValidate && !exists(choice))
            continue;
        values.emplace_back("Param" + std::to_string(n++), CollapseFolderMacros(choice, folders));
    }
    // The rewritten bytes are returned even when they equal the input; the caller compares them.
    return ReplaceIniSection(bytes, caption, values);
}

// Blank choices are skipped, and a menu without choices or with a blank caption gives nullopt.
// Only Selected is checked for existence here; the choices are not.
std::optional<TRedirectMenu> RedirectMenuFromSection(std::string_view bytes,
                                                     std::string_view caption,
                                                     const TPluginFolders& folders,
                                                     const TFileExists& exists) {
    const auto s = ParseRedirectSection(bytes, caption);
    if (!s)
        return std::nullopt;
    TRedirectMenu m;
    for (const auto& raw : s->Params)
        if (!plat::trimView(raw).empty())
            m.Choices.push_back(ExpandFolderMacros(raw, folders));
    m.Caption = ExpandFolderMacros(s->PopUpName, folders);
    if (m.Choices.empty() || plat::trimView(m.Caption).empty())
        return std::nullopt;
    m.ImageIndex = s->PopUpImageIndex;
    m.DefaultName = ExpandFolderMacros(s->ParamDefaultName, folders);
    m.Selected = ExpandFolderMacros(s->ParamSelected, folders);
    if (s->ParamFileValidate && !exists(m.Selected))
        m.Selected.clear();
    return m;
}

// E.g. "C:\tools\prog.v2.hex" gives "prog.v2": the folder is cut at the last separator of either
// kind, and only the text after the last dot is dropped.
std::string RedirectChoiceCaption(std::string_view choice) {
    // Plug-ins written for other systems may name their files with backslashes.
    std::string name(choice);
    const size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name;
}

std::string RedirectZniFile(const std::string& document) {
    return plat::changeFileExt(document, ".zni");
}

// No .zni file is not an error, so the result is true. A failed read gives false with err set. The
// file is rewritten, atomically, only when normalising changed its bytes.
bool ValidateRedirectSection(const std::string& document, std::string_view caption,
                             const TPluginFolders& folders, std::string* err) {
    const std::string zni = RedirectZniFile(document);
    if (!plat::fileExists(zni))
        return true;
    const auto bytes = plat::readFile(zni, plat::kSettingsReadLimit, err);
    if (!bytes)
        return false;
    const auto normalised = NormaliseRedirectSection(
        *bytes, caption, folders, [](const std::string& p) { return plat::fileExists(p); });
    if (!normalised || *normalised == *bytes)
        return true;
    return plat::writeFileAtomic(zni, *normalised, err);
}

std::optional<TRedirectMenu> ReadRedirectMenu(const std::string& document, std::string_view caption,
                                              const TPluginFolders& folders) {
    // A missing or unreadable file gives nullopt, the same as a file without a usable section.
    const auto bytes = plat::readFile(RedirectZniFile(document), plat::kSettingsReadLimit);
    if (!bytes)
        return std::nullopt;
    return RedirectMenuFromSection(*bytes, caption, folders,
                                   [](const std::string& p) { return plat::fileExists(p); });
}

// The file must already exist. The choice is stored with its folders collapsed into macros, and
// unchanged bytes are not written again.
bool StoreRedirectChoice(const std::string& document, std::string_view caption,
                         std::string_view choice, const TPluginFolders& folders, std::string* err) {
    const std::string zni = RedirectZniFile(document);
    if (!plat::fileExists(zni)) {
        if (err)
            *err = zni + " does not exist";
        return false;
    }
    const auto bytes = plat::readFile(zni, plat::kSettingsReadLimit, err);
    if (!bytes)
        return false;
    const std::string updated =
        SetIniValue(*bytes, caption, "ParamSelected", CollapseFolderMacros(choice, folders));
    return updated == *bytes || plat::writeFileAtomic(zni, updated, err);
}
