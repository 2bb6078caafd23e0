/*
 * Translates the parsed BASIC syntax tree into mid-range PIC code through m_code, and reports
 * problems to m_diags. generate() drives everything: collect() first registers every label, DIM
 * and SYMBOL so forward jumps resolve, genStartup() then clears the user RAM those declarations
 * made, genBlock() emits each statement, and genRuntime() appends tvEnd and only the delay,
 * multiply and divide routines that statements asked for through the m_use flags. Expressions are
 * folded by constValue where possible, sized to one or two bytes by widthOf, and otherwise
 * evaluated into TVal values backed by a pool of reusable temporaries (newTemp/freeVal).
 * Conditions never build a value unless they must: branchIf compiles them straight into skips and
 * jumps. symbolDefinitions() afterwards turns the storages and symbols into assembler EQU and
 * #define lines.
 */
#include "compiler/cCodeGen.h"

#include "compiler/cDelay.h"
#include "compiler/cParser.h"

#include "platform/TextUtil.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace tvc {

namespace {

// Upper-case words compared by isAssemblerWord; checkNewName tests "_" plus a program name against
// them, so in practice only the double-underscore directives such as __CONFIG can clash (a BASIC
// name CONFIG would become _CONFIG, which is not listed, but _CONFIG would become __CONFIG, which
// is).
constexpr std::array kAssemblerWords = {
    // instructions of the mid-range core
    "ADDWF", "ANDWF", "CLRF", "CLRW", "COMF", "DECF", "DECFSZ", "INCF", "INCFSZ", "IORWF",
    "MOVF", "MOVWF", "NOP", "RLF", "RRF", "SUBWF", "SWAPF", "XORWF", "BCF", "BSF", "BTFSC",
    "BTFSS", "ADDLW", "ANDLW", "CALL", "CLRWDT", "GOTO", "IORLW", "MOVLW", "RETFIE", "RETLW",
    "RETURN", "SLEEP", "SUBLW", "XORLW", "OPTION", "TRIS",
    // assembler directives and operators
    "BADRAM", "BANKISEL", "BANKSEL", "CBLOCK", "CODE", "CONFIG", "CONSTANT", "DA", "DATA", "DB",
    "DE", "DT", "DW", "ELSE", "END", "ENDC", "ENDIF", "ENDM", "ENDW", "EQU", "ERROR",
    "ERRORLEVEL", "EXITM", "EXPAND", "EXTERN", "FILL", "GLOBAL", "HIGH", "IDATA", "IF",
    "IFDEF", "IFNDEF", "INCLUDE", "LIST", "LOCAL", "LOW", "MACRO", "MAXRAM", "MESSG",
    "NOEXPAND", "NOLIST", "ORG", "PAGE", "PAGESEL", "PROCESSOR", "RADIX", "RES", "SET",
    "SPACE", "SUBTITLE", "TITLE", "UDATA", "UPPER", "VARIABLE", "WHILE", "__BADRAM",
    "__CONFIG", "__IDLOCS", "__MAXRAM",
};

// Constant arithmetic wraps like the machine's instead of overflowing.
int64_t wrapped(int64_t x, int64_t y, char op) {
    // Casting to unsigned makes overflow well defined modulo 2^64, e.g. INT64_MAX + 1 gives
    // INT64_MIN instead of undefined behaviour; narrowing to 8 or 16 bits happens later, when eval
    // masks with widthMask.
    uint64_t a = static_cast<uint64_t>(x), b = static_cast<uint64_t>(y);
    uint64_t r = op == '+' ? a + b : op == '-' ? a - b : a * b;
    return static_cast<int64_t>(r);
}

// Any width of 2 or more is treated as a WORD: 1 gives 0xFF, 2 gives 0xFFFF.
int64_t widthMask(int w) {
    return w >= 2 ? 0xFFFF : 0xFF;
}

bool isCompare(const std::string& op) {
    return op == "=" || op == "<>" || op == "<" || op == ">" || op == "<=" || op == ">=";
}

// Used when the operands of a comparison are swapped to put a constant on the right: 5 < x becomes
// x > 5; = and <> are symmetric and come back unchanged.
std::string mirror(const std::string& op) {
    if (op == "<")
        return ">";
    if (op == ">")
        return "<";
    if (op == "<=")
        return ">=";
    if (op == ">=")
        return "<=";
    return op;
}

// Always at least two hex digits: 10 gives "0x0A", while 1023 widens to "0x3FF".
std::string hexText(int v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%02X", v);
    return buf;
}

// Port registers and the direction register that goes with each.
std::string trisFor(const std::string& port) {
    // GPIO pairs with TRISIO and any five-letter PORTx with TRISx (PORTB gives TRISB); every other
    // name gives an empty string, which genPin rejects.
    if (port == "GPIO")
        return "TRISIO";
    if (port.size() == 5 && port.rfind("PORT", 0) == 0)
        return "TRIS" + port.substr(4);
    return {};
}

} // namespace

// Case-insensitive, by upper-casing the name and searching the list linearly.
bool TCodeGen::isAssemblerWord(std::string_view name) {
    std::string up = plat::toUpperAscii(name);
    return std::find(kAssemblerWords.begin(), kAssemblerWords.end(), up) != kAssemblerWords.end();
}

// m_code is built for the same device, so register lookups and addresses follow m_dev.
TCodeGen::TCodeGen(const TDeviceInfo& dev, TDiagnostics& diags, TCodeGenOptions options)
    : m_dev(dev), m_diags(diags), m_opt(std::move(options)), m_code(dev) {}

TCodeGen::~TCodeGen() = default;

// Each call appends a new entry, even for a position seen before, and tags the instructions that
// follow with that entry's index; genRuntime and generate pass -1 to m_code directly for code with
// no source line.
void TCodeGen::setSource(TSourcePos pos) {
    m_pos = pos;
    m_sources.push_back(pos);
    m_code.setSource(static_cast<int>(m_sources.size()) - 1);
}

// The seven-byte tvMath block is made on first use only, so programs without multiply or divide
// reserve none; genRuntime uses bytes 0-1 and 2-3 as operands, 4-5 as product or remainder and 6
// as the loop count.
TLoc TCodeGen::mathReg(int offset) {
    if (m_math < 0)
        m_math = m_code.addStorage("tvMath", 7, TStorageKind::Runtime);
    return {m_math, offset};
}

// The five-byte tvDelay block is made on first use; bytes 3-4 hold the 16-bit count for tvDelayMs
// and tvDelayUs, and offset 0 is handed to emitDelayCycles for its own counters.
TLoc TCodeGen::delayReg(int offset) {
    if (m_delay < 0)
        m_delay = m_code.addStorage("tvDelay", 5, TStorageKind::Runtime);
    return {m_delay, offset};
}

// ---------------------------------------------------------------- declarations

TCodeGen::TSymbol* TCodeGen::findSymbol(const std::string& name) {
    // Keys are upper case, so BASIC names match regardless of case: Count, COUNT and count are one
    // symbol.
    auto it = m_symbols.find(plat::toUpperAscii(name));
    return it == m_symbols.end() ? nullptr : &it->second;
}

const TCodeGen::TSymbol* TCodeGen::findSymbol(const std::string& name) const {
    auto it = m_symbols.find(plat::toUpperAscii(name));
    return it == m_symbols.end() ? nullptr : &it->second;
}

// Rejects, in this order, a name already declared by the program, a register of the device, and a
// name whose underscored assembler form collides with a device symbol or assembler word; each case
// reports an error and returns false so the caller drops the declaration.
bool TCodeGen::checkNewName(const std::string& name, TSourcePos pos) {
    std::string up = plat::toUpperAscii(name);
    if (const TSymbol* old = findSymbol(name)) {
        std::string where = old->pos.file == pos.file
                                ? "line " + std::to_string(old->pos.line + 1)
                                : "another file";
        m_diags.error(pos, name + " is already declared (in " + where + ")");
        return false;
    }
    if (m_dev.registers.count(up)) {
        m_diags.error(pos, name + " is a register of the " + m_dev.name +
                               " and cannot be declared again");
        return false;
    }
    // In the assembler text the program's names carry a leading underscore, which keeps them
    // apart from register, bit and instruction names; only a few of gputils' own names
    // (configuration symbols such as _CP_OFF) could still meet them.
    if (m_dev.symbols.count("_" + up) || isAssemblerWord("_" + up)) {
        m_diags.error(pos, name + " cannot be used as a name: the assembler already knows _" +
                               name + " for the " + m_dev.name);
        return false;
    }
    return true;
}

// First pass over the tree: recurses into IF, loop and ELSE bodies so labels and declarations
// anywhere are global and known before any code is made, letting GOTO reach a later label.
// Declarations are handled in source order, so a SYMBOL can only use names declared above it.
void TCodeGen::collect(const std::vector<TStmtPtr>& stmts) {
    for (const auto& sp : stmts) {
        const TStmt& s = *sp;
        switch (s.kind) {
        case TStmtKind::Label:
            if (checkNewName(s.name, s.pos)) {
                TSymbol sym;
                sym.name = s.name;
                sym.pos = s.pos;
                sym.place.kind = TPlaceKind::Label;
                // Labels get the same leading underscore as other program names in the assembler
                // text.
                sym.place.label = "_" + s.name;
                m_symbols.emplace(plat::toUpperAscii(s.name), std::move(sym));
                // m_symbolOrder keeps declaration order, which symbolDefinitions follows when
                // writing names out.
                m_symbolOrder.push_back(plat::toUpperAscii(s.name));
            }
            break;
        case TStmtKind::Dim:
        case TStmtKind::Symbol:
            for (const auto& item : s.items)
                declare(item);
            break;
        default:
            break;
        }
        collect(s.body);
        collect(s.elseBody);
    }
}

