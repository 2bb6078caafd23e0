#include "SynHighlighterTORVEX.h"

#include "TextUtil.h"

#include <climits>

namespace {

// First-byte dispatch: one table lookup per token.
enum Dispatch : uint8_t {
    dUnknown = 0,
    dLF,
    dCR,
    dBlank,
    dString,
    dComment,
    dParen,
    dAt,
    dHex,
    dBinary,
    dDigit,
    dWord,
    dLess,
    dGreater,
    dSymbol,
};

struct Tables {
    std::array<uint8_t, 256> dispatch{};
    std::array<bool, 256> word{};
    std::array<bool, 256> hexDigit{};
    std::array<bool, 256> letter{};
    std::array<bool, 256> blank{};
    std::array<bool, 256> notLineEnd{}; // anything but CR and LF
    std::array<bool, 256> letterOrDigit{};
    std::array<bool, 256> binaryDigit{};
    std::array<uint8_t, 256> quickKind{};
    constexpr Tables() {
        for (int c = 'A'; c <= 'Z'; ++c)
            letter[c] = letter[c + 32] = true;
        for (int c = 0; c < 256; ++c) {
            bool digit = c >= '0' && c <= '9';
            hexDigit[c] = digit || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
            word[c] = letter[c] || digit || c == '#' || c == '$' || c == '*' || c == '+' ||
                      c == '-' || c == '@' || c == '_';
            blank[c] = (c >= 1 && c <= 32) && c != 10 && c != 13;
            notLineEnd[c] = c != 10 && c != 13;
            letterOrDigit[c] = letter[c] || digit;
            binaryDigit[c] = c == '0' || c == '1';
            if (blank[c])
                dispatch[c] = dBlank;
            if (digit)
                dispatch[c] = dDigit;
            if (letter[c] || c == '#' || c == '_')
                dispatch[c] = dWord;
        }
        dispatch[10] = dLF;
        dispatch[13] = dCR;
        dispatch['"'] = dString;
        dispatch['\''] = dComment;
        dispatch[';'] = dComment;
        dispatch['('] = dParen;
        dispatch['@'] = dAt;
        dispatch['$'] = dHex;
        dispatch['%'] = dBinary;
        dispatch['<'] = dLess;
        dispatch['>'] = dGreater;
        for (char c : {'&', ')', '*', '+', ',', '-', '.', '/', ':', '=', '[', ']', '^', '|', '~'})
            dispatch[static_cast<uint8_t>(c)] = dSymbol;
        for (int c = 0; c < 256; ++c)
            quickKind[c] = dispatch[c] == dSymbol  ? SymKind::Symbol
                           : dispatch[c] == dBlank ? SymKind::Space
                                                   : SymKind::Eol;
    }
};

constexpr Tables kT;

// Attribute registration order, with the class defaults.
struct AttrDef {
    const char* name;
    std::optional<TColorRef> fg;
    uint8_t style;
};

const AttrDef kAttrDefs[TSynTorvex::kAttributeCount] = {
    {"Assembler", std::nullopt, 0},
    {"Comment", Palette::Navy, FontStyle::Italic},
    {"Identifier", std::nullopt, 0},
    {"Reserved word", std::nullopt, FontStyle::Bold},
    {"Number", std::nullopt, 0},
    {"Space", std::nullopt, 0},
    {"String", Palette::Green, 0},
    {"Symbol", std::nullopt, 0},
    {"Special Function Register", std::nullopt, 0},
    {"Special Function Register (Bitname)", std::nullopt, 0},
    {"ASM Keyword", Palette::Navy, FontStyle::Bold},
    {"User Defined", Palette::Navy, FontStyle::Bold},
    {"Device", Palette::Navy, FontStyle::Bold},
    {"Declare", Palette::Maroon, FontStyle::Bold},
    {"Number HEX", std::nullopt, 0},
    {"Number BIN", std::nullopt, 0},
    {"Important", Palette::Red, FontStyle::Bold},
    {"Macro Param", std::nullopt, 0},
    {"Internal Variable", std::nullopt, 0},
    {"Preprocessor Variable", Palette::Maroon, FontStyle::Bold},
    {"Preprocessor Define", std::nullopt, FontStyle::Bold},
};

enum AttrIndex {
    aAsm,
    aComment,
    aIdentifier,
    aKey,
    aNumber,
    aSpace,
    aString,
    aSymbol,
    aSFR,
    aSFRBit,
    aKeyASM,
    aUser,
    aDevice,
    aDeclare,
    aNumberHex,
    aNumberBin,
    aImportant,
    aMacroParam,
    aInternalVar,
    aKeyPre,
    aKeyPreDefine,
};

// Symbol kind -> attribute index (-1: none).
constexpr int kKindAttr[SymKind::Count] = {
    aAsm,          // 0 assembler line
    aComment,      // 1
    aIdentifier,   // 2
    aKey,          // 3
    aKeyPre,       // 4 preprocessor keyword
    -1,            // 5 end of line
    aNumber,       // 6
    aNumberHex,    // 7
    aNumberBin,    // 8
    aSpace,        // 9
    aString,       // 10
    aSymbol,       // 11
    aSymbol,       // 12 unknown
    aKeyASM,       // 13
    aSFR,          // 14
    aSFRBit,       // 15
    aUser,         // 16
    aDevice,       // 17
    aDeclare,      // 18
    aMacroParam,   // 19
    aKeyPreDefine, // 20
    aImportant,    // 21
    aInternalVar,  // 22
};

bool isFormattedKeywordKind(uint8_t k) {
    switch (k) {
    case 3:
    case 4:
    case 13:
    case 16:
    case 17:
    case 18:
    case 21:
    case 22:
        return true;
    default:
        return false;
    }
}

bool isDeclaredKind(uint8_t k) {
    switch (k) {
    case 2:
    case 14:
    case 15:
    case 19:
    case 20:
        return true;
    default:
        return false;
    }
}

} // namespace

