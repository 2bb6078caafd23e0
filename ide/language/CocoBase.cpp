#include "language/CocoBase.h"

#include <algorithm>
#include <climits>

// ---- scanner ----

void TCocoRScanner::Reset() {
    // Offsets are ints; a buffer beyond that range is read up to what fits.
    m_size = m_buffer.size() > size_t(INT_MAX - 16) ? INT_MAX - 16 : int(m_buffer.size());
    BufferPosition = -1;
    CurrLine = 1;
    PrevCh = 0;
    ch = 0;
    StartOfLine = -2;
    LastSym = {};
    LookSym = {};
    NextCh();
}

void TCocoRScanner::NextCh() {
    // The end of the text (a 0 byte, Ctrl-Z or the buffer's end) is sticky, so a scanner that
    // reads on after it can never reach the bytes behind a Ctrl-Z.
    if (BufferPosition >= 0 && ch == 0)
        return;
    PrevCh = ch;
    ++BufferPosition;
    uint8_t c = CharAt(BufferPosition);
    ch = (c >= 'a' && c <= 'z') ? uint8_t(c - 32) : c;
    if (ch == 13 || (ch == 10 && PrevCh != 13)) {
        ++CurrLine;
        StartOfLine = BufferPosition;
    }
}

void TCocoRScanner::BeginToken() {
    LastSym = LookSym;
    LookSym.Pos = BufferPosition;
    LookSym.Col = BufferPosition - StartOfLine;
    LookSym.Line = CurrLine;
    LookSym.Len = 0;
}

std::string_view TCocoRScanner::TokenText(const TSymbolPosition& sym) const {
    if (sym.Pos < 0 || sym.Len <= 0 || size_t(sym.Pos) >= m_buffer.size())
        return {};
    size_t len = std::min(size_t(sym.Len), m_buffer.size() - size_t(sym.Pos));
    return std::string_view(m_buffer).substr(size_t(sym.Pos), len);
}

std::string TCocoRScanner::GetString(const TSymbolPosition& sym) const {
    std::string_view t = TokenText(sym);
    if (t.size() > size_t(kMaxLexLength))
        t = t.substr(0, kMaxLexLength);
    return std::string(t);
}

bool TCocoRScanner::LookSymEquals(std::string_view upperWord) const {
    std::string_view t = TokenText(LookSym);
    if (t.size() != upperWord.size())
        return false;
    for (size_t i = 0; i < t.size(); ++i) {
        uint8_t c = static_cast<uint8_t>(t[i]);
        if (c >= 'a' && c <= 'z')
            c = uint8_t(c - 32);
        if (c != static_cast<uint8_t>(upperWord[i]))
            return false;
    }
    return true;
}

// ---- grammar ----

TCocoRGrammar::TCocoRGrammar(std::unique_ptr<TCocoRScanner> scanner)
    : m_scanner(std::move(scanner)) {
    m_scanner->SetOwner(this);
}

void TCocoRGrammar::Parse() {
    m_errors.clear();
    m_scanner->Reset();
    ErrDist = 2;
    Get();
    StartProduction();
    m_scanner->SourceStream().clear();
}

void TCocoRGrammar::Get() {
    for (;;) {
        CurrentInputSymbol = m_scanner->Get();
        if (CurrentInputSymbol <= MaxT()) {
            ++ErrDist;
            return;
        }
        HandlePragma(CurrentInputSymbol);
    }
}

void TCocoRGrammar::Expect(int code) {
    if (CurrentInputSymbol == code)
        Get();
    else
        SynError(code);
}

void TCocoRGrammar::SynError(int number, std::string_view text) {
    if (ErrDist >= 2) {
        TCocoError e;
        e.Number = number;
        e.Line = m_scanner->LookSym.Line;
        e.Col = m_scanner->LookSym.Col;
        e.Text = std::string(text);
        m_errors.push_back(std::move(e));
    }
    ErrDist = 0;
}

std::string TCocoRGrammar::ErrorMessage(int number, std::string_view text) const {
    std::string s = "Error: " + std::to_string(number);
    bool blank = true;
    for (char c : text)
        if (static_cast<unsigned char>(c) > 32)
            blank = false;
    if (!blank)
        s += " (" + std::string(text) + ")";
    return s;
}
