#include "language/SymDatabaseParse.h"

#include "platform/TextUtil.h"

#include <array>
#include <vector>

namespace {

// Scanner start states.
enum : uint8_t {
    sNone = 0, // any byte that starts no token
    sIdent,
    sNumber,
    sString,
    sMinus,
    sSingle, // one-byte symbols
};

struct Reserved {
    std::string_view word;
    int code;
};

constexpr std::array<Reserved, 16> kReserved = {{
    {"CORE", ZndToken::Core},
    {"DATABASE", ZndToken::Database},
    {"DC12", ZndToken::DC12},
    {"DC14", ZndToken::DC14},
    {"DC16", ZndToken::DC16},
    {"DCALL", ZndToken::DCAll},
    {"DEVICE", ZndToken::Device},
    {"DEVICECORE", ZndToken::DeviceCore},
    {"END", ZndToken::End},
    {"ENDKEY", ZndToken::EndKey},
    {"HELP", ZndToken::Help},
    {"HIGHLIGHTER", ZndToken::Highlighter},
    {"HINT", ZndToken::Hint},
    {"KEY", ZndToken::Key},
    {"OSC", ZndToken::Osc},
    {"OVERRIDE", ZndToken::Override},
}};

bool isIdentByte(uint8_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Text between the quotes of a string token as LexString hands it over: the first and last
// byte are dropped, so a token cut at 512 bytes keeps 510 bytes of its value.
std::string unquote(const std::string& lex) {
    if (lex.size() < 2)
        return {};
    return lex.substr(1, lex.size() - 2);
}

} // namespace

// ---- scanner ----

TSymDatabaseParseScanner::TSymDatabaseParseScanner() {
    for (int c = 'A'; c <= 'Z'; ++c)
        StartState[c] = sIdent;
    StartState['_'] = sIdent;
    for (int c = '0'; c <= '9'; ++c)
        StartState[c] = sNumber;
    StartState['"'] = sString;
    StartState['-'] = sMinus;
    for (uint8_t c : {'=', '(', ')', ',', '[', ']'})
        StartState[c] = sSingle;
}

int TSymDatabaseParseScanner::Get() {
    for (;;) {
        while (ch >= 1 && ch <= 32)
            NextCh();
        if (ch != '\'' && ch != ';')
            break;
        while (ch != 0 && ch != 13 && ch != 10)
            NextCh();
    }
    BeginToken();
    if (ch == 0)
        return ZndToken::Eof;

    int code = ZndToken::Invalid;
    switch (StartState[ch]) {
    case sIdent:
        while (isIdentByte(ch))
            NextCh();
        EndToken();
        code = ZndToken::Identifier;
        for (const auto& r : kReserved)
            if (LookSymEquals(r.word)) {
                code = r.code;
                break;
            }
        return code;
    case sNumber:
        while (ch >= '0' && ch <= '9')
            NextCh();
        code = ZndToken::Number;
        break;
    case sString:
        NextCh();
        while (ch != '"' && ch != 13 && ch != 0)
            NextCh();
        if (ch == '"') {
            NextCh();
            code = ZndToken::String;
        }
        break;
    case sMinus:
        NextCh();
        if (ch == '>') {
            NextCh();
            code = ZndToken::Arrow;
        }
        break;
    case sSingle: {
        switch (ch) {
        case '=':
            code = ZndToken::Equal;
            break;
        case '(':
            code = ZndToken::LParen;
            break;
        case ')':
            code = ZndToken::RParen;
            break;
        case ',':
            code = ZndToken::Comma;
            break;
        case '[':
            code = ZndToken::LBracket;
            break;
        default:
            code = ZndToken::RBracket;
            break;
        }
        NextCh();
        break;
    }
    default:
        NextCh();
        break;
    }
    EndToken();
    return code;
}

// ---- grammar ----

TSymDatabaseParse::TSymDatabaseParse()
    : TCocoRGrammar(std::make_unique<TSymDatabaseParseScanner>()) {}

int TSymDatabaseParse::KindOfHighlighterWord(std::string_view word) {
    struct W {
        std::string_view word;
        int kind;
    };
    static constexpr W kWords[] = {
        {"keyword", SymKind::Keyword},
        {"keywordpreprocessor", SymKind::Preprocessor},
        {"keyworddeclare", SymKind::Declare},
        {"keywordasm", SymKind::AsmKeyword},
        {"keyworduser", SymKind::UserKeyword},
        {"keywordimportant", SymKind::Important},
        {"keywordmacro", SymKind::Macro},
        {"keywordinternalvariable", SymKind::InternalVariable},
        // Our addition: lets the shipped database list device names, which the highlighter
        // only paints as devices when their kind is 17.
        {"keyworddevice", SymKind::Device},
    };
    for (const auto& w : kWords)
        if (plat::iequals(w.word, word))
            return w.kind;
    return -1;
}

bool TSymDatabaseParse::isDatabaseItemStart() const {
    switch (CurrentInputSymbol) {
    case ZndToken::Core:
    case ZndToken::Device:
    case ZndToken::Osc:
    case ZndToken::Override:
    case ZndToken::Key:
        return true;
    default:
        return false;
    }
}

bool TSymDatabaseParse::isItemStart() const {
    switch (CurrentInputSymbol) {
    case ZndToken::DeviceCore:
    case ZndToken::Highlighter:
    case ZndToken::Hint:
    case ZndToken::Help:
        return true;
    default:
        return false;
    }
}

bool TSymDatabaseParse::expectString(std::string& value) {
    // The value is taken only when the string is really there; a missing string must not
    // turn the previous token's text into a keyword or a setting.
    if (CurrentInputSymbol != ZndToken::String) {
        SynError(ZndToken::String);
        value.clear();
        return false;
    }
    Get();
    value = unquote(LexString());
    return true;
}

void TSymDatabaseParse::StartProduction() {
    Expect(ZndToken::Database);
    databaseItem();
    while (isDatabaseItemStart())
        databaseItem();
    Expect(ZndToken::End);
    Expect(ZndToken::Database);
}

void TSymDatabaseParse::databaseItem() {
    switch (CurrentInputSymbol) {
    case ZndToken::Core:
    case ZndToken::Device:
    case ZndToken::Osc:
    case ZndToken::Override:
        defaultItem();
        break;
    case ZndToken::Key:
        keyItem();
        break;
    default:
        SynError(ZndError::InvalidDatabaseItem);
        break;
    }
}

void TSymDatabaseParse::defaultItem() {
    switch (CurrentInputSymbol) {
    case ZndToken::Core:
        defaultCore();
        break;
    case ZndToken::Device:
        defaultDevice();
        break;
    case ZndToken::Osc:
        defaultOsc();
        break;
    case ZndToken::Override:
        defaultOverride();
        break;
    default:
        SynError(ZndError::InvalidDefaultItem);
        break;
    }
}

void TSymDatabaseParse::defaultCore() {
    Expect(ZndToken::Core);
    Expect(ZndToken::Equal);
    uint8_t core = SymCore::Core14;
    switch (CurrentInputSymbol) {
    case ZndToken::DC12:
        core = SymCore::Core12;
        Get();
        break;
    case ZndToken::DC14:
        core = SymCore::Core14;
        Get();
        break;
    case ZndToken::DC16:
        core = SymCore::Core16;
        Get();
        break;
    default:
        SynError(ZndError::InvalidDefaultCore);
        break;
    }
    if (OnDefaultCore)
        OnDefaultCore(core);
}

void TSymDatabaseParse::defaultDevice() {
    Expect(ZndToken::Device);
    Expect(ZndToken::Equal);
    std::string value;
    if (expectString(value) && OnDefaultDevice)
        OnDefaultDevice(plat::toUpperAscii(value));
}

void TSymDatabaseParse::defaultOsc() {
    Expect(ZndToken::Osc);
    Expect(ZndToken::Equal);
    if (CurrentInputSymbol != ZndToken::Number) {
        SynError(ZndToken::Number);
        return;
    }
    Get();
    int32_t osc = plat::StrToIntDef(LexString(), 4);
    if (OnDefaultOsc)
        OnDefaultOsc(osc);
}

void TSymDatabaseParse::defaultOverride() {
    Expect(ZndToken::Override);
    Expect(ZndToken::Equal);
    if (CurrentInputSymbol != ZndToken::Identifier) {
        SynError(ZndToken::Identifier);
        return;
    }
    Get();
    bool value = plat::toLowerAscii(plat::trimView(LexString())) == "true";
    if (OnDefaultOverride)
        OnDefaultOverride(value);
}

void TSymDatabaseParse::keyItem() {
    Expect(ZndToken::Key);
    Expect(ZndToken::LParen);
    std::vector<std::string> names;
    std::string name;
    if (expectString(name))
        names.push_back(name);
    while (CurrentInputSymbol == ZndToken::Comma) {
        Get();
        if (expectString(name))
            names.push_back(name);
    }
    Expect(ZndToken::RParen);

    TSymDatabaseItem tmpl;
    item(tmpl);
    while (isItemStart())
        item(tmpl);
    while (CurrentInputSymbol != ZndToken::EndKey && CurrentInputSymbol != ZndToken::Eof) {
        SynError(ZndError::NotExpectedInKeyItem);
        Get();
    }
    Expect(ZndToken::EndKey);

    if (!OnKeyword)
        return;
    for (const auto& n : names) {
        auto copy = std::make_unique<TSymDatabaseItem>(tmpl);
        copy->Name = n;
        OnKeyword(std::move(copy));
    }
}

void TSymDatabaseParse::item(TSymDatabaseItem& tmpl) {
    switch (CurrentInputSymbol) {
    case ZndToken::DeviceCore:
        coreList(tmpl);
        break;
    case ZndToken::Highlighter: {
        Get();
        Expect(ZndToken::Equal);
        if (CurrentInputSymbol != ZndToken::Identifier) {
            SynError(ZndToken::Identifier);
            break;
        }
        Get();
        int kind = KindOfHighlighterWord(LexString());
        if (kind >= 0)
            tmpl.Kind = uint8_t(kind);
        break;
    }
    case ZndToken::Hint: {
        Get();
        Expect(ZndToken::Equal);
        std::string value;
        if (expectString(value))
            tmpl.Hint = value;
        break;
    }
    case ZndToken::Help: {
        Get();
        Expect(ZndToken::Equal);
        std::string value;
        if (expectString(value))
            tmpl.HelpFile = value;
        if (CurrentInputSymbol == ZndToken::Arrow) {
            Get();
            if (expectString(value))
                tmpl.HelpTopic = value;
        }
        break;
    }
    default:
        SynError(ZndError::InvalidItem);
        break;
    }
}

void TSymDatabaseParse::coreList(TSymDatabaseItem& tmpl) {
    Expect(ZndToken::DeviceCore);
    Expect(ZndToken::Equal);
    Expect(ZndToken::LBracket);
    tmpl.Cores = 0;
    core(tmpl);
    while (CurrentInputSymbol == ZndToken::Comma) {
        Get();
        core(tmpl);
    }
    Expect(ZndToken::RBracket);
}

void TSymDatabaseParse::core(TSymDatabaseItem& tmpl) {
    switch (CurrentInputSymbol) {
    case ZndToken::DC12:
        tmpl.Cores |= SymCore::bit(SymCore::Core12);
        Get();
        break;
    case ZndToken::DC14:
        tmpl.Cores |= SymCore::bit(SymCore::Core14);
        Get();
        break;
    case ZndToken::DC16:
        tmpl.Cores |= SymCore::bit(SymCore::Core16);
        Get();
        break;
    case ZndToken::DCAll:
        tmpl.Cores |= SymCore::All;
        Get();
        break;
    default:
        SynError(ZndError::InvalidCore);
        break;
    }
}

std::string TSymDatabaseParse::ErrorMessage(int number, std::string_view text) const {
    static constexpr std::string_view kMessages[] = {
        "EOF expected",
        "TokenIdentifier expected",
        "TokenString expected",
        "TokenNumber expected",
        "\"DATABASE\" expected",
        "\"END\" expected",
        "\"CORE\" expected",
        "\"=\" expected",
        "\"DC12\" expected",
        "\"DC14\" expected",
        "\"DC16\" expected",
        "\"DEVICE\" expected",
        "\"OSC\" expected",
        "\"OVERRIDE\" expected",
        "\"KEY\" expected",
        "\"(\" expected",
        "\")\" expected",
        "\"ENDKEY\" expected",
        "\",\" expected",
        "\"DEVICECORE\" expected",
        "\"[\" expected",
        "\"]\" expected",
        "\"DCALL\" expected",
        "\"HIGHLIGHTER\" expected",
        "\"HINT\" expected",
        "\"HELP\" expected",
        "\"->\" expected",
        "not expected",
        "invalid Core",
        "invalid Item",
        "this symbol not expected in DefaultOverride",
        "this symbol not expected in DefaultOSC",
        "this symbol not expected in DefaultDevice",
        "this symbol not expected in DefaultCore",
        "invalid DefaultCore",
        "this symbol not expected in KeyItem",
        "this symbol not expected in KeyItem",
        "invalid DefaultItem",
        "invalid DatabaseItem",
    };
    if (number >= 0 && size_t(number) < std::size(kMessages))
        return std::string(kMessages[number]);
    return TCocoRGrammar::ErrorMessage(number, text);
}
