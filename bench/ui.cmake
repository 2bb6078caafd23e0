if(TORVEX_BUILD_GUI)
    torvex_add_bench(bench_editor_typing SOURCES BenchEditorTyping.cpp LIBS torvex_ui)
endif()
