#pragma once
// Turns the syntax tree into PIC instructions: declarations into storage, statements and
// expressions into code, with the checks on names, types and labels on the way. Byte and word
// arithmetic is unsigned; multiplication, division and delays call small routines that are
// added only when the program uses them.

#include "compiler/cAst.h"
#include "compiler/cDevice.h"
#include "compiler/cDiagnostics.h"
#include "compiler/cPicCode.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tvc {

struct TCodeGenOptions {
    double xtalMHz = 4;
    TSourcePos xtalPos{1, 0};
    /// The configuration selects the internal oscillator (calibrated or set up at start).
    bool internalOscillator = false;
    /// Words of one "pagesel"; 0 when the program fits one page.
    int pageselWords = 0;
    /// Whether a file named in an INCLUDE that the front end did not insert exists (an empty
    /// file is inserted as nothing).
    std::function<bool(const std::string&)> includeExists;
    /// The text of a source line, copied into the assembler file as a comment.
    std::function<std::string(TSourcePos)> sourceText;
};

class TCodeGen {
public:
    TCodeGen(const TDeviceInfo& dev, TDiagnostics& diags, TCodeGenOptions options);
    ~TCodeGen();

    /// Generates the program; false when errors were reported.
    bool generate(const std::vector<TStmtPtr>& program);

    TPicCode& code() { return m_code; }
    const std::vector<TSourcePos>& sources() const { return m_sources; }
    /// Assembler definitions of the program's names (after allocation): variables, aliases and
    /// constants, so inline assembler can use them.
    std::string symbolDefinitions() const;

    /// Names the assembler reserves: instructions and directives.
    static bool isAssemblerWord(std::string_view name);

    enum class TPlaceKind { None, Byte, Word, Bit, Array, Indexed, Constant, Label };
    struct TPlace {
        TPlaceKind kind = TPlaceKind::None;
        TLoc loc;
        int bit = 0;
        int arrayLength = 0;
        const TExpr* index = nullptr;
        int64_t value = 0;
        std::string regName; ///< the byte is this special function register
        std::string label;
    };

private:
    struct TVal {
        enum class Kind { Const, Mem, Bit } kind = Kind::Const;
        int64_t c = 0;
        TLoc loc;
        int width = 1;
        int bit = 0;
        int temp = -1;
    };
    struct TSymbol {
        std::string name;
        TSourcePos pos;
        TPlace place;
        bool isVariable = false;
    };
    struct TTemp {
        int storage;
        int size;
        bool busy;
    };

    // declarations
    void collect(const std::vector<TStmtPtr>& stmts);
    bool checkNewName(const std::string& name, TSourcePos pos);
    void declare(const TDeclItem& item);
    TSymbol* findSymbol(const std::string& name);
    const TSymbol* findSymbol(const std::string& name) const;

    // places and values
    TPlace resolvePlace(const TExpr& e, bool report = true);
    std::optional<int64_t> constValue(const TExpr& e);
    int widthOf(const TExpr& e);
    TVal eval(const TExpr& e, int w);
    TVal arith(const TExpr& e, int w);
    TVal mulDiv(const std::string& op, TVal l, TVal r, int w);
    TVal boolValue(const TExpr& e);
    TVal toTemp(TVal v, int w);
    TVal newTemp(int w);
    void freeVal(const TVal& v);
    void loadW(const TVal& v, int byte);
    bool readsStorage(const TExpr& e, int storage);
    void addTo(const TVal& t, const TVal& r, int w);
    void subFrom(const TVal& t, const TVal& r, int w);
    void bitwise(const std::string& op, const TVal& t, const TVal& r, int w);
    void shift(bool left, const TVal& t, const TVal& r, int w);
    void setFsr(const TVal& index, const TPlace& array);
    TVal placeValue(const TPlace& p);

    // conditions
    void branchIf(const TExpr& e, bool sense, const std::string& target);
    void compareAndBranch(std::string op, const TExpr& a, const TExpr& b, bool sense,
                          const std::string& target);
    void compareVals(std::string op, TVal a, TVal b, int w, bool sense,
                     const std::string& target);
    void jumpOnStatus(int flag, bool whenSet, const std::string& target);

    // statements
    void genBlock(const std::vector<TStmtPtr>& stmts);
    void genStmt(const TStmt& s);
    void genAssign(const TPlace& p, const TExpr& value, const std::string& name);
    void storeBit(const TPlace& p, const TVal& v);
    void genIf(const TStmt& s);
    void genFor(const TStmt& s);
    void genPin(const TStmt& s);
    void genDelay(const TStmt& s);
    std::string labelTarget(const std::string& name, TSourcePos pos);
    void genStartup();
    void genRuntime();
    void setSource(TSourcePos pos);

    TLoc mathReg(int offset);
    TLoc delayReg(int offset);

    const TDeviceInfo& m_dev;
    TDiagnostics& m_diags;
    TCodeGenOptions m_opt;
    TPicCode m_code;
    std::vector<TSourcePos> m_sources;
    std::map<std::string, TSymbol> m_symbols; ///< key: upper-case name
    std::vector<std::string> m_symbolOrder;
    std::vector<TTemp> m_temps;
    int m_bitPool = -1;
    int m_bitsUsed = 8;
    int m_math = -1;
    int m_delay = -1;
    bool m_useMul = false, m_useDiv = false, m_useDelayMs = false, m_useDelayUs = false;
    TSourcePos m_pos;
    TSourcePos m_commented{-1, -1};
};

} // namespace tvc
