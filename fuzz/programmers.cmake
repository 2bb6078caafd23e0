# Programmer parameter templates with their macros, option parts and the catalogue; the
# bootloader stand-in's Intel HEX check.
torvex_add_fuzzer(fuzz_programmer_params SOURCES FuzzProgrammerParams.cpp LIBS torvex_programmers)
torvex_add_fuzzer(fuzz_intel_hex SOURCES FuzzIntelHex.cpp LIBS torvex_znloader)
