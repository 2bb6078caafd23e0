/*
 * Splits a line of program text into highlighted tokens and keeps the style attributes for each
 * token kind. nextToken picks a branch from a compile-time table indexed by the token's first
 * byte, and finds string, comment and line ends with a 16-byte SIMD search. The block-comment
 * range state carries an open "(*" comment across calls and lines. Words are looked up in the
 * symbol database, keywords first and then declared names, through a small cache that is wiped
 * when either table's stamp changes. GetToken then rewrites the token's spelling according to the
 * database's format settings.
 */
#include "language/SynHighlighterTORVEX.h"

#include "platform/TextUtil.h"

#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <utility>

namespace {

// First-byte dispatch: one table lookup per token.
enum Dispatch : uint8_t {
    // Bytes that no later step assigns stay zero, so the default branch scans them as single
    // Unknown bytes.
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

// Later assignments overwrite earlier ones: blank, then digit, then word start, then the specific
// bytes. The cSymbol pass runs last, so it wins over all of them, including the specific bytes.
struct Tables {
    std::array<uint8_t, 256> dispatch{};
    std::array<bool, 256> binaryDigit{};
    constexpr Tables() {
        using namespace synhl_detail;
        for (int c = 0; c < 256; ++c) {
            const uint8_t cls = kByteClasses.c[c];
            binaryDigit[c] = c == '0' || c == '1';
            if (cls & cBlank)
                dispatch[c] = dBlank;
            if (cls & cDigit)
                dispatch[c] = dDigit;
            if (cls & cWordStart)
                dispatch[c] = dWord;
        }
        // Set after the class loop so that CR and LF get their own branches even if the class
        // table marks them blank.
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
        for (int c = 0; c < 256; ++c)
            if (kByteClasses.c[c] & cSymbol)
                dispatch[c] = dSymbol;
    }
};

// Built at compile time, so tokenizing never pays for setting up the tables.
constexpr Tables kT;

// The first position in [i, end) whose byte is a, b or c, else end. Comments and strings run
// to the line's end: they are searched 16 bytes at a time.
int findFirstOf(const uint8_t* p, int i, int end, uint8_t a, uint8_t b, uint8_t c) {
#if defined(__SSE2__)
    // Each needle byte is repeated across all 16 lanes, so one compare checks a whole block.
    const __m128i va = _mm_set1_epi8(char(a));
    const __m128i vb = _mm_set1_epi8(char(b));
    const __m128i vc = _mm_set1_epi8(char(c));
    auto matches = [&](const uint8_t* at) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i m = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb)),
                                       _mm_cmpeq_epi8(v, vc));
        // Bit j of the mask is set when byte at+j equals a, b or c, and countr_zero of the mask
        // gives the first such byte.
        return unsigned(_mm_movemask_epi8(m));
    };
    for (; i + 16 <= end; i += 16)
        if (const unsigned m = matches(p + i))
            return i + std::countr_zero(m);
    // After the loop fewer than 16 bytes remain, so the range's last 16 bytes are reloaded.
    // Example: i=16 and end=20 loads bytes 4..19, and the shift by 12 drops bytes 4..15, so bit 0
    // then stands for byte 16.
    if (i < end && end >= 16) {
        // The last bytes: the 16 that end the range, those before i left out.
        const unsigned m = matches(p + end - 16) >> (i - (end - 16));
        return m ? i + std::countr_zero(m) : end;
    }
#endif
    // Scalar path, used for ranges shorter than 16 bytes or when SSE2 is absent.
    while (i < end && p[i] != a && p[i] != b && p[i] != c)
        ++i;
    return i;
}

// Attribute registration order, with the class defaults.
struct AttrDef {
    const char* name;
    // nullopt leaves the attribute with no default foreground colour.
    std::optional<TColorRef> fg;
    uint8_t style;
};

// Entry i supplies the default name, colour and style of m_attrs[i]. AttributeByName matches
// against these names.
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

// These values index both kAttrDefs and m_attrs, so the two lists must stay in the same order.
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

