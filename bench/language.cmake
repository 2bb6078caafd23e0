# Token scanner throughput beside a plain line split, the shipped keyword database's load time,
# and symbol-table lookups.
torvex_add_bench(bench_language SOURCES BenchLanguage.cpp LIBS torvex_language)
target_compile_definitions(bench_language PRIVATE TORVEX_DATA_DIR="${CMAKE_CURRENT_LIST_DIR}/../data")
# Fold levels of a 100,000-line program beside the highlighter's scan of it.
torvex_add_bench(bench_folding SOURCES BenchFolding.cpp LIBS torvex_language)
target_compile_definitions(bench_folding PRIVATE TORVEX_DATA_DIR="${CMAKE_CURRENT_LIST_DIR}/../data")
