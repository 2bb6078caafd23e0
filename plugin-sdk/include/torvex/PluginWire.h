#pragma once
// The wire format of the plug-in channel, shared by the environment and by plug-ins: message
// numbers, command and notification codes, the names and sizes of the shared blocks, the value
// encoding inside a block, and the layouts of the directory block and of the replies that hold
// more than one value. Pure code over bytes: nothing here touches a file, a block or a socket.
//
// docs/plugins.md describes the same format for authors who write a plug-in in another
// language.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvex {

// ---- message numbers ----

/// Plug-in to environment: run the start-up values again and rewrite the startup file.
inline constexpr uint32_t PluginRefreshMessage = 1025;
/// Environment to a plug-in's registered window: wParam is the notification code.
inline constexpr uint32_t PluginNotifyMessage = 1224;
/// Environment to every window of a plug-in that registered none.
inline constexpr uint32_t PluginActivateMessage = 1034;
inline constexpr uint32_t PluginDocumentMessage = 1035;
inline constexpr uint32_t PluginCompiledMessage = 1036;
/// The registered message names of the two command messages (numbers come from registration).
inline constexpr const char* PluginGetMessageName = "01112004_WM_PLG_UPDATE_GET";
inline constexpr const char* PluginSetMessageName = "01112004_WM_PLG_UPDATE_SET";
/// The registered message that asks a window (a plug-in) to close.
inline constexpr const char* PluginCloseMessageName = "TVX_WM_CLOSE";

/// The result the environment gives a GET, SET or refresh message: it acted on it (and wrote
/// the reply, for codes that have one), or it ignored it (unknown code or sender, no active
/// document, malformed arguments); the block then holds what it held before.
inline constexpr int64_t CommandHandled = 1;
inline constexpr int64_t CommandIgnored = 0;

// ---- named objects ----

inline constexpr const char* PluginDirectoryBlockName = "PluginManagerGIB";
inline constexpr int32_t PluginDirectoryBlockSize = 65535;
inline constexpr int32_t PluginBlockSize = 4095;
/// Guards reading and writing of plug-in definition files.
inline constexpr const char* PluginDefinitionMutexName = "MUTEX_ZNPLUGIN";
/// "PIB_" + id: the command block of one plug-in process.
std::string PluginBlockName(int32_t pluginId);
/// "Mutex_" + id: guards the startup, data and selection files of one plug-in process.
std::string PluginMutexName(int32_t pluginId);

// ---- codes ----

enum class TGetCode : int32_t {
    Ping = 0x8000,
    Redirect = 0x8001,
    AppFolder = 0x8002,
    CompilerFolder = 0x8003,
    PluginFolder = 0x8004,
    ActiveDocument = 0x8005,
    DocumentInfo = 0x8006,
    PagePath = 0x8007,
    PageCount = 0x8008,
    IncludeFile = 0x8009,
    IncludeCount = 0x800A,
    ActiveText = 0x800B,
    ActiveRtf = 0x800C,
    Selection = 0x800D,
    Caret = 0x800E,
    VisibleLines = 0x800F,
    CurrentProgrammer = 0x8010,
    ProgrammerInfo = 0x8011,
    ProgrammerChoiceCount = 0x8012,
    ProgrammerChoice = 0x8013,
    PluginRedirect = 0x8014,
    PluginRedirectName = 0x8015,
    Folder = 0x8100,
    ActiveDevice = 0x8101,
    Busy = 0xF000,
};

enum class TSetCode : int32_t {
    RegisterWindow = 1,
    ActivateDocument = 2,
    OpenDocument = 3,
    ClearDocument = 4,
    InsertHeader = 5,
    InsertText = 6,
    InsertTextAt = 7,
    ReplaceText = 8,
    Select = 9,
    MoveCaret = 10,
    TopLine = 11,
    VersionEnabled = 12,
    Version = 13,
    SavePage = 14,
    AddLineColor = 15,
    RemoveLineColor = 16,
    ClearLineColors = 17,
    Compile = 18,
    Program = 20,
    SelectProgrammer = 21,
    OpenFile = 23,
    ClosePage = 24,
    CloseAll = 25,
    CompileAnswer = 256,
    ProgrammerAnswer = 257,
    ReloadPrompt = 258,
    BusyRequest = 0x7000,
    BusyRelease = 0x7001,
    UpdateCheck = 0x7002,
};

