#include "explorer/Tindral.h"

#include <array>
#include <cstring>

using namespace TindralToken;

namespace {

// Character classes of the upper-cased view.
enum : uint8_t { kLetter = 1, kDigit = 2, kHex = 4, kIdentStart = 8, kIdentPart = 16 };

constexpr std::array<uint8_t, 256> makeClasses() {
    std::array<uint8_t, 256> t{};
    for (int c = 'A'; c <= 'Z'; ++c)
        t[size_t(c)] = kLetter | kIdentStart | kIdentPart;
    for (int c = '0'; c <= '9'; ++c)
        t[size_t(c)] = kDigit | kHex | kIdentPart;
    for (int c = 'A'; c <= 'F'; ++c)
        t[size_t(c)] |= kHex;
    t[size_t('#')] = kIdentStart | kIdentPart;
    t[size_t('_')] = kIdentStart | kIdentPart;
    return t;
}
constexpr std::array<uint8_t, 256> kClass = makeClasses();

inline bool isDigit(uint8_t c) {
    return (kClass[c] & kDigit) != 0;
}
inline bool isHex(uint8_t c) {
    return (kClass[c] & kHex) != 0;
}

struct Reserved {
    const char* word;
    int code;
};
constexpr Reserved kReserved[] = {
    {"#INCLUDE", HashInclude}, {"AS", As},         {"CDATA", CData},   {"DECLARE", Declare},
    {"DEVICE", Device},        {"DIM", Dim},       {"EDATA", EData},   {"INCLUDE", Include},
    {"LDATA", LData},          {"MACRO", Macro},   {"SHARED", Shared}, {"STRING", String_},
    {"SYMBOL", Symbol},        {"SYSTEM", System}, {"XTAL", Xtal},
};
constexpr size_t kLongestReserved = 8;

int reservedCode(const char* upperText, size_t len) {
    for (const Reserved& r : kReserved)
        if (std::strlen(r.word) == len && std::memcmp(r.word, upperText, len) == 0)
            return r.code;
    return Identifier;
}

} // namespace

// ---- scanner ----

TTindralScanner::TTindralScanner() {
    // The start states only record which bytes begin which token class; Get dispatches itself.
    for (int c = 0; c < 256; ++c)
        StartState[size_t(c)] = kClass[size_t(c)];
}

void TTindralScanner::skipBlockComment() {
    next(); // (
    next(); // *
    while (ch != 0) {
        if (ch == '*' && CharAt(BufferPosition + 1) == ')') {
            next();
            next();
            return;
        }
        next();
    }
}

int TTindralScanner::scanNumberTail() {
    // Digits and dots, then an exponent only when digits really follow it: "16E" is the
    // number 16 and the identifier E, never an unfinished token.
    while (isDigit(ch) || ch == '.')
        next();
    if (ch == 'E') {
        uint8_t n1 = CharAt(BufferPosition + 1);
        uint8_t n2 = CharAt(BufferPosition + 2);
        if (isDigit(n1) || ((n1 == '+' || n1 == '-') && isDigit(n2))) {
            next();
            if (ch == '+' || ch == '-')
                next();
            while (isDigit(ch))
                next();
        }
    }
    return Number;
}

int TTindralScanner::scanDollar() {
    next(); // $
    if (!isHex(ch))
        return Invalid;
    // "$D", "$DE" and "$DEF" are hexadecimal numbers that may still turn into "$DEFINE".
    static constexpr char kDefine[] = "DEFINE";
    bool prefix = true;
    int n = 0;
    while (isHex(ch)) {
        if (prefix && n < 3 && ch == uint8_t(kDefine[n]))
            ++n;
        else
            prefix = false;
        next();
        if (prefix && n == 3 && ch == 'I') {
            next();
            if (ch != 'N')
                return Invalid;
            next();
            if (ch != 'E')
                return Invalid;
            next();
            return Define;
        }
    }
    return Hex;
}

