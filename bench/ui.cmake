if(TORVEX_BUILD_GUI)
    torvex_add_bench(bench_editor_typing SOURCES BenchEditorTyping.cpp LIBS torvex_ui)
    torvex_add_bench(bench_page_memory SOURCES BenchPageMemory.cpp LIBS torvex_ui)
endif()
