# The language model's readers: the keyword database format and the highlighter's scanner.
torvex_add_fuzzer(fuzz_znd SOURCES FuzzZnd.cpp LIBS torvex_language)
torvex_add_fuzzer(fuzz_highlighter SOURCES FuzzHighlighter.cpp LIBS torvex_language)
