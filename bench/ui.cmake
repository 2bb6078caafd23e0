if(TORVEX_BUILD_GUI)
    torvex_add_bench(bench_editor_typing SOURCES BenchEditorTyping.cpp LIBS torvex_ui)
    torvex_add_bench(bench_page_memory SOURCES BenchPageMemory.cpp LIBS torvex_ui)
    target_compile_definitions(bench_page_memory
        PRIVATE TORVEX_SAMPLES_DIR="${CMAKE_CURRENT_LIST_DIR}/../data/samples")
endif()