// Three cases: a typed variable (BYTE array, BIT, BYTE or WORD) gets RAM, a SYMBOL or DIM ... AS
// becomes an alias of a place or a named constant, and a failed check leaves the name undeclared
// so later uses report it as unknown.
void TCodeGen::declare(const TDeclItem& item) {
    setSource(item.pos);
    if (!checkNewName(item.name, item.pos))
        return;
    TSymbol sym;
    sym.name = item.name;
    sym.pos = item.pos;
    if (!item.typeName.empty()) {
        sym.isVariable = true;
        if (item.arrayLength) {
            // The length is folded with constValue, so it may use constants declared earlier; the
            // limit is the largest general-purpose RAM block of the device, so an array always
            // fits one block and indexing through FSR stays inside it.
            auto n = constValue(*item.arrayLength);
            int largest = 0;
            for (const auto& r : m_dev.gpr)
                largest = std::max(largest, r.size());
            if (item.typeName != "BYTE") {
                m_diags.error(item.pos, "Only BYTE arrays are supported");
                return;
            }
            if (!n || *n < 1 || *n > largest) {
                m_diags.error(item.pos, "The size of array " + item.name +
                                            " must be a constant from 1 to " +
                                            std::to_string(largest) + " on the " + m_dev.name);
                return;
            }
            sym.place.kind = TPlaceKind::Array;
            sym.place.arrayLength = static_cast<int>(*n);
            sym.place.loc = {m_code.addStorage("_" + item.name, static_cast<int>(*n),
                                               TStorageKind::User),
                             0};
        } else if (item.typeName == "BIT") {
            // BIT variables share pool bytes, eight to a byte: once eight bits of the current pool
            // are handed out a new one-byte tvBits storage is made, numbered by the current
            // storage count so its name is unique; nine BIT variables therefore use two bytes.
            if (m_bitsUsed >= 8) {
                m_bitPool = m_code.addStorage(
                    "tvBits" + std::to_string(m_code.storages().size()), 1, TStorageKind::User);
                m_bitsUsed = 0;
            }
            sym.place.kind = TPlaceKind::Bit;
            sym.place.loc = {m_bitPool, 0};
            // Bits in a pool byte are numbered 0 to 7 in declaration order.
            sym.place.bit = m_bitsUsed++;
        } else {
            bool word = item.typeName == "WORD";
            sym.place.kind = word ? TPlaceKind::Word : TPlaceKind::Byte;
            // A WORD is two bytes, low byte at offset 0 and high byte at offset 1, which is the
            // layout HIGHBYTE, addTo and the multiply and divide routines rely on.
            sym.place.loc = {m_code.addStorage("_" + item.name, word ? 2 : 1, TStorageKind::User),
                             0};
        }
    } else if (item.value) {
        // SYMBOL x = value or DIM x AS value: an alias of a place, or a constant.
        const TExpr& v = *item.value;
        if (v.kind == TExprKind::String) {
            m_diags.error(item.pos, "Strings are not supported: " + item.name +
                                        " cannot stand for a string");
            return;
        }
        bool isPlace = v.kind == TExprKind::Name || v.kind == TExprKind::Member ||
                       v.kind == TExprKind::Index;
        // A plain name that already folds to a constant is taken as a constant, not a place: after
        // SYMBOL A = 5, SYMBOL B = A makes B the constant 5.
        if (isPlace && !(v.kind == TExprKind::Name && constValue(v))) {
            TPlace p = resolvePlace(v);
            if (p.kind == TPlaceKind::None)
                return;
            // An alias must name one fixed location; a constant index is fine because resolvePlace
            // folds it to a Byte, e.g. SYMBOL first = buf[0].
            if (p.kind == TPlaceKind::Indexed) {
                m_diags.error(item.pos, item.name + " cannot stand for an array element with a "
                                                    "variable index");
                return;
            }
            sym.place = p;
        } else {
            auto c = constValue(v);
            if (!c) {
                m_diags.error(item.pos, "The value of " + item.name +
                                            " must be a constant or a variable, register or pin");
                return;
            }
            sym.place.kind = TPlaceKind::Constant;
            sym.place.value = *c;
        }
    }
    std::string key = plat::toUpperAscii(item.name);
    // Uniqueness was already checked by checkNewName, so emplace always inserts here.
    m_symbols.emplace(key, std::move(sym));
    m_symbolOrder.push_back(key);
}

// ---------------------------------------------------------------- places and constants

TCodeGen::TPlace TCodeGen::resolvePlace(const TExpr& e, bool report) {
    TPlace none;
    switch (e.kind) {
    case TExprKind::Name: {
        if (const TSymbol* sym = findSymbol(e.text))
            return sym->place;
        // A device register the program never declared is resolved on demand; regName is kept so
        // bit names such as STATUS.Z can be looked up below and so genPin can find the matching
        // TRIS register.
        if (auto addr = m_dev.registerAddress(e.text)) {
            TPlace p;
            p.kind = TPlaceKind::Byte;
            p.loc = {m_code.registerStorage(e.text, *addr), 0};
            p.regName = plat::toUpperAscii(e.text);
            return p;
        }
        if (report)
            m_diags.error(e.pos, e.text + " is not declared");
        return none;
    }
    case TExprKind::Index: {
        const TSymbol* sym = findSymbol(e.text);
        if (!sym) {
            if (report)
                m_diags.error(e.pos, e.text + " is not declared");
            return none;
        }
        if (sym->place.kind != TPlaceKind::Array) {
            if (report)
                m_diags.error(e.pos, e.text + " is not an array");
            return none;
        }
        // A constant index is range-checked now and folded to a Byte place, e.g. buf[3] on a
        // 10-byte array is offset 3 of its storage; any other index gives an Indexed place that
        // points at the index expression, which stays owned by the syntax tree.
        if (auto c = constValue(*e.a)) {
            if (*c < 0 || *c >= sym->place.arrayLength) {
                if (report)
                    m_diags.error(e.pos, "Index " + std::to_string(*c) + " is outside array " +
                                             e.text + " (0 to " +
                                             std::to_string(sym->place.arrayLength - 1) + ")");
                return none;
            }
            TPlace p;
            p.kind = TPlaceKind::Byte;
            p.loc = sym->place.loc.plus(static_cast<int>(*c));
            return p;
        }
        TPlace p = sym->place;
        p.kind = TPlaceKind::Indexed;
        p.index = e.a.get();
        return p;
    }
    case TExprKind::Member: {
        TPlace base = resolvePlace(*e.a, report);
        if (base.kind == TPlaceKind::None)
            return none;
        const std::string& m = e.text;
        // A member starting with a digit is a bit number; otherwise it is a byte name of a WORD or
        // a named bit of a register.
        bool numeric = !m.empty() && std::isdigit(static_cast<unsigned char>(m[0]));
        if (base.kind == TPlaceKind::Word && !numeric) {
            if (m == "LOWBYTE" || m == "BYTE0" || m == "HIGHBYTE" || m == "BYTE1") {
                TPlace p;
                p.kind = TPlaceKind::Byte;
                p.loc = base.loc.plus(m == "HIGHBYTE" || m == "BYTE1" ? 1 : 0);
                return p;
            }
        }
        if (base.kind != TPlaceKind::Byte && base.kind != TPlaceKind::Word) {
            if (report)
                m_diags.error(e.pos, "Type mismatch: ." + m +
                                         " needs a BYTE or WORD variable or a register");
            return none;
        }
        int bit = -1;
        if (numeric) {
            // Text that does not parse becomes -1 and is reported below as out of range.
            bit = plat::StrToIntDef(m, -1);
        } else if (!base.regName.empty()) {
            if (auto b = m_dev.bitOf(base.regName, m))
                bit = *b;
        }
        // A WORD allows bits 0 to 15: bit 11 becomes offset 11 / 8 = 1, bit 11 % 8 = 3 of the high
        // byte.
        int limit = base.kind == TPlaceKind::Word ? 16 : 8;
        if (bit < 0 || bit >= limit) {
            if (report)
                m_diags.error(e.pos, numeric ? "Bit number " + m + " is out of range (0 to " +
                                                   std::to_string(limit - 1) + ")"
                                             : m + " is not a bit of " +
                                                   (base.regName.empty() ? std::string("a variable")
                                                                         : base.regName));
            return none;
        }
        TPlace p;
        p.kind = TPlaceKind::Bit;
        p.loc = base.loc.plus(bit / 8);
        p.bit = bit % 8;
        p.regName = base.regName;
        return p;
    }
    default:
        if (report)
            m_diags.error(e.pos, "A variable, register or pin is expected here");
        return none;
    }
}

