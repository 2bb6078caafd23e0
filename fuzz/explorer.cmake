# The source outline parser feeding an outline model (no files: includes open and close scopes).
torvex_add_fuzzer(fuzz_explorer_outline SOURCES FuzzExplorerOutline.cpp LIBS torvex_explorer)
