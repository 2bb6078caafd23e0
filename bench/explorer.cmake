# The outline parse of a 50,000-line source beside a line-splitting scan of the same bytes.
torvex_add_bench(bench_explorer SOURCES BenchExplorerOutline.cpp LIBS torvex_explorer)
