#pragma once
// Shared base of the grammar-driven readers (symbol database files, the source outline and
// device descriptions): a byte scanner with line/column tracking over a memory buffer, and a
// recursive-descent grammar base with error recording and the error-distance rule.
//
// A format derives a scanner (its Get: blanks, comments, token states, reserved words) and a
// grammar (its productions, handler slots and message table). Parsers do no I/O: the caller
// fills SourceStream() and calls Parse().

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

/// Where a token lies in the buffer.
struct TSymbolPosition {
    int Line = 0; ///< first line is 1
    int Col = 0;  ///< offset minus the offset of the previous line's CR (first column is 2)
    int Len = 0;  ///< length in bytes
    int Pos = 0;  ///< byte offset of the first byte
};

/// One recorded error, in the order reported.
struct TCocoError {
    int Number = 0;
    int Line = 0;
    int Col = 0;
    std::string Text; ///< optional detail
    int Extra = 0;
};

class TCocoRGrammar;

class TCocoRScanner {
public:
    /// Longest token text handed to semantic actions; longer tokens are cut, never overrun.
    static constexpr int kMaxLexLength = 512;

    TCocoRScanner() = default;
    virtual ~TCocoRScanner() = default;
    TCocoRScanner(const TCocoRScanner&) = delete;
    TCocoRScanner& operator=(const TCocoRScanner&) = delete;

    /// The memory buffer the caller fills before parsing.
    std::string& SourceStream() { return m_buffer; }
    const std::string& Source() const { return m_buffer; }

    /// Rewinds to the first byte: line 1, no previous line end, positions zeroed.
    void Reset();
    /// The byte at an offset; 0 at or past the end, and byte 26 (Ctrl-Z) reads as 0.
    uint8_t CharAt(int offset) const {
        if (offset < 0 || offset >= m_size)
            return 0;
        uint8_t c = static_cast<uint8_t>(m_buffer[static_cast<size_t>(offset)]);
        return c == 26 ? 0 : c;
    }
    /// Moves to the next byte, keeping line numbers and the previous line end.
    virtual void NextCh();
    /// Scans one token and returns its code (0 at the end of the text).
    virtual int Get() = 0;

    /// Text of a token as written, cut to kMaxLexLength bytes.
    std::string GetString(const TSymbolPosition& sym) const;
    /// Whole text of a token as written (no cut).
    std::string_view TokenText(const TSymbolPosition& sym) const;
    /// True when the upper-cased bytes of the look-ahead token equal word (upper case).
    bool LookSymEquals(std::string_view upperWord) const;

    void SetOwner(TCocoRGrammar* owner) { Owner = owner; }

    TSymbolPosition LastSym; ///< token consumed last
    TSymbolPosition LookSym; ///< look-ahead token
    uint8_t ch = 0;          ///< current byte, a-z seen as A-Z
    uint8_t PrevCh = 0;      ///< the value ch had before the last NextCh
    int BufferPosition = -1;
    int CurrLine = 1;
    int StartOfLine = -2; ///< offset of the CR (or lone LF) that ended the previous line
    /// Per first byte: the state in which a token starting with that byte begins.
    std::array<uint8_t, 256> StartState{};
    TCocoRGrammar* Owner = nullptr; ///< not owned

protected:
    /// Starts a token at the current byte: the old look-ahead becomes LastSym.
    void BeginToken();
    /// Ends the look-ahead token just before the current byte.
    void EndToken() { LookSym.Len = BufferPosition - LookSym.Pos; }

private:
    std::string m_buffer;
    int m_size = 0; // bytes visible to CharAt, fixed at Reset
};

class TCocoRGrammar {
public:
    explicit TCocoRGrammar(std::unique_ptr<TCocoRScanner> scanner);
    virtual ~TCocoRGrammar() = default;
    TCocoRGrammar(const TCocoRGrammar&) = delete;
    TCocoRGrammar& operator=(const TCocoRGrammar&) = delete;

    std::string& SourceStream() { return m_scanner->SourceStream(); }
    /// Clears the errors, rewinds, reads the first token and runs the start production; the
    /// buffer is emptied afterwards.
    void Parse();
    bool Successful() const { return m_errors.empty(); }
    int ErrorCount() const { return static_cast<int>(m_errors.size()); }
    const std::vector<TCocoError>& Errors() const { return m_errors; }
    void ClearErrors() { m_errors.clear(); }

    /// Text of the token consumed last, as written, at most 512 bytes.
    std::string LexString() const { return m_scanner->GetString(m_scanner->LastSym); }
    /// Text of the look-ahead token, as written, at most 512 bytes.
    std::string LookAheadString() const { return m_scanner->GetString(m_scanner->LookSym); }

    /// Reads the next token into CurrentInputSymbol.
    void Get();
    /// Consumes the current token when it has that code, else reports error number code.
    void Expect(int code);
    /// Records an error at the look-ahead token unless one was recorded less than two tokens
    /// ago; always restarts the error distance.
    void SynError(int number, std::string_view text = {});
    /// Message of an error number. Formats override it with their table and fall back here:
    /// "Error: <n>" plus " (<text>)" when the text is not blank.
    virtual std::string ErrorMessage(int number, std::string_view text = {}) const;
    std::string ErrorMessage(const TCocoError& e) const { return ErrorMessage(e.Number, e.Text); }

    TCocoRScanner& Scanner() { return *m_scanner; }
    const TCocoRScanner& Scanner() const { return *m_scanner; }

    int CurrentInputSymbol = 0; ///< code of the look-ahead token
    int ErrDist = 2;            ///< tokens read since the last error

protected:
    /// The format's start production.
    virtual void StartProduction() = 0;
    /// Highest code of a real token (the invalid-token code); codes above it are pragmas.
    virtual int MaxT() const = 0;
    /// Handles a pragma token (none of our formats has any).
    virtual void HandlePragma(int /*code*/) {}

private:
    std::unique_ptr<TCocoRScanner> m_scanner;
    std::vector<TCocoError> m_errors;
};