const uint8_t* const TSynTorvex::s_quickKind = kT.quickKind.data();
const bool* const TSynTorvex::s_blank = kT.blank.data();

TSynTorvex::TSynTorvex(const TSymDatabase* db) : m_db(db ? db : &SymDatabase()) {
    ResetAttributes();
    AsmAttri = &m_attrs[aAsm];
    CommentAttri = &m_attrs[aComment];
    IdentifierAttri = &m_attrs[aIdentifier];
    KeyAttri = &m_attrs[aKey];
    NumberAttri = &m_attrs[aNumber];
    SpaceAttri = &m_attrs[aSpace];
    StringAttri = &m_attrs[aString];
    SymbolAttri = &m_attrs[aSymbol];
    SFRAttri = &m_attrs[aSFR];
    SFRBitnameAttri = &m_attrs[aSFRBit];
    KeyASMAttri = &m_attrs[aKeyASM];
    UserAttri = &m_attrs[aUser];
    DeviceAttri = &m_attrs[aDevice];
    DeclareAttri = &m_attrs[aDeclare];
    NumberHexAttri = &m_attrs[aNumberHex];
    NumberBinAttri = &m_attrs[aNumberBin];
    ImportantAttri = &m_attrs[aImportant];
    MacroParamAttri = &m_attrs[aMacroParam];
    InternalVarAttri = &m_attrs[aInternalVar];
    KeyPreAttri = &m_attrs[aKeyPre];
    KeyPreDefineAttri = &m_attrs[aKeyPreDefine];
}

void TSynTorvex::ResetAttributes() {
    for (int i = 0; i < kAttributeCount; ++i) {
        m_attrs[size_t(i)].Name = kAttrDefs[i].name;
        m_attrs[size_t(i)].Foreground = kAttrDefs[i].fg;
        m_attrs[size_t(i)].Background.reset();
        m_attrs[size_t(i)].Style = kAttrDefs[i].style;
    }
}

void TSynTorvex::AssignAttributes(const TSynTorvex& other) {
    if (&other != this)
        m_attrs = other.m_attrs;
}

int TSynTorvex::AttributeIndex(std::string_view name) const {
    for (int i = 0; i < kAttributeCount; ++i)
        if (plat::iequals(m_attrs[size_t(i)].Name, name))
            return i;
    return -1;
}

TSynHighlighterAttributes* TSynTorvex::AttributeByName(std::string_view name) {
    int i = AttributeIndex(name);
    return i < 0 ? nullptr : &m_attrs[size_t(i)];
}

int TSynTorvex::AttributeIndexOfKind(uint8_t kind) {
    return kind < SymKind::Count ? kKindAttr[kind] : -1;
}

const TSynHighlighterAttributes* TSynTorvex::AttributeOfKind(uint8_t kind) const {
    int i = AttributeIndexOfKind(kind);
    return i < 0 ? nullptr : &m_attrs[size_t(i)];
}

