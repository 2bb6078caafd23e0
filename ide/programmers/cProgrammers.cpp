/*
 * Keeps the list of programmer definitions and a copy of the selected one, loads and saves both
 * under two settings keys, and turns the selected definition into an argument list. A definition's
 * Params template is cut into a command part and a bracketed option part. The command part is
 * split into arguments, its macros are replaced, and a hook program's path is put first. MPLAB
 * definitions go through MPLABLink instead, which writes a project whose path becomes the
 * argument. Current is a copy, so UpdateCurrent and SetPath change both it and the list entry.
 */
#include "programmers/cProgrammers.h"

#include "platform/FileUtil.h"
#include "platform/Folders.h"
#include "platform/SettingsStore.h"
#include "platform/TextUtil.h"

#include <algorithm>
#include <map>

namespace {

const char* const kAvailableKey = "AvailableProgrammer";
const char* const kCurrentKey = "CurrentProgrammer";

// Every control byte and the space count as blank. Bytes above 127 do not, because the cast makes
// them 128 to 255.
bool isBlankByte(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

/// The index a sub-key name stands for, when it is written as the list writes it.
std::optional<int> indexOfKeyName(std::string_view name) {
    // Only the plain spelling SaveToRegistry writes is accepted: "7" and "12" pass, while "07",
    // "x1" and names over nine digits fail, so n cannot overflow int.
    if (name.empty() || name.size() > 9 || (name.size() > 1 && name[0] == '0'))
        return std::nullopt;
    int n = 0;
    for (char c : name) {
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

/// The numbered sub-keys below the list key that are below count, in index order. Looking
/// them up by name rather than counting up to Count keeps a damaged Count from stalling.
std::vector<std::pair<int, std::string>> numberedKeys(const TSettingsStore& store,
                                                      const std::string& key, int32_t count) {
    // E.g. sub-keys "0", "2", "10" and "x" with count 3 give (0,"0") and (2,"2"). Sorting is by
    // number, so "10" would follow "2" if it were below count.
    std::vector<std::pair<int, std::string>> out;
    for (const auto& name : store.GetKeyNames(key))
        if (auto i = indexOfKeyName(name); i && *i < count)
            out.emplace_back(*i, name);
    std::sort(out.begin(), out.end());
    return out;
}

/// One piece of an argument: text from the template (where macros are still looked for) or
/// a macro's replacement (never looked at again).
struct Segment {
    std::string text;
    // Set once a segment holds a macro's value, so that later macros skip it.
    bool replaced = false;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Templates.

std::vector<std::string> SplitTemplateArguments(std::string_view text) {
    std::vector<std::string> args;
    std::string cur;
    // inArg records that an argument has started, so a lone "" still yields one empty argument.
    bool inArg = false;
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quoted) {
            if (c == '"') {
                // Inside quotes, two quotes make one literal quote, e.g. "a""b" gives a"b.
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    cur += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                cur += c;
            }
            continue;
        }
        if (c == '"') {
            quoted = true;
            // Opening a quote starts an argument even if it turns out empty.
            inArg = true;
        } else if (isBlankByte(c)) {
            // Runs of blanks produce no empty arguments, because only a started argument is
            // pushed.
            if (inArg)
                args.push_back(std::move(cur));
            cur.clear();
            inArg = false;
        } else {
            cur += c;
            inArg = true;
        }
    }
    // An unclosed quote ends at the end of the text, e.g. x "y z gives x and "y z".
    if (inArg)
        args.push_back(std::move(cur));
    return args;
}

bool IsValidDeviceName(std::string_view device) {
    // Accepts 1 to 32 ASCII letters and digits, so "PIC16F877" passes while "16f-84", or any name
    // with a space, fails.
    if (device.empty() || device.size() > 32)
        return false;
    for (char c : device)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

TCommandLine ExpandTemplateArguments(std::vector<std::string> args, const TMacroValues& values) {
    // Both hex macros take HexFile and both asm macros take AsmFile. "$hex-filename$" never
    // matches inside "$long-hex-filename$", because there a dash, not a dollar sign, precedes
    // "hex".
    const std::pair<const char*, const std::string*> macros[] = {
        {"$target-device$", &values.TargetDevice}, {"$hex-filename$", &values.HexFile},
        {"$long-hex-filename$", &values.HexFile},  {"$asm-filename$", &values.AsmFile},
        {"$long-asm-filename$", &values.AsmFile},
    };
    std::vector<std::vector<Segment>> pieces;
    pieces.reserve(args.size());
    // Each argument starts as one unreplaced segment.
    for (auto& a : args)
        pieces.push_back({Segment{std::move(a), false}});

    TCommandLine out;
    for (const auto& [name, value] : macros) {
        const std::string_view macro = name;
        // done ends the search after the first hit across all arguments, so a macro written twice
        // keeps its second copy as plain text.
        bool done = false;
        for (auto& arg : pieces) {
            for (size_t s = 0; s < arg.size() && !done; ++s) {
                if (arg[s].replaced)
                    continue;
                const size_t at = arg[s].text.find(macro);
                if (at == std::string::npos)
                    continue;
                // The device is checked only when its macro is found, so a bad TargetDevice does
                // not matter in a template without it. On failure no arguments are returned.
                if (value == &values.TargetDevice && !IsValidDeviceName(*value)) {
                    out.Error = "Invalid device name";
                    return out;
                }
                // The hit splits its segment in three, e.g. "-p$target-device$x" with device
                // 18F452 becomes "-p", "18F452" (replaced) and "x". Later macros are then looked
                // for only in "-p" and "x".
                Segment before{arg[s].text.substr(0, at), false};
                Segment after{arg[s].text.substr(at + macro.size()), false};
                arg[s] = Segment{*value, true};
                // Inserting after at s+1 first keeps that position right. Inserting before at s
                // then moves the value to s+1.
                arg.insert(arg.begin() + long(s) + 1, std::move(after));
                arg.insert(arg.begin() + long(s), std::move(before));
                done = true;
            }
            if (done)
                break;
        }
    }
    // Segments are joined back, so a replacement holding blanks still neither adds nor splits an
    // argument.
    for (const auto& arg : pieces) {
        std::string joined;
        for (const auto& seg : arg)
            joined += seg.text;
        out.Arguments.push_back(std::move(joined));
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// The list.

TProgrammer::TProgrammer() {
    // BuildCommandLine calls this with the command part, macros unexpanded, as the option text.
    MPLABLink = [](std::string_view optionText, const std::string& hexFile,
                   const std::string& device) {
        TMPLAB mplab;
        mplab.OptionText = std::string(optionText);
        return mplab.WriteProject(hexFile, device);
    };
    // The default definition starts with the placeholder folder and a template that passes the HEX
    // file followed by -iprogram.
    Add(DefaultProgrammerName, NotDefinedPath, "", "$long-hex-filename$ -iprogram",
        DefaultProgrammerFilename);
    Select(DefaultProgrammerName);
}

void TProgrammer::LoadFromRegistry(const TSettingsStore& store) {
    const std::string listKey = SettingsKey(kAvailableKey);
    if (store.KeyExists(listKey)) {
        // Without a readable Count the stored list is ignored and the built-in one is kept.
        if (auto count = store.ReadInteger(listKey, "Count")) {
            Items.clear();
            // Only sub-keys named 0 to Count-1 are read. Gaps and extra keys are skipped.
            for (const auto& [index, name] : numberedKeys(store, listKey, *count)) {
                const std::string sub = listKey + "\\" + name;
                TProgrammerObject p;
                bool readable = true;
                // A value that exists but cannot be read as text drops the whole definition rather
                // than loading it half filled.
                auto read = [&](const char* value, std::string& into) {
                    if (!store.ValueExists(sub, value))
                        return; // a missing value reads as empty text
                    if (auto v = store.ReadString(sub, value))
                        into = *v;
                    else
                        readable = false;
                };
                read("DisplayName", p.DisplayName);
                read("Filename", p.Filename);
                read("Hook", p.Hook);
                read("Path", p.Path);
                read("Params", p.Params);
                if (readable)
                    Items.push_back(std::move(p));
            }
        }
    }
    // Whatever the settings say, the bootloader stays available: the options dialog refuses
    // to delete it, and the loader commands look for it by name.
    if (!Exists(DefaultProgrammerName)) {
        // A fresh TProgrammer supplies the same default definition the constructor builds, and it
        // goes in first.
        TProgrammer fresh;
        Items.insert(Items.begin(), fresh.Items.front());
    }

    const std::string currentKey = SettingsKey(kCurrentKey);
    if (!store.KeyExists(currentKey))
        return;
    // A missing name selects "", which finds only a definition with an empty name and otherwise
    // leaves Current unchanged. An unreadable name stops loading before the redirect is read.
    if (!store.ValueExists(currentKey, "DisplayName"))
        Select("");
    else if (auto name = store.ReadString(currentKey, "DisplayName"))
        Select(*name);
    else
        return;
    // When the flag is unreadable, neither the flag nor the redirect name changes.
    auto redirect = store.ReadBool(currentKey, "PluginRedirect");
    if (!redirect)
        return;
    PluginRedirect = *redirect;
    if (!store.ValueExists(currentKey, "PluginRedirectName"))
        PluginRedirectName.clear();
    else if (auto name = store.ReadString(currentKey, "PluginRedirectName"))
        PluginRedirectName = *name;
}

void TProgrammer::SaveToRegistry(TSettingsStore& store) const {
    const std::string listKey = SettingsKey(kAvailableKey);
    // Old numbered sub-keys are deleted first, so that a shorter list leaves no stale entries at
    // higher indexes.
    if (store.KeyExists(listKey)) {
        const int32_t oldCount = store.ReadInteger(listKey, "Count").value_or(0);
        for (const auto& [index, name] : numberedKeys(store, listKey, oldCount))
            store.DeleteKey(listKey + "\\" + name);
    }
    store.WriteInteger(listKey, "Count", int32_t(Items.size()));
    for (size_t i = 0; i < Items.size(); ++i) {
        // Sub-keys are written as plain decimal indexes, the only spelling indexOfKeyName accepts
        // when loading.
        const std::string sub = listKey + "\\" + std::to_string(i);
        const TProgrammerObject& p = Items[i];
        store.WriteString(sub, "DisplayName", p.DisplayName);
        store.WriteString(sub, "Filename", p.Filename);
        store.WriteString(sub, "Hook", p.Hook);
        store.WriteString(sub, "Path", p.Path);
        store.WriteString(sub, "Params", p.Params);
    }
    const std::string currentKey = SettingsKey(kCurrentKey);
    // Only Current's name is stored, and loading selects it by name from the list.
    store.WriteString(currentKey, "DisplayName", Current.DisplayName);
    store.WriteBool(currentKey, "PluginRedirect", PluginRedirect);
    store.WriteString(currentKey, "PluginRedirectName", PluginRedirectName);
}

void TProgrammer::Add(std::string_view displayName, std::string_view path, std::string_view hook,
                      std::string_view params, std::string_view filename) {
    TProgrammerObject p;
    p.DisplayName = std::string(displayName);
    p.Path = std::string(path);
    p.Hook = std::string(hook);
    p.Params = std::string(params);
    p.Filename = std::string(filename);
    Items.push_back(std::move(p));
}

bool TProgrammer::Select(std::string_view displayName) {
    const TProgrammerObject* p = FindByName(displayName);
    if (!p)
        return false;
    // Current becomes a copy: later list changes reach it only through UpdateCurrent or SetPath.
    Current = *p;
    return true;
}

const TProgrammerObject* TProgrammer::FindByName(std::string_view displayName) const {
    // Matching ignores case, and when names are duplicated the first one wins.
    for (const auto& p : Items)
        if (plat::iequals(p.DisplayName, displayName))
            return &p;
    return nullptr;
}

TProgrammerObject* TProgrammer::FindByName(std::string_view displayName) {
    for (auto& p : Items)
        if (plat::iequals(p.DisplayName, displayName))
            return &p;
    return nullptr;
}

bool TProgrammer::Delete(std::string_view displayName) {
    // The bootloader commands and the options dialog rely on the default definition.
    if (plat::iequals(displayName, DefaultProgrammerName))
        return false;
    auto it = std::find_if(Items.begin(), Items.end(), [&](const TProgrammerObject& p) {
        return plat::iequals(p.DisplayName, displayName);
    });
    // An unknown name changes nothing.
    if (it == Items.end())
        return false;
    // Selecting copies into Current and leaves the list as it is, so it stays valid.
    if (plat::iequals(it->DisplayName, Current.DisplayName))
        Select(DefaultProgrammerName);
    Items.erase(it);
    // Current is a copy: it must still name a definition of the list.
    if (!Exists(Current.DisplayName))
        Select(DefaultProgrammerName);
    return true;
}

void TProgrammer::GetNames(std::vector<std::string>& list) const {
    // Appends to list without clearing it first.
    for (const auto& p : Items)
        list.push_back(p.DisplayName);
}

void TProgrammer::UpdateCurrent(std::string_view path, std::string_view filename,
                                std::string_view params) {
    TProgrammerObject* p = FindByName(Current.DisplayName);
    // When Current's name is no longer in the list, nothing changes, not even Current.
    if (!p)
        return;
    p->Path = std::string(path);
    p->Filename = std::string(filename);
    p->Params = std::string(params);
    Current = *p;
}

void TProgrammer::SetPath(std::string_view path) {
    // Current is set even when no list entry carries its name.
    Current.Path = std::string(path);
    if (TProgrammerObject* p = FindByName(Current.DisplayName))
        p->Path = std::string(path);
}

bool TProgrammer::HasHook() const {
    // A hook made only of blanks counts as no hook.
    return !plat::trimView(Current.Hook).empty();
}

std::string TProgrammer::HookFolder() {
    return GetAppFolder() + "/ProgrammerHook";
}

std::string TProgrammer::LoaderFallbackFolder() {
    return GetAppFolder() + "/ZNLoader";
}

bool TProgrammer::CurrentIsMPLAB() const {
    return IsMPLABFileName(Current.Filename);
}

bool TProgrammer::LoaderCommandsEnabled() const {
    // The comparison is exact and case-sensitive, unlike Select and Delete, so a name in other
    // letter case turns these commands off.
    return !PluginRedirect && Current.DisplayName == DefaultProgrammerName;
}

// ---------------------------------------------------------------------------------------------
// The argument list.

TParamParts TProgrammer::SplitParams(std::string_view params) {
    TParamParts parts;
    const size_t open = params.find('[');
    // Both brackets must appear somewhere in the text. Otherwise the whole text, untrimmed, is the
    // command.
    if (open == std::string_view::npos || params.find(']') == std::string_view::npos) {
        parts.Command = std::string(params);
        return parts;
    }
    // E.g. "$hex-filename$ -x [alt+P]" gives the command "$hex-filename$ -x" and the options
    // "alt+P".
    parts.Command = plat::trim(params.substr(0, open));
    // The closing bracket is searched only after the opening one, so "a]b[c" gives the command
    // "a]b" and empty options.
    const size_t close = params.find(']', open + 1);
    if (close != std::string_view::npos)
        parts.Options = plat::trim(params.substr(open + 1, close - open - 1));
    return parts;
}

TCommandLine TProgrammer::BuildCommandLine() const {
    const TParamParts parts = SplitParams(Current.Params);
    TCommandLine line;
    if (CurrentIsMPLAB()) {
        // MPLAB reads its settings from a project file: the macros travel unexpanded in the
        // option text, and the program gets the project's path.
        TMPLABProject project;
        // Preset so that an unset MPLABLink ends with this error. A set link's result replaces it
        // entirely.
        project.Error = "Unable to create the MPLAB project";
        if (MPLABLink)
            project = MPLABLink(" " + parts.Command, HexFile, TargetDevice);
        if (!project.ok()) {
            line.Error = project.Error;
            return line;
        }
        line.Arguments.push_back(project.Path);
    } else {
        TMacroValues values;
        values.TargetDevice = TargetDevice;
        values.HexFile = HexFile;
        // The compiler writes its assembler file as ".ASM": use the spelling on disk.
        values.AsmFile = plat::ResolvePathCase(plat::changeFileExt(HexFile, ".asm"));
        line = ExpandTemplateArguments(SplitTemplateArguments(parts.Command), values);
        // An invalid device name returns here, before any hook path is added.
        if (!line.ok())
            return line;
    }
    // The hook path is put first after either branch, so an MPLAB project path or the expanded
    // arguments follow it.
    if (HasHook())
        line.Arguments.insert(line.Arguments.begin(),
                              plat::joinPath(Current.Path, Current.Filename));
    return line;
}