enum class TNotifyCode : int32_t {
    Reactivated = 1,
    PageChanged = 2,
    TextReloaded = 3,
    CompileSucceeded = 4,
    CompileFailed = 5,
    DeviceChanged = 6,
    OscChanged = 7,
    SelectionChanged = 8,
    ProgrammerChanged = 9,
    ProgrammerInstalled = 10,
    ProgrammerDeleted = 11,
    VersionChanged = 12,
    CompileStarting = 256,
    ProgrammerStarting = 257,
};

/// SET codes the environment may answer only after a while: those that change pages or their
/// text, or start a compilation or programming, wait while a compilation runs, and some ask the
/// user first (saving, closing).
bool SetCodeMayWait(int32_t code);

/// The folder kinds of GET 0x8100.
enum class TFolderKind : int32_t {
    App = 0,
    Compiler = 1,
    Plugin = 2,
    UserPlugin = 3,
    UserLibrary = 4,
};

/// Status byte of replies that begin with "byte 1 and ...": the values follow in full, or the
/// reply did not fit in the block and was cut (see TBlockWriter).
inline constexpr uint8_t ReplyFound = 1;
inline constexpr uint8_t ReplyNotFound = 0;
inline constexpr uint8_t ReplyFoundCut = 2;

// ---- values inside a block ----

/// Reads values packed from offset 0: integers are 4 bytes little-endian signed, bytes are
/// single bytes, strings are 8-bit characters up to a 0 byte. A read never goes past the end
/// of the bytes: an integer or byte that is not all there reads as 0, a string without its 0
/// byte reads up to the end; either makes Ok() false from then on.
class TBlockReader {
public:
    explicit TBlockReader(std::string_view bytes) : m_bytes(bytes) {}
    int32_t Integer();
    uint8_t Byte();
    std::string String();
    bool Ok() const { return m_ok; }
    size_t Position() const { return m_pos; }

private:
    std::string_view m_bytes;
    size_t m_pos = 0;
    bool m_ok = true;
};

/// Packs values for a block of a fixed capacity. A value that does not fit whole in the room
/// left is not written, and neither is any value after it (Cut() becomes true): a reply is cut
/// at a value boundary, never inside a value. A string is written up to its first 0 byte, since
/// the format cannot carry one.
class TBlockWriter {
public:
    explicit TBlockWriter(size_t capacity) : m_capacity(capacity) {}
    TBlockWriter& Integer(int32_t value);
    TBlockWriter& Byte(uint8_t value);
    TBlockWriter& String(std::string_view text);
    /// Overwrites a byte already written (a status byte that must say "cut").
    void PatchByte(size_t offset, uint8_t value);
    bool Cut() const { return m_cut; }
    size_t Capacity() const { return m_capacity; }
    const std::string& Bytes() const { return m_bytes; }

private:
    bool room(size_t n);
    std::string m_bytes;
    size_t m_capacity;
    bool m_cut = false;
};

// ---- small replies ----

/// GET 0x800E: caret column and line.
struct TPoint {
    int32_t Column = 0;
    int32_t Line = 0;
    bool operator==(const TPoint&) const = default;
};

/// GET 0x800F: the top visible line and the number of visible lines.
struct TVisibleLines {
    int32_t TopLine = 0;
    int32_t Count = 0;
    bool operator==(const TVisibleLines&) const = default;
};

// ---- the directory block ----

struct TDirectoryEntry {
    int32_t ProcessId = 0;
    int32_t PluginID = 0;
    std::string MutexName;
    std::string BlockName;
    std::string DataFile;
    std::string SelectionFile;
    bool operator==(const TDirectoryEntry&) const = default;
};

struct TPluginDirectory {
    int32_t ManagerID = 0;
    std::vector<TDirectoryEntry> Entries;
    bool operator==(const TPluginDirectory&) const = default;
};

/// The directory's bytes for a block of the given capacity. Entries that do not fit whole are
/// left out, and the count says how many were written.
std::string EncodeDirectory(const TPluginDirectory& dir,
                            size_t capacity = PluginDirectoryBlockSize);
/// Reads a directory; entries that the bytes do not hold whole are not returned (a count above
/// what the bytes can hold is never trusted).
TPluginDirectory DecodeDirectory(std::string_view bytes);

// ---- replies with several values ----