const TSynHighlighterAttributes* TSynTorvex::GetDefaultAttribute(int index) const {
    int a = -1;
    switch (index) {
    case 0:
        a = aComment;
        break;
    case 1:
        a = aIdentifier;
        break;
    case 2:
        a = aKey;
        break;
    case 3:
        a = aString;
        break;
    case 4:
        a = aSpace;
        break;
    case 20:
        a = aUser;
        break;
    case 21:
        a = aSFR;
        break;
    case 22:
        a = aSFRBit;
        break;
    case 23:
        a = aKeyASM;
        break;
    case 24:
        a = aDevice;
        break;
    case 25:
        a = aDeclare;
        break;
    case 26:
        a = aNumberHex;
        break;
    case 27:
        a = aNumberBin;
        break;
    case 28:
        a = aImportant;
        break;
    case 29:
        a = aMacroParam;
        break;
    case 30:
        a = aInternalVar;
        break;
    case 31:
    case 32:
        a = aKeyPre;
        break;
    default:
        break;
    }
    return a < 0 ? nullptr : &m_attrs[size_t(a)];
}

std::string TSynTorvex::GetIdentChars() {
    std::string s;
    for (int c = 1; c < 256; ++c)
        if (kT.word[c])
            s += char(c);
    return s;
}

bool TSynTorvex::IsWordByte(uint8_t c) {
    return kT.word[c];
}

// ---- scanning ----

void TSynTorvex::SetLine(std::string_view text, int lineNumber) {
    m_line = text;
    // Offsets are ints; a longer line is scanned up to what fits.
    m_len = text.size() > size_t(INT_MAX - 2) ? INT_MAX - 2 : int(text.size());
    m_bytes = reinterpret_cast<const uint8_t*>(text.data());
    m_lineNumber = lineNumber;
    m_run = 0;
    Next();
}

uint8_t TSynTorvex::kindOf(std::string_view word) const {
    return m_db->GetKind(word);
}

void TSynTorvex::nextToken() {
    if (m_range == TRangeState::BlockComment) {
        continueBlockComment(m_run);
        return;
    }
    if (atEnd(m_run)) {
        m_tokenKind = SymKind::Eol;
        return;
    }
    const uint8_t c = at(m_run);
    const uint8_t d = kT.dispatch[c];
    // Words are the commonest token left after the quick path of Next.
    if (d == dWord) {
        scanWord();
        return;
    }
    switch (d) {
    case dLF:
        ++m_run;
        m_tokenKind = SymKind::Space;
        break;
    case dCR:
        ++m_run;
        if (at(m_run) == 10 && !atEnd(m_run))
            ++m_run;
        m_tokenKind = SymKind::Space;
        break;
    case dBlank:
        m_run = skipWhile(m_run + 1, kT.blank.data());
        m_tokenKind = SymKind::Space;
        break;
    case dString: {
        // A doubled quote stays inside; an unclosed string ends with the line.
        ++m_run;
        m_tokenKind = SymKind::String;
        while (!atEnd(m_run)) {
            uint8_t b = at(m_run);
            if (b == 13 || b == 10)
                break;
            ++m_run;
            if (b == '"') {
                if (at(m_run) == '"' && !atEnd(m_run)) {
                    ++m_run;
                    continue;
                }
                break;
            }
        }
        break;
    }
    case dComment:
        m_run = skipWhile(m_run + 1, kT.notLineEnd.data());
        m_tokenKind = SymKind::Comment;
        break;
    case dParen: {
        uint8_t n = atEnd(m_run + 1) ? 0 : at(m_run + 1);
        if (n == '*') {
            m_range = TRangeState::BlockComment;
            m_run += 2;
            // The opening "(*" never counts as part of the closing "*)".
            continueBlockComment(m_run);
            return;
        }
        m_run += (n == '.') ? 2 : 1;
        m_tokenKind = SymKind::Symbol;
        break;
    }
    case dAt:
        if (m_run == 0) {
            while (!atEnd(m_run) && at(m_run) != ';' && at(m_run) != 13 && at(m_run) != 10)
                ++m_run;
            m_tokenKind = SymKind::AsmLine;
        } else {
            ++m_run;
            m_tokenKind = SymKind::Symbol;
        }
        break;
    case dHex:
        scanHex();
        break;
    case dBinary:
        m_run = skipWhile(m_run + 1, kT.binaryDigit.data());
        m_tokenKind = SymKind::NumberBin;
        break;
    case dDigit:
        scanNumber();
        break;
    case dWord:
        scanWord();
        break;
    case dLess:
        ++m_run;
        if (!atEnd(m_run) && (at(m_run) == '=' || at(m_run) == '>'))
            ++m_run;
        m_tokenKind = SymKind::Symbol;
        break;
    case dGreater:
        ++m_run;
        if (!atEnd(m_run) && at(m_run) == '=')
            ++m_run;
        m_tokenKind = SymKind::Symbol;
        break;
    case dSymbol:
        ++m_run;
        m_tokenKind = SymKind::Symbol;
        break;
    default:
        ++m_run;
        m_tokenKind = SymKind::Unknown;
        break;
    }
}

