#include "compiler/cPicCode.h"

#include "platform/TextUtil.h"

#include <cstdio>
#include <stdexcept>

namespace tvc {

namespace {

const char* mnemonic(TOp op) {
    switch (op) {
    case TOp::ADDWF: return "addwf";
    case TOp::ANDWF: return "andwf";
    case TOp::CLRF: return "clrf";
    case TOp::COMF: return "comf";
    case TOp::DECF: return "decf";
    case TOp::DECFSZ: return "decfsz";
    case TOp::INCF: return "incf";
    case TOp::INCFSZ: return "incfsz";
    case TOp::IORWF: return "iorwf";
    case TOp::MOVF: return "movf";
    case TOp::MOVWF: return "movwf";
    case TOp::RLF: return "rlf";
    case TOp::RRF: return "rrf";
    case TOp::SUBWF: return "subwf";
    case TOp::SWAPF: return "swapf";
    case TOp::XORWF: return "xorwf";
    case TOp::BCF: return "bcf";
    case TOp::BSF: return "bsf";
    case TOp::BTFSC: return "btfsc";
    case TOp::BTFSS: return "btfss";
    case TOp::ADDLW: return "addlw";
    case TOp::ANDLW: return "andlw";
    case TOp::CALL: return "call";
    case TOp::CLRW: return "clrw";
    case TOp::CLRWDT: return "clrwdt";
    case TOp::GOTO: return "goto";
    case TOp::IORLW: return "iorlw";
    case TOp::MOVLW: return "movlw";
    case TOp::NOP: return "nop";
    case TOp::RETLW: return "retlw";
    case TOp::RETURN: return "return";
    case TOp::SLEEP: return "sleep";
    case TOp::SUBLW: return "sublw";
    case TOp::XORLW: return "xorlw";
    default: return "";
    }
}

bool isByteOp(TOp op) {
    return op >= TOp::ADDWF && op <= TOp::XORWF;
}

bool isBitOp(TOp op) {
    return op >= TOp::BCF && op <= TOp::BTFSS;
}

bool isSkip(TOp op) {
    return op == TOp::DECFSZ || op == TOp::INCFSZ || op == TOp::BTFSC || op == TOp::BTFSS;
}

bool isJump(TOp op) {
    return op == TOp::GOTO || op == TOp::CALL;
}

std::string hex2(int v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%02X", v & 0xFF);
    return buf;
}

// What the assembler-visible selection bits are known to hold; -1 unknown.
struct TBankState {
    int rp0 = -1;
    int rp1 = -1;
    void forget() { rp0 = rp1 = -1; }
};

} // namespace

TPicCode::TPicCode(const TDeviceInfo& dev) : m_dev(dev) {}

int TPicCode::addStorage(std::string name, int size, TStorageKind kind) {
    TStorage s;
    s.name = std::move(name);
    s.size = size;
    s.kind = kind;
    m_storages.push_back(std::move(s));
    return static_cast<int>(m_storages.size()) - 1;
}

int TPicCode::registerStorage(std::string_view name, int address) {
    std::string upper = plat::toUpperAscii(name);
    for (size_t i = 0; i < m_storages.size(); ++i)
        if (m_storages[i].kind == TStorageKind::Register && m_storages[i].name == upper)
            return static_cast<int>(i);
    int index = addStorage(upper, 1, TStorageKind::Register);
    m_storages[index].address = address;
    return index;
}

TLoc TPicCode::reg(std::string_view name) {
    auto a = m_dev.registerAddress(name);
    if (!a)
        throw std::logic_error("the device has no register " + std::string(name));
    return {registerStorage(name, *a), 0};
}

int TPicCode::address(TLoc loc) const {
    return m_storages[loc.storage].address + loc.offset;
}

std::string TPicCode::newLabel(std::string_view hint) {
    return "tv" + std::string(hint) + std::to_string(++m_labelCounter);
}

void TPicCode::fileOp(TOp op, TLoc f, bool toFile) {
    TIns in;
    in.op = op;
    in.f = f;
    in.arg = toFile ? 1 : 0;
    in.src = m_src;
    m_code.push_back(std::move(in));
}

void TPicCode::bitOp(TOp op, TLoc f, int bit) {
    TIns in;
    in.op = op;
    in.f = f;
    in.arg = bit;
    in.src = m_src;
    m_code.push_back(std::move(in));
}

void TPicCode::literal(TOp op, int value) {
    TIns in;
    in.op = op;
    in.arg = value & 0xFF;
    in.src = m_src;
    m_code.push_back(std::move(in));
}

void TPicCode::selectIndirectBank(TLoc f) {
    TIns in;
    in.op = TOp::IRPSEL;
    in.f = f;
    in.src = m_src;
    m_code.push_back(std::move(in));
}

void TPicCode::literalAddress(TOp op, TLoc f) {
    TIns in;
    in.op = op;
    in.f = f;
    in.literalIsAddress = true;
    in.src = m_src;
    m_code.push_back(std::move(in));
}

void TPicCode::jump(TOp op, std::string target) {
    TIns in;
    in.op = op;
    in.text = std::move(target);
    in.src = m_src;
    m_code.push_back(std::move(in));
}

void TPicCode::label(std::string name, bool keepBank) {
    TIns in;
    in.op = TOp::LABEL;
    in.text = std::move(name);
    in.keepBank = keepBank;
    in.src = m_src;
    m_code.push_back(std::move(in));
}

void TPicCode::raw(std::string text) {
    TIns in;
    in.op = TOp::RAW;
    in.text = std::move(text);
    in.src = m_src;
    m_code.push_back(std::move(in));
}

void TPicCode::comment(std::string text) {
    TIns in;
    in.op = TOp::COMMENT;
    in.text = std::move(text);
    in.src = m_src;
    m_code.push_back(std::move(in));
}

void TPicCode::simple(TOp op) {
    TIns in;
    in.op = op;
    in.src = m_src;
    m_code.push_back(std::move(in));
}

bool TPicCode::allocate(std::string& error) {
    struct TFree {
        int next;
        int end;
        bool shared;
    };
    std::vector<TFree> ranges;
    for (const auto& r : m_dev.gpr)
        ranges.push_back({r.start, r.end, r.shared});
    auto place = [&](TStorage& s, bool preferShared) {
        for (int pass = 0; pass < 2; ++pass) {
            bool wantShared = (pass == 0) == preferShared;
            for (auto& r : ranges) {
                if (r.shared != wantShared || r.end - r.next + 1 < s.size)
                    continue;
                s.address = r.next;
                r.next += s.size;
                return true;
            }
        }
        return false;
    };
    // Compiler bytes first, where every bank reaches them; then the user's variables.
    for (int round = 0; round < 2; ++round) {
        for (auto& s : m_storages) {
            if (s.kind == TStorageKind::Register || s.address >= 0)
                continue;
            bool compilerOwned = s.kind != TStorageKind::User;
            if (compilerOwned != (round == 0))
                continue;
            if (!place(s, compilerOwned)) {
                int needed = 0;
                for (const auto& t : m_storages)
                    if (t.kind != TStorageKind::Register)
                        needed += t.size;
                if (s.size > 1 && needed <= m_dev.ramSize())
                    error = "No bank of the " + m_dev.name + " has " + std::to_string(s.size) +
                            " free bytes in a row for " + s.name;
                else
                    error = "The variables need " + std::to_string(needed) +
                            " bytes of RAM, but the " + m_dev.name + " has only " +
                            std::to_string(m_dev.ramSize());
                return false;
            }
        }
    }
    return true;
}

int TPicCode::ramUsed() const {
    int used = 0;
    for (const auto& s : m_storages)
        if (s.kind != TStorageKind::Register && s.address >= 0)
            used += s.size;
    return used;
}

int TPicCode::pageselWords() const {
    if (m_dev.pageCount > 2)
        return 2;
    return m_dev.pageCount == 2 ? 1 : 0;
}

TAsmOutput TPicCode::emit(bool multiPage) const {
    TAsmOutput out;
    auto line = [&](const std::string& s, int src) {
        out.text += s;
        out.text += '\n';
        out.lineSource.push_back(src);
    };
    const bool pages = multiPage && m_dev.pageCount > 1;
    auto operand = [&](TLoc f) {
        const TStorage& s = m_storages[f.storage];
        return f.offset ? s.name + "+" + std::to_string(f.offset) : s.name;
    };
    auto bankNeed = [&](const TIns& in) -> int {
        if (!(isByteOp(in.op) || isBitOp(in.op)) || !in.f.valid())
            return -1;
        int a = address(in.f);
        if (m_dev.isUnbanked(a))
            return -1;
        return m_dev.bankOf(a);
    };
    auto format = [&](const TIns& in) {
        std::string s = "\t";
        s += mnemonic(in.op);
        s += '\t';
        if (isByteOp(in.op)) {
            s += operand(in.f);
            if (in.op != TOp::CLRF && in.op != TOp::MOVWF)
                s += in.arg ? ", f" : ", w";
        } else if (isBitOp(in.op)) {
            static const char* statusBits[] = {"C", "DC", "Z", "NOT_PD", "NOT_TO", "RP0", "RP1",
                                               "IRP"};
            bool status = m_storages[in.f.storage].kind == TStorageKind::Register &&
                          address(in.f) % m_dev.bankSize == 3;
            s += operand(in.f) + ", " + (status ? statusBits[in.arg & 7] : std::to_string(in.arg));
        } else if (isJump(in.op)) {
            s += in.text;
        } else if (in.literalIsAddress) {
            s += hex2(address(in.f)) + "\t; low address of " + operand(in.f);
        } else if (in.op == TOp::ADDLW || in.op == TOp::ANDLW || in.op == TOp::IORLW ||
                   in.op == TOp::MOVLW || in.op == TOp::RETLW || in.op == TOp::SUBLW ||
                   in.op == TOp::XORLW) {
            s += hex2(in.arg);
        } else {
            s.pop_back();
        }
        return s;
    };
    const int status = 3;
    TBankState st;
    auto select = [&](int bank, int src) {
        if (bank < 0 || m_dev.bankCount <= 1)
            return;
        int rp0 = bank & 1;
        if (st.rp0 != rp0) {
            line(std::string("\t") + (rp0 ? "bsf" : "bcf") + "\tSTATUS, RP0", src);
            st.rp0 = rp0;
        }
        if (m_dev.bankCount > 2) {
            int rp1 = (bank >> 1) & 1;
            if (st.rp1 != rp1) {
                line(std::string("\t") + (rp1 ? "bsf" : "bcf") + "\tSTATUS, RP1", src);
                st.rp1 = rp1;
            }
        }
    };
    auto effects = [&](const TIns& in) {
        if (in.op == TOp::CALL) {
            st.forget();
            return;
        }
        if ((isByteOp(in.op) || isBitOp(in.op)) && in.f.valid() &&
            address(in.f) % m_dev.bankSize == status) {
            if ((in.op == TOp::BCF || in.op == TOp::BSF) && in.arg == RP0)
                st.rp0 = in.op == TOp::BSF;
            else if ((in.op == TOp::BCF || in.op == TOp::BSF) && in.arg == RP1)
                st.rp1 = in.op == TOp::BSF;
            else if (in.op != TOp::BCF && in.op != TOp::BSF && in.op != TOp::BTFSC &&
                     in.op != TOp::BTFSS && !(in.op == TOp::MOVF && in.arg == 0))
                st.forget();
        }
    };
    for (size_t i = 0; i < m_code.size(); ++i) {
        const TIns& in = m_code[i];
        switch (in.op) {
        case TOp::LABEL:
            if (!in.keepBank)
                st.forget();
            line(in.text, in.src);
            continue;
        case TOp::RAW:
            line(in.text, in.src);
            st.forget();
            continue;
        case TOp::COMMENT:
            line("; " + in.text, in.src);
            continue;
        case TOp::IRPSEL:
            // IRP picks banks 2/3 for indirect access; only devices with them have it.
            if (m_dev.bankCount > 2)
                line(std::string("\t") + (address(in.f) >= 2 * m_dev.bankSize ? "bsf" : "bcf") +
                         "\tSTATUS, IRP",
                     in.src);
            continue;
        default:
            break;
        }
        int need = bankNeed(in);
        const TIns* next = nullptr;
        if (isSkip(in.op)) {
            if (i + 1 >= m_code.size() || m_code[i + 1].op == TOp::LABEL ||
                m_code[i + 1].op == TOp::RAW || m_code[i + 1].op == TOp::COMMENT)
                throw std::logic_error("a skip instruction must be followed by an instruction");
            next = &m_code[i + 1];
            // Nothing may come between a skip and the instruction it skips, so both get
            // their bank selected before the skip.
            int need2 = bankNeed(*next);
            if (need < 0)
                need = need2;
            else if (need2 >= 0 && need2 != need)
                throw std::logic_error("a skip and its next instruction need different banks");
        }
        select(need, in.src);
        if (pages && next && isJump(next->op))
            line("\tpagesel\t" + next->text, in.src);
        if (pages && !next && isJump(in.op))
            line("\tpagesel\t" + in.text, in.src);
        line(format(in), in.src);
        effects(in);
        if (next) {
            line(format(*next), next->src);
            effects(*next);
            ++i;
        }
    }
    return out;
}

} // namespace tvc
