# Programmer arguments from a template beside a plain split; the Intel HEX check beside a line
# split of the same file.
torvex_add_bench(bench_programmers SOURCES BenchProgrammers.cpp
                 LIBS torvex_programmers torvex_znloader)

# The folder search over a generated tree beside a plain recursive listing, and the time from
# cancelling a search to its end.
torvex_add_bench(bench_search SOURCES BenchSearch.cpp LIBS torvex_programmers)