/// Reply of GET 0x8006 after its status byte.
struct TDocumentInfo {
    std::string Name; ///< file name without folder and extension
    std::string Path;
    std::string ZniFile;
    std::string AsmFile;
    std::string HexFile;
    std::string Device;
    bool Modified = false;
    /// 12, 14 or 16 for the outline's core kinds 0, 1 and 2; left out of the reply for any
    /// other kind.
    std::optional<int32_t> CoreWidth;
    int32_t Osc = 0;
    bool VersionEnabled = false;
    int32_t VersionMajor = 0;
    int32_t VersionMinor = 0;
    int32_t VersionRelease = 0;
    int32_t VersionBuild = 0;
    int32_t TextLength = 0; ///< length of the page's text + 1
    int32_t RtfLength = 0;  ///< length of the RTF form of the editor's text + 1
    bool operator==(const TDocumentInfo&) const = default;
};

/// The core width that GET 0x8006 reports for an outline's core kind, if any.
std::optional<int32_t> CoreWidthOfKind(int kind);

/// Writes the reply of GET 0x8006 (status byte included): 1 and the values, or 0 when info is
/// empty; 2 instead of 1 when the values did not all fit.
void EncodeDocumentInfo(TBlockWriter& w, const std::optional<TDocumentInfo>& info);
/// Reads that reply (nullopt for status 0; Cut tells that the environment cut it). The layout
/// leaves the core width out for an unknown core kind, so the integer in its place is taken as
/// the core width when it is 12, 14 or 16 and as the oscillator value otherwise.
struct TDocumentReply {
    std::optional<TDocumentInfo> Info;
    bool Cut = false;
};
TDocumentReply DecodeDocumentInfo(TBlockReader& r);

/// Reply of GET 0x8011 after its status byte.
struct TProgrammerInfo {
    std::string Path;
    std::string Filename;
    std::string Params;
    std::string Arguments; ///< the expanded argument text
    std::string Hook;
    bool operator==(const TProgrammerInfo&) const = default;
};
void EncodeProgrammerInfo(TBlockWriter& w, const std::optional<TProgrammerInfo>& info);
struct TProgrammerReply {
    std::optional<TProgrammerInfo> Info;
    bool Cut = false;
};
TProgrammerReply DecodeProgrammerInfo(TBlockReader& r);

/// The replies "byte 1 and string, or byte 0" (GET 0x8007, 0x8009, 0x8013).
void EncodeOptionalString(TBlockWriter& w, const std::optional<std::string>& text);
struct TStringReply {
    std::optional<std::string> Text;
    bool Cut = false;
};
TStringReply DecodeOptionalString(TBlockReader& r);

// ---- command arguments ----

/// The arguments of one command, as read from the block: at most one string, up to five
/// integers and one byte, in the order the code's layout gives.
struct TCommandArgs {
    std::string Text;
    int32_t Ints[5] = {};
    uint8_t Flag = 0;
};

/// Reads the arguments of a GET or SET code from the block's bytes; nullopt when the bytes do
/// not hold them whole (a string without its 0 byte). Codes without arguments, and codes this
/// environment does not know, give empty arguments.
std::optional<TCommandArgs> DecodeArguments(bool set, int32_t code, std::string_view block);

// ---- the startup file ----

/// The values of a plug-in's startup file (sections "STARTUP", "IDE", "PROJECT",
/// "PROGRAMMER_PLUGIN"). RuntimeFolder is this environment's addition: the folder of the named
/// objects, so that a plug-in never has to work it out.
struct TStartupValues {
    std::string MutexID;
    int32_t ManagerID = 0;
    int32_t PluginID = 0;
    std::string FileData;
    std::string FileSelected;
    std::string RuntimeFolder;
    std::string PathIDE;
    std::string PathCompiler;
    std::string PathPlugin;
    std::string PathPluginZNP;
    std::string FileZNI;
    std::string FileSource;
    std::string FileASM;
    std::string FileHEX;
    std::string Device;
    int32_t OSC = 0;
    bool HasProgrammerPlugin = false; ///< the "PROGRAMMER_PLUGIN" section is there
    std::string ProgrammerPluginName;
    bool PluginRedirect = false;
};

/// The startup file's bytes: existing (the file as it is, possibly empty) with the keys set.
/// While programming is redirected (redirected set) the section "PROGRAMMER" is erased and the
/// "PROGRAMMER_PLUGIN" keys are written; otherwise that section is left as it is.
std::string EncodeStartupFile(std::string_view existing, const TStartupValues& values,
                              bool redirected);
/// Reads a startup file (missing keys keep their defaults).
TStartupValues DecodeStartupFile(std::string_view bytes);

} // namespace torvex