int TTindralScanner::Get() {
    for (;;) {
        while (ch != 0 && ch != 13 && ch <= 32)
            next();
        if (ch == '\'' || ch == ';') {
            while (ch != 0 && ch != 13)
                next();
            continue;
        }
        if (ch == '(' && CharAt(BufferPosition + 1) == '*') {
            skipBlockComment();
            continue;
        }
        break;
    }
    BeginToken();
    if (ch == 0 || (Cancel && Cancel->load(std::memory_order_relaxed)))
        return Eof;

    int code = Invalid;
    const uint8_t c = ch;
    if (kClass[c] & kIdentStart) {
        char word[kLongestReserved];
        size_t len = 0;
        while (kClass[ch] & kIdentPart) {
            if (len < kLongestReserved)
                word[len] = char(ch);
            ++len;
            next();
        }
        code = len <= kLongestReserved ? reservedCode(word, len) : Identifier;
    } else if (isDigit(c)) {
        code = scanNumberTail();
    } else {
        switch (c) {
        case 13:
            next();
            code = Eol;
            break;
        case '.':
            next();
            code = isDigit(ch) ? scanNumberTail() : Dot;
            break;
        case '"':
            next();
            while (ch != '"' && ch != 13 && ch != 0)
                next();
            if (ch == '"') {
                next();
                code = String;
            }
            break;
        case '$':
            code = scanDollar();
            break;
        case '%':
            next();
            if (ch == '0' || ch == '1') {
                while (ch == '0' || ch == '1')
                    next();
                code = Bin;
            }
            break;
        case '/':
            next();
            code = Slash;
            if (ch == '/') {
                next();
                code = SlashSlash;
            }
            break;
        case '<':
        case '>':
            next();
            if (ch == c) {
                next();
                code = c == '<' ? ShiftLeft : ShiftRight;
            }
            break;
        default: {
            static constexpr std::pair<char, int> kSingles[] = {
                {':', Colon},     {',', Comma},  {'=', Equal},  {'[', LBracket}, {']', RBracket},
                {'*', Star},      {'(', LParen}, {')', RParen}, {'+', Plus},     {'-', Minus},
                {'&', Ampersand}, {'|', Bar},    {'^', Caret}};
            for (auto [single, singleCode] : kSingles)
                if (c == uint8_t(single))
                    code = singleCode;
            next();
            break;
        }
        }
    }
    EndToken();
    return code;
}

// ---- grammar ----

TTindral::TTindral() : TCocoRGrammar(std::make_unique<TTindralScanner>()) {}

void TTindral::SetCancelFlag(const std::atomic<bool>* cancel) {
    static_cast<TTindralScanner&>(Scanner()).Cancel = cancel;
}

bool TTindral::StartsItem(int code) {
    switch (code) {
    case Identifier:
    case Include:
    case HashInclude:
    case Declare:
    case Define:
    case Symbol:
    case Dim:
    case EData:
    case CData:
    case LData:
    case Device:
    case Xtal:
        return true;
    default:
        return false;
    }
}

void TTindral::StartProduction() {
    m_labelPending = false;
    m_nesting = 0;
    DeclarationBlock();
    while (StartsItem(sym()))
        DeclarationBlock();
    Expect(Eof);
}

void TTindral::DeclarationBlock() {
    DeclarationItem();
    while (sym() == Colon) {
        Get();
        DeclarationItem();
    }
    while (sym() != Eol && sym() != Eof) {
        SynError(TindralError::NotExpectedInBlock);
        Get();
    }
    // A label followed by anything that is not a declaration (ordinary code on its line, or a
    // statement that failed) no longer waits for its data keyword.
    if (!ok())
        m_labelPending = false;
    Expect(Eol);
    while (sym() != Eof && !StartsItem(sym())) {
        SynError(TindralError::NotExpectedInBlockTail);
        Get();
    }
}