// These are the kinds whose displayed spelling follows SymbolFormat in GetToken.
constexpr bool isFormattedKeywordKind(uint8_t k) {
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

// These are the kinds that take the database's declared spelling in GetToken when SymbolAutoChange
// is on.
constexpr bool isDeclaredKind(uint8_t k) {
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

// The *Attri pointers point into this object's own m_attrs. ResetAttributes and AssignAttributes
// change the values in place, so the pointers stay valid.
TSynTorvex::TSynTorvex(const TSymDatabase* db)
    : m_db(db), m_wordCache(std::make_unique<WordCacheEntry[]>(size_t(1) << kWordCacheBits)) {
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
        // Every background is cleared, because the table holds only foreground colours and styles.
        m_attrs[size_t(i)].Background.reset();
        m_attrs[size_t(i)].Style = kAttrDefs[i].style;
    }
}

void TSynTorvex::AssignAttributes(const TSynTorvex& other) {
    // The array is copied element by element, so this object's named attribute pointers keep
    // pointing at its own entries.
    if (&other != this)
        m_attrs = other.m_attrs;
}

// Compares case-insensitively against the current names, not the defaults, and returns the first
// match.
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
    // Kinds at or past Count give -1, and so does Eol through its table entry.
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
    // Any index without a case, including 5 through 19, gives nullptr. Both 31 and 32 give the
    // same attribute.
    return a < 0 ? nullptr : &m_attrs[size_t(a)];
}

std::string TSynTorvex::GetIdentChars() {
    std::string s;
    // Starts at 1, so byte 0 is never listed. The bytes come in ascending order.
    for (int c = 1; c < 256; ++c)
        if (synhl_detail::kByteClasses.c[c] & synhl_detail::cWord)
            s += char(c);
    return s;
}

bool TSynTorvex::IsWordByte(uint8_t c) {
    return (synhl_detail::kByteClasses.c[c] & synhl_detail::cWord) != 0;
}

// ---- scanning ----

