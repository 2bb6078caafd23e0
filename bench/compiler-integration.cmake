torvex_add_bench(bench_compiler_results SOURCES BenchCompilerResults.cpp LIBS torvex_compiler)
if(TORVEX_BUILD_GUI)
    torvex_add_bench(bench_compile_session SOURCES BenchCompileSession.cpp LIBS torvex_ui)
endif()
