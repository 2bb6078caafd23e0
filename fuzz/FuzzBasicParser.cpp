// The merged-file reader, lexer and parser on any bytes: messages, never a crash.

#include "compiler/cLexer.h"
#include "compiler/cMergedFile.h"
#include "compiler/cParser.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    tvc::TMergedSource merged = tvc::parseMergedSource(text);
    if (merged.lines.empty()) {
        // Plain source text without prefixes is read as the lines of file 1.
        merged.lines.push_back({{1, 0}, text, false});
    }
    tvc::TDiagnostics diags;
    tvc::TLexer lexer;
    auto tokens = lexer.tokenize(merged.lines, diags);
    tvc::TParser parser(tokens, diags);
    auto program = parser.parseProgram();
    (void)program;
    return 0;
}