void TSynTorvex::continueBlockComment(int from) {
    // Called with m_tokenPos already set; scans from `from` for the closing "*)".
    int i = from;
    if (i == m_tokenPos) {
        if (atEnd(i)) {
            m_tokenKind = SymKind::Eol;
            return;
        }
        uint8_t c = at(i);
        if (c == 10) {
            m_run = i + 1;
            m_tokenKind = SymKind::Space;
            return;
        }
        if (c == 13) {
            m_run = i + 1;
            if (!atEnd(m_run) && at(m_run) == 10)
                ++m_run;
            m_tokenKind = SymKind::Space;
            return;
        }
    }
    m_tokenKind = SymKind::Comment;
    while (!atEnd(i)) {
        uint8_t c = at(i);
        if (c == 13 || c == 10)
            break;
        if (c == '*' && !atEnd(i + 1) && at(i + 1) == ')') {
            i += 2;
            m_range = TRangeState::Normal;
            break;
        }
        ++i;
    }
    m_run = i;
}

void TSynTorvex::scanWord() {
    // The word is hashed while it is read: one pass over its bytes.
    uint32_t h = 0;
    int i = m_run;
    while (i < m_len && kT.word[m_bytes[i]])
        h = TSymTable::HashStep(h, m_bytes[i++]);
    m_run = i;
    uint8_t k = m_db->GetKindHashed(GetTokenText(), h);
    m_tokenKind = (k == SymKind::Unknown) ? SymKind::Identifier : k;
}

void TSynTorvex::scanNumber() {
    uint32_t h = 0;
    int i = m_run;
    while (i < m_len && kT.hexDigit[m_bytes[i]])
        h = TSymTable::HashStep(h, m_bytes[i++]);
    m_run = i;
    m_tokenKind = SymKind::Number;
    if (!atEnd(m_run) && kT.letter[at(m_run)]) {
        // A device name such as 16LF877 continues with letters that are not hex digits.
        int end = skipWhile(m_run + 1, kT.letterOrDigit.data());
        std::string_view candidate = m_line.substr(size_t(m_tokenPos), size_t(end - m_tokenPos));
        if (kindOf(candidate) == SymKind::Device) {
            m_run = end;
            m_tokenKind = SymKind::Device;
        }
    } else if (m_db->GetKindHashed(GetTokenText(), h) == SymKind::Device) {
        m_tokenKind = SymKind::Device;
    }
}

void TSynTorvex::scanHex() {
    m_run = skipWhile(m_run + 1, kT.hexDigit.data());
    m_tokenKind = SymKind::NumberHex;
    if (atEnd(m_run) || !kT.letter[at(m_run)])
        return;
    // "$" words such as $DEFINE are keywords when the database knows them.
    int end = skipWhile(m_run, kT.letter.data());
    std::string_view candidate = m_line.substr(size_t(m_tokenPos), size_t(end - m_tokenPos));
    if (m_db->FindSymbol(candidate)) {
        m_run = end;
        m_tokenKind = kindOf(candidate);
    } else {
        m_run = m_tokenPos + 1;
    }
}

std::string TSynTorvex::GetToken() const {
    std::string_view raw = GetTokenText();
    std::string text(raw);
    const uint8_t kind = m_tokenKind;
    if (m_db->SymbolFormat != 0 && (isFormattedKeywordKind(kind) || plat::iequals(raw, "asm"))) {
        switch (m_db->SymbolFormat) {
        case 1: {
            std::string_view s = m_db->KeywordSpelling(raw);
            if (s.size() == raw.size())
                text.assign(s);
            break;
        }
        case 2:
            text = plat::toLowerAscii(raw);
            break;
        case 3:
            text = plat::toUpperAscii(raw);
            break;
        default:
            break;
        }
    }
    if (m_db->SymbolAutoChange && isDeclaredKind(kind)) {
        std::string_view s = m_db->DeclaredSpelling(text);
        if (s.size() == text.size())
            text.assign(s);
    }
    return text;
}
