#pragma once
// The source outline parser: reads a BASIC source and reports only its declarations (includes,
// declares, device and oscillator, constants, variables, aliases, labels, data labels, macros
// and defines) through handler slots, skipping every other statement. It never fails, so it can
// run over half-typed text. Pure: the caller fills SourceStream() (lines ended by CR LF) and
// calls Parse().

#include "language/CocoBase.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

/// Token codes of the outline grammar (also the numbers of their "expected" messages).
namespace TindralToken {
enum : int {
    Eof = 0,
    Eol = 1,
    Identifier = 2,
    Number = 3,
    String = 4,
    Hex = 5,
    Bin = 6,
    Colon = 7,
    Include = 8,
    Comma = 9,
    HashInclude = 10,
    Declare = 11,
    Define = 12,
    Equal = 13,
    Symbol = 14,
    Dim = 15,
    LBracket = 16,
    RBracket = 17,
    As = 18,
    Shared = 19,
    System = 20,
    String_ = 21, ///< the reserved word STRING
    Star = 22,
    LParen = 23,
    RParen = 24,
    Dot = 25,
    Macro = 26,
    EData = 27,
    CData = 28,
    LData = 29,
    Device = 30,
    Xtal = 31,
    Plus = 32,
    Minus = 33,
    Slash = 34,
    SlashSlash = 35,
    ShiftLeft = 36,
    ShiftRight = 37,
    Ampersand = 38,
    Bar = 39,
    Caret = 40,
    Invalid = 41,
};
}

/// Error numbers above the token codes.
namespace TindralError {
enum : int {
    NotExpected = 41,
    InvalidDeviceID = 42,
    InvalidMathExp2 = 43,
    InvalidMathOp = 44,
    InvalidExpDeref = 45,
    InvalidExpression2 = 46,
    InvalidDIMAs = 47,
    InvalidLabelData = 48,
    InvalidComposite = 49,
    NotExpectedInDeclare = 50,
    InvalidInclude = 51,
    InvalidDeclarationItem = 52,
    NotExpectedInBlock = 53,
    NotExpectedInBlockTail = 54,
    InvalidNumber = 55,
};
}

class TTindralScanner final : public TCocoRScanner {
public:
    TTindralScanner();
    int Get() override;
    void NextCh() override { next(); }

    /// When set and true, the text ends at the next token (a parse that is no longer wanted).
    const std::atomic<bool>* Cancel = nullptr;

private:
    /// The base class's NextCh, inlined: the scanner calls it once per byte.
    void next() {
        if (BufferPosition >= 0 && ch == 0)
            return;
        PrevCh = ch;
        ++BufferPosition;
        const uint8_t c = CharAt(BufferPosition);
        ch = (c >= 'a' && c <= 'z') ? uint8_t(c - 32) : c;
        if (ch == 13 || (ch == 10 && PrevCh != 13)) {
            ++CurrLine;
            StartOfLine = BufferPosition;
        }
    }
    int scanNumberTail();
    int scanDollar();
    void skipBlockComment();
};

class TTindral : public TCocoRGrammar {
public:
    /// Parenthesised expressions nest at most this deep; deeper text is skipped as an error
    /// instead of recursing further.
    static constexpr int kMaxNesting = 64;

    TTindral();

    // Handler slots (an empty slot skips its report). Texts are as written in the source; the
    // line is the line of the token named, the first line being 1.
    using TNameLine = std::function<void(const std::string& name, int line)>;
    std::function<void(const std::string& fileName, int line)> OnInclude;
    TNameLine OnDeclare;
    TNameLine OnAssign;
    TNameLine OnConstant;
    std::function<void(const std::string& name, const std::string& value, int line)> OnSymbol;
    std::function<void(const std::string& name, const std::string& type, int line, bool shared)>
        OnVariable;
    std::function<void(const std::string& name, const std::string& target, int line,
                       const std::string& modifier)>
        OnAlias;
    TNameLine OnLabel;
    std::function<void(const std::string& keyword, int line)> OnLabelData;
    TNameLine OnDataLabel;
    TNameLine OnMacro;
    TNameLine OnDefine;
    std::function<void(const std::string& device)> OnDevice;
    std::function<void(const std::string& value, int line)> OnXtal;

    /// Stops the parse early when the flag becomes true (see TTindralScanner::Cancel).
    void SetCancelFlag(const std::atomic<bool>* cancel);

    std::string ErrorMessage(int number, std::string_view text = {}) const override;
    using TCocoRGrammar::ErrorMessage;

    /// True when a token of this code can start a declaration item.
    static bool StartsItem(int code);

protected:
    void StartProduction() override;
    int MaxT() const override { return TindralToken::Invalid; }

private:
    /// How a value (after AS, or after SYMBOL name =) was written.
    enum class ValueShape { None, Single, Constant, Alias };
    struct Value {
        ValueShape Shape = ValueShape::None;
        std::string Text;     ///< the single name or string, or the alias target
        std::string Modifier; ///< the alias modifier
    };

    int sym() const { return CurrentInputSymbol; }
    bool ok() const { return Successful(); }

    void DeclarationBlock();
    void DeclarationItem();
    void Composite();
    void IncludeStatement();
    void DeclareStatement();
    void DeclareItem();
    void DefineStatement();
    void SymbolList();
    void SymbolItem();
    void DimList();
    void DimItem();
    void LabelData();
    void DeviceProduction();
    void XtalProduction();
    Value ValueProduction();
    /// Returns the text of a single identifier or string, or sets constant when it is not one.
    bool Expression2(std::string& single);
    void Expression();
    void MathExp2();
    bool IsMathOp() const;
    void MathOp();
    void NumberValue();
    void ExpDeref(std::string& modifier);

    bool m_labelPending = false;
    int m_nesting = 0;
};
