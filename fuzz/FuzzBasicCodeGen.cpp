// Source text through parsing, checks and code generation for a 16F877A-like device, then
// allocation and the assembly text with and without page selection. Any program either gets
// messages or code; a broken invariant of the code generator (a skip instruction whose next
// instruction needs another bank, say) aborts.

#include "compiler/cCodeGen.h"
#include "compiler/cLexer.h"
#include "compiler/cParser.h"

#include "platform/TextUtil.h"

#include <cstdint>
#include <string>

namespace {

tvc::TDeviceInfo makeDevice() {
    tvc::TDeviceInfo d;
    d.name = "16F877A";
    d.className = "PIC14";
    d.bankCount = 4;
    d.pageCount = 4;
    d.programSize = 8192;
    d.commonStart = 0x70;
    d.commonEnd = 0x7F;
    const std::pair<const char*, int> regs[] = {
        {"INDF", 0x00},   {"TMR0", 0x01},   {"PCL", 0x02},    {"STATUS", 0x03},
        {"FSR", 0x04},    {"PORTA", 0x05},  {"PORTB", 0x06},  {"PORTC", 0x07},
        {"PORTD", 0x08},  {"PORTE", 0x09},  {"PCLATH", 0x0A}, {"INTCON", 0x0B},
        {"TRISA", 0x85},  {"TRISB", 0x86},  {"TRISC", 0x87},  {"TRISD", 0x88},
        {"TRISE", 0x89},  {"CMCON", 0x9C},  {"ADCON1", 0x9F}, {"EEDATA", 0x10C},
        {"EECON1", 0x18C}, {"OPTION_REG", 0x81}};
    for (auto [n, a] : regs) {
        d.registers[n] = a;
        d.symbols.insert(n);
    }
    d.registerBits["STATUS"] = {{"C", 0}, {"DC", 1}, {"Z", 2}, {"RP0", 5}, {"RP1", 6}, {"IRP", 7}};
    d.registerBits["INTCON"] = {{"T0IF", 2}, {"T0IE", 5}, {"GIE", 7}};
    for (const char* s : {"W", "F", "C", "Z", "RP0", "GIE", "_CP_OFF", "_CONFIG"})
        d.symbols.insert(s);
    d.gpr = {{0x20, 0x6F, false}, {0x70, 0x7F, true}, {0xA0, 0xEF, false},
             {0x110, 0x16F, false}, {0x190, 0x1EF, false}};
    return d;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const tvc::TDeviceInfo device = makeDevice();
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<tvc::TSourceLine> lines;
    int k = 0;
    for (auto& l : plat::splitLines(text))
        lines.push_back({{1, k++}, l, false});
    tvc::TDiagnostics diags;
    tvc::TLexer lexer;
    auto tokens = lexer.tokenize(lines, diags);
    tvc::TParser parser(tokens, diags);
    auto program = parser.parseProgram();
    if (diags.hasErrors())
        return 0;
    for (int pages = 0; pages < 2; ++pages) {
        tvc::TCodeGenOptions opt;
        opt.xtalMHz = 20;
        opt.pageselWords = pages ? 2 : 0;
        opt.includeExists = [](const std::string&) { return false; };
        tvc::TDiagnostics d;
        tvc::TCodeGen gen(device, d, opt);
        if (!gen.generate(program))
            return 0;
        std::string err;
        if (!gen.code().allocate(err))
            return 0;
        gen.code().emit(pages == 1);
        gen.symbolDefinitions();
    }
    return 0;
}
