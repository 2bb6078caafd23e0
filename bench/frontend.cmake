# The front end's include merge against a plain read of the same files.
torvex_add_bench(bench_frontend SOURCES BenchFrontendMerge.cpp LIBS torvex_frontend)
