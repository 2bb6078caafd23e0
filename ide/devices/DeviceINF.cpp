#include "devices/DeviceINF.h"

#include "platform/FileUtil.h"
#include "platform/Folders.h"
#include "platform/TextUtil.h"

#include <array>
#include <limits>

// ---- scanner ----

namespace {

// Scanner states, chosen by a token's first byte.
enum : uint8_t {
    stInvalid = 0,
    stIdent,
    stDigit,
    stString,
    stEqual,
    stDot,
    stComma,
    stLBracket,
    stRBracket,
    stStar,
    stEOL,
};

bool isLetter(uint8_t c) {
    return (c >= 'A' && c <= 'Z') || c == '_';
}
bool isDigit(uint8_t c) {
    return c >= '0' && c <= '9';
}

struct ReservedWord {
    std::string_view Word;
    int Code;
};
constexpr std::array<ReservedWord, 6> kReserved = {{{"PROTECT", tkProtect},
                                                    {"HARDWARE", tkHardware},
                                                    {"REGISTERS", tkRegisters},
                                                    {"BITNAMES", tkBitnames},
                                                    {"CORE", tkCore},
                                                    {"BANKS", tkBanks}}};

// A string token's text without its quotes; a token cut to the hand-over length may have lost
// its closing quote.
std::string unquote(std::string s) {
    if (!s.empty() && s.front() == '"')
        s.erase(0, 1);
    if (!s.empty() && s.back() == '"')
        s.pop_back();
    return s;
}

} // namespace

TDeviceINFScanner::TDeviceINFScanner() {
    StartState.fill(stInvalid);
    for (int c = 'A'; c <= 'Z'; ++c)
        StartState[static_cast<size_t>(c)] = stIdent;
    StartState['_'] = stIdent;
    for (int c = '0'; c <= '9'; ++c)
        StartState[static_cast<size_t>(c)] = stDigit;
    StartState['"'] = stString;
    StartState['='] = stEqual;
    StartState['.'] = stDot;
    StartState[','] = stComma;
    StartState['['] = stLBracket;
    StartState[']'] = stRBracket;
    StartState['*'] = stStar;
    StartState[13] = stEOL;
}

int TDeviceINFScanner::Get() {
    for (;;) {
        // Every control byte but the carriage return is a blank; the CR is the line's end.
        while (ch >= 1 && ch <= 32 && ch != 13)
            NextCh();
        if (ch != '\'')
            break;
        // A comment runs to the end of the line; the CR after it is still a token.
        while (ch != 13 && ch != 0)
            NextCh();
    }
    BeginToken();
    if (ch == 0)
        return tkEOF;
    int code = tkInvalid;
    switch (StartState[ch]) {
    case stIdent: {
        do
            NextCh();
        while (isLetter(ch) || isDigit(ch));
        EndToken();
        for (const ReservedWord& w : kReserved)
            if (LookSymEquals(w.Word))
                return w.Code;
        return tkIdentifier;
    }
    case stDigit:
        if (ch == '0') {
            NextCh();
            if (ch == 'X') {
                NextCh();
                EndToken();
                return tkZeroX;
            }
        }
        while (isDigit(ch))
            NextCh();
        code = tkInteger;
        break;
    case stString:
        NextCh();
        while (ch != '"' && ch != 13 && ch != 0)
            NextCh();
        if (ch == '"') {
            NextCh();
            code = tkString;
        } // a string broken by the line's end (or the text's) is an invalid token
        break;
    case stEqual:
        NextCh();
        code = tkEqual;
        break;
    case stComma:
        NextCh();
        code = tkComma;
        break;
    case stLBracket:
        NextCh();
        code = tkLBracket;
        break;
    case stRBracket:
        NextCh();
        code = tkRBracket;
        break;
    case stEOL:
        NextCh();
        code = tkEOL;
        break;
    case stDot:
        NextCh();
        code = tkDot;
        if (ch == '.') {
            NextCh();
            code = tkDotDot;
        }
        break;
    case stStar:
        NextCh();
        if (ch == '*') {
            NextCh();
            code = tkStarStar;
        }
        break;
    default:
        NextCh();
        break;
    }
    EndToken();
    return code;
}

// ---- grammar ----

TDeviceINF::TDeviceINF() : TCocoRGrammar(std::make_unique<TDeviceINFScanner>()) {}

bool TDeviceINF::startsItem() const {
    int s = CurrentInputSymbol;
    return s == tkIdentifier || s == tkStarStar || s == tkCore || s == tkBanks;
}

