torvex_add_bench(bench_pages SOURCES BenchPages.cpp LIBS torvex_shell)
