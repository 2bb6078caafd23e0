#pragma once
// The generated program as a list of mid-range PIC instructions over symbolic storage, and its
// final assembly text. Variables get their addresses only after generation; the text pass
// then inserts the bank selection (STATUS RP0/RP1) each instruction needs, and the page
// selection before jumps and calls when the program spans more than one page.

#include "compiler/cDevice.h"

#include <string>
#include <string_view>
#include <vector>

namespace tvc {

enum class TOp {
    // byte-oriented file register operations: f and d (0 = W, 1 = f)
    ADDWF, ANDWF, CLRF, COMF, DECF, DECFSZ, INCF, INCFSZ, IORWF, MOVF, MOVWF, RLF, RRF, SUBWF,
    SWAPF, XORWF,
    // bit-oriented: f and bit
    BCF, BSF, BTFSC, BTFSS,
    // literal and control
    ADDLW, ANDLW, CALL, CLRW, CLRWDT, GOTO, IORLW, MOVLW, NOP, RETLW, RETURN, SLEEP, SUBLW, XORLW,
    // not instructions: a label, an assembler line as written, a comment, and the IRP bit
    // (indirect bank 2/3 selection) for the storage in f
    LABEL, RAW, COMMENT, IRPSEL,
};

/// A byte of storage: a storage index and a byte offset inside it.
struct TLoc {
    int storage = -1;
    int offset = 0;
    bool valid() const { return storage >= 0; }
    TLoc plus(int n) const { return {storage, offset + n}; }
};

enum class TStorageKind { Register, User, Temp, Runtime };

struct TStorage {
    std::string name; ///< the assembler symbol
    int size = 1;
    int address = -1; ///< fixed for registers, assigned by allocate() for the others
    TStorageKind kind = TStorageKind::User;
};

struct TIns {
    TOp op = TOp::NOP;
    TLoc f;
    int arg = 0;             ///< d for byte operations, bit number, or literal
    bool literalIsAddress = false; ///< the literal is the low byte of f's address
    std::string text;        ///< jump target, label name, raw line or comment
    bool keepBank = false;   ///< LABEL only reached from code that keeps the bank selected
    int src = -1;            ///< index of the source line the instruction comes from
};

struct TAsmOutput {
    std::string text;
    /// For each line of text (0-based), the source index it came from, or -1.
    std::vector<int> lineSource;
};

class TPicCode {
public:
    explicit TPicCode(const TDeviceInfo& dev);

    const TDeviceInfo& device() const { return m_dev; }

    int addStorage(std::string name, int size, TStorageKind kind);
    /// The storage of a special function register (one per register name).
    int registerStorage(std::string_view name, int address);
    TLoc reg(std::string_view name); ///< a register the device must have (STATUS, FSR, ...)
    const TStorage& storage(int index) const { return m_storages[index]; }
    TStorage& storage(int index) { return m_storages[index]; }
    const std::vector<TStorage>& storages() const { return m_storages; }
    int address(TLoc loc) const;

    /// Source line of the instructions that follow.
    void setSource(int src) { m_src = src; }
    std::string newLabel(std::string_view hint = "L");

    // Instruction builders.
    void fileOp(TOp op, TLoc f, bool toFile);
    void clrf(TLoc f) { fileOp(TOp::CLRF, f, true); }
    void movwf(TLoc f) { fileOp(TOp::MOVWF, f, true); }
    void movfw(TLoc f) { fileOp(TOp::MOVF, f, false); }
    void bitOp(TOp op, TLoc f, int bit);
    void literal(TOp op, int value);
    /// A literal operation (MOVLW, ADDLW) with the low byte of f's address.
    void literalAddress(TOp op, TLoc f);
    /// Selects the indirect bank (IRP) of f before an INDF access.
    void selectIndirectBank(TLoc f);
    void jump(TOp op, std::string target); ///< GOTO or CALL
    void label(std::string name, bool keepBank = false);
    void raw(std::string text);
    void comment(std::string text);
    void simple(TOp op); ///< RETURN, NOP, SLEEP, CLRW, CLRWDT
    /// Status register bits by name.
    static constexpr int C = 0, Z = 2, RP0 = 5, RP1 = 6, IRP = 7;
    void skipIfSet(TLoc f, int bit) { bitOp(TOp::BTFSS, f, bit); }
    void skipIfClear(TLoc f, int bit) { bitOp(TOp::BTFSC, f, bit); }

    const std::vector<TIns>& instructions() const { return m_code; }
    size_t size() const { return m_code.size(); }

    /// Gives every storage without an address one: runtime and temporary bytes in the common
    /// RAM first, user variables in the banked RAM; false with a message when RAM runs out.
    bool allocate(std::string& error);
    /// Bytes of general purpose RAM the program uses.
    int ramUsed() const;

    /// Instructions gpasm's "pagesel" produces on this device.
    int pageselWords() const;

    /// The assembly text of the instructions (without header or footer).
    TAsmOutput emit(bool multiPage) const;

private:
    const TDeviceInfo& m_dev;
    std::vector<TStorage> m_storages;
    std::vector<TIns> m_code;
    int m_src = -1;
    int m_labelCounter = 0;
};

} // namespace tvc
