# The bundled compiler proper and preprocessor: TvPrc's line processing, the BASIC lexer and
# parser, and code generation for a mid-range device.
torvex_add_fuzzer(fuzz_tvprc SOURCES FuzzTvPrc.cpp LIBS torvex_compiler_proper)
torvex_add_fuzzer(fuzz_basic_parser SOURCES FuzzBasicParser.cpp LIBS torvex_compiler_proper)
torvex_add_fuzzer(fuzz_basic_codegen SOURCES FuzzBasicCodeGen.cpp LIBS torvex_compiler_proper)