void TSynTorvex::nextToken() {
    // An open block comment takes precedence over first-byte dispatch, so text inside it is never
    // scanned as tokens.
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
    switch (d) {
    case dLF:
        ++m_run;
        m_tokenKind = SymKind::Space;
        break;
    // A CR LF pair becomes one Space token, and a lone CR is a token on its own.
    case dCR:
        ++m_run;
        if (at(m_run) == 10 && !atEnd(m_run))
            ++m_run;
        m_tokenKind = SymKind::Space;
        break;
    case dBlank:
        m_run = skipWhile(m_run + 1, synhl_detail::cBlank);
        m_tokenKind = SymKind::Space;
        break;
    case dString: {
        // A doubled quote stays inside; an unclosed string ends with the line.
        ++m_run;
        // Example: for "a""b" the search stops at the doubled quote, steps over it and stops again
        // at the closing quote, so the token is all six bytes.
        m_tokenKind = SymKind::String;
        while (!atEnd(m_run)) {
            m_run = findFirstOf(m_bytes, m_run, m_len, '"', 13, 10);
            if (atEnd(m_run) || m_bytes[m_run] != '"')
                break;
            ++m_run;
            if (atEnd(m_run) || m_bytes[m_run] != '"')
                break;
            ++m_run;
        }
        break;
    }
    case dComment:
        // The search stops before the line break, so the break becomes a separate Space token. The
        // repeated 10 only fills the third needle.
        m_run = findFirstOf(m_bytes, m_run + 1, m_len, 13, 10, 10);
        m_tokenKind = SymKind::Comment;
        break;
    case dParen: {
        uint8_t n = atEnd(m_run + 1) ? 0 : at(m_run + 1);
        if (n == '*') {
            setRange(TRangeState::BlockComment);
            m_run += 2;
            // The opening "(*" never counts as part of the closing "*)".
            continueBlockComment(m_run);
            return;
        }
        // "(." is taken as a two-byte symbol, and any other "(" as one byte.
        m_run += (n == '.') ? 2 : 1;
        m_tokenKind = SymKind::Symbol;
        break;
    }
    case dAt:
        // Only an "@" at position 0 starts an assembler line. The line stops at ";" so that a
        // trailing comment is still tokenized as a comment.
        if (m_run == 0) {
            m_run = findFirstOf(m_bytes, m_run, m_len, ';', 13, 10);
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
        // A "%" with no 0 or 1 after it is still a one-byte binary number token.
        ++m_run;
        while (m_run < m_len && kT.binaryDigit[m_bytes[m_run]])
            ++m_run;
        m_tokenKind = SymKind::NumberBin;
        break;
    case dDigit:
        scanNumber();
        break;
    case dWord: {
        m_run = skipWhile(m_run + 1, synhl_detail::cWord);
        const uint8_t k = lookupKind(m_tokenPos, m_run);
        // A word the database does not know is shown as an identifier.
        m_tokenKind = (k == SymKind::Unknown) ? SymKind::Identifier : k;
        break;
    }
    case dLess:
        // Takes "<", "<=" or "<>" as one symbol token. The branch below takes ">" or ">=".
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
    // This block runs only when the call starts a token. A line break inside an open comment is
    // then returned as Space, and the range stays BlockComment.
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
        // The scan stops at a line break and leaves the range open, so the next line resumes the
        // comment. A "*" not followed by ")" is stepped over.
        i = findFirstOf(m_bytes, i, m_len, '*', 13, 10);
        if (atEnd(i) || m_bytes[i] != '*')
            break;
        if (!atEnd(i + 1) && at(i + 1) == ')') {
            // Example: in "(* a *) b" the "*" at 5 and the ")" at 6 close the comment, so the
            // token ends at 7.
            i += 2;
            setRange(TRangeState::Normal);
            break;
        }
        ++i;
    }
    m_run = i;
}

namespace {

// The n (1..16) bytes at p, little-endian, zero-padded; only [lineStart, lineEnd) is read.
unsigned __int128 loadWord(const uint8_t* p, int n, const uint8_t* lineStart,
                           const uint8_t* lineEnd) {
    unsigned __int128 v = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // At least 16 readable bytes: read all 16 and mask off the bytes past the word. The n ==
        // 16 test avoids a shift of 128 bits.
        if (lineEnd - p >= 16) {
            std::memcpy(&v, p, 16);
            return n == 16 ? v : v & ((static_cast<unsigned __int128>(1) << (8 * n)) - 1);
        }
        if (p + n - lineStart >= 16) {
            // Near the line's end: the 16 bytes that end with the word, shifted down.
            std::memcpy(&v, p + n - 16, 16);
            // Example: for n=3, bytes p-13 through p+2 are read. The shift by 104 bits then moves
            // p[0] down to bit 0.
            return v >> (8 * (16 - n));
        }
    }
    // Byte-by-byte path for short lines and big-endian hosts. Every path gives the same value: the
    // word in the low n bytes and zero above.
    for (int k = 0; k < n; ++k)
        v |= static_cast<unsigned __int128>(p[k]) << (8 * k);
    return v;
}

// TSymTable::HashOf of the n (1..16) bytes of v. The hash adds each byte to the sum so far
// moved up by four bits, and folds back what reaches the top four of 32 bits: the first six
// bytes never get there, so their terms are added independently of each other rather than one
// after another, which is what a word of a program that has many names waits for.
uint32_t hashOfWord(unsigned __int128 v, int n) {
    using symtable_detail::kFold;
    const uint64_t lo = uint64_t(v);
    const uint64_t hi = uint64_t(v >> 64);
    // The first six as if there were six (the bytes past the word are zero), then moved down.
    uint32_t h = 0;
    // Byte k's term is placed at 4*(5-k). Shifting down by 4*(6-n) moves it to 4*(n-1-k), the
    // place it takes in the sequential hash.
    for (int k = 0; k < 6; ++k)
        h += uint32_t(kFold[uint8_t(lo >> (8 * k))]) << (4 * (5 - k));
    if (n <= 6)
        return h >> (4 * (6 - n));
    // Bytes 0 to 7 come from the low half and the rest from the high half.
    for (int k = 6; k < n; ++k)
        h = TSymTable::HashStep(h, uint8_t(k < 8 ? lo >> (8 * k) : hi >> (8 * (k - 8))));
    return h;
}

} // namespace