void TTindral::DeclarationItem() {
    ClearErrors();
    switch (sym()) {
    case Identifier:
        Composite();
        break;
    case Include:
    case HashInclude:
        IncludeStatement();
        break;
    case Declare:
        DeclareStatement();
        break;
    case Define:
        DefineStatement();
        break;
    case Symbol:
        SymbolList();
        break;
    case Dim:
        DimList();
        break;
    case EData:
    case CData:
    case LData:
        LabelData();
        break;
    case Device:
        DeviceProduction();
        break;
    case Xtal:
        XtalProduction();
        break;
    default:
        SynError(TindralError::InvalidDeclarationItem);
        break;
    }
}

void TTindral::Composite() {
    Expect(Identifier);
    const std::string name = LexString();
    const TSymbolPosition nameSym = Scanner().LastSym;
    switch (sym()) {
    case Colon: {
        // Only "Name:" is a label; "Name :" is some other statement.
        const bool adjacent = Scanner().LookSym.Pos == nameSym.Pos + nameSym.Len;
        Get();
        if (adjacent && ok()) {
            if (OnLabel)
                OnLabel(name, nameSym.Line);
            m_labelPending = true;
        }
        if (sym() == EData || sym() == CData || sym() == LData)
            LabelData();
        break;
    }
    case Macro:
        Get();
        if (ok() && OnMacro)
            OnMacro(name, nameSym.Line);
        break;
    case Equal:
        Get();
        if (ok() && OnAssign)
            OnAssign(name, nameSym.Line);
        break;
    case EData:
        Get();
        if (ok() && OnDataLabel)
            OnDataLabel(name, nameSym.Line);
        break;
    default:
        SynError(TindralError::InvalidComposite);
        break;
    }
}

void TTindral::IncludeStatement() {
    if (sym() == Include) {
        Get();
        for (;;) {
            Expect(String);
            if (ok() && OnInclude) {
                std::string s = LexString();
                // Without its quotes (a token cut at 512 bytes may have lost the closing one).
                if (!s.empty() && s.front() == '"')
                    s.erase(0, 1);
                if (!s.empty() && s.back() == '"')
                    s.pop_back();
                OnInclude(s, Scanner().LastSym.Line);
            }
            if (sym() != Comma)
                break;
            Get();
        }
    } else if (sym() == HashInclude) {
        Get();
        Expect(String);
    } else {
        SynError(TindralError::InvalidInclude);
    }
}

void TTindral::DeclareStatement() {
    Expect(TindralToken::Declare);
    DeclareItem();
    while (sym() == Comma) {
        Get();
        DeclareItem();
    }
}

void TTindral::DeclareItem() {
    Expect(Identifier);
    const std::string name = LexString();
    const int line = Scanner().LastSym.Line;
    switch (sym()) {
    case Identifier:
    case TindralToken::Number:
    case Hex:
    case Bin:
    case Equal:
    case LParen:
        if (sym() == Equal)
            Get();
        Expression();
        break;
    default:
        break;
    }
    if (ok() && OnDeclare)
        OnDeclare(name, line);
}

void TTindral::DefineStatement() {
    Expect(TindralToken::Define);
    Expect(Identifier);
    if (ok() && OnDefine)
        OnDefine(LexString(), Scanner().LastSym.Line);
}

void TTindral::SymbolList() {
    Expect(TindralToken::Symbol);
    SymbolItem();
    while (sym() == Comma) {
        Get();
        SymbolItem();
    }
}

void TTindral::SymbolItem() {
    Expect(Identifier);
    const std::string name = LexString();
    const int line = Scanner().LastSym.Line;
    if (sym() == Equal)
        Get();
    Value v = ValueProduction();
    if (!ok())
        return;
    switch (v.Shape) {
    case ValueShape::Single:
        if (OnSymbol)
            OnSymbol(name, v.Text, line);
        break;
    case ValueShape::Constant:
        if (OnConstant)
            OnConstant(name, line);
        break;
    case ValueShape::Alias:
        if (OnAlias)
            OnAlias(name, v.Text, line, v.Modifier);
        break;
    case ValueShape::None:
        break;
    }
}