// File = Item SYNC EOL SYNC { Item SYNC EOL SYNC } EOF. The two synchronisation points of each
// line report and skip what follows an item up to the line's end, and then whatever cannot
// start the next item (the line ends of empty lines among it).
void TDeviceINF::StartProduction() {
    Name.clear();
    Register.clear();
    Value.clear();
    Hint.clear();
    Protected = false;
    IsBit = false;
    Text.clear();
    RangeLow.clear();
    RangeHigh.clear();
    InHardware = false;
    InBits = false;

    DeviceItem();
    while (CurrentInputSymbol != tkEOL && CurrentInputSymbol != tkEOF) {
        SynError(25);
        Get();
    }
    Expect(tkEOL);
    while (!startsItem() && CurrentInputSymbol != tkEOF) {
        SynError(26);
        Get();
    }
    while (startsItem()) {
        DeviceItem();
        while (CurrentInputSymbol != tkEOL && CurrentInputSymbol != tkEOF) {
            SynError(27);
            Get();
        }
        Expect(tkEOL);
        while (!startsItem() && CurrentInputSymbol != tkEOF) {
            SynError(28);
            Get();
        }
    }
    Expect(tkEOF);
}

void TDeviceINF::DeviceItem() {
    switch (CurrentInputSymbol) {
    case tkIdentifier:
        Get();
        Name = LexString();
        Hint.clear();
        Protected = false;
        Expect(tkEqual);
        RightHandSide();
        break;
    case tkStarStar:
        Get();
        ToggleRegister();
        Expect(tkStarStar);
        break;
    case tkCore:
    case tkBanks: {
        bool core = CurrentInputSymbol == tkCore;
        Get();
        if (CurrentInputSymbol == tkEqual)
            Get();
        Number();
        fire(core ? OnCore : OnBanks);
        break;
    }
    default:
        SynError(24);
        break;
    }
}

void TDeviceINF::ToggleRegister() {
    if (CurrentInputSymbol == tkHardware) {
        Get();
        Expect(tkRegisters);
        InHardware = true;
        InBits = false;
    } else if (CurrentInputSymbol == tkBitnames) {
        Get();
        InBits = true;
        InHardware = false;
    } else {
        SynError(23);
    }
}

void TDeviceINF::RightHandSide() {
    switch (CurrentInputSymbol) {
    case tkIdentifier:
        Get();
        Register = LexString();
        Expect(tkDot);
        Number();
        IsBit = true;
        if (CurrentInputSymbol == tkComma) {
            Get();
            ProtectOrHint();
        }
        if (InBits)
            fire(OnBit);
        break;
    case tkInteger:
    case tkZeroX:
        Number();
        IsBit = false;
        if (InHardware)
            fire(OnRegister);
        if (InBits)
            fire(OnBit);
        break;
    case tkString:
        Text.clear();
        RangeLow.clear();
        RangeHigh.clear();
        Get();
        Text = unquote(LexString());
        if (CurrentInputSymbol == tkComma) {
            Get();
            QualifierOrHint();
        }
        if (InBits)
            fire(OnField);
        break;
    default:
        SynError(22);
        break;
    }
}

void TDeviceINF::ProtectOrHint() {
    if (CurrentInputSymbol == tkLBracket) {
        Get();
        Expect(tkProtect);
        Protected = true;
        Expect(tkRBracket);
        if (CurrentInputSymbol == tkComma) {
            Get();
            HintProduction();
        }
    } else if (CurrentInputSymbol == tkString) {
        HintProduction();
    } else {
        SynError(21);
    }
}

void TDeviceINF::QualifierOrHint() {
    if (CurrentInputSymbol == tkLBracket) {
        Get();
        // A bound that is missing stays blank (so the field covers the whole register) rather
        // than taking the text of whatever token came before it.
        if (CurrentInputSymbol == tkInteger) {
            Get();
            RangeLow = LexString();
        } else {
            SynError(tkInteger);
        }
        Expect(tkDotDot);
        if (CurrentInputSymbol == tkInteger) {
            Get();
            RangeHigh = LexString();
        } else {
            SynError(tkInteger);
        }
        Expect(tkRBracket);
        if (CurrentInputSymbol == tkComma) {
            Get();
            HintProduction();
        }
    } else if (CurrentInputSymbol == tkString) {
        HintProduction();
    } else {
        SynError(20);
    }
}

void TDeviceINF::HintProduction() {
    if (CurrentInputSymbol == tkString) {
        Get();
        Hint = unquote(LexString());
    } else {
        SynError(tkString);
    }
}

// Number = integer | "0X" [integer] [identifier]. The scanner splits a hexadecimal number after
// "0X" into its leading digits and the rest; the parts are joined again here. A number that is
// missing leaves Value blank, so no event carries the number of an earlier line.
void TDeviceINF::Number() {
    Value.clear();
    if (CurrentInputSymbol == tkInteger) {
        Get();
        Value = LexString();
    } else if (CurrentInputSymbol == tkZeroX) {
        Get();
        std::string v = "0x";
        if (CurrentInputSymbol == tkInteger) {
            Get();
            v += LexString();
        }
        if (CurrentInputSymbol == tkIdentifier) {
            Get();
            v += LexString();
        }
        Value = std::move(v);
    } else {
        SynError(29);
    }
}

