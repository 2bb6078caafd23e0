# Programmer arguments from a template beside a plain split; the Intel HEX check beside a line
# split of the same file.
torvex_add_bench(bench_programmers SOURCES BenchProgrammers.cpp
                 LIBS torvex_programmers torvex_znloader)