// Folds an expression at compile time with 64-bit wrapping arithmetic, or returns nullopt for
// anything that needs the running program: variables, registers, strings, unknown operators and
// division by zero. Names count only when they were declared as constants.
std::optional<int64_t> TCodeGen::constValue(const TExpr& e) {
    switch (e.kind) {
    case TExprKind::Number:
        return e.value;
    case TExprKind::Name: {
        const TSymbol* sym = findSymbol(e.text);
        if (sym && sym->place.kind == TPlaceKind::Constant)
            return sym->place.value;
        return std::nullopt;
    }
    case TExprKind::Unary: {
        auto a = constValue(*e.a);
        if (!a)
            return std::nullopt;
        // Unary minus wraps; "~" is bitwise; anything else reaching here is NOT, which gives 1 for
        // 0 and 0 for every other value.
        if (e.text == "-")
            return wrapped(0, *a, '-');
        if (e.text == "~")
            return ~*a;
        return *a == 0 ? 1 : 0;
    }
    case TExprKind::Binary: {
        auto a = constValue(*e.a);
        auto b = constValue(*e.b);
        if (!a || !b)
            return std::nullopt;
        const std::string& op = e.text;
        int64_t x = *a, y = *b;
        if (op == "+")
            return wrapped(x, y, '+');
        if (op == "-")
            return wrapped(x, y, '-');
        if (op == "*")
            return wrapped(x, y, '*');
        if (op == "/" || op == "//") {
            if (y == 0)
                return std::nullopt;
            // Dividing by -1 is handled apart because INT64_MIN / -1 overflows in C++; "//" is the
            // remainder, and x % -1 is always 0. Otherwise C++ truncates toward zero: -7 / 2 gives
            // -3 and -7 // 2 gives -1.
            if (y == -1)
                return op == "/" ? wrapped(0, x, '-') : 0;
            return op == "/" ? x / y : x % y;
        }
        if (op == "&")
            return x & y;
        if (op == "|")
            return x | y;
        if (op == "^")
            return x ^ y;
        if (op == "<<")
            return y >= 0 && y < 32 ? static_cast<int64_t>(static_cast<uint64_t>(x) << y) : 0;
        if (op == ">>")
            return y >= 0 && y < 32 ? x >> y : 0;
        if (op == "=")
            return x == y;
        if (op == "<>")
            return x != y;
        if (op == "<")
            return x < y;
        if (op == ">")
            return x > y;
        if (op == "<=")
            return x <= y;
        if (op == ">=")
            return x >= y;
        if (op == "AND")
            return x != 0 && y != 0;
        if (op == "OR")
            return x != 0 || y != 0;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// Chooses the byte width of an expression. A constant needs two bytes when bits 8-15 are set after
// masking to 16 bits: 300 gives 2, -1 (0xFFFF) gives 2, 255 gives 1 and 65536 (masked to 0) gives
// 1. Comparisons and logic are one byte; arithmetic takes the wider operand.
int TCodeGen::widthOf(const TExpr& e) {
    if (auto c = constValue(e))
        return (*c & 0xFFFF) > 0xFF ? 2 : 1;
    switch (e.kind) {
    case TExprKind::Name:
    case TExprKind::Member:
    case TExprKind::Index: {
        TPlace p = resolvePlace(e, false);
        return p.kind == TPlaceKind::Word ? 2 : 1;
    }
    case TExprKind::Unary:
        return e.text == "NOT" ? 1 : widthOf(*e.a);
    case TExprKind::Binary:
        if (isCompare(e.text) || e.text == "AND" || e.text == "OR")
            return 1;
        return std::max(widthOf(*e.a), widthOf(*e.b));
    default:
        return 1;
    }
}

// ---------------------------------------------------------------- values

TCodeGen::TVal TCodeGen::newTemp(int w) {
    for (size_t i = 0; i < m_temps.size(); ++i) {
        if (!m_temps[i].busy && m_temps[i].size == w) {
            m_temps[i].busy = true;
            TVal v;
            v.kind = TVal::Kind::Mem;
            v.loc = {m_temps[i].storage, 0};
            v.width = w;
            v.temp = static_cast<int>(i);
            return v;
        }
    }
    int st = m_code.addStorage("tvT" + std::to_string(m_temps.size()), w, TStorageKind::Temp);
    m_temps.push_back({st, w, true});
    TVal v;
    v.kind = TVal::Kind::Mem;
    v.loc = {st, 0};
    v.width = w;
    v.temp = static_cast<int>(m_temps.size()) - 1;
    return v;
}

// Only values that came from newTemp carry a pool index; freeing any other value does nothing, so
// callers may free every value they evaluate.
void TCodeGen::freeVal(const TVal& v) {
    if (v.temp >= 0)
        m_temps[v.temp].busy = false;
}

// Puts one byte of a value into W. A constant yields its byte (byte 1 of 0x1234 is 0x12); memory
// bytes past the value's width read as 0, which zero-extends a BYTE used as a WORD; a bit yields 0
// or 1 in byte 0 by skipping the MOVLW 1 when the bit is clear, and 0 in higher bytes.
void TCodeGen::loadW(const TVal& v, int byte) {
    switch (v.kind) {
    case TVal::Kind::Const:
        m_code.literal(TOp::MOVLW, static_cast<int>((v.c >> (8 * byte)) & 0xFF));
        break;
    case TVal::Kind::Mem:
        if (byte < v.width)
            m_code.movfw(v.loc.plus(byte));
        else
            m_code.literal(TOp::MOVLW, 0);
        break;
    case TVal::Kind::Bit:
        m_code.literal(TOp::MOVLW, 0);
        if (byte == 0) {
            m_code.skipIfClear(v.loc, v.bit);
            m_code.literal(TOp::MOVLW, 1);
        }
        break;
    }
}

TCodeGen::TVal TCodeGen::toTemp(TVal v, int w) {
    // A temporary already wide enough is reused as it is, so the caller may then modify it in
    // place.
    if (v.kind == TVal::Kind::Mem && v.temp >= 0 && v.width >= w)
        return v;
    TVal t = newTemp(w);
    for (int i = 0; i < w; ++i) {
        bool zero = (v.kind == TVal::Kind::Const && ((v.c >> (8 * i)) & 0xFF) == 0) ||
                    (v.kind == TVal::Kind::Mem && i >= v.width) ||
                    (v.kind == TVal::Kind::Bit && i > 0);
        // Bytes known to be zero use one CLRF instead of loading W and storing it.
        if (zero) {
            m_code.clrf(t.loc.plus(i));
        } else {
            loadW(v, i);
            m_code.movwf(t.loc.plus(i));
        }
    }
    // The source is released after the copy; when v was a temporary narrower than w, the new
    // temporary was taken while v was still busy, so they never share storage.
    freeVal(v);
    return t;
}

// Byte, word and bit places are read where they live, without a copy, so the caller must not write
// to the result; only an Indexed place reads through FSR and INDF into a fresh one-byte temporary.
TCodeGen::TVal TCodeGen::placeValue(const TPlace& p) {
    TVal v;
    switch (p.kind) {
    case TPlaceKind::Byte:
    case TPlaceKind::Word:
        v.kind = TVal::Kind::Mem;
        v.loc = p.loc;
        v.width = p.kind == TPlaceKind::Word ? 2 : 1;
        return v;
    case TPlaceKind::Bit:
        v.kind = TVal::Kind::Bit;
        v.loc = p.loc;
        v.bit = p.bit;
        return v;
    case TPlaceKind::Constant:
        v.c = p.value;
        return v;
    case TPlaceKind::Indexed: {
        // The index is evaluated before FSR is set because evaluating it may itself use FSR, as in
        // a[b[i]].
        TVal idx = eval(*p.index, 1);
        setFsr(idx, p);
        freeVal(idx);
        TVal t = newTemp(1);
        m_code.movfw(m_code.reg("INDF"));
        m_code.movwf(t.loc);
        return t;
    }
    default:
        return v;
    }
}

// FSR = index + array base address, e.g. index 5 into an array at 0x20 gives 0x25, then the
// indirect bank is chosen for the array. The sum is formed in the eight-bit W register.
void TCodeGen::setFsr(const TVal& index, const TPlace& array) {
    loadW(index, 0);
    m_code.literalAddress(TOp::ADDLW, array.loc);
    m_code.movwf(m_code.reg("FSR"));
    m_code.selectIndirectBank(array.loc);
}

// Evaluates an expression to w bytes. Constants come back already masked (-1 with w = 1 is 0xFF);
// places come back unchanged from placeValue; other results are temporaries the caller must free.
TCodeGen::TVal TCodeGen::eval(const TExpr& e, int w) {
    if (auto c = constValue(e)) {
        TVal v;
        v.c = *c & widthMask(w);
        return v;
    }
    switch (e.kind) {
    case TExprKind::String:
        m_diags.error(e.pos, "Type mismatch: a string cannot be used as a number");
        return {};
    case TExprKind::Name:
    case TExprKind::Member:
    case TExprKind::Index: {
        TPlace p = resolvePlace(e);
        switch (p.kind) {
        case TPlaceKind::Array:
            m_diags.error(e.pos, "Array " + e.text + " needs an index");
            return {};
        case TPlaceKind::Label:
            m_diags.error(e.pos, "Type mismatch: " + e.text + " is a label, not a value");
            return {};
        case TPlaceKind::None:
            return {};
        default:
            return placeValue(p);
        }
    }
    case TExprKind::Unary: {
        if (e.text == "NOT")
            return boolValue(e);
        TVal t = toTemp(eval(*e.a, w), w);
        // Negation is two's complement: invert every byte, add 1 to the low byte, and carry into
        // the high byte only when the low byte became 0; 0x0100 becomes 0xFEFF, then 0xFE00, then
        // 0xFF00, which is -256.
        for (int i = 0; i < w; ++i)
            m_code.fileOp(TOp::COMF, t.loc.plus(i), true);
        if (e.text == "-") {
            m_code.fileOp(TOp::INCF, t.loc, true);
            if (w == 2) {
                m_code.skipIfClear(m_code.reg("STATUS"), TPicCode::Z);
                m_code.fileOp(TOp::INCF, t.loc.plus(1), true);
            }
        }
        return t;
    }
    case TExprKind::Binary:
        if (isCompare(e.text) || e.text == "AND" || e.text == "OR")
            return boolValue(e);
        return arith(e, w);
    default:
        return {};
    }
}

// Turns a condition into a byte holding 0 or 1: the byte is cleared and the INCF is jumped over
// when the condition is false.
TCodeGen::TVal TCodeGen::boolValue(const TExpr& e) {
    TVal t = newTemp(1);
    m_code.clrf(t.loc);
    std::string skip = m_code.newLabel("B");
    branchIf(e, false, skip);
    m_code.fileOp(TOp::INCF, t.loc, true);
    m_code.label(skip);
    return t;
}

// Both operands are evaluated at width w first; multiply and divide go to the shared runtime
// routines, every other operator copies the left operand into a temporary and applies the right
// operand to it in place. An operator not handled below leaves the copy of the left operand as the
// result.
TCodeGen::TVal TCodeGen::arith(const TExpr& e, int w) {
    const std::string& op = e.text;
    TVal l = eval(*e.a, w);
    TVal r = eval(*e.b, w);
    if (op == "*" || op == "/" || op == "//") {
        // Only a constant zero divisor is caught here; a variable divisor of zero reaches tvDiv16
        // at run time. The right operand is a constant, so only the left needs releasing.
        if ((op == "/" || op == "//") && r.kind == TVal::Kind::Const && r.c == 0) {
            m_diags.error(e.pos, "Division by zero");
            freeVal(l);
            return {};
        }
        return mulDiv(op, l, r, w);
    }
    TVal t = toTemp(l, w);
    if (op == "+")
        addTo(t, r, w);
    else if (op == "-")
        subFrom(t, r, w);
    else if (op == "&" || op == "|" || op == "^")
        bitwise(op, t, r, w);
    else if (op == "<<" || op == ">>")
        shift(op == "<<", t, r, w);
    freeVal(r);
    return t;
}

// Reports whether evaluating e could read the given storage, including through an array index;
// genAssign uses it to decide whether x = x + e may modify x in place.
bool TCodeGen::readsStorage(const TExpr& e, int storage) {
    switch (e.kind) {
    case TExprKind::Name:
    case TExprKind::Member:
    case TExprKind::Index: {
        if (e.kind == TExprKind::Index && readsStorage(*e.a, storage))
            return true;
        TPlace p = resolvePlace(e, false);
        return p.kind != TPlaceKind::None && p.kind != TPlaceKind::Constant &&
               p.kind != TPlaceKind::Label && p.loc.storage == storage;
    }
    case TExprKind::Unary:
        return readsStorage(*e.a, storage);
    case TExprKind::Binary:
        return readsStorage(*e.a, storage) || readsStorage(*e.b, storage);
    default:
        return false;
    }
}

void TCodeGen::addTo(const TVal& t, const TVal& r, int w) {
    TLoc status = m_code.reg("STATUS");
    // Adding exactly 1 becomes INCF, with the high byte incremented only when the low byte wrapped
    // to 0 (Z set).
    if (r.kind == TVal::Kind::Const && (r.c & widthMask(w)) == 1) {
        m_code.fileOp(TOp::INCF, t.loc, true);
        if (w == 2) {
            m_code.skipIfClear(status, TPicCode::Z);
            m_code.fileOp(TOp::INCF, t.loc.plus(1), true);
        }
        return;
    }
    loadW(r, 0);
    m_code.fileOp(TOp::ADDWF, t.loc, true);
    // For words the carry out of the low byte is added to the high byte before the high byte of r;
    // the order does not matter modulo 2^16. Example: 0x00FF + 0x0101 gives low 0x00 with carry,
    // high 0x01, then 0x02, so 0x0200.
    if (w == 2) {
        m_code.skipIfClear(status, TPicCode::C);
        m_code.fileOp(TOp::INCF, t.loc.plus(1), true);
        bool highZero = (r.kind == TVal::Kind::Const && ((r.c >> 8) & 0xFF) == 0) ||
                        (r.kind == TVal::Kind::Mem && r.width < 2) || r.kind == TVal::Kind::Bit;
        if (!highZero) {
            loadW(r, 1);
            m_code.fileOp(TOp::ADDWF, t.loc.plus(1), true);
        }
    }
}

// SUBWF computes f - W with C clear on borrow, so a borrow from the low byte decrements the high
// byte: 0x0100 - 0x0001 gives low 0xFF with C clear, then high 0x00, so 0x00FF.
void TCodeGen::subFrom(const TVal& t, const TVal& r, int w) {
    TLoc status = m_code.reg("STATUS");
    loadW(r, 0);
    m_code.fileOp(TOp::SUBWF, t.loc, true);
    if (w == 2) {
        m_code.skipIfSet(status, TPicCode::C);
        m_code.fileOp(TOp::DECF, t.loc.plus(1), true);
        bool highZero = (r.kind == TVal::Kind::Const && ((r.c >> 8) & 0xFF) == 0) ||
                        (r.kind == TVal::Kind::Mem && r.width < 2) || r.kind == TVal::Kind::Bit;
        if (!highZero) {
            loadW(r, 1);
            m_code.fileOp(TOp::SUBWF, t.loc.plus(1), true);
        }
    }
}

// Works byte by byte; a zero byte of r clears that byte of t for AND and leaves it unchanged for
// OR and XOR, emitting no code in that case.
void TCodeGen::bitwise(const std::string& op, const TVal& t, const TVal& r, int w) {
    TOp fop = op == "&" ? TOp::ANDWF : op == "|" ? TOp::IORWF : TOp::XORWF;
    for (int i = 0; i < w; ++i) {
        bool rZero = (r.kind == TVal::Kind::Const && ((r.c >> (8 * i)) & 0xFF) == 0) ||
                     (r.kind == TVal::Kind::Mem && i >= r.width) ||
                     (r.kind == TVal::Kind::Bit && i > 0);
        if (rZero) {
            if (op == "&")
                m_code.clrf(t.loc.plus(i));
            continue;
        }
        loadW(r, i);
        m_code.fileOp(fop, t.loc.plus(i), true);
    }
}

void TCodeGen::shift(bool left, const TVal& t, const TVal& r, int w) {
    TLoc status = m_code.reg("STATUS");
    // C is cleared before every single-bit shift so zeros enter; left shifts go low byte first so
    // the bit leaving it enters the high byte, right shifts go high byte first.
    auto once = [&] {
        m_code.bitOp(TOp::BCF, status, TPicCode::C);
        if (left) {
            for (int i = 0; i < w; ++i)
                m_code.fileOp(TOp::RLF, t.loc.plus(i), true);
        } else {
            for (int i = w - 1; i >= 0; --i)
                m_code.fileOp(TOp::RRF, t.loc.plus(i), true);
        }
    };
    // A constant count was masked to the width by eval, so it is never negative here; a count of 8
    // * w or more clears the value, and smaller counts are unrolled, e.g. x << 3 on a BYTE emits
    // three BCF and RLF pairs.
    if (r.kind == TVal::Kind::Const) {
        int64_t n = r.c;
        if (n >= 8 * w) {
            for (int i = 0; i < w; ++i)
                m_code.clrf(t.loc.plus(i));
            return;
        }
        for (int64_t i = 0; i < n; ++i)
            once();
        return;
    }
    // A variable count is copied into its own one-byte temporary and counted down to zero, testing
    // before each shift so a count of 0 shifts nothing.
    TVal count = newTemp(1);
    loadW(r, 0);
    m_code.movwf(count.loc);
    if (r.kind == TVal::Kind::Mem && r.width >= 2) {
        // A count above 255 shifts everything out as surely as 255 does.
        m_code.movfw(r.loc.plus(1));
        // With a zero high byte the MOVLW is skipped and IORWF ors in 0, keeping the low byte as
        // the count; otherwise the count becomes 0xFF.
        m_code.skipIfSet(status, TPicCode::Z);
        m_code.literal(TOp::MOVLW, 0xFF);
        m_code.fileOp(TOp::IORWF, count.loc, true);
    }
    std::string top = m_code.newLabel("S"), done = m_code.newLabel("S");
    m_code.label(top);
    m_code.fileOp(TOp::MOVF, count.loc, true);
    m_code.skipIfClear(status, TPicCode::Z);
    m_code.jump(TOp::GOTO, done);
    once();
    m_code.fileOp(TOp::DECF, count.loc, true);
    m_code.jump(TOp::GOTO, top);
    m_code.label(done);
    freeVal(count);
}

// Both operands are always passed as 16 bits, zero-extended by loadW, in tvMath+0..3. The product
// comes from offset 4, the quotient from offset 0 (the divide routine builds it in place of the
// dividend) and the remainder from offset 4; only w result bytes are copied, so BYTE arithmetic
// keeps the low byte.
TCodeGen::TVal TCodeGen::mulDiv(const std::string& op, TVal l, TVal r, int w) {
    for (int i = 0; i < 2; ++i) {
        loadW(l, i);
        m_code.movwf(mathReg(i));
    }
    for (int i = 0; i < 2; ++i) {
        loadW(r, i);
        m_code.movwf(mathReg(2 + i));
    }
    freeVal(l);
    freeVal(r);
    int result;
    if (op == "*") {
        // The flag makes genRuntime emit the routine once, however many times it is called.
        m_useMul = true;
        m_code.jump(TOp::CALL, "tvMul16");
        result = 4;
    } else {
        m_useDiv = true;
        m_code.jump(TOp::CALL, "tvDiv16");
        result = op == "/" ? 0 : 4;
    }
    TVal t = newTemp(w);
    for (int i = 0; i < w; ++i) {
        m_code.movfw(mathReg(result + i));
        m_code.movwf(t.loc.plus(i));
    }
    return t;
}

// ---------------------------------------------------------------- conditions

void TCodeGen::jumpOnStatus(int flag, bool whenSet, const std::string& target) {
    TLoc status = m_code.reg("STATUS");
    if (whenSet)
        m_code.skipIfClear(status, flag);
    else
        m_code.skipIfSet(status, flag);
    m_code.jump(TOp::GOTO, target);
}

// Emits code that jumps to target when e's truth equals sense and falls through otherwise.
// Constant conditions emit one unconditional GOTO or nothing at all, and NOT just flips sense.
void TCodeGen::branchIf(const TExpr& e, bool sense, const std::string& target) {
    if (auto c = constValue(e)) {
        if ((*c != 0) == sense)
            m_code.jump(TOp::GOTO, target);
        return;
    }
    if (e.kind == TExprKind::String) {
        m_diags.error(e.pos, "Type mismatch: a string cannot be a condition");
        return;
    }
    if (e.kind == TExprKind::Unary && e.text == "NOT") {
        branchIf(*e.a, !sense, target);
        return;
    }
    if (e.kind == TExprKind::Binary && (e.text == "AND" || e.text == "OR")) {
        bool isAnd = e.text == "AND";
        if (isAnd != sense) {
            // AND jumping when false, OR jumping when true: either operand decides alone.
            branchIf(*e.a, sense, target);
            branchIf(*e.b, sense, target);
        } else {
            // The other two cases need both operands: for AND jumping when true, a false a skips
            // past the test of b to a local label, and only then does b decide.
            std::string skip = m_code.newLabel("C");
            branchIf(*e.a, !sense, skip);
            branchIf(*e.b, sense, target);
            m_code.label(skip);
        }
        return;
    }
    if (e.kind == TExprKind::Binary && isCompare(e.text)) {
        compareAndBranch(e.text, *e.a, *e.b, sense, target);
        return;
    }
    // A bit is tested with a single skip instruction instead of being loaded into W.
    if (e.kind == TExprKind::Name || e.kind == TExprKind::Member) {
        TPlace p = resolvePlace(e, false);
        if (p.kind == TPlaceKind::Bit) {
            if (sense)
                m_code.skipIfClear(p.loc, p.bit);
            else
                m_code.skipIfSet(p.loc, p.bit);
            m_code.jump(TOp::GOTO, target);
            return;
        }
    }
    TVal v = eval(e, widthOf(e));
    if (v.kind == TVal::Kind::Const) {
        if ((v.c != 0) == sense)
            m_code.jump(TOp::GOTO, target);
        return;
    }
    if (v.kind == TVal::Kind::Bit) {
        v = toTemp(v, 1);
    }
    m_code.movfw(v.loc);
    // IORWF with the result kept in W ors every byte into W, so Z ends up set only when the whole
    // value is zero.
    for (int i = 1; i < v.width; ++i)
        m_code.fileOp(TOp::IORWF, v.loc.plus(i), false);
    freeVal(v);
    jumpOnStatus(TPicCode::Z, !sense, target);
}

// Compares at the wider operand's width, so a BYTE against a WORD is compared in 16 bits with the
// byte zero-extended.
void TCodeGen::compareAndBranch(std::string op, const TExpr& a, const TExpr& b, bool sense,
                                const std::string& target) {
    if (a.kind == TExprKind::String || b.kind == TExprKind::String) {
        m_diags.error(a.kind == TExprKind::String ? a.pos : b.pos,
                      "Type mismatch: strings cannot be compared");
        return;
    }
    int w = std::max(widthOf(a), widthOf(b));
    TVal va = eval(a, w);
    TVal vb = eval(b, w);
    compareVals(std::move(op), va, vb, w, sense, target);
}

// All comparisons are unsigned. Bits are copied to temporaries so every operand is a constant or
// memory; two constants are decided now, and a constant on the left is swapped to the right with
// the operator mirrored, so a is always memory from here on.
void TCodeGen::compareVals(std::string op, TVal a, TVal b, int w, bool sense,
                           const std::string& target) {
    TLoc status = m_code.reg("STATUS");
    if (a.kind == TVal::Kind::Bit)
        a = toTemp(a, w);
    if (b.kind == TVal::Kind::Bit)
        b = toTemp(b, w);
    if (a.kind == TVal::Kind::Const && b.kind == TVal::Kind::Const) {
        int64_t x = a.c, y = b.c;
        bool r = op == "=" ? x == y : op == "<>" ? x != y : op == "<" ? x < y : op == ">" ? x > y
                 : op == "<=" ? x <= y : x >= y;
        if (r == sense)
            m_code.jump(TOp::GOTO, target);
        return;
    }
    if (a.kind == TVal::Kind::Const) {
        std::swap(a, b);
        op = mirror(op);
    }
    // a is widened because the subtractions and XORs below read its bytes directly at width w.
    if (a.width < w)
        a = toTemp(a, w);
    // Leaves the flags of p - q: C set when p >= q, Z set when p == q.
    auto subtract = [&](const TVal& p, const TVal& q) {
        if (w == 1) {
            loadW(q, 0);
            m_code.fileOp(TOp::SUBWF, p.loc, false);
            return;
        }
        std::string done = m_code.newLabel("Q");
        loadW(q, 1);
        m_code.fileOp(TOp::SUBWF, p.loc.plus(1), false);
        m_code.skipIfSet(status, TPicCode::Z);
        m_code.jump(TOp::GOTO, done);
        loadW(q, 0);
        m_code.fileOp(TOp::SUBWF, p.loc, false);
        m_code.label(done);
    };
    // Equality uses XOR, which sets Z when the bytes match; a byte compared with constant 0 only
    // needs MOVF, which sets Z itself. For words unequal high bytes jump to done with Z already
    // clear.
    if (op == "=" || op == "<>") {
        if (w == 1) {
            if (b.kind == TVal::Kind::Const && b.c == 0) {
                m_code.movfw(a.loc);
            } else {
                loadW(b, 0);
                m_code.fileOp(TOp::XORWF, a.loc, false);
            }
        } else {
            std::string done = m_code.newLabel("Q");
            loadW(b, 1);
            m_code.fileOp(TOp::XORWF, a.loc.plus(1), false);
            m_code.skipIfSet(status, TPicCode::Z);
            m_code.jump(TOp::GOTO, done);
            loadW(b, 0);
            m_code.fileOp(TOp::XORWF, a.loc, false);
            m_code.label(done);
        }
        // Jumps when Z matches: for "<>" with sense true the jump happens when Z is clear.
        jumpOnStatus(TPicCode::Z, (op == "=") == sense, target);
    } else if (op == "<" || op == ">=") {
        // C set after a - b means a >= b, so ">=" jumps on C set and "<" on C clear, each inverted
        // when sense is false.
        subtract(a, b);
        jumpOnStatus(TPicCode::C, (op == ">=") == sense, target);
    } else if (b.kind != TVal::Kind::Const) {
        // a > b is b < a, a <= b is b >= a.
        if (b.width < w)
            b = toTemp(b, w);
        // With memory on both sides the operands are exchanged instead of changing the flag test.
        subtract(b, a);
        jumpOnStatus(TPicCode::C, (op == "<=") == sense, target);
    } else {
        // a > k is a >= k + 1, a <= k is a < k + 1.
        int64_t k1 = b.c + 1;
        // k + 1 past the largest value means a > k is never true and a <= k always is, e.g. BYTE a
        // > 255; only a jump or nothing is emitted.
        if (k1 > widthMask(w)) {
            bool always = op == "<=";
            if (always == sense)
                m_code.jump(TOp::GOTO, target);
        } else {
            TVal q;
            q.c = k1;
            subtract(a, q);
            // C set now means a >= k + 1, that is a > k.
            jumpOnStatus(TPicCode::C, (op == ">") == sense, target);
        }
    }
    freeVal(a);
    freeVal(b);
}

// ---------------------------------------------------------------- statements

void TCodeGen::genBlock(const std::vector<TStmtPtr>& stmts) {
    for (const auto& s : stmts)
        genStmt(*s);
}

// On an error the jump goes to tvEnd, so code generation can continue with a target that always
// exists.
std::string TCodeGen::labelTarget(const std::string& name, TSourcePos pos) {
    const TSymbol* sym = findSymbol(name);
    if (!sym) {
        m_diags.error(pos, "Label " + name + " is not defined");
        return "tvEnd";
    }
    if (sym->place.kind != TPlaceKind::Label) {
        m_diags.error(pos, "Type mismatch: " + name + " is not a label");
        return "tvEnd";
    }
    return sym->place.label;
}

// Stores an expression into a place. Only Byte, Word, Bit and Indexed places can be written; the
// work is done at the wider of the target and value widths, so a BYTE sum assigned to a WORD is
// computed in 16 bits.
void TCodeGen::genAssign(const TPlace& p, const TExpr& value, const std::string& name) {
    switch (p.kind) {
    case TPlaceKind::None:
        return;
    case TPlaceKind::Array:
        m_diags.error(m_pos, "Array " + name + " needs an index");
        return;
    case TPlaceKind::Constant:
        m_diags.error(m_pos, name + " is a constant and cannot be assigned");
        return;
    case TPlaceKind::Label:
        m_diags.error(m_pos, "Type mismatch: " + name + " is a label and cannot be assigned");
        return;
    default:
        break;
    }
    if (value.kind == TExprKind::String) {
        m_diags.error(m_pos, "Type mismatch: a string cannot be assigned to " + name);
        return;
    }
    int pw = p.kind == TPlaceKind::Word ? 2 : 1;
    int w = std::max(widthOf(value), pw);
    if (auto c = constValue(value)) {
        int64_t limit = p.kind == TPlaceKind::Word ? 0xFFFF : p.kind == TPlaceKind::Bit ? 1 : 0xFF;
        // Values from -limit - 1 to limit pass without a warning, so a BYTE accepts -256 to 255
        // and a BIT -2 to 1; 300 into a BYTE warns that only its low 8 bits are kept.
        if (*c > limit || *c < -limit - 1)
            m_diags.warning(m_pos, "The value " + std::to_string(*c) + " does not fit " + name +
                                       "; only its low " +
                                       std::to_string(p.kind == TPlaceKind::Bit ? 1 : pw * 8) +
                                       " bits are kept");
    }
    if (p.kind == TPlaceKind::Indexed) {
        // The value is evaluated before the index and before FSR is set, because an indexed read
        // inside the value would overwrite FSR.
        TVal v = eval(value, 1);
        TVal idx = eval(*p.index, 1);
        setFsr(idx, p);
        freeVal(idx);
        loadW(v, 0);
        m_code.movwf(m_code.reg("INDF"));
        freeVal(v);
        return;
    }
    // Requires w == pw so the value is not wider than the target, and that e does not read x: for
    // w = w + w on a WORD the high byte of the right side would be read after the carry had
    // already changed it.
    if ((p.kind == TPlaceKind::Byte || p.kind == TPlaceKind::Word) && w == pw &&
        value.kind == TExprKind::Binary &&
        (value.text == "+" || value.text == "-" || value.text == "&" || value.text == "|" ||
         value.text == "^")) {
        // x = x + e and the like work on x itself when e does not read x.
        TPlace left = resolvePlace(*value.a, false);
        if (left.kind == p.kind && left.loc.storage == p.loc.storage &&
            left.loc.offset == p.loc.offset && !readsStorage(*value.b, p.loc.storage)) {
            TVal r = eval(*value.b, w);
            TVal self = placeValue(p);
            if (value.text == "+")
                addTo(self, r, w);
            else if (value.text == "-")
                subFrom(self, r, w);
            else
                bitwise(value.text, self, r, w);
            freeVal(r);
            return;
        }
    }
    TVal v = eval(value, w);
    if (p.kind == TPlaceKind::Bit) {
        storeBit(p, v);
        freeVal(v);
        return;
    }
    // Bytes known to be zero are cleared, so a BYTE value stored into a WORD clears its high byte;
    // the copy is skipped when the value already is the target, as in x = x.
    for (int i = 0; i < pw; ++i) {
        bool zero = (v.kind == TVal::Kind::Const && ((v.c >> (8 * i)) & 0xFF) == 0) ||
                    (v.kind == TVal::Kind::Mem && i >= v.width) ||
                    (v.kind == TVal::Kind::Bit && i > 0);
        if (zero) {
            m_code.clrf(p.loc.plus(i));
        } else if (!(v.kind == TVal::Kind::Mem && v.loc.storage == p.loc.storage &&
                     v.loc.offset == p.loc.offset)) {
            loadW(v, i);
            m_code.movwf(p.loc.plus(i));
        }
    }
    freeVal(v);
}

// Only bit 0 of the value is stored, so assigning 2 to a BIT stores 0.
void TCodeGen::storeBit(const TPlace& p, const TVal& v) {
    if (v.kind == TVal::Kind::Const) {
        m_code.bitOp(v.c & 1 ? TOp::BSF : TOp::BCF, p.loc, p.bit);
        return;
    }
    if (v.kind == TVal::Kind::Bit && v.loc.storage == p.loc.storage &&
        v.loc.offset == p.loc.offset && v.bit == p.bit)
        return;
    TLoc status = m_code.reg("STATUS");
    loadW(v, 0);
    m_code.literal(TOp::ANDLW, 1);
    // A STATUS bit gets a branching form because the two-skip form below tests Z again after
    // writing the bit; if the target were Z itself, BSF would set Z and the following BCF would
    // then run too.
    if (p.loc.storage == status.storage || p.regName == "STATUS") {
        std::string clear = m_code.newLabel("W"), done = m_code.newLabel("W");
        m_code.skipIfClear(status, TPicCode::Z);
        m_code.jump(TOp::GOTO, clear);
        m_code.bitOp(TOp::BSF, p.loc, p.bit);
        m_code.jump(TOp::GOTO, done);
        m_code.label(clear);
        m_code.bitOp(TOp::BCF, p.loc, p.bit);
        m_code.label(done);
        return;
    }
    // Exactly one of the two writes happens, so a port pin never glitches.
    m_code.skipIfSet(status, TPicCode::Z);
    m_code.bitOp(TOp::BSF, p.loc, p.bit);
    m_code.skipIfClear(status, TPicCode::Z);
    m_code.bitOp(TOp::BCF, p.loc, p.bit);
}

void TCodeGen::genIf(const TStmt& s) {
    // Only when there is no ELSE and the body is one GOTO: a single conditional branch, with no
    // Else label.
    if (s.elseBody.empty() && s.body.size() == 1 && s.body[0]->kind == TStmtKind::Goto) {
        // IF ... THEN GOTO x jumps straight to x.
        std::string target = labelTarget(s.body[0]->name, s.body[0]->pos);
        branchIf(*s.value, true, target);
        return;
    }
    std::string elseLabel = m_code.newLabel("Else");
    branchIf(*s.value, false, elseLabel);
    genBlock(s.body);
    if (s.elseBody.empty()) {
        m_code.label(elseLabel);
        return;
    }
    std::string endLabel = m_code.newLabel("EndIf");
    m_code.jump(TOp::GOTO, endLabel);
    m_code.label(elseLabel);
    genBlock(s.elseBody);
    m_code.label(endLabel);
}

// Only BYTE and WORD variables may count. The loop tests before the first pass and, after each
// pass, decides from the distance still left to the limit whether another step fits, so the
// variable never needs to pass the limit to end the loop; after the last pass it is advanced once
// more.
void TCodeGen::genFor(const TStmt& s) {
    TPlace p = resolvePlace(*s.target);
    if (p.kind == TPlaceKind::None)
        return;
    if (p.kind != TPlaceKind::Byte && p.kind != TPlaceKind::Word) {
        m_diags.error(s.pos, "Type mismatch: the FOR variable " + s.target->text +
                                 " must be a BYTE or WORD variable");
        return;
    }
    const int w = p.kind == TPlaceKind::Word ? 2 : 1;
    int64_t step = 1;
    bool variableStep = false;
    if (s.value3) {
        if (auto c = constValue(*s.value3)) {
            step = *c;
            if (step == 0) {
                m_diags.error(s.pos, "STEP 0 would never end the loop");
                return;
            }
            // The STEP must fit the variable's width, so -255 to 255 for a BYTE, 0 excluded.
            if (step > widthMask(w) || step < -widthMask(w)) {
                m_diags.error(s.pos, "STEP " + std::to_string(step) + " does not fit the FOR "
                                                                      "variable");
                return;
            }
        } else {
            variableStep = true;
        }
    }
    // A variable STEP is always treated as counting up, its value taken unsigned.
    const bool down = !variableStep && step < 0;
    if (auto limit = constValue(*s.value2); limit && (*limit < 0 || *limit > widthMask(w))) {
        m_diags.error(s.pos, "The TO value " + std::to_string(*limit) +
                                 " does not fit the FOR variable " + s.target->text);
        return;
    }
    genAssign(p, *s.value, s.target->text);
    std::string top = m_code.newLabel("For"), exitInc = m_code.newLabel("ForInc"),
                exit = m_code.newLabel("ForEnd");
    // Skips the loop entirely when the start already lies beyond the limit, jumping to exit so the
    // extra advance is not made.
    compareAndBranch(down ? ">=" : "<=", *s.target, *s.value2, false, exit);
    m_code.label(top);
    genBlock(s.body);
    setSource(s.pos);
    // The variable's own memory, not a copy, so advance() updates it directly.
    TVal var = placeValue(p);
    // Continue while the variable can take one more step without passing the limit; the
    // test never overflows, so FOR x = 0 TO 255 with a BYTE ends.
    auto stepVal = [&]() -> TVal {
        if (variableStep)
            return eval(*s.value3, w);
        TVal v;
        v.c = (down ? -step : step) & widthMask(w);
        return v;
    };
    int lw = std::max(w, widthOf(*s.value2));
    // A body that moved the variable past the limit also leaves; the comparison uses the wider of
    // the variable and limit widths.
    compareVals(down ? "<" : ">", var, eval(*s.value2, lw), lw, true, exitInc);
    if (down) {
        // Down: diff = variable - limit, leave when diff < |step|. FOR x = 10 TO 0 STEP -3 runs
        // 10, 7, 4, 1; at 1, diff 1 < 3.
        TVal diff = toTemp(var, w);
        TVal lim = eval(*s.value2, w);
        subFrom(diff, lim, w);
        freeVal(lim);
        compareVals("<", diff, stepVal(), w, true, exitInc);
    } else {
        // Up: diff = limit - variable. FOR x = 0 TO 10 STEP 3 runs 0, 3, 6, 9; at 9, diff 1 < 3
        // ends the loop and the extra advance leaves x at 12. For a BYTE counting 0 TO 255, diff
        // reaches 0 < 1 at 255 and x wraps to 0.
        TVal diff = toTemp(eval(*s.value2, w), w);
        subFrom(diff, var, w);
        compareVals("<", diff, stepVal(), w, true, exitInc);
    }
    // A variable STEP is evaluated again each time it is used, so the loop always sees its current
    // value.
    auto advance = [&] {
        TVal st = stepVal();
        if (down)
            subFrom(var, st, w);
        else
            addTo(var, st, w);
        freeVal(st);
    };
    advance();
    m_code.jump(TOp::GOTO, top);
    m_code.label(exitInc);
    advance();
    m_code.label(exit);
}

// Accepts only a port register or one of its bits (directly or through an alias), whose TRIS
// register the device has; a program variable has no register name, so trisFor gives nothing and
// it is rejected.
void TCodeGen::genPin(const TStmt& s) {
    TPlace p = resolvePlace(*s.target);
    if (p.kind == TPlaceKind::None)
        return;
    std::string port = p.regName;
    std::string tris = trisFor(port);
    if ((p.kind != TPlaceKind::Bit && p.kind != TPlaceKind::Byte) || tris.empty() ||
        !m_dev.registerAddress(tris)) {
        m_diags.error(s.pos, s.name + " needs a port or a port pin such as PORTB.0");
        return;
    }
    TLoc trisLoc = m_code.reg(tris);
    // For the whole port, HIGH, LOW and TOGGLE write the latch and then clear TRIS, turning every
    // pin to output; OUTPUT only clears TRIS and INPUT only sets every TRIS bit.
    if (p.kind == TPlaceKind::Byte) {
        // The whole port.
        if (s.name == "INPUT") {
            m_code.literal(TOp::MOVLW, 0xFF);
            m_code.movwf(trisLoc);
            return;
        }
        if (s.name == "HIGH") {
            m_code.literal(TOp::MOVLW, 0xFF);
            m_code.movwf(p.loc);
        } else if (s.name == "LOW") {
            m_code.clrf(p.loc);
        } else if (s.name == "TOGGLE") {
            m_code.fileOp(TOp::COMF, p.loc, true);
        }
        m_code.clrf(trisLoc);
        return;
    }
    if (s.name == "INPUT") {
        m_code.bitOp(TOp::BSF, trisLoc, p.bit);
        return;
    }
    // The output latch is set before the pin turns into an output, so it never shows a
    // stale level.
    if (s.name == "HIGH") {
        m_code.bitOp(TOp::BSF, p.loc, p.bit);
    } else if (s.name == "LOW") {
        m_code.bitOp(TOp::BCF, p.loc, p.bit);
    } else if (s.name == "TOGGLE") {
        // The mask has just the pin's bit, e.g. bit 3 gives 0x08, so XORWF flips that pin alone.
        m_code.literal(TOp::MOVLW, 1 << p.bit);
        m_code.fileOp(TOp::XORWF, p.loc, true);
    }
    // Every HIGH, LOW, TOGGLE and OUTPUT ends by clearing the pin's TRIS bit, making it an output.
    m_code.bitOp(TOp::BCF, trisLoc, p.bit);
}

void TCodeGen::genDelay(const TStmt& s) {
    const bool ms = s.name == "DELAYMS";
    if (s.value->kind == TExprKind::String) {
        m_diags.error(s.pos, "Type mismatch: " + s.name + " needs a number");
        return;
    }
    auto c = constValue(*s.value);
    // Only constants are range-checked; a constant 0 emits nothing at all.
    if (c && (*c < 0 || *c > 65535)) {
        m_diags.error(s.pos, s.name + " " + std::to_string(*c) +
                                 " is out of range (0 to 65535)");
        return;
    }
    if (c && *c == 0)
        return;
    if (c && !ms) {
        // A constant DELAYUS is emitted inline as instruction cycles, one per four oscillator
        // clocks: 100 us at 4 MHz is 100 cycles, at 20 MHz 500.
        int64_t cycles = std::llround(static_cast<double>(*c) * m_opt.xtalMHz / 4.0);
        emitDelayCycles(m_code, cycles, m_opt.pageselWords, delayReg(0));
        return;
    }
    // Variable delays and every DELAYMS load the 16-bit count into tvDelay+3..4 and call the
    // runtime routine, which the flag makes genRuntime emit.
    TVal v = eval(*s.value, 2);
    for (int i = 0; i < 2; ++i) {
        loadW(v, i);
        m_code.movwf(delayReg(3 + i));
    }
    freeVal(v);
    if (ms)
        m_useDelayMs = true;
    else
        m_useDelayUs = true;
    m_code.jump(TOp::CALL, ms ? "tvDelayMs" : "tvDelayUs");
}

void TCodeGen::genStmt(const TStmt& s) {
    setSource(s.pos);
    // Each source line is written as a comment once, before its first instruction, and only when a
    // sourceText callback was given; the line number is shown one-based.
    if (m_opt.sourceText && (s.pos.file != m_commented.file || s.pos.line != m_commented.line)) {
        m_commented = s.pos;
        m_code.comment(std::to_string(s.pos.line + 1) + ": " + plat::trim(m_opt.sourceText(s.pos)));
    }
    switch (s.kind) {
    case TStmtKind::Label:
        // The label is placed only at the statement that declared it; a second label of the same
        // name was rejected by checkNewName and would otherwise emit a second definition.
        if (const TSymbol* sym = findSymbol(s.name);
            sym && sym->place.kind == TPlaceKind::Label && sym->pos.file == s.pos.file &&
            sym->pos.line == s.pos.line)
            m_code.label(sym->place.label);
        break;
    case TStmtKind::Assign: {
        TPlace p = resolvePlace(*s.target);
        // Messages name a member as base.member, e.g. PORTB.0.
        std::string name = s.target->kind == TExprKind::Member && s.target->a
                               ? s.target->a->text + "." + s.target->text
                               : s.target->text;
        genAssign(p, *s.value, name);
        break;
    }
    case TStmtKind::Goto:
        m_code.jump(TOp::GOTO, labelTarget(s.name, s.pos));
        break;
    case TStmtKind::Gosub:
        m_code.jump(TOp::CALL, labelTarget(s.name, s.pos));
        break;
    case TStmtKind::Return:
        m_code.simple(TOp::RETURN);
        break;
    case TStmtKind::End:
        m_code.jump(TOp::GOTO, "tvEnd");
        break;
    case TStmtKind::Stop: {
        // STOP loops on itself forever, unlike END, which sleeps at tvEnd.
        std::string self = m_code.newLabel("Stop");
        m_code.label(self);
        m_code.jump(TOp::GOTO, self);
        break;
    }
    case TStmtKind::If:
        genIf(s);
        break;
    case TStmtKind::For:
        genFor(s);
        break;
    case TStmtKind::While: {
        std::string top = m_code.newLabel("While"), exit = m_code.newLabel("Wend");
        m_code.label(top);
        branchIf(*s.value, false, exit);
        genBlock(s.body);
        // Loop-closing code is tagged with the loop statement's own position, not that of the
        // body's last statement.
        setSource(s.pos);
        m_code.jump(TOp::GOTO, top);
        m_code.label(exit);
        break;
    }
    case TStmtKind::Repeat: {
        std::string top = m_code.newLabel("Repeat");
        m_code.label(top);
        genBlock(s.body);
        setSource(s.pos);
        // REPEAT runs the body first and jumps back while the condition is false, so it ends once
        // the condition is true.
        branchIf(*s.value, false, top);
        break;
    }
    case TStmtKind::Pin:
        genPin(s);
        break;
    case TStmtKind::Delay:
        genDelay(s);
        break;
    case TStmtKind::Asm:
        for (const auto& [pos, text] : s.asmLines) {
            setSource(pos);
            m_code.raw(text);
        }
        break;
    case TStmtKind::Include:
        // An include the front end did not insert is an error unless the includeExists callback
        // exists and reports that the file exists.
        if (!s.resolved && !(m_opt.includeExists && m_opt.includeExists(s.name)))
            m_diags.error(s.pos, "The include file " + s.name + " cannot be found");
        break;
    case TStmtKind::Dim:
    case TStmtKind::Symbol:
    case TStmtKind::Device:
    case TStmtKind::Xtal:
    case TStmtKind::Config:
        break;
    }
}

// ---------------------------------------------------------------- program frame

void TCodeGen::genStartup() {
    m_code.comment("start-up: oscillator, digital pins, variables cleared");
    if (m_opt.internalOscillator) {
        // Only for a device with OSCCAL but no OSCCON and a known program size.
        if (auto osccal = m_dev.registerAddress("OSCCAL");
            osccal && m_dev.programSize > 0 && !m_dev.registerAddress("OSCCON")) {
            // The factory calibration is a RETLW in the last program word.
            m_code.jump(TOp::CALL, hexText(m_dev.programSize - 1));
            m_code.movwf(m_code.reg("OSCCAL"));
        }
        if (m_dev.registerAddress("OSCCON")) {
            // Maps each supported internal frequency in MHz to its IRCF value, written to bits 4-6
            // of OSCCON: 4 MHz gives 6, so 0x60. XTAL must match an entry within 1e-6.
            static const std::pair<double, int> speeds[] = {
                {8, 7}, {4, 6}, {2, 5}, {1, 4}, {0.5, 3}, {0.25, 2}, {0.125, 1}, {0.03125, 0}};
            int ircf = -1;
            for (auto [mhz, bits] : speeds)
                if (std::fabs(mhz - m_opt.xtalMHz) < 1e-6)
                    ircf = bits;
            if (ircf < 0) {
                m_diags.warning(m_opt.xtalPos, "The internal oscillator of the " + m_dev.name +
                                            " cannot run at the XTAL frequency; it is left at "
                                            "its reset speed");
            } else {
                m_code.literal(TOp::MOVLW, ircf << 4);
                m_code.movwf(m_code.reg("OSCCON"));
            }
        }
    }
    // Each of these start-up writes is emitted only when the device has the register, so one
    // sequence serves every device.
    for (const char* r : {"ANSEL", "ANSELH"})
        if (m_dev.registerAddress(r))
            m_code.clrf(m_code.reg(r));
    for (const char* r : {"CMCON", "CMCON0"}) {
        if (m_dev.registerAddress(r)) {
            m_code.literal(TOp::MOVLW, 0x07);
            m_code.movwf(m_code.reg(r));
        }
    }
    if (m_dev.registerAddress("ADCON1") && !m_dev.registerAddress("ANSEL")) {
        m_code.literal(TOp::MOVLW, 0x06);
        m_code.movwf(m_code.reg("ADCON1"));
    }
    TLoc fsr = m_code.reg("FSR"), indf = m_code.reg("INDF"), status = m_code.reg("STATUS");
    // Only User storages (program variables and BIT pools) are cleared; temporaries and runtime
    // blocks are written before they are read.
    for (size_t i = 0; i < m_code.storages().size(); ++i) {
        const TStorage& st = m_code.storage(static_cast<int>(i));
        if (st.kind != TStorageKind::User)
            continue;
        TLoc base{static_cast<int>(i), 0};
        // Up to three bytes are cleared with one CLRF each, which is shorter than the FSR loop.
        if (st.size <= 3) {
            for (int b = 0; b < st.size; ++b)
                m_code.clrf(base.plus(b));
            continue;
        }
        // Larger storages are cleared through FSR until it equals the end address: a 10-byte array
        // at 0x40 clears 0x40 to 0x49 and stops when FSR reaches 0x4A.
        std::string loop = m_code.newLabel("Clear");
        m_code.literalAddress(TOp::MOVLW, base);
        m_code.movwf(fsr);
        m_code.selectIndirectBank(base);
        m_code.label(loop);
        m_code.clrf(indf);
        m_code.fileOp(TOp::INCF, fsr, true);
        m_code.literalAddress(TOp::MOVLW, base.plus(st.size));
        m_code.fileOp(TOp::XORWF, fsr, false);
        m_code.skipIfSet(status, TPicCode::Z);
        m_code.jump(TOp::GOTO, loop);
    }
    m_code.comment("program");
}

// Emits the runtime tail: tvEnd, then the routines that statements requested through the m_use
// flags. Each routine is emitted once and shares the tvDelay or tvMath block as its parameter
// area.
void TCodeGen::genRuntime() {
    TLoc status = m_code.reg("STATUS");
    // Runtime code belongs to no source line.
    m_code.setSource(-1);
    m_code.label("tvEnd");
    // Both END and the end of the program arrive here; after any wake-up from SLEEP the GOTO puts
    // the chip back to sleep.
    m_code.simple(TOp::SLEEP);
    m_code.jump(TOp::GOTO, "tvEnd");
    const int p = m_opt.pageselWords;
    auto countDownLoop = [&](const std::string& loop) {
        // Decrements the 16-bit count and loops while it is not zero: 9 + p cycles a pass.
        TLoc lo = delayReg(3), hi = delayReg(4);
        m_code.literal(TOp::MOVLW, 1);
        m_code.fileOp(TOp::SUBWF, lo, true);
        m_code.skipIfSet(status, TPicCode::C);
        m_code.fileOp(TOp::DECF, hi, true);
        m_code.movfw(lo);
        m_code.fileOp(TOp::IORWF, hi, false);
        m_code.skipIfSet(status, TPicCode::Z);
        m_code.jump(TOp::GOTO, loop);
        m_code.simple(TOp::RETURN);
    };
    // Returns at once for a count of 0: the RETURN is skipped unless Z is set.
    auto zeroReturn = [&] {
        m_code.movfw(delayReg(3));
        m_code.fileOp(TOp::IORWF, delayReg(4), false);
        m_code.skipIfClear(status, TPicCode::Z);
        m_code.simple(TOp::RETURN);
    };
    if (m_useDelayMs) {
        m_code.comment("DELAYMS: waits the 16-bit count of milliseconds in tvDelay+3");
        m_code.label("tvDelayMs");
        zeroReturn();
        m_code.label("tvDelayMsLoop", true);
        // Cycles per millisecond are MHz * 1000 / 4, e.g. 1000 at 4 MHz; the loop's own 9 + p
        // cycles are taken out and emitDelayCycles pads the rest, never with a negative count.
        int64_t perMs = std::llround(m_opt.xtalMHz * 250.0);
        emitDelayCycles(m_code, std::max<int64_t>(perMs - p - 9, 0), p, delayReg(0));
        countDownLoop("tvDelayMsLoop");
    }
    if (m_useDelayUs) {
        // One pass must last at least as long as its own counting; the count is scaled down
        // by the power of two that makes it so.
        double perUs = m_opt.xtalMHz / 4.0;
        int shifts = 0;
        // Finds the smallest power of two, at most 2^12, for which one pass lasts at least the
        // loop's 9 + p cycles: at 4 MHz with p = 0 the pass lengths 1, 2, 4 and 8 are too short
        // and 16 fits, so steps are 16 us.
        while (std::llround(perUs * (1 << shifts)) < p + 9 && shifts < 12)
            ++shifts;
        m_code.comment("DELAYUS: waits the 16-bit count of microseconds in tvDelay+3, in steps "
                       "of " + std::to_string(1 << shifts) + " us");
        m_code.label("tvDelayUs");
        // The count is divided by 2^shifts, dropping the remainder: 100 us with 16 us steps makes
        // 6 passes, 96 us.
        for (int i = 0; i < shifts; ++i) {
            m_code.bitOp(TOp::BCF, status, TPicCode::C);
            m_code.fileOp(TOp::RRF, delayReg(4), true);
            m_code.fileOp(TOp::RRF, delayReg(3), true);
        }
        zeroReturn();
        m_code.label("tvDelayUsLoop", true);
        // With the numbers above a pass is 16 cycles, 7 of them padding.
        int64_t pass = std::llround(perUs * (1 << shifts));
        emitDelayCycles(m_code, std::max<int64_t>(pass - p - 9, 0), p, delayReg(0));
        countDownLoop("tvDelayUsLoop");
    }
    if (!m_useMul && !m_useDiv)
        return;
    TLoc a0 = mathReg(0), a1 = mathReg(1), b0 = mathReg(2), b1 = mathReg(3), r0 = mathReg(4),
         r1 = mathReg(5), cnt = mathReg(6);
    if (m_useMul) {
        m_code.comment("tvMath+4 = tvMath * tvMath+2 (16 bits)");
        // Shift-and-add over 16 bits: each pass shifts the multiplier right, adds the multiplicand
        // into the result when the bit shifted out was 1, then doubles the multiplicand; both
        // operands are destroyed and the result keeps the low 16 bits.
        m_code.label("tvMul16");
        m_code.clrf(r0);
        m_code.clrf(r1);
        m_code.literal(TOp::MOVLW, 16);
        m_code.movwf(cnt);
        m_code.label("tvMulLoop");
        m_code.bitOp(TOp::BCF, status, TPicCode::C);
        m_code.fileOp(TOp::RRF, b1, true);
        m_code.fileOp(TOp::RRF, b0, true);
        m_code.skipIfSet(status, TPicCode::C);
        m_code.jump(TOp::GOTO, "tvMulSkip");
        m_code.movfw(a0);
        m_code.fileOp(TOp::ADDWF, r0, true);
        m_code.skipIfClear(status, TPicCode::C);
        m_code.fileOp(TOp::INCF, r1, true);
        m_code.movfw(a1);
        m_code.fileOp(TOp::ADDWF, r1, true);
        m_code.label("tvMulSkip");
        m_code.bitOp(TOp::BCF, status, TPicCode::C);
        m_code.fileOp(TOp::RLF, a0, true);
        m_code.fileOp(TOp::RLF, a1, true);
        m_code.fileOp(TOp::DECFSZ, cnt, true);
        m_code.jump(TOp::GOTO, "tvMulLoop");
        m_code.simple(TOp::RETURN);
    }
    if (m_useDiv) {
        m_code.comment("tvMath = tvMath / tvMath+2, remainder in tvMath+4; a zero divisor "
                       "gives $FFFF and the dividend");
        // Restoring division: each pass shifts the dividend left into the remainder; if the
        // remainder overflowed 16 bits or is now at least the divisor (high bytes compared first,
        // low bytes only when equal), the divisor is subtracted and a quotient 1 is set in bit 0
        // of the dividend, which the shift had just cleared.
        m_code.label("tvDiv16");
        m_code.clrf(r0);
        m_code.clrf(r1);
        m_code.literal(TOp::MOVLW, 16);
        m_code.movwf(cnt);
        m_code.label("tvDivLoop");
        m_code.bitOp(TOp::BCF, status, TPicCode::C);
        m_code.fileOp(TOp::RLF, a0, true);
        m_code.fileOp(TOp::RLF, a1, true);
        m_code.fileOp(TOp::RLF, r0, true);
        m_code.fileOp(TOp::RLF, r1, true);
        m_code.skipIfClear(status, TPicCode::C);
        m_code.jump(TOp::GOTO, "tvDivSub");
        m_code.movfw(b1);
        m_code.fileOp(TOp::SUBWF, r1, false);
        m_code.skipIfSet(status, TPicCode::Z);
        m_code.jump(TOp::GOTO, "tvDivCmp");
        m_code.movfw(b0);
        m_code.fileOp(TOp::SUBWF, r0, false);
        m_code.label("tvDivCmp");
        m_code.skipIfSet(status, TPicCode::C);
        m_code.jump(TOp::GOTO, "tvDivNext");
        m_code.label("tvDivSub");
        m_code.movfw(b0);
        m_code.fileOp(TOp::SUBWF, r0, true);
        m_code.skipIfSet(status, TPicCode::C);
        m_code.fileOp(TOp::DECF, r1, true);
        m_code.movfw(b1);
        m_code.fileOp(TOp::SUBWF, r1, true);
        m_code.bitOp(TOp::BSF, a0, 0);
        m_code.label("tvDivNext");
        m_code.fileOp(TOp::DECFSZ, cnt, true);
        m_code.jump(TOp::GOTO, "tvDivLoop");
        m_code.simple(TOp::RETURN);
    }
}

// Returns true only when this call added no errors. collect must come first so that every label is
// known and every User storage exists before genStartup clears them; genRuntime comes last because
// the statements set the flags it reads.
bool TCodeGen::generate(const std::vector<TStmtPtr>& program) {
    size_t errorsBefore = m_diags.errorCount();
    collect(program);
    m_code.setSource(-1);
    genStartup();
    genBlock(program);
    // The end of the program falls into tvEnd.
    genRuntime();
    return m_diags.errorCount() == errorsBefore;
}

// Writes assembler definitions. Every non-register storage that has an address gets an EQU with
// its size; BYTE, WORD and array variables appear only there, under their own "_name" storage.
// Then the other names follow in declaration order: constants as 16-bit numbers (-1 becomes
// 65535), aliases as addresses, and bits, including BIT variables, as "#define _name storage,
// bit".
std::string TCodeGen::symbolDefinitions() const {
    std::string out;
    auto line = [&](const std::string& s) {
        out += s;
        out += '\n';
    };
    line("; RAM used by the program");
    for (const auto& st : m_code.storages()) {
        if (st.kind == TStorageKind::Register || st.address < 0)
            continue;
        line(st.name + "\tEQU\t" + hexText(st.address) + "\t; " + std::to_string(st.size) +
             (st.size == 1 ? " byte" : " bytes"));
    }
    line("; other names of the program");
    for (const auto& key : m_symbolOrder) {
        const TSymbol* sym = findSymbol(key);
        if (!sym || (sym->isVariable && sym->place.kind != TPlaceKind::Bit))
            continue;
        const TPlace& p = sym->place;
        switch (p.kind) {
        case TPlaceKind::Constant:
            line("_" + sym->name + "\tEQU\t" + std::to_string(p.value & 0xFFFF));
            break;
        case TPlaceKind::Byte:
        case TPlaceKind::Word:
        case TPlaceKind::Array:
            line("_" + sym->name + "\tEQU\t" + hexText(m_code.address(p.loc)));
            break;
        case TPlaceKind::Bit: {
            const TStorage& st = m_code.storage(p.loc.storage);
            // A bit in a word's high byte is written as storage+1.
            std::string byte = p.loc.offset ? st.name + "+" + std::to_string(p.loc.offset)
                                            : st.name;
            line("#define _" + sym->name + " " + byte + ", " + std::to_string(p.bit));
            break;
        }
        default:
            break;
        }
    }
    return out;
}

} // namespace tvc