std::string TDeviceINF::ErrorMessage(int number, std::string_view text) const {
    static constexpr std::array<std::string_view, 30> kMessages = {
        "EOF expected",
        "TokenEOL expected",
        "TokenIdentifier expected",
        "TokenInteger expected",
        "TokenString expected",
        "\"0X\" expected",
        "\"=\" expected",
        "\".\" expected",
        "\",\" expected",
        "\"[\" expected",
        "\"]\" expected",
        "\"..\" expected",
        "\"PROTECT\" expected",
        "\"**\" expected",
        "\"HARDWARE\" expected",
        "\"REGISTERS\" expected",
        "\"BITNAMES\" expected",
        "\"CORE\" expected",
        "\"BANKS\" expected",
        "not expected",
        "invalid QualifierOrHint",
        "invalid ProtectOrHint",
        "invalid RightHandSide",
        "invalid ToggleRegister",
        "invalid DeviceItem",
        "this symbol not expected in DeviceINF",
        "this symbol not expected in DeviceINF",
        "this symbol not expected in DeviceINF",
        "this symbol not expected in DeviceINF",
        "invalid Number",
    };
    if (number >= 0 && number < static_cast<int>(kMessages.size()))
        return std::string(kMessages[static_cast<size_t>(number)]);
    return TCocoRGrammar::ErrorMessage(number, text);
}

// ---- files ----

void FilterDescription(std::vector<std::string>& lines) {
    bool info = false;
    bool registers = false;
    for (std::string& line : lines) {
        std::string u = plat::toUpperAscii(plat::trimView(line));
        if (info) {
            line = u;
        } else if (registers) {
            size_t at = u.find(" EQU ");
            line =
                at == std::string::npos ? std::string() : u.substr(0, at) + "=" + u.substr(at + 5);
        } else {
            line.clear();
        }
        if (u == "[INFOSTART]") {
            info = true;
        } else if (u == "[INFOEND]") {
            info = false;
        } else if (u == "[REGSTART]") {
            line = "** HARDWARE REGISTERS **";
            registers = true;
        } else if (u == "[REGEND]") {
            registers = false;
        }
    }
}

void ParseDescription(TDeviceINF& reader, std::string_view fileBytes) {
    std::vector<std::string> lines = plat::splitLines(fileBytes);
    FilterDescription(lines);
    reader.SourceStream() = plat::joinLinesCRLF(lines);
    reader.Parse();
}

void ParseBitNames(TDeviceINF& reader, std::string_view fileBytes) {
    reader.SourceStream() = plat::joinLinesCRLF(plat::splitLines(fileBytes));
    reader.Parse();
}

std::string DescriptionFileName(const std::string& includePath, const std::string& device) {
    std::string folder = plat::joinPath(includePath, "ppi");
    std::string withP = plat::ResolvePathCase(plat::joinPath(folder, "P" + device + ".ppi"));
    if (plat::fileExists(withP))
        return withP;
    return plat::ResolvePathCase(plat::joinPath(folder, device + ".ppi"));
}

std::string BitNameFileName(const std::string& pluginFolder, const std::string& device) {
    return plat::ResolvePathCase(
        plat::joinPath(plat::joinPath(pluginFolder, "CompilerBitnames"), "P" + device + ".bnf"));
}

std::string BitNameFileName(const std::string& device) {
    return BitNameFileName(GetPluginFolder(), device);
}

TDeviceLoadResult LoadDevice(TDeviceINF& reader, const std::string& descriptionPath,
                             const std::string& bitNamePath) {
    TDeviceLoadResult result;
    // The caller's OnBit handler is wrapped for the duration, to learn whether bit names came.
    struct Restore {
        TDeviceINF& reader;
        TDeviceINF::TDeviceINFEvent saved;
        ~Restore() { reader.OnBit = std::move(saved); }
    } restore{reader, reader.OnBit};
    reader.OnBit = [&result, &restore](const TDeviceINF& r) {
        result.BitNamesFound = true;
        if (restore.saved)
            restore.saved(r);
    };
    if (!descriptionPath.empty() && plat::fileExists(descriptionPath)) {
        if (auto bytes = plat::readFile(descriptionPath)) {
            result.DescriptionRead = true;
            ParseDescription(reader, *bytes);
        }
    }
    if (!result.BitNamesFound && !bitNamePath.empty() && plat::fileExists(bitNamePath)) {
        if (auto bytes = plat::readFile(bitNamePath)) {
            result.BitNameFileRead = true;
            ParseBitNames(reader, *bytes);
        }
    }
    return result;
}

int CoreFromValue(std::string_view value) {
    if (value == "12")
        return 0;
    if (value == "14")
        return 1;
    return 2;
}

std::pair<int, int> FieldRange(std::string_view low, std::string_view high) {
    constexpr int32_t kNone = std::numeric_limits<int32_t>::min();
    int32_t l = plat::StrToIntDef(low, kNone);
    int32_t h = plat::StrToIntDef(high, kNone);
    if (l == kNone || h == kNone)
        return {0, 7};
    return {l, h};
}