void TTindral::DimList() {
    Expect(Dim);
    DimItem();
    while (sym() == Comma) {
        Get();
        DimItem();
    }
}

void TTindral::DimItem() {
    Expect(Identifier);
    const std::string name = LexString();
    const int line = Scanner().LastSym.Line;
    std::string type = "byte";
    ValueShape shape = ValueShape::Single; // a variable
    std::string target, modifier;
    bool shared = false;
    if (sym() == LBracket) {
        Get();
        Expression();
        Expect(RBracket);
    }
    if (sym() == As) {
        Get();
        // DIMAs
        if (sym() == String_) {
            Get();
            Expect(Star);
            Expression();
            type = "string";
        } else if (sym() == Identifier || sym() == String || sym() == TindralToken::Number ||
                   sym() == Hex || sym() == Bin || sym() == LParen) {
            Value v = ValueProduction();
            type.clear();
            shape = v.Shape;
            if (v.Shape == ValueShape::Single)
                type = v.Text;
            target = v.Text;
            modifier = v.Modifier;
        } else {
            SynError(TindralError::InvalidDIMAs);
        }
    }
    switch (sym()) {
    case Identifier:
        Get();
        if (sym() == System)
            Get();
        break;
    case Shared:
        Get();
        shared = true;
        break;
    case System:
        Get();
        if (sym() == Identifier)
            Get();
        break;
    default:
        break;
    }
    if (!ok())
        return;
    switch (shape) {
    case ValueShape::Single:
        if (OnVariable)
            OnVariable(name, type, line, shared);
        break;
    case ValueShape::Constant:
        if (OnConstant)
            OnConstant(name, line);
        break;
    case ValueShape::Alias:
        if (OnAlias)
            OnAlias(name, target, line, modifier);
        break;
    case ValueShape::None:
        break;
    }
}

void TTindral::LabelData() {
    if (sym() == EData || sym() == CData || sym() == LData) {
        Get();
        if (m_labelPending && ok() && OnLabelData)
            OnLabelData(LexString(), Scanner().LastSym.Line);
    } else {
        SynError(TindralError::InvalidLabelData);
    }
    m_labelPending = false;
}

void TTindral::DeviceProduction() {
    Expect(Device);
    if (sym() == Equal)
        Get();
    std::string name;
    if (sym() == Identifier) {
        Get();
        name = LexString();
    } else if (sym() == TindralToken::Number) {
        // 16F877 scans as the number 16 and the identifier F877.
        Get();
        name = LexString();
        Expect(Identifier);
        name += LexString();
    } else {
        SynError(TindralError::InvalidDeviceID);
    }
    if (ok() && OnDevice)
        OnDevice(name);
}

void TTindral::XtalProduction() {
    Expect(Xtal);
    if (sym() == Equal)
        Get();
    NumberValue();
    if (ok() && OnXtal)
        OnXtal(LexString(), Scanner().LastSym.Line);
}

TTindral::Value TTindral::ValueProduction() {
    Value v;
    std::string single;
    if (Expression2(single)) {
        v.Shape = ValueShape::Single;
        v.Text = single;
    } else {
        v.Shape = ValueShape::Constant;
    }
    if (IsMathOp()) {
        v.Shape = ValueShape::Constant;
        v.Text.clear();
        while (IsMathOp()) {
            MathOp();
            MathExp2();
        }
    } else if (sym() == Dot) {
        v.Shape = ValueShape::Alias;
        v.Text = single;
        ExpDeref(v.Modifier);
    }
    return v;
}

bool TTindral::Expression2(std::string& single) {
    switch (sym()) {
    case Identifier:
    case String:
        Get();
        single = LexString();
        return true;
    case TindralToken::Number:
    case Hex:
    case Bin:
        NumberValue();
        return false;
    case LParen:
        if (m_nesting >= kMaxNesting) {
            SynError(TindralError::InvalidExpression2);
            return false;
        }
        ++m_nesting;
        Get();
        Expression();
        Expect(RParen);
        --m_nesting;
        return false;
    default:
        SynError(TindralError::InvalidExpression2);
        return false;
    }
}