uint8_t TSynTorvex::lookupKindSlow(int start, int end) {
    const std::string_view word(m_line.data() + start, size_t(end - start));
    const int n = end - start;
    // Words longer than the cache limit go straight to the database, without hashing or caching.
    if (n > kWordCacheMaxLength)
        return m_db->GetKind(word);

    // The cache is cleared whenever the keyword or document-symbol stamp differs from the recorded
    // one. With no document symbols the stamp recorded is 0.
    if (!cacheIsCurrent()) {
        std::memset(static_cast<void*>(m_wordCache.get()), 0,
                    sizeof(WordCacheEntry) << kWordCacheBits);
        m_cacheKeywordStamp = m_db->Keywords.Stamp();
        m_cacheDocumentStamp = m_db->DocumentSymbols ? m_db->DocumentSymbols->Stamp() : 0;
    }

    // The key is the word's own bytes in two 64-bit halves, so a hit is an exact byte match, not a
    // hash match.
    const unsigned __int128 v = loadWord(m_bytes + start, n, m_bytes, m_bytes + m_len);
    const uint64_t key0 = uint64_t(v);
    const uint64_t key1 = uint64_t(v >> 64);
    WordCacheEntry* set = &m_wordCache[cacheSet(key0, key1)];
    // Each set holds two entries with the most recently used one first. A hit in the second slot
    // is swapped to the front.
    if (set[1].Key0 == key0 && set[1].Key1 == key1)
        std::swap(set[0], set[1]);
    if (set[0].Key0 != key0 || set[0].Key1 != key1) {
        // As TSymDatabase::FindItemHashed: the keyword, else the declared name.
        const uint32_t h = hashOfWord(v, n);
        const TSymData* d = m_db->Keywords.FindHashed(word, h);
        const TSymDatabaseItem* declared =
            !d && m_db->DocumentSymbols ? m_db->DocumentSymbols->FindHashed(word, h) : nullptr;
        // On a miss the old front entry moves to slot 1, dropping the entry that was there.
        set[1] = set[0];
        set[0] = {key0, key1, d, declared};
    }
    return kindOf(set[0]);
}

void TSynTorvex::scanNumber() {
    // Hex-digit bytes are skipped, so letters A to F right after the digits stay part of the
    // number.
    m_run = skipWhile(m_run, synhl_detail::cHexDigit);
    m_tokenKind = SymKind::Number;
    if (!atEnd(m_run) && (synhl_detail::kByteClasses.c[at(m_run)] & synhl_detail::cLetter)) {
        // A device name such as 16LF877 continues with letters that are not hex digits.
        int end = skipWhile(m_run + 1, synhl_detail::cLetter | synhl_detail::cDigit);
        // If the extended word is not a device, the number keeps only its hex-digit part, and the
        // letters are scanned as the next token.
        if (lookupKind(m_tokenPos, end) == SymKind::Device) {
            m_run = end;
            m_tokenKind = SymKind::Device;
        }
    } else if (lookupKind(m_tokenPos, m_run) == SymKind::Device) {
        m_tokenKind = SymKind::Device;
    }
}

void TSynTorvex::scanHex() {
    using namespace synhl_detail;
    m_run = skipWhile(m_run + 1, cHexDigit);
    m_tokenKind = SymKind::NumberHex;
    // A "$" followed by hex digits only is a hex number.
    if (atEnd(m_run) || !(kByteClasses.c[at(m_run)] & cLetter))
        return;
    // "$" words such as $DEFINE are keywords when the database knows them.
    int end = skipWhile(m_run, cLetter);
    std::string_view candidate = m_line.substr(size_t(m_tokenPos), size_t(end - m_tokenPos));
    if (m_db->FindSymbol(candidate)) {
        m_run = end;
        m_tokenKind = m_db->GetKind(candidate);
    } else {
        // On a miss the token shrinks to the lone "$". Example: for "$ABG" the digits "AB" are
        // given up too, and "ABG" is scanned next as a word.
        m_run = m_tokenPos + 1;
    }
}

// Checks at compile time that, for kinds 0 to 31, DisplayMayDiffer reports exactly the kinds that
// GetToken may respell.
static_assert([] {
    for (uint8_t k = 0; k < 32; ++k)
        if (TSynTorvex::DisplayMayDiffer(k) != (isFormattedKeywordKind(k) || isDeclaredKind(k)))
            return false;
    return true;
}());

std::string TSynTorvex::GetToken() const {
    std::string_view raw = GetTokenText();
    std::string text(raw);
    const uint8_t kind = m_tokenKind;
    // "asm" in any case is reformatted whatever kind it was scanned as.
    if (m_db->SymbolFormat != 0 && (isFormattedKeywordKind(kind) || plat::iequals(raw, "asm"))) {
        switch (m_db->SymbolFormat) {
        case 1: {
            std::string_view s = m_db->KeywordSpelling(raw);
            // The database spelling is used only when its length matches, so the displayed token
            // always has the same length as the raw text.
            if (s.size() == raw.size())
                text.assign(s);
            break;
        }
        case 2:
            // Case 2 gives lower case and case 3 upper case. Any other value leaves the text as it
            // is.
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
        // Looks up the text after keyword formatting. Like case 1, the spelling is used only when
        // its length matches.
        std::string_view s = m_db->DeclaredSpelling(text);
        if (s.size() == text.size())
            text.assign(s);
    }
    return text;
}
