/*
 * Defines the byte layout that plugins and their host exchange, plus helpers that name each
 * plugin's shared block and mutex. TBlockWriter appends little-endian 32-bit integers, single
 * bytes and NUL-terminated strings within a fixed capacity, and TBlockReader reads them back in
 * the same order. The directory, the three reply kinds and the command arguments are each written
 * and read as a fixed field sequence. Writer overflow is sticky and reader failure is sticky, so
 * callers check Cut() or Ok() once after a run of fields rather than after each one. The startup
 * values travel separately, as an INI file.
 */
#include "torvex/PluginWire.h"

#include "platform/IniFile.h"

#include <cstring>

namespace torvex {

// The name is built from the decimal id, so plugin 7 gets "PIB_7"; PluginMutexName gives the same
// id "Mutex_7".
std::string PluginBlockName(int32_t pluginId) {
    return "PIB_" + std::to_string(pluginId);
}
std::string PluginMutexName(int32_t pluginId) {
    return "Mutex_" + std::to_string(pluginId);
}

// Returns true for exactly the fifteen set codes listed below and false for every other value,
// including numbers that match no TSetCode.
bool SetCodeMayWait(int32_t code) {
    switch (static_cast<TSetCode>(code)) {
    case TSetCode::ActivateDocument:
    case TSetCode::OpenDocument:
    case TSetCode::ClearDocument:
    case TSetCode::InsertHeader:
    case TSetCode::InsertText:
    case TSetCode::InsertTextAt:
    case TSetCode::ReplaceText:
    case TSetCode::VersionEnabled:
    case TSetCode::Version:
    case TSetCode::SavePage:
    case TSetCode::Compile:
    case TSetCode::Program:
    case TSetCode::OpenFile:
    case TSetCode::ClosePage:
    case TSetCode::CloseAll:
        return true;
    default:
        return false;
    }
}

// ---- reader ----

int32_t TBlockReader::Integer() {
    // The second test catches a position already past the end, where the unsigned difference would
    // wrap to a huge value and pass the first test. On failure the position jumps to the end, so
    // every later read also fails.
    if (m_bytes.size() - m_pos < 4 || m_pos > m_bytes.size()) {
        m_ok = false;
        m_pos = m_bytes.size();
        return 0;
    }
    const auto* p = reinterpret_cast<const uint8_t*>(m_bytes.data() + m_pos);
    // The bytes are taken as little-endian: 01 02 00 00 gives 0x0201, which is 513.
    uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    m_pos += 4;
    return static_cast<int32_t>(v);
}

uint8_t TBlockReader::Byte() {
    if (m_pos >= m_bytes.size()) {
        m_ok = false;
        return 0;
    }
    return static_cast<uint8_t>(m_bytes[m_pos++]);
}

// Reads up to the next NUL and steps past it, so two strings in a row sit back to back with one
// terminator each.
std::string TBlockReader::String() {
    if (m_pos >= m_bytes.size()) {
        m_ok = false;
        return {};
    }
    std::string_view rest = m_bytes.substr(m_pos);
    size_t end = rest.find('\0');
    // Without a terminator the rest of the block is still returned, but Ok() turns false and the
    // position moves to the end.
    if (end == std::string_view::npos) {
        m_ok = false;
        m_pos = m_bytes.size();
        return std::string(rest);
    }
    m_pos += end + 1;
    return std::string(rest.substr(0, end));
}

// ---- writer ----

bool TBlockWriter::room(size_t n) {
    // m_cut is sticky: once one field fails to fit, every later field is dropped too, even a
    // smaller one that would fit. The last test guards the unsigned subtraction when the buffer is
    // already over capacity.
    if (m_cut || m_capacity - m_bytes.size() < n || m_bytes.size() > m_capacity) {
        m_cut = true;
        return false;
    }
    return true;
}

TBlockWriter& TBlockWriter::Integer(int32_t value) {
    if (room(4)) {
        uint32_t v = static_cast<uint32_t>(value);
        for (int i = 0; i < 4; ++i)
            m_bytes += static_cast<char>(v >> (8 * i));
    }
    return *this;
}

TBlockWriter& TBlockWriter::Byte(uint8_t value) {
    if (room(1))
        m_bytes += static_cast<char>(value);
    return *this;
}

TBlockWriter& TBlockWriter::String(std::string_view text) {
    // Text stops at its first embedded NUL, because the reader would end the string there. find
    // returns npos when there is none, and min then keeps the full length.
    text = text.substr(0, std::min(text.size(), text.find('\0')));
    // The extra byte is the terminator, so an empty string still costs one byte.
    if (room(text.size() + 1)) {
        m_bytes.append(text);
        m_bytes += '\0';
    }
    return *this;
}

// An offset outside what has been written is ignored, so patching a status byte that was never
// emitted does nothing.
void TBlockWriter::PatchByte(size_t offset, uint8_t value) {
    if (offset < m_bytes.size())
        m_bytes[offset] = static_cast<char>(value);
}

// ---- directory ----

std::string EncodeDirectory(const TPluginDirectory& dir, size_t capacity) {
    TBlockWriter w(capacity);
    w.Integer(dir.ManagerID);
    // This holds bytes 4 to 7 until the number of entries actually written is known.
    w.Integer(0); // the count, set below
    // If even the eight-byte header does not fit, the result is an empty string.
    if (w.Cut())
        return w.Bytes().substr(0, 0);
    std::string out = w.Bytes();
    int32_t written = 0;
    for (const auto& e : dir.Entries) {
        // Each entry goes into its own writer sized to the space left, so an entry that overflows
        // is discarded before any of it reaches out.
        TBlockWriter entry(capacity - out.size());
        entry.Integer(e.ProcessId)
            .Integer(e.PluginID)
            .String(e.MutexName)
            .String(e.BlockName)
            .String(e.DataFile)
            .String(e.SelectionFile);
        if (entry.Cut())
            break; // an entry is written whole or not at all
        out += entry.Bytes();
        ++written;
    }
    // The count is stored little-endian over the placeholder. It counts only the entries kept, so
    // a reader never expects more entries than are present.
    uint32_t n = static_cast<uint32_t>(written);
    for (int i = 0; i < 4; ++i)
        out[4 + i] = static_cast<char>(n >> (8 * i));
    return out;
}

TPluginDirectory DecodeDirectory(std::string_view bytes) {
    TPluginDirectory dir;
    TBlockReader r(bytes);
    dir.ManagerID = r.Integer();
    int32_t count = r.Integer();
    if (!r.Ok())
        return dir;
    // Each entry takes at least 12 bytes, so a count beyond that is never believed.
    for (int32_t i = 0; i < count && r.Position() + 12 <= bytes.size(); ++i) {
        TDirectoryEntry e;
        e.ProcessId = r.Integer();
        e.PluginID = r.Integer();
        e.MutexName = r.String();
        e.BlockName = r.String();
        e.DataFile = r.String();
        e.SelectionFile = r.String();
        // An entry cut short partway is dropped, and decoding ends there with the entries read so
        // far.
        if (!r.Ok())
            break;
        dir.Entries.push_back(std::move(e));
    }
    return dir;
}

// ---- replies ----

std::optional<int32_t> CoreWidthOfKind(int kind) {
    // Kind 0, 1 and 2 map to widths 12, 14 and 16. Any other kind has no width, so
    // EncodeDocumentInfo leaves that field out.
    switch (kind) {
    case 0:
        return 12;
    case 1:
        return 14;
    case 2:
        return 16;
    default:
        return std::nullopt;
    }
}

namespace {

/// "byte 1 and values": the status byte says 2 when the values did not all fit.
void markCut(TBlockWriter& w, size_t statusAt) {
    // The status byte is patched only after every field has been attempted, because cutting may
    // happen at any field.
    if (w.Cut())
        w.PatchByte(statusAt, ReplyFoundCut);
}

} // namespace

void EncodeDocumentInfo(TBlockWriter& w, const std::optional<TDocumentInfo>& info) {
    if (!info) {
        w.Byte(ReplyNotFound);
        return;
    }
    // The offset of the status byte is recorded before it is written so that markCut can overwrite
    // it in place.
    const size_t status = w.Bytes().size();
    w.Byte(ReplyFound)
        .String(info->Name)
        .String(info->Path)
        .String(info->ZniFile)
        .String(info->AsmFile)
        .String(info->HexFile)
        .String(info->Device)
        .Byte(info->Modified ? 1 : 0);
    // The core width is written only when present, so the next integer is either the width or Osc.
    if (info->CoreWidth)
        w.Integer(*info->CoreWidth);
    w.Integer(info->Osc)
        .Byte(info->VersionEnabled ? 1 : 0)
        .Integer(info->VersionMajor)
        .Integer(info->VersionMinor)
        .Integer(info->VersionRelease)
        .Integer(info->VersionBuild)
        .Integer(info->TextLength)
        .Integer(info->RtfLength);
    markCut(w, status);
}

TDocumentReply DecodeDocumentInfo(TBlockReader& r) {
    TDocumentReply reply;
    uint8_t status = r.Byte();
    // A not-found status, or a block with no status byte, yields a reply with no Info. A status of
    // found or cut goes on to read the fields.
    if (status == ReplyNotFound || !r.Ok())
        return reply;
    reply.Cut = status == ReplyFoundCut;
    TDocumentInfo d;
    d.Name = r.String();
    d.Path = r.String();
    d.ZniFile = r.String();
    d.AsmFile = r.String();
    d.HexFile = r.String();
    d.Device = r.String();
    d.Modified = r.Byte() != 0;
    int32_t v = r.Integer();
    // The optional width is recognised by its value. 12, 14 or 16 is taken as the width, and the
    // integer after it as Osc. Any other value is Osc itself.
    if (v == 12 || v == 14 || v == 16) {
        d.CoreWidth = v;
        d.Osc = r.Integer();
    } else {
        d.Osc = v;
    }
    d.VersionEnabled = r.Byte() != 0;
    d.VersionMajor = r.Integer();
    d.VersionMinor = r.Integer();
    d.VersionRelease = r.Integer();
    d.VersionBuild = r.Integer();
    d.TextLength = r.Integer();
    d.RtfLength = r.Integer();
    reply.Info = std::move(d);
    return reply;
}

void EncodeProgrammerInfo(TBlockWriter& w, const std::optional<TProgrammerInfo>& info) {
    if (!info) {
        w.Byte(ReplyNotFound);
        return;
    }
    const size_t status = w.Bytes().size();
    w.Byte(ReplyFound)
        .String(info->Path)
        .String(info->Filename)
        .String(info->Params)
        .String(info->Arguments)
        .String(info->Hook);
    markCut(w, status);
}

TProgrammerReply DecodeProgrammerInfo(TBlockReader& r) {
    TProgrammerReply reply;
    uint8_t status = r.Byte();
    if (status == ReplyNotFound || !r.Ok())
        return reply;
    // Cut reports that the sender ran out of room. The strings read after it may then be missing
    // or empty.
    reply.Cut = status == ReplyFoundCut;
    TProgrammerInfo p;
    p.Path = r.String();
    p.Filename = r.String();
    p.Params = r.String();
    p.Arguments = r.String();
    p.Hook = r.String();
    reply.Info = std::move(p);
    return reply;
}

void EncodeOptionalString(TBlockWriter& w, const std::optional<std::string>& text) {
    if (!text) {
        w.Byte(ReplyNotFound);
        return;
    }
    const size_t status = w.Bytes().size();
    // A present but empty string still writes the found status and one NUL, which the reader can
    // tell apart from not found.
    w.Byte(ReplyFound).String(*text);
    markCut(w, status);
}

TStringReply DecodeOptionalString(TBlockReader& r) {
    TStringReply reply;
    uint8_t status = r.Byte();
    if (status == ReplyNotFound || !r.Ok())
        return reply;
    reply.Cut = status == ReplyFoundCut;
    reply.Text = r.String();
    return reply;
}

// ---- command arguments ----

std::optional<TCommandArgs> DecodeArguments(bool set, int32_t code, std::string_view block) {
    // S string, I integer, B byte: the layout of each code's arguments.
    const char* layout = "";
    // The set flag decides whether code is looked up among the set codes or the get codes. A code
    // missing from its table keeps the empty layout.
    if (!set) {
        switch (static_cast<TGetCode>(code)) {
        case TGetCode::DocumentInfo:
        case TGetCode::IncludeCount:
        case TGetCode::ProgrammerInfo:
            layout = "S";
            break;
        case TGetCode::PagePath:
        case TGetCode::ProgrammerChoice:
        case TGetCode::Folder:
            layout = "I";
            break;
        case TGetCode::IncludeFile:
            layout = "SI";
            break;
        default:
            break;
        }
    } else {
        switch (static_cast<TSetCode>(code)) {
        case TSetCode::RegisterWindow:
        case TSetCode::TopLine:
        case TSetCode::RemoveLineColor:
            layout = "I";
            break;
        case TSetCode::ActivateDocument:
        case TSetCode::OpenDocument:
        case TSetCode::SavePage:
        case TSetCode::SelectProgrammer:
        case TSetCode::OpenFile:
        case TSetCode::ClosePage:
        case TSetCode::CloseAll:
            layout = "S";
            break;
        case TSetCode::InsertTextAt:
        case TSetCode::Select:
        case TSetCode::MoveCaret:
            layout = "II";
            break;
        case TSetCode::ReplaceText:
        case TSetCode::CompileAnswer:
        case TSetCode::ReloadPrompt:
            layout = "B";
            break;
        case TSetCode::VersionEnabled:
        case TSetCode::UpdateCheck:
            layout = "SB";
            break;
        case TSetCode::Version:
            layout = "SIIII";
            break;
        case TSetCode::AddLineColor:
            layout = "III";
            break;
        default:
            break;
        }
    }
    TBlockReader r(block);
    TCommandArgs args;
    int ints = 0;
    for (const char* p = layout; *p; ++p) {
        if (*p == 'S')
            args.Text = r.String();
        else if (*p == 'I')
            args.Ints[ints++] = r.Integer();
        else
            args.Flag = r.Byte();
    }
    // One short read anywhere rejects the whole argument set. An empty layout reads nothing and
    // returns default arguments.
    if (!r.Ok())
        return std::nullopt;
    return args;
}

// ---- startup file ----

std::string EncodeStartupFile(std::string_view existing, const TStartupValues& v, bool redirected) {
    TIniFile ini;
    // Writing starts from the existing bytes, so sections and keys not written here carry over as
    // they were loaded.
    ini.LoadFromBytes(existing);
    ini.WriteString("STARTUP", "MutexID", v.MutexID);
    ini.WriteInteger("STARTUP", "ManagerID", v.ManagerID);
    ini.WriteInteger("STARTUP", "PluginID", v.PluginID);
    ini.WriteString("STARTUP", "FileData", v.FileData);
    ini.WriteString("STARTUP", "FileSelected", v.FileSelected);
    ini.WriteString("STARTUP", "RuntimeFolder", v.RuntimeFolder);
    ini.WriteString("IDE", "PathIDE", v.PathIDE);
    ini.WriteString("IDE", "PathCompiler", v.PathCompiler);
    ini.WriteString("IDE", "PathPlugin", v.PathPlugin);
    ini.WriteString("IDE", "PathPluginZNP", v.PathPluginZNP);
    ini.WriteString("PROJECT", "FileZNI", v.FileZNI);
    ini.WriteString("PROJECT", "FileSource", v.FileSource);
    ini.WriteString("PROJECT", "FileASM", v.FileASM);
    ini.WriteString("PROJECT", "FileHEX", v.FileHEX);
    ini.WriteString("PROJECT", "Device", v.Device);
    ini.WriteInteger("PROJECT", "OSC", v.OSC);
    // When redirected, the PROGRAMMER section is removed and the PROGRAMMER_PLUGIN name and
    // redirect flag are written in its place. Otherwise both programmer sections are left as
    // loaded.
    if (redirected) {
        ini.EraseSection("PROGRAMMER");
        ini.WriteString("PROGRAMMER_PLUGIN", "Name", v.ProgrammerPluginName);
        ini.WriteBool("PROGRAMMER_PLUGIN", "PluginRedirect", v.PluginRedirect);
    }
    return ini.ToBytes();
}

TStartupValues DecodeStartupFile(std::string_view bytes) {
    TIniFile ini;
    ini.LoadFromBytes(bytes);
    TStartupValues v;
    // A missing key falls back to an empty string, 0 or false, so a missing or partial file still
    // decodes.
    v.MutexID = ini.ReadString("STARTUP", "MutexID", "");
    v.ManagerID = ini.ReadInteger("STARTUP", "ManagerID", 0);
    v.PluginID = ini.ReadInteger("STARTUP", "PluginID", 0);
    v.FileData = ini.ReadString("STARTUP", "FileData", "");
    v.FileSelected = ini.ReadString("STARTUP", "FileSelected", "");
    v.RuntimeFolder = ini.ReadString("STARTUP", "RuntimeFolder", "");
    v.PathIDE = ini.ReadString("IDE", "PathIDE", "");
    v.PathCompiler = ini.ReadString("IDE", "PathCompiler", "");
    v.PathPlugin = ini.ReadString("IDE", "PathPlugin", "");
    v.PathPluginZNP = ini.ReadString("IDE", "PathPluginZNP", "");
    v.FileZNI = ini.ReadString("PROJECT", "FileZNI", "");
    v.FileSource = ini.ReadString("PROJECT", "FileSource", "");
    v.FileASM = ini.ReadString("PROJECT", "FileASM", "");
    v.FileHEX = ini.ReadString("PROJECT", "FileHEX", "");
    v.Device = ini.ReadString("PROJECT", "Device", "");
    v.OSC = ini.ReadInteger("PROJECT", "OSC", 0);
    // HasProgrammerPlugin depends only on whether the section exists, whether or not its keys are
    // present.
    v.HasProgrammerPlugin = ini.SectionExists("PROGRAMMER_PLUGIN");
    v.ProgrammerPluginName = ini.ReadString("PROGRAMMER_PLUGIN", "Name", "");
    v.PluginRedirect = ini.ReadBool("PROGRAMMER_PLUGIN", "PluginRedirect", false);
    return v;
}

} // namespace torvex