void TTindral::Expression() {
    MathExp2();
    while (IsMathOp()) {
        MathOp();
        MathExp2();
    }
}

void TTindral::MathExp2() {
    switch (sym()) {
    case Identifier:
        Get();
        break;
    case TindralToken::Number:
    case Hex:
    case Bin:
        NumberValue();
        break;
    case LParen:
        if (m_nesting >= kMaxNesting) {
            SynError(TindralError::InvalidMathExp2);
            break;
        }
        ++m_nesting;
        Get();
        Expression();
        Expect(RParen);
        --m_nesting;
        break;
    default:
        SynError(TindralError::InvalidMathExp2);
        break;
    }
}

bool TTindral::IsMathOp() const {
    switch (sym()) {
    case Star:
    case Plus:
    case Minus:
    case Slash:
    case SlashSlash:
    case ShiftLeft:
    case ShiftRight:
    case Ampersand:
    case Bar:
    case Caret:
        return true;
    default:
        return false;
    }
}

void TTindral::MathOp() {
    if (IsMathOp())
        Get();
    else
        SynError(TindralError::InvalidMathOp);
}

void TTindral::NumberValue() {
    if (sym() == TindralToken::Number || sym() == Hex || sym() == Bin)
        Get();
    else
        SynError(TindralError::InvalidNumber);
}

void TTindral::ExpDeref(std::string& modifier) {
    Expect(Dot);
    if (sym() == TindralToken::Number || sym() == Identifier) {
        Get();
        modifier = LexString();
    } else {
        SynError(TindralError::InvalidExpDeref);
    }
}

std::string TTindral::ErrorMessage(int number, std::string_view text) const {
    static constexpr const char* kTokens[] = {
        "EOF expected",
        "TokenEOL expected",
        "TokenIdentifier expected",
        "TokenNumber expected",
        "TokenString expected",
        "TokenHex expected",
        "TokenBin expected",
        "\":\"",
        "\"INCLUDE\"",
        "\",\"",
        "\"#INCLUDE\"",
        "\"DECLARE\"",
        "\"$DEFINE\"",
        "\"=\"",
        "\"SYMBOL\"",
        "\"DIM\"",
        "\"[\"",
        "\"]\"",
        "\"AS\"",
        "\"SHARED\"",
        "\"SYSTEM\"",
        "\"STRING\"",
        "\"*\"",
        "\"(\"",
        "\")\"",
        "\".\"",
        "\"MACRO\"",
        "\"EDATA\"",
        "\"CDATA\"",
        "\"LDATA\"",
        "\"DEVICE\"",
        "\"XTAL\"",
        "\"+\"",
        "\"-\"",
        "\"/\"",
        "\"//\"",
        "\"<<\"",
        "\">>\"",
        "\"&\"",
        "\"|\"",
        "\"^\"",
    };
    static_assert(std::size(kTokens) == 41);
    if (number >= 0 && number <= 6)
        return kTokens[number];
    if (number >= 7 && number <= 40)
        return std::string(kTokens[number]) + " expected";
    switch (number) {
    case 41:
        return "not expected";
    case 42:
        return "invalid DeviceID";
    case 43:
        return "invalid MathExp2";
    case 44:
        return "invalid MathOp";
    case 45:
        return "invalid ExpDeref";
    case 46:
        return "invalid Expression2";
    case 47:
        return "invalid DIMAs";
    case 48:
        return "invalid LabelData";
    case 49:
        return "invalid Composite";
    case 50:
        return "this symbol not expected in Declare";
    case 51:
        return "invalid Include";
    case 52:
        return "invalid DeclarationItem";
    case 53:
    case 54:
        return "this symbol not expected in DeclarationBlock";
    case 55:
        return "invalid Number";
    default:
        return TCocoRGrammar::ErrorMessage(number, text);
    }
}
