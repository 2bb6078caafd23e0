# The exporters over a 100,000-line program beside the highlighter's own scan of the same text.
torvex_add_bench(bench_export SOURCES BenchExport.cpp LIBS torvex_export)
target_compile_definitions(bench_export PRIVATE TORVEX_DATA_DIR="${CMAKE_CURRENT_LIST_DIR}/../data")
